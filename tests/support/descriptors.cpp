/*
 * Counts the entries of /proc/self/fd, the listing's own descriptor and both dot entries included,
 * so compare counts.
 */
#include "tests/support/descriptors.h"

#include <dirent.h>

namespace zentu::test {

int openDescriptorCount() {
    int count = 0;
    if (DIR* directory = opendir("/proc/self/fd")) {
        while (readdir(directory)) {
            ++count;
        }
        closedir(directory);
    }
    return count;
}

} // namespace zentu::test
