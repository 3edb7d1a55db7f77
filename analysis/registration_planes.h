#pragma once

#include "capture/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::analysis {

// A frame reduced to what the registration compares, made once per frame and shared by all its
// bands: one grey byte per pixel (full-range BT.601 luma), and a row profile holding for each row
// the mean grey of every whole block of profileBlockWidth columns. Rows keep their full height:
// vertical detail decides a vertical shift, horizontal detail only needs to be summarised.
struct RegistrationPlanes {
    static constexpr int profileBlockWidth = 8;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey; // width bytes per row
    int profileColumns = 0;
    std::size_t profileStride = 0; // profileColumns rounded up to 16, padded with zeros
    std::vector<std::uint8_t> profile;

    const std::uint8_t* greyRow(int y) const {
        return grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const std::uint8_t* profileRow(int y) const {
        return profile.data() + static_cast<std::size_t>(y) * profileStride;
    }
};

// The planes of the leftmost `width` columns of a view (width at most the view's width), so that
// two frames of slightly different widths are compared over the same columns.
RegistrationPlanes makeRegistrationPlanes(const ImageView& image, int width);

} // namespace zentu::analysis
