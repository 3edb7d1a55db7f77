#pragma once

// The backend for KWin (KDE Plasma) when KWin has authorised this program: KWin's screenshot
// service for grabs, its screen cast (or its screenshots, where the cast sends nothing) for
// streams, fake input for the wheel and plasma window management for the window list. No
// dialog is involved.

#include "capture/diagnostics.h"
#include "capture/wayland/backend.h"
#include "capture/wayland/kwin/authorisation.h"

#include <memory>
#include <string>

namespace zentu::wayland {

class Connection;
class Outputs;

// True when the compositor on the connection is KWin.
bool isKWin(const Connection& connection);
// True when KWin offers this program at least one of its restricted globals: it found a
// .desktop file naming this executable.
bool kwinAuthorised(const Connection& connection);
// The line that says the portal serves an unauthorised KWin, and how to authorise this program.
std::string kwinUnauthorisedLine();

// A KWin backend on the connection; `log` hears how a stream's frames come when not by the cast.
std::unique_ptr<Backend> makeKWinBackend(const Connection& connection, const Outputs& outputs,
                                         DiagnosticSink& log);

} // namespace zentu::wayland
