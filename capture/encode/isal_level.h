#pragma once

#include <cstddef>
#include <isa-l/igzip_lib.h>

namespace zentu::png {

// The work buffer ISA-L needs at a compression level above 0, in its own suggested size; 0 for
// level 0, which needs none.
inline std::size_t isalLevelBufferBytes(int level) {
    switch (level) {
    case 1:
        return ISAL_DEF_LVL1_DEFAULT;
    case 2:
        return ISAL_DEF_LVL2_DEFAULT;
    case 3:
        return ISAL_DEF_LVL3_DEFAULT;
    default:
        return 0;
    }
}

} // namespace zentu::png
