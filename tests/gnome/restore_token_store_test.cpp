/*
 * Checks where the restore token is kept and how a RestoreTokenStore writes, reads and discards
 * it, on real files below a temporary directory. tokenDirectory() picks the place from two
 * environment-style values, and a store is then built on a directory and addresses tokens by file
 * name. Saved tokens must read back unchanged with owner-only modes. Damaged or linked token files
 * count as no token, and a later save replaces them, whereas a directory that is itself a link
 * makes the save fail.
 */
#include "capture/wayland/portal/restore_token_store.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace zentu::portal {
namespace {

namespace fs = std::filesystem;

// One pair of inputs, where a null pointer stands for an unset variable. An empty `expected` means
// that no directory can be chosen.
struct DirectoryCase {
    const char* name;
    const char* xdgStateHome;
    const char* home;
    std::optional<std::string> expected;
};

void PrintTo(const DirectoryCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(TokenDirectory, FollowsTheXdgRules) {
    const DirectoryCase& c = GetParam();
    const std::optional<fs::path> directory = tokenDirectory(c.xdgStateHome, c.home);
    // Stops here if only one side has a value, so the dereferences below are reached only when
    // both do.
    ASSERT_EQ(directory.has_value(), c.expected.has_value());
    if (c.expected) {
        EXPECT_EQ(directory->string(), *c.expected);
    }
}

// Only absolute paths count. A state home of "state" is passed over in favour of "/h", and with
// "home" relative as well there is no result.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenDirectory,
    ::testing::Values(
        DirectoryCase{"stateHome", "/s", "/h", "/s/zentu-capture"},
        DirectoryCase{"homeWhenStateHomeUnset", nullptr, "/h", "/h/.local/state/zentu-capture"},
        DirectoryCase{"homeWhenStateHomeEmpty", "", "/h", "/h/.local/state/zentu-capture"},
        DirectoryCase{"relativeStateHomeIgnored", "state", "/h", "/h/.local/state/zentu-capture"},
        DirectoryCase{"nothingAbsolute", "state", "home", std::nullopt},
        DirectoryCase{"nothingSet", nullptr, nullptr, std::nullopt}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) {
        return std::string(info.param.name);
    });

// Gives each test a directory of its own, and directory() lies two levels below it. Neither level
// exists at first, so a test that needs them beforehand has to create them.
class TokenStore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zentu-token-XXXXXX").string();
        // mkdtemp() writes the generated name over the XXXXXX in place, so it needs a writable
        // string, and root_ may be set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path directory() const { return root_ / "state" / "zentu-capture"; }
    // Goes around the store to put arbitrary bytes where it will look, including ones save() would
    // refuse.
    void writeFile(const std::string& bytes) {
        fs::create_directories(directory());
        std::ofstream(directory() / "screencast-token", std::ios::binary) << bytes;
    }
    // Uses lstat, so a symlink would be reported as itself and not as its target.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    fs::path root_;
};

TEST_F(TokenStore, SavesPrivatelyAndLoadsBack) {
    const RestoreTokenStore store(directory());
    ASSERT_TRUE(store.save("screencast-token", "530c43ab-9a51-4469-a46a-125276565a07"));
    EXPECT_EQ(store.load("screencast-token"), "530c43ab-9a51-4469-a46a-125276565a07");
    EXPECT_EQ(mode(directory()), 0700u);
    // save() had to create this parent as well, and it must be just as private as the directory
    // below it.
    EXPECT_EQ(mode(root_ / "state"), 0700u);
    EXPECT_EQ(mode(directory() / "screencast-token"), 0600u);
}

// The second token is shorter on purpose, 6 characters after 26: writing over the old file without
// truncating it would leave its tail behind.
TEST_F(TokenStore, EachSaveReplacesTheTokenWhole) {
    const RestoreTokenStore store(directory());
    ASSERT_TRUE(store.save("screencast-token", "first-token-of-some-length"));
    ASSERT_TRUE(store.save("screencast-token", "second"));
    EXPECT_EQ(store.load("screencast-token"), "second");
    // No file under the temporary name may remain once the save has succeeded.
    EXPECT_FALSE(fs::exists(directory() / "screencast-token.new"));
}

TEST_F(TokenStore, MakesAnExistingOpenDirectoryPrivate) {
    fs::create_directories(directory());
    ::chmod(directory().c_str(), 0755);
    // The directory was opened to others above, so creating it privately is not enough: save() has
    // to tighten one that already exists.
    ASSERT_TRUE(RestoreTokenStore(directory()).save("screencast-token", "abc"));
    EXPECT_EQ(mode(directory()), 0700u);
}

TEST_F(TokenStore, RefusesAnUnusableToken) {
    const RestoreTokenStore store(directory());
    EXPECT_FALSE(store.save("screencast-token", ""));
    EXPECT_FALSE(store.save("screencast-token", "two words"));
    // The refused saves must not have left a file behind either.
    EXPECT_FALSE(store.load("screencast-token"));
}

// Even the directory is missing here, and load() must still answer with no token.
TEST_F(TokenStore, MissingTokenIsNone) {
    EXPECT_FALSE(RestoreTokenStore(directory()).load("screencast-token"));
}

// Holds a std::string and not a C string, because the bytes may include a NUL.
struct DamagedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedTokenFile : public TokenStore, public ::testing::WithParamInterface<DamagedCase> {};

// load() does more than report no token: it also removes the damaged file, as the second check
// shows.
TEST_P(DamagedTokenFile, IsDroppedSoTheDialogIsAskedAgain) {
    writeFile(GetParam().bytes);
    const RestoreTokenStore store(directory());
    EXPECT_FALSE(store.load("screencast-token"));
    EXPECT_FALSE(fs::exists(directory() / "screencast-token"));
    // A later grant saves its token over the damage.
    ASSERT_TRUE(store.save("screencast-token", "fresh"));
    EXPECT_EQ(store.load("screencast-token"), "fresh");
}

// The binary case gives its length, 8, because its literal starts with a NUL; read as a C string
// it would be empty and only repeat the first case.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedTokenFile,
    ::testing::Values(DamagedCase{"empty", ""}, DamagedCase{"onlyLineFeed", "\n"},
                      DamagedCase{"binary", std::string("\x00\xff\x01token", 8)},
                      DamagedCase{"twoLines", "abc\ndef\n"},
                      DamagedCase{"overlong", std::string(300, 'a')}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(TokenStore, UnreadableTokenIsNoneAndNeverACrash) {
    // A directory where the file should be: open works, read fails.
    fs::create_directories(directory() / "screencast-token");
    const RestoreTokenStore store(directory());
    EXPECT_FALSE(store.load("screencast-token"));
    // Saving fails too, since a file cannot be renamed onto a directory.
    EXPECT_FALSE(store.save("screencast-token", "abc"));
}

TEST_F(TokenStore, SymlinkInPlaceOfTheTokenIsNotFollowed) {
    fs::create_directories(directory());
    // The target holds a well-formed token, so an empty result from load() shows that the link was
    // not followed, not that the content was rejected.
    std::ofstream(root_ / "elsewhere") << "planted-token\n";
    fs::create_symlink(root_ / "elsewhere", directory() / "screencast-token");
    const RestoreTokenStore store(directory());
    EXPECT_FALSE(store.load("screencast-token"));
    // A link at the token's name does not block saving, unlike a link in place of the directory.
    ASSERT_TRUE(store.save("screencast-token", "own"));
    EXPECT_EQ(store.load("screencast-token"), "own");
    // The rename replaced the link itself; its target is untouched.
    EXPECT_FALSE(fs::is_symlink(directory() / "screencast-token"));
    std::string target;
    std::ifstream(root_ / "elsewhere") >> target;
    EXPECT_EQ(target, "planted-token");
}

// The link leads to an existing, writable directory, so the save would succeed if it were
// followed. The last check makes sure nothing was written through it before the refusal.
TEST_F(TokenStore, SymlinkInPlaceOfTheDirectoryIsRefused) {
    fs::create_directories(root_ / "state");
    fs::create_directories(root_ / "other");
    fs::create_directory_symlink(root_ / "other", directory());
    EXPECT_FALSE(RestoreTokenStore(directory()).save("screencast-token", "abc"));
    EXPECT_FALSE(fs::exists(root_ / "other" / "screencast-token"));
}

} // namespace
} // namespace zentu::portal
