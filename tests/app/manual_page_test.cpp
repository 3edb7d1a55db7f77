// The manual page and the program say the same things: the page describes exactly the options
// --help lists, has an entry for exactly the commands the server dispatches, and names only
// environment variables --help names; --version prints the version of the newest changelog entry.
// A new option or command without its page entry fails here.
#include "app/usage.h"
#include "server/command_server.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace zentu {
namespace {

std::string manualPageSource() {
    std::ifstream file(ZENTU_MAN_PAGE_SOURCE);
    EXPECT_TRUE(file) << "cannot read " << ZENTU_MAN_PAGE_SOURCE;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The body of the scdoc section "# NAME", up to the next section.
std::string section(const std::string& page, const std::string& name) {
    const std::string heading = "\n# " + name + "\n";
    const std::size_t start = page.find(heading);
    if (start == std::string::npos) {
        ADD_FAILURE() << "the manual page has no section " << name;
        return {};
    }
    const std::size_t bodyStart = start + heading.size();
    const std::size_t end = page.find("\n# ", bodyStart);
    return page.substr(bodyStart, end == std::string::npos ? std::string::npos : end - bodyStart);
}

// The lines of a section that name an entry: they start in bold ("*--server*"), while an entry's
// description is indented and the section's prose starts with a plain word.
std::vector<std::string> entryLines(const std::string& body) {
    std::vector<std::string> lines;
    std::istringstream stream(body);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("*")) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::set<std::string> matchesOf(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str(1));
    }
    return found;
}

std::set<std::string> entryMatches(const std::string& body, const std::regex& pattern) {
    std::set<std::string> found;
    for (const std::string& line : entryLines(body)) {
        found.merge(matchesOf(line, pattern));
    }
    return found;
}

const std::regex optionPattern("(--[a-z][a-z-]*)");

TEST(ManualPage, DescribesExactlyTheOptionsOfHelp) {
    const std::set<std::string> helpOptions = matchesOf(usageText(), optionPattern);
    ASSERT_TRUE(helpOptions.contains("--server")) << usageText();
    const std::string page = manualPageSource();
    EXPECT_EQ(entryMatches(section(page, "OPTIONS"), optionPattern), helpOptions);
    EXPECT_EQ(matchesOf(section(page, "SYNOPSIS"), optionPattern), helpOptions);
}

TEST(ManualPage, HasAnEntryForEachServerCommand) {
    std::set<std::string> commands;
    for (const std::string_view word : commandWords()) {
        commands.emplace(word);
    }
    ASSERT_TRUE(commands.contains("streamstart"));
    // An entry starts with the command word in bold: "*scroll* [_x_] ...".
    const std::regex commandPattern("^\\*([a-z]+)\\*");
    EXPECT_EQ(entryMatches(section(manualPageSource(), "SERVER COMMANDS"), commandPattern),
              commands);
}

TEST(ManualPage, NamesOnlyEnvironmentVariablesThatHelpNames) {
    const std::regex variablePattern("^\\*([A-Z][A-Z\\\\_]*)\\*");
    const std::set<std::string> variables =
        entryMatches(section(manualPageSource(), "ENVIRONMENT"), variablePattern);
    ASSERT_TRUE(variables.contains("DISPLAY"));
    for (std::string variable : variables) {
        // scdoc writes a literal underscore as "\_".
        std::erase(variable, '\\');
        EXPECT_NE(usageText().find(variable), std::string::npos) << variable;
    }
}

TEST(Version, IsTheOneOfTheNewestChangelogEntry) {
    std::ifstream changelog(ZENTU_CHANGELOG);
    std::string firstLine;
    ASSERT_TRUE(std::getline(changelog, firstLine)) << "cannot read " << ZENTU_CHANGELOG;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(firstLine, match, std::regex("^zentu-capture \\(([^)]+)\\)")))
        << firstLine;
    EXPECT_EQ(versionText(), "zentu-capture " + match.str(1) + "\n");
}

} // namespace
} // namespace zentu
