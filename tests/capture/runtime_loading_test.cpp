// The run-time loading of the portable build, tried in the normal build: the loader and the
// trampolines with tables of its own, against libpipewire-0.3 (installed for the portal's tests)
// and a library no machine has.
#include "capture/runtime/runtime_library.h"
#include "capture/runtime/symbol_table.h"

#include <gtest/gtest.h>
#include <string>

// Declared here rather than from PipeWire's headers: the test needs only their C signatures.
extern "C" {
struct pw_properties;
pw_properties* pw_properties_new(const char* key, ...);
const char* pw_properties_get(const pw_properties* properties, const char* key);
void pw_properties_free(pw_properties* properties);
}

#define TEST_PIPEWIRE_FUNCTIONS(X) X(pw_properties_new) X(pw_properties_get) X(pw_properties_free)
ZENTU_RUNTIME_LIBRARY(pipewireSymbols, "libpipewire-0.3.so.0", TEST_PIPEWIRE_FUNCTIONS)

namespace {
zentu::runtime::Function presentSlot = zentuRuntimeFunctionNotLoaded;
zentu::runtime::Function absentSlot = zentuRuntimeFunctionNotLoaded;
} // namespace

namespace zentu::runtime {

const SymbolTable& waylandClientSymbols() {
    static constexpr SymbolSlot slots[] = {{"wl_display_connect", &absentSlot}};
    static constexpr SymbolTable table{"libzentu-no-such-library.so.0", slots};
    return table;
}

// A real library asked for a function it lacks, after one it has.
const SymbolTable& systemdSymbols() {
    static constexpr SymbolSlot slots[] = {{"pw_properties_free", &presentSlot},
                                           {"zentu_no_such_function", &absentSlot}};
    static constexpr SymbolTable table{"libpipewire-0.3.so.0", slots};
    return table;
}

} // namespace zentu::runtime

namespace zentu::runtime {
namespace {

TEST(RuntimeLoading, aMissingLibraryIsNamedInOneLine) {
    const Status loaded = requireLibrary(RuntimeLibrary::waylandClient, "Wayland");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().localizedDescription(),
              "Wayland needs libzentu-no-such-library.so.0, which is not installed");
    EXPECT_EQ(loaded.error().kind, ErrorKind::libraryUnavailable);
    // Asked again, the answer is the same (one attempt per process).
    EXPECT_EQ(requireLibrary(RuntimeLibrary::waylandClient, "the portal").error().kind,
              ErrorKind::libraryUnavailable);
}

TEST(RuntimeLoading, aMissingFunctionIsNamedAndNoSlotIsFilled) {
    const Status loaded = requireLibrary(RuntimeLibrary::systemd, "the portal");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().localizedDescription(),
              "the portal needs libpipewire-0.3.so.0 with zentu_no_such_function, which the "
              "installed one lacks");
    EXPECT_EQ(presentSlot, &zentuRuntimeFunctionNotLoaded);
}

// pw_properties_new takes key and value pairs up to a null pointer: thirteen arguments put some
// on the stack, which the trampoline must pass on untouched.
TEST(RuntimeLoading, variadicCallsPassThroughTheTrampolines) {
    ASSERT_TRUE(requireLibrary(RuntimeLibrary::pipewire, "the portal"));
    pw_properties* properties =
        pw_properties_new("a", "1", "b", "2", "c", "3", "d", "4", "e", "5", "f", "six", nullptr);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(std::string(pw_properties_get(properties, "f")), "six");
    EXPECT_EQ(std::string(pw_properties_get(properties, "a")), "1");
    pw_properties_free(properties);
}

} // namespace
} // namespace zentu::runtime
