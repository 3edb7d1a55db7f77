#pragma once

// Which backend serves a compositor, decided once per connection by the globals it offers.

#include "capture/wayland/backend.h"

#include <memory>

namespace zentu::wayland {

class Connection;
class Outputs;

// The backend for the compositor on the connection.
std::unique_ptr<Backend> chooseBackend(const Connection& connection, const Outputs& outputs);

} // namespace zentu::wayland
