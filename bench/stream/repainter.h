#pragma once

// The busy client of the stream benchmark: it repaints a window covering the whole screen with
// a new colour as fast as the server takes it, so every frame of a stream has changed content.

namespace zentu::bench {

// Repaints `hertz` times a second (as fast as the server takes it when 0) until the connection
// ends; the benchmark ends this process by its pid. Returns a process exit code.
int runRepainter(int hertz);

} // namespace zentu::bench
