/*
 * Takes each token from a non-space byte up to the next space or the end of the line; an empty or
 * all-space line gives an empty vector.
 */
#include "protocol/line_splitter.h"

namespace zentu {

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        tokens.emplace_back(line.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

} // namespace zentu
