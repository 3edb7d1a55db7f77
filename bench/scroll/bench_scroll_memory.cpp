// Peak memory of `zentu-capture --scroll-capture` over pages of different lengths: the binary
// scrolls the test window's page (no header or footer, a 15-pixel scrollbar) on a private Xvfb,
// its peak resident set is read from wait4() when it ends, and its PNG is checked row for row
// against the page drawn whole. The figures go to docs/performance.md:
//
//   bench_scroll_memory [--binary PATH] [ROWS ...]     (default: this build's, 10000 30000 60000)
//
// --binary measures another build of the program (an older one, to compare).
//
// The PNG's compressed bytes wait in a memory file (memfd) until the capture ends, outside the
// process's resident set: the table gives the PNG's size beside it, so both are seen.

#include "tests/support/decoded_image.h"
#include "tests/support/row_comparison.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"
#include "tests/xclient/page_image.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int windowWidth = 1254;
constexpr int windowHeight = 1000;
constexpr int scrollbarColumns = 15;
constexpr int contentWidth = windowWidth - scrollbarColumns;

// An unlinked file in /tmp that the child writes to; closed when this goes.
struct TemporaryFile {
    TemporaryFile() {
        char name[] = "/tmp/zentu-bench-XXXXXX";
        fd = ::mkstemp(name);
        if (fd >= 0) {
            ::unlink(name);
        }
    }
    ~TemporaryFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string contents() const {
        std::string bytes;
        char piece[1 << 16];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, piece, sizeof piece, at);
            if (got <= 0) {
                return bytes;
            }
            bytes.append(piece, static_cast<std::size_t>(got));
            at += got;
        }
    }
    int fd = -1;
};

// The largest anonymous, file-backed and shared-memory parts of the resident set seen while it
// ran, sampled from /proc every 20 ms: where the peak lies.
struct ResidentParts {
    long anonKib = 0;
    long fileKib = 0;
    long shmemKib = 0;
};

void sampleResident(pid_t pid, ResidentParts& parts) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr) {
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        long kib = 0;
        if (std::sscanf(line, "RssAnon: %ld", &kib) == 1) {
            parts.anonKib = std::max(parts.anonKib, kib);
        } else if (std::sscanf(line, "RssFile: %ld", &kib) == 1) {
            parts.fileKib = std::max(parts.fileKib, kib);
        } else if (std::sscanf(line, "RssShmem: %ld", &kib) == 1) {
            parts.shmemKib = std::max(parts.shmemKib, kib);
        }
    }
    std::fclose(status);
}

struct BinaryRun {
    int exitStatus = -1;
    long peakKib = 0;
    ResidentParts parts;
    double seconds = 0;
    std::string png;
    std::string err;
};

// Runs the binary on the display with stdout and stderr in files, and reads its peak RSS.
BinaryRun runBinary(const std::string& binary, const std::string& display,
                    const std::vector<std::string>& arguments) {
    TemporaryFile out;
    TemporaryFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd, 2);
    std::vector<std::string> environment{"DISPLAY=" + display};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) {
            environment.push_back(entry);
        }
    }
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    BinaryRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        sampleResident(pid, run.parts);
        ::usleep(20000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKib = usage.ru_maxrss;
    run.png = out.contents();
    run.err = err.contents();
    return run;
}

// One page of `rows` rows scrolled by the binary on a private Xvfb.
BinaryRun capturePage(const std::string& binary, int rows) {
    zentu::test::XvfbServer xvfb({"1280x1024x24"});
    zentu::test::TestWindow window(
        xvfb.display(),
        {"--geometry", std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+0+0",
         "--class", "Reader", "--page", std::to_string(rows), "--step", "53", "--scrollbar",
         std::to_string(scrollbarColumns)});
    return runBinary(binary, xvfb.display(),
                     {"--scroll-capture", "--region",
                      std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+0+0"});
}

// The table row of a page's capture once its PNG is checked against the page drawn whole; false
// with the reason on stderr when it is not the whole page, right.
bool reportPage(int rows, const BinaryRun& run) {
    const auto stitched = zentu::test::decodePng(run.png);
    if (run.exitStatus != 0 || !stitched) {
        std::fprintf(stderr, "%d rows: exit %d, %s\n%s", rows, run.exitStatus,
                     stitched ? "a PNG" : "no PNG", run.err.c_str());
        return false;
    }
    const zentu::test::DecodedImage whole =
        zentu::testwin::pageImage(zentu::testwin::PageModel(contentWidth, rows), contentWidth);
    const zentu::test::RowComparison compared =
        zentu::test::compareRows(*stitched, whole, 0, 0, rows);
    const std::string record = zentu::test::pngText(run.png, "zentu-scroll-capture").value_or("");
    std::printf(
        "| %d | %d x %d | %d of %d | %.1f | %.1f / %.1f / %.1f | %.1f | %.1f | %s |\n", rows,
        stitched->width, stitched->height, compared.equalRows, rows, run.peakKib / 1024.0,
        run.parts.anonKib / 1024.0, run.parts.fileKib / 1024.0, run.parts.shmemKib / 1024.0,
        static_cast<double>(run.png.size()) / (1024.0 * 1024.0), run.seconds, record.c_str());
    std::fflush(stdout);
    return stitched->height == rows && compared.equalRows == rows;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> pages;
    std::string binary = ZENTU_CAPTURE_BINARY;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--binary" && i + 1 < argc) {
            binary = argv[++i];
        } else {
            pages.push_back(std::atoi(argv[i]));
        }
    }
    if (pages.empty()) {
        pages = {10000, 30000, 60000};
    }
    std::printf("| page rows | PNG (w x h) | rows equal to the page | peak RSS (MiB) | "
                "anon / file / shmem at most (MiB) | PNG (MiB) | seconds | record |\n"
                "|---|---|---|---|---|---|---|---|\n");
    // Every capture runs before any PNG is decoded: a child's peak resident set, as wait4() tells
    // it, includes what the bench held when it started the child (the memory it shared until its
    // exec), so the bench stays small until the captures are done.
    std::vector<BinaryRun> runs;
    for (const int rows : pages) {
        runs.push_back(capturePage(binary, rows));
    }
    bool allRight = true;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        allRight = reportPage(pages[i], runs[i]) && allRight;
    }
    return allRight ? 0 : 1;
}
