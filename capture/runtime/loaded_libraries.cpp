#include "capture/runtime/runtime_library.h"
#include "capture/runtime/shared_object.h"
#include "capture/runtime/symbol_table.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" void zentuRuntimeFunctionNotLoaded() {
    static constexpr char text[] =
        "zentu-capture: a function of a library loaded at run time was called before the "
        "library was loaded\n";
    [[maybe_unused]] const ssize_t written = ::write(2, text, sizeof text - 1);
    std::abort();
}

namespace zentu::runtime {

namespace {

const SymbolTable& tableOf(RuntimeLibrary library) {
    switch (library) {
    case RuntimeLibrary::waylandClient:
        return waylandClientSymbols();
    case RuntimeLibrary::systemd:
        return systemdSymbols();
    case RuntimeLibrary::turbojpeg:
#ifndef ZENTU_TURBOJPEG_LINKED
        return turbojpegSymbols();
#else
        // Never looked up: requireLibrary answers for a linked TurboJPEG before.
        [[fallthrough]];
#endif
    case RuntimeLibrary::pipewire:
        break;
    }
    return pipewireSymbols();
}

// Why the library cannot be used, without the needer: ", which is not installed" and the like.
std::optional<std::string> load(const SymbolTable& table, std::optional<SharedObject>& kept) {
    Result<SharedObject> opened = SharedObject::open(table.soname);
    if (!opened) {
        const std::string reason = opened.error().localizedDescription();
        // dlerror() has no code: the dynamic linker's wording for a library it did not find is
        // the one thing to tell apart from a library that is there but broken.
        if (reason.find("No such file or directory") != std::string::npos) {
            return ", which is not installed";
        }
        return ", which cannot be loaded: " + reason;
    }
    std::vector<Function> found;
    found.reserve(table.slots.size());
    for (const SymbolSlot& entry : table.slots) {
        void* address = opened->symbol(entry.name);
        if (address == nullptr) {
            return std::string(" with ") + entry.name + ", which the installed one lacks";
        }
        found.push_back(reinterpret_cast<Function>(address));
    }
    // All or nothing: a slot is filled only when every function was found.
    for (std::size_t i = 0; i < found.size(); ++i) {
        *table.slots[i].slot = found[i];
    }
    kept.emplace(std::move(opened.value()));
    return std::nullopt;
}

} // namespace

Status requireLibrary(RuntimeLibrary library, std::string_view needer) {
#ifdef ZENTU_TURBOJPEG_LINKED
    // Linked in statically: there is nothing to open.
    if (library == RuntimeLibrary::turbojpeg) {
        return Done{};
    }
#endif
    // One attempt per library and process; the handle stays open for the process's life, as the
    // slots point into the library.
    struct Loaded {
        std::once_flag once;
        std::optional<SharedObject> object;
        std::optional<std::string> failure;
    };
    static std::array<Loaded, 4> libraries;
    const auto index = static_cast<std::size_t>(library);
    Loaded& loaded = libraries.at(index);
    const SymbolTable& table = tableOf(library);
    std::call_once(loaded.once, [&] { loaded.failure = load(table, loaded.object); });
    if (loaded.failure) {
        return Error{libraryDomain, -1,
                     std::string(needer) + " needs " + table.soname + *loaded.failure,
                     ErrorKind::libraryUnavailable};
    }
    return Done{};
}

} // namespace zentu::runtime
