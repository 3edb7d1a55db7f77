#pragma once

#include "tests/support/decoded_image.h"
#include "tests/support/process.h"
#include "tests/support/settled_screen.h"

#include <memory>
#include <string>
#include <vector>

namespace zentu::e2e {

// Where a Debian application is installed; empty when it is not.
std::string installedProgram(const std::string& name);

// Chromium showing one page in a kiosk window of width x height at the top-left corner, with a
// fresh profile and no network or background activity; alive while this lives, ended by its pid.
class ChromiumPage {
  public:
    ChromiumPage(const std::string& display, const std::string& url, int width, int height);
    test::Process& process() { return *process_; }

  private:
    test::TemporaryDirectory profile_;
    std::unique_ptr<test::Process> process_;
};

// xterm of columns x rows at the top-left corner showing a man page (a roff file) in less, which
// scrolls three lines per wheel click; the page is formatted 80 columns wide whatever the
// terminal's size.
class ManPageTerminal {
  public:
    ManPageTerminal(const std::string& display, const std::string& page, int columns, int rows);

  private:
    std::unique_ptr<test::Process> process_;
};

// The number of lines of a man page (a roff file) formatted as ManPageTerminal formats it.
int manPageLines(const std::string& page);

// The bounds of the first window of the named application in the binary's window list.
std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name);

// How a stitched capture compares with a reference rendering over its rows [0, rows): how many
// rows are equal (every pixel within the anti-aliasing tolerance) out of how many.
struct RowComparison {
    int equalRows = 0;
    int comparedRows = 0;
    // Where runs of differing rows start and end (first, last), for the report.
    std::vector<std::pair<int, int>> differingRuns;
    double fraction() const { return comparedRows ? double(equalRows) / comparedRows : 0.0; }
};
RowComparison compareRows(const test::DecodedImage& stitched, const test::DecodedImage& reference,
                          int referenceX, int referenceY, int rows);

} // namespace zentu::e2e
