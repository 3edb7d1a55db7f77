// The per-user entry that authorises a binary with KWin: where it goes, what it says, and which
// paths it refuses to name (a path others could change would hand them the screen and input).

#include "capture/wayland/kwin/desktop_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace zentu::kwin {
namespace {

namespace fs = std::filesystem;

// One row of the table. Either variable may be null, as getenv gives it when unset, which the
// table keeps apart from an empty string; an expected nullopt means no directory can be named.
struct DirectoryCase {
    const char* name;
    const char* xdgDataHome;
    const char* home;
    std::optional<std::string> expected;
};

class ApplicationsDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(ApplicationsDirectory, FollowsTheBaseDirectoryRules) {
    const DirectoryCase& c = GetParam();
    const std::optional<fs::path> got = applicationsDirectory(c.xdgDataHome, c.home);
    EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, c.expected);
}

// The data home wins when it is absolute; null, empty or relative, it gives way to the home
// directory, which must be absolute too. So "rel" with "/h" gives /h/.local/share/applications,
// and "rel" with "also-rel" gives nothing. The row's name becomes part of the test's name, so it
// has to be unique and free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationsDirectory,
    testing::Values(DirectoryCase{"dataHome", "/d", "/h", "/d/applications"},
                    DirectoryCase{"home", nullptr, "/h", "/h/.local/share/applications"},
                    DirectoryCase{"emptyDataHome", "", "/h", "/h/.local/share/applications"},
                    DirectoryCase{"relativeDataHomeIgnored", "rel", "/h",
                                  "/h/.local/share/applications"},
                    DirectoryCase{"nothingAbsolute", "rel", "also-rel", std::nullopt},
                    DirectoryCase{"nothing", nullptr, nullptr, std::nullopt}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return info.param.name; });

TEST(DesktopEntry, NamesThePathHiddenWithBothInterfaceKeys) {
    const std::string text = desktopEntryText("/opt/app/bin/zentu-capture");
    std::istringstream lines(text);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(line);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "[Desktop Entry]");
    for (const char* wanted :
         {"Type=Application", "Exec=/opt/app/bin/zentu-capture", "NoDisplay=true",
          "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2",
          "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_kwin_fake_input,"
          "zkde_screencast_unstable_v1"}) {
        // Whole lines are compared, so an interface added to or dropped from a list fails here,
        // while the order of the keys after the header is left open.
        EXPECT_NE(std::find(got.begin(), got.end(), wanted), got.end()) << wanted << "\n" << text;
    }
}

TEST(DesktopEntry, OneFileNamePerPath) {
    const std::string a = desktopEntryFileName("/a/zentu-capture");
    EXPECT_EQ(a, desktopEntryFileName("/a/zentu-capture"));
    // Both paths end in the same file name, so the folder has to count as well: two copies of the
    // binary must not overwrite each other's entry.
    EXPECT_NE(a, desktopEntryFileName("/b/zentu-capture"));
    EXPECT_EQ(a.rfind("zentu-capture-authorised-", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 8), ".desktop");
}

// A private folder (0700) under the system's temporary folder, removed at the end.
class AuthorisablePaths : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so the string must be modifiable.
        std::string pattern = (fs::temp_directory_path() / "zentu-entry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    // Makes a small file at a path relative to the root, creating its folders. The mode is set by
    // chmod afterwards because the umask would take bits such as group write from a newly created
    // file.
    fs::path file(const std::string& name, mode_t mode) {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
        return path;
    }
    // The text of the refusal, or an empty string when the path is accepted.
    std::string reason(const fs::path& path) {
        const Status status = checkAuthorisable(path);
        return status ? "" : status.error().localizedDescription();
    }
    fs::path root_;
};

TEST_F(AuthorisablePaths, RefusesWhatOthersCouldChangeAndSaysWhy) {
    // The accepted case comes first, so that each refusal below can be put down to the one thing
    // that differs from it.
    const fs::path good = file("bin/zentu-capture", 0755);
    EXPECT_EQ(reason(good), "");
    struct Case {
        const char* name;
        fs::path path;
        std::string expected; // a part of the reason
    };
    const fs::path groupWritable = file("g/zentu-capture", 0775);
    const fs::path otherWritable = file("o/zentu-capture", 0757);
    // The file's own mode is acceptable here; only its folder, opened up once the file exists, can
    // cause the refusal.
    const fs::path openFolder = file("open/zentu-capture", 0755);
    ::chmod(openFolder.parent_path().c_str(), 0777);
    const fs::path stickyFolder = file("sticky/zentu-capture", 0755);
    ::chmod(stickyFolder.parent_path().c_str(), 01777);
    const fs::path spaced = file("with space/zentu-capture", 0755);
    const fs::path link = root_ / "link";
    // The link leads to the accepted file, so its refusal shows that the link itself is examined
    // and not its target.
    fs::create_symlink(good, link);
    const Case cases[] = {
        {"group-writable file", groupWritable, "is writable by other users (mode 0775)"},
        {"other-writable file", otherWritable, "is writable by other users (mode 0757)"},
        {"folder others may write", openFolder,
         openFolder.parent_path().string() + " is writable by other users (mode 0777)"},
        {"a folder", root_ / "bin", "it is not a regular file"},
        {"a symbolic link", link, "it is not a regular file"},
        {"missing", root_ / "nothing", "No such file or directory"},
        {"a space", spaced, "the path holds a character ( ) that Exec= cannot hold verbatim"},
        {"relative", "bin/zentu-capture", "the path is not absolute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = reason(c.path);
        EXPECT_NE(why.find(c.expected), std::string::npos) << why;
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix.
        EXPECT_EQ(why.rfind("refusing to authorise " + c.path.string() + ": ", 0), 0u) << why;
        EXPECT_NE(why.find("grant screen and input access"), std::string::npos) << why;
    }
    // A sticky folder keeps others off files they do not own: as safe as a private one.
    EXPECT_EQ(reason(stickyFolder), "");
}

TEST_F(AuthorisablePaths, InstallWritesTheEntryWholeAndRemoveTakesItAway) {
    const fs::path binary = file("bin/zentu-capture", 0755);
    // Neither this folder nor its parent exists yet: installing has to create both.
    const fs::path applications = root_ / "data/applications";
    const Result<fs::path> entry = installDesktopEntry(binary, applications);
    ASSERT_TRUE(entry) << entry.error().localizedDescription();
    EXPECT_EQ(entry->parent_path(), applications);
    std::ostringstream text;
    text << std::ifstream(*entry).rdbuf();
    EXPECT_EQ(text.str(), desktopEntryText(binary.string()));
    // The mask keeps the set-id and sticky bits too, so the mode must be 0644 exactly.
    EXPECT_EQ(fs::status(*entry).permissions() & fs::perms::all, fs::perms(0644));
    // Nothing but the entry: the partial file was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(applications), fs::directory_iterator()), 1);

    // Removal is given the binary and the folder, not the entry, so it has to arrive at the same
    // file name as the installation did.
    const Result<std::optional<fs::path>> removed = removeDesktopEntry(binary, applications);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, std::optional<fs::path>(*entry));
    EXPECT_FALSE(fs::exists(*entry));
    // Removing what is no longer there succeeds with an empty optional, which tells "nothing to
    // remove" from a failure.
    const Result<std::optional<fs::path>> again = removeDesktopEntry(binary, applications);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->has_value());
}

TEST_F(AuthorisablePaths, InstallWritesNothingForARefusedPath) {
    const fs::path binary = file("bin/zentu-capture", 0777);
    const fs::path applications = root_ / "data/applications";
    EXPECT_FALSE(installDesktopEntry(binary, applications));
    // The folder's absence shows that the path is checked before anything is created on disk.
    EXPECT_FALSE(fs::exists(applications));
}

} // namespace
} // namespace zentu::kwin
