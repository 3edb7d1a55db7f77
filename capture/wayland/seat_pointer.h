#pragma once

// A seat without any pointer (a machine with no mouse, a headless session) gains one when this
// program creates its own pointer device; only then do clients ask for their wl_pointer, and
// pointer events sent before the compositor has their answer reach nobody.

#include "capture/result.h"
#include "capture/wayland/connection.h"

namespace zentu::wayland {

// Whether the default seat has a pointer now; false when there is no seat.
Result<bool> seatHasPointer(const Connection& connection);

// Called once a pointer device of this program exists: when the seat had no pointer before, gives
// other clients a moment to bind the one it has just gained (no protocol tells when they are
// done). Costs nothing when the seat had one.
void letClientsBindNewPointer(bool seatHadPointer);

} // namespace zentu::wayland
