// Arbitrary argument lists through the option scan: arguments are the input split at NUL bytes.

#include "app/process_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    const zentu::OptionScan scan = zentu::scanOptions(args);
    // An immediate action stops the scan; otherwise every mode flag comes from its own word.
    if (scan.options.isServerMode) {
        bool seen = false;
        for (const std::string& arg : args) {
            seen = seen || arg == "--server";
        }
        if (!seen) {
            __builtin_trap();
        }
    }
    return 0;
}
