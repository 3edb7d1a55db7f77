#include "analysis/registration_planes.h"

#include <algorithm>

namespace zentu::analysis {

RegistrationPlanes makeRegistrationPlanes(const ImageView& image, int width) {
    RegistrationPlanes planes;
    planes.width = std::clamp(width, 0, image.width);
    planes.height = image.height;
    planes.profileColumns = planes.width / RegistrationPlanes::profileBlockWidth;
    planes.profileStride = (static_cast<std::size_t>(planes.profileColumns) + 15) / 16 * 16;
    const auto rows = static_cast<std::size_t>(planes.height);
    planes.grey.resize(static_cast<std::size_t>(planes.width) * rows);
    planes.profile.assign(planes.profileStride * rows, 0);

    for (int y = 0; y < planes.height; ++y) {
        const std::uint8_t* source = image.row(y);
        std::uint8_t* grey = planes.grey.data() + static_cast<std::size_t>(y) * planes.width;
        for (int x = 0; x < planes.width; ++x) {
            const std::uint8_t* pixel = source + static_cast<std::size_t>(x) * 4;
            // Integer luma (BT.601 weights summing to 256) from blue, green, red.
            grey[x] =
                static_cast<std::uint8_t>((29 * pixel[0] + 150 * pixel[1] + 77 * pixel[2]) >> 8);
        }
        std::uint8_t* profile =
            planes.profile.data() + static_cast<std::size_t>(y) * planes.profileStride;
        for (int block = 0; block < planes.profileColumns; ++block) {
            const std::uint8_t* start = grey + block * RegistrationPlanes::profileBlockWidth;
            int sum = 0;
            for (int i = 0; i < RegistrationPlanes::profileBlockWidth; ++i) {
                sum += start[i];
            }
            profile[block] =
                static_cast<std::uint8_t>((sum + RegistrationPlanes::profileBlockWidth / 2) /
                                          RegistrationPlanes::profileBlockWidth);
        }
    }
    return planes;
}

} // namespace zentu::analysis
