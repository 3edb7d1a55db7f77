// A text chunk put into an encoded PNG: libspng still decodes the same pixels and reads the text
// back; what may not go into a tEXt chunk leaves the file as it was.

#include "capture/encode/png_chunks.h"
#include "capture/encode/png_encoder.h"
#include "tests/encode/decoded_images.h"
#include "tests/encode/test_images.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

TEST(PngText, ChunkBeforeTheEndKeepsThePixelsAndReadsBack) {
    const test::TestImage image(97, 31, test::Pattern::noise);
    auto file = encodePNG(image.view());
    ASSERT_TRUE(file.ok());
    const std::string record = R"({"stoppedBecause":"endOfContent","steps":3,"rows":31})";
    // The chunk is inserted into the vector itself, so every check below reads the changed file.
    ASSERT_TRUE(png::insertTextBeforeEnd(*file, "zentu-scroll-capture", record));
    const auto decoded = test::decodePng(*file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->rgb == test::toRgb(image.view()).rgb);
    // Comparing the whole list also proves that the encoder adds no text chunk of its own and that
    // the record went in just once.
    EXPECT_EQ(test::pngTexts(*file),
              (std::vector<std::pair<std::string, std::string>>{{"zentu-scroll-capture", record}}));
}

TEST(PngText, WhatATextChunkCannotHoldLeavesTheFileAsItWas) {
    const test::TestImage image(16, 16, test::Pattern::noise);
    auto file = encodePNG(image.view());
    ASSERT_TRUE(file.ok());
    // A full copy, because a refused insertion must leave each byte alone, not just a file that
    // still decodes.
    const std::vector<std::uint8_t> before = *file;
    struct Case {
        const char* name;
        std::string keyword;
        std::string text;
    };
    // PNG keywords hold 1 to 79 bytes, so 80 is the shortest that is too long. Leading and doubled
    // spaces are barred as well, and so is a tab. The explicit length 3 keeps the NUL and the b in
    // the last text; without it the string would end after the a.
    for (const Case& c :
         {Case{"emptyKeyword", "", "x"}, Case{"keywordTooLong", std::string(80, 'k'), "x"},
          Case{"leadingSpace", " key", "x"}, Case{"doubleSpace", "a  b", "x"},
          Case{"controlCharacter", "a\tb", "x"},
          Case{"nulInText", "key", std::string("a\0b", 3)}}) {
        EXPECT_FALSE(png::insertTextBeforeEnd(*file, c.keyword, c.text)) << c.name;
        EXPECT_EQ(*file, before) << c.name;
    }
    // Three bytes are too short even for the eight-byte PNG signature, so there is no end chunk to
    // insert before.
    std::vector<std::uint8_t> notPng{1, 2, 3};
    EXPECT_FALSE(png::insertTextBeforeEnd(notPng, "key", "x"));
    EXPECT_EQ(notPng, (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace zentu
