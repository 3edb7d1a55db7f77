// The display list on KWin with its outputs scaled: KWin lays out in logical pixels, and its
// virtual backend's outputs are their --width x --height in the layout, that times the scale in
// pixels.

#include "tests/kde/kwin_session.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::test {
namespace {

struct ScaleCase {
    const char* name;
    double scale;
    int pixelWidth, pixelHeight;
};

class ScaledOutputOnKWin : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledOutputOnKWin, DisplayListCarriesTheScaleAndPixels) {
    const ScaleCase& c = GetParam();
    KWinSession session(1600, 1200, 2, c.scale);
    ProcessOptions options;
    options.argv = {ZENTU_CAPTURE_BINARY, "--displaylist"};
    options.environment = session.environment();
    options.stdinMode = StreamMode::discard;
    Process process(options);
    const std::string out = process.readStdoutToEnd();
    ASSERT_EQ(process.waitExit(), exitCode(0)) << process.stderrSoFar();
    const nlohmann::json displays = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(displays.is_array() && displays.size() == 2) << out;
    for (std::size_t index = 0; index < 2; ++index) {
        const nlohmann::json& display = displays[index];
        EXPECT_EQ(display["x"], static_cast<int>(index) * 1600) << out;
        EXPECT_EQ(display["w"], 1600) << out;
        EXPECT_EQ(display["h"], 1200) << out;
        EXPECT_EQ(display["pw"], c.pixelWidth) << out;
        EXPECT_EQ(display["ph"], c.pixelHeight) << out;
        EXPECT_EQ(display["scale"], c.scale) << out;
        EXPECT_EQ(display["uiScale"], c.scale) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(KWin, ScaledOutputOnKWin,
                         ::testing::Values(ScaleCase{"scale2", 2.0, 3200, 2400},
                                           ScaleCase{"scale1_5", 1.5, 2400, 1800}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::test
