// Image memory: both allocators refuse the same sizes, and give memory that holds every pixel,
// whether from the heap or a mapping of its own.

#include "capture/image.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace zentu {
namespace {

using Allocator = std::function<std::shared_ptr<Image>(int, int)>;

const std::vector<std::pair<const char*, Allocator>>& allocators() {
    static const std::vector<std::pair<const char*, Allocator>> all = {
        {"allocate", &Image::allocate}, {"allocateOnce", &Image::allocateOnce}};
    return all;
}

TEST(ImageMemory, RefusesSizesOutsideTheLimits) {
    const std::vector<std::pair<int, int>> refused = {
        {0, 10}, {10, 0}, {-5, 10}, {int(maxImageSide) + 1, 1}, {1, int(maxImageSide) + 1}};
    for (const auto& [name, allocate] : allocators()) {
        for (const auto& [width, height] : refused) {
            EXPECT_EQ(allocate(width, height), nullptr) << name << " " << width << "x" << height;
        }
    }
}

TEST(ImageMemory, SmallAndLargeImagesHoldEveryPixel) {
    // 1920x1080 is past the size where allocateOnce maps memory of its own; 7x3 stays on the heap.
    for (const auto& [name, allocate] : allocators()) {
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{7, 3}, {1920, 1080}}) {
            std::shared_ptr<Image> image = allocate(width, height);
            ASSERT_NE(image, nullptr) << name;
            ASSERT_EQ(image->strideBytes(), static_cast<std::size_t>(width) * 4);
            for (int y = 0; y < height; ++y) {
                std::memset(image->mutableRow(y), y & 0xFF, image->strideBytes());
            }
            const ImageView view = image->view();
            EXPECT_EQ(view.pixels, image->pixels());
            EXPECT_EQ(view.row(height - 1)[width * 4 - 1], (height - 1) & 0xFF) << name;
            EXPECT_EQ(view.row(0)[0], 0) << name;
        }
    }
}

} // namespace
} // namespace zentu
