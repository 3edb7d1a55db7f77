#pragma once

#include "capture/image.h"

#include <cstdint>
#include <memory>

namespace zentu::testing {

// A width x height frame of one grey level.
std::shared_ptr<Image> solidFrame(int width, int height, std::uint8_t grey);

// Sets the red, green and blue bytes of one pixel to the same grey level.
void setGrey(Image& image, int x, int y, std::uint8_t grey);

// Fills row y with one grey level.
void fillRow(Image& image, int y, std::uint8_t grey);

// A tall page of text-like content: lines of dark anti-aliased glyph blocks of varying widths and
// heights on white, with paragraph gaps, different everywhere (the seed picks the text).
std::shared_ptr<Image> textPage(int width, int height, std::uint32_t seed);

// A frame showing rows top .. top + height - 1 of a page.
std::shared_ptr<Image> viewOf(const Image& page, int top, int height);

// The image scaled up by a whole factor, each pixel repeated factor x factor times.
std::shared_ptr<Image> enlarged(const Image& image, int factor);

// The image at half its size, each pixel the rounded mean of a 2 x 2 block.
std::shared_ptr<Image> halved(const Image& image);

} // namespace zentu::testing
