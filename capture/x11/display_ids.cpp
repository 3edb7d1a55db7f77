/*
 * Keeps the low 29 bits of an X id, or 16 of a screen number, and tells some kinds apart by the
 * top bits.
 */
#include "capture/x11/display_ids.h"

namespace zentu::x11 {

namespace {

constexpr std::uint32_t xidMask = 0x1FFFFFFF;

} // namespace

std::uint32_t displayIdForOutput(std::uint32_t outputXid) {
    return outputXid & xidMask;
}

std::uint32_t displayIdForOutputlessMonitor(std::uint32_t nameAtom) {
    // Atom 300 (0x12C) becomes 0x8000012C.
    return 0x80000000u | (nameAtom & xidMask);
}

std::uint32_t displayIdForCrtc(std::uint32_t crtcXid) {
    return crtcXid & xidMask;
}

std::uint32_t displayIdForScreen(int screenNumber) {
    return 0xC0000000u + (static_cast<std::uint32_t>(screenNumber) & 0xFFFFu);
}

} // namespace zentu::x11
