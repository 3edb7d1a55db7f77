#pragma once

// One test page of tests/e2e_apps/pages/ as a scrolling-capture case, shared by the tests that
// scroll the pages in browsers on Xvfb and through the desktop portal. The including target
// defines ZENTU_TEST_PAGES, the pages' folder.

#include "tests/support/process.h"
#include "tests/support/row_comparison.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace zentu::test {

// Every test page is this tall (CSS pixels) and lays out the same at any window width.
inline constexpr int testPageRows = 6000;

struct PageCase {
    const char* name;
    const char* file;
    // What follows the file in the address: a query (`?theme=dark`), a fragment (`#always`).
    const char* tail;
    // Rows at the bottom left out of the comparison: what floats over the last screen (a
    // button, a chat bubble) shows in the tall reference there, and a capture may leave it out.
    int bottomRowsSkipped;
    // The share of compared rows that must equal the reference: animated widgets show another
    // moment in the reference.
    double rowsEqualGoal;
    // The page must come out whole; otherwise an honest exit 2 also passes.
    bool mustBeWhole = true;
    // Wider than the window, so that the browser shows a horizontal scrollbar.
    bool wide = false;
};

// The page's address.
inline std::string pageUrl(const PageCase& c) {
    return std::string("file://") + ZENTU_TEST_PAGES + "/" + c.file + c.tail;
}

// Prints how the capture named `title` ended, how many rows equal the reference and which
// differ, and its log.
inline void printCaptureAgainstReference(const std::string& title, const RowComparison& rows,
                                         int stitchedHeight, const std::string& record,
                                         const std::string& log) {
    std::printf("%s: %s\n  %d of %d rows equal to the reference (%.2f%%), stitched %d rows\n%s",
                title.c_str(), record.c_str(), rows.equalRows, rows.comparedRows,
                100.0 * rows.fraction(), stitchedHeight, log.c_str());
    for (const auto& [first, last] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", first, last);
    }
}

// The same for a test page's case.
inline void printPageCapture(const PageCase& c, const RowComparison& rows, int stitchedHeight,
                             const std::string& record, const std::string& log) {
    printCaptureAgainstReference(c.name, rows, stitchedHeight, record, log);
}

// How a capture of the page ended, with what the judge needs of it.
struct PageCaptureEnd {
    std::string record;
    std::optional<ExitStatus> status;
    int stitchedHeight = 0;
    double rowsEqual = 0; // the share of compared rows equal to the reference
    std::string log;
};

// A page reported whole (endOfContent) exits 0, pageHeight rows tall, with at least the case's
// share of rows equal to the reference; any other end exits 2. A case that must be whole fails on
// any other end.
inline void expectWholeAndRightOrAnHonestEnd(const PageCase& c, const PageCaptureEnd& end,
                                             int pageHeight) {
    const bool reportedWhole = end.record.starts_with("{\"stoppedBecause\":\"endOfContent\"");
    if (c.mustBeWhole) {
        EXPECT_TRUE(reportedWhole) << end.record;
    }
    if (reportedWhole) {
        EXPECT_EQ(end.status, exitCode(0)) << end.log;
        EXPECT_EQ(end.stitchedHeight, pageHeight) << end.log;
        EXPECT_GE(end.rowsEqual, c.rowsEqualGoal) << end.log;
    } else {
        EXPECT_EQ(end.status, exitCode(2)) << end.record << end.log;
    }
}

} // namespace zentu::test
