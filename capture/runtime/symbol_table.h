#pragma once

// The functions the program calls in a library it loads at run time. Each function gets a
// trampoline of the same name, defined here in assembly, that jumps through a slot: the call
// reaches the library's function with every register and stack argument untouched, variadic
// functions included, as a call through the PLT would. The slots are filled when the library is
// loaded (loaded_libraries.cpp); until then they point to a function that says so and aborts.

#include <span>

namespace zentu::runtime {

using Function = void (*)();

struct SymbolSlot {
    const char* name;
    Function* slot;
};

// A library by soname and the slots of the functions the program calls in it.
struct SymbolTable {
    const char* soname;
    std::span<const SymbolSlot> slots;
};

const SymbolTable& waylandClientSymbols();
const SymbolTable& systemdSymbols();
const SymbolTable& pipewireSymbols();
const SymbolTable& turbojpegSymbols();

} // namespace zentu::runtime

// Called through a slot whose library was never loaded: a call site that did not ask
// requireLibrary first. A programming error, so it aborts with a line on standard error.
extern "C" [[noreturn]] void zentuRuntimeFunctionNotLoaded();

#if defined(__x86_64__)
#define ZENTU_TRAMPOLINE_JUMP(name) "    jmp *zentu_slot_" #name "(%rip)\n"
#elif defined(__aarch64__)
// x16 is the register the AArch64 calling convention leaves to veneers like this one.
#define ZENTU_TRAMPOLINE_JUMP(name)                                                                \
    "    adrp x16, zentu_slot_" #name "\n"                                                         \
    "    ldr x16, [x16, :lo12:zentu_slot_" #name "]\n"                                             \
    "    br x16\n"
#else
#error "the portable build has trampolines for x86_64 and aarch64 only"
#endif

// The slot of one function; hidden, so the trampoline reaches it without the GOT.
#define ZENTU_RUNTIME_SLOT(name)                                                                   \
    __attribute__((visibility("hidden"))) zentu::runtime::Function zentu_slot_##name =             \
        zentuRuntimeFunctionNotLoaded;

// The function itself: a jump through its slot.
// clang-format off
#define ZENTU_RUNTIME_TRAMPOLINE(name)                                                             \
    asm(".pushsection .text\n"                                                                     \
        ".globl " #name "\n"                                                                       \
        ".type " #name ", %function\n"                                                             \
        #name ":\n"                                                                                \
        ZENTU_TRAMPOLINE_JUMP(name)                                                                \
        ".size " #name ", . - " #name "\n"                                                          \
        ".popsection\n");
// clang-format on

#define ZENTU_RUNTIME_SLOT_ENTRY(name) zentu::runtime::SymbolSlot{#name, &zentu_slot_##name},

// Defines a slot and a trampoline for every function of `list` (an X macro) and the table
// `getter()` returns: the library's soname and its slots.
// clang-format off
#define ZENTU_RUNTIME_LIBRARY(getter, soname, list)                                                \
    extern "C" {                                                                                   \
    list(ZENTU_RUNTIME_SLOT)                                                                       \
    }                                                                                              \
    list(ZENTU_RUNTIME_TRAMPOLINE)                                                                 \
    namespace zentu::runtime {                                                                     \
    const SymbolTable& getter() {                                                                  \
        static constexpr SymbolSlot slots[] = {list(ZENTU_RUNTIME_SLOT_ENTRY)};                    \
        static constexpr SymbolTable table{soname, slots};                                         \
        return table;                                                                              \
    }                                                                                              \
    }
// clang-format on
