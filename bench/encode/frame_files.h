#pragma once

#include "capture/image.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentu::bench {

// A screen frame read from a PNG file.
struct Frame {
    std::string name;
    std::shared_ptr<Image> image;
};

// Every .png file in the folder, by name, decoded to BGRX; files that do not decode are skipped.
std::vector<Frame> loadFrames(const std::filesystem::path& folder);

} // namespace zentu::bench
