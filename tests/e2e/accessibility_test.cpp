// --check-accessibility: "trusted" when an X connection with XTEST is open, else "not-trusted";
// exit 0 either way, and no mode runs after it.

#include "tests/e2e/capture_binary.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

class AccessibilityCheck : public testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = std::make_unique<test::XvfbServer>(); }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

TEST_F(AccessibilityCheck, TrustedOnXvfbWithXTest) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--check-accessibility"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "trusted\n");
}

TEST_F(AccessibilityCheck, NotTrustedWhenNobodyServesTheDisplay) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(test::unservedDisplay(), {"--check-accessibility"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "not-trusted\n");
}

TEST_F(AccessibilityCheck, NotTrustedWithoutDisplayVariable) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(std::nullopt, {"--check-accessibility"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "not-trusted\n");
}

// The check ends the process during the option scan: a --server before it starts no server (the
// test keeps stdin open, so a server would never end).
TEST_F(AccessibilityCheck, AnswersAndExitsEvenAfterServerOption) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto process = startCapture(xvfb->display(), {"--server", "--check-accessibility"});
    EXPECT_EQ(process->waitExit(), test::exitCode(0));
    EXPECT_EQ(process->readStdoutToEnd(), "trusted\n");
}

} // namespace
} // namespace zentu::e2e
