#pragma once

#include <chrono>
#include <string>

namespace zentu::test {

// Waits until some client owns `name` on the session bus this process points at; false when
// time ran out.
bool waitForBusName(const std::string& name, std::chrono::milliseconds timeout);

} // namespace zentu::test
