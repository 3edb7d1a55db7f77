#pragma once

// The one way a capture thread waits for a deadline: in rounds of at most a minute, each a
// blocking call with a timeout in milliseconds, until the deadline passes, a stop is asked for or
// a round is cut short.

#include "capture/common/frame_pacing.h"
#include "capture/common/wake_signal.h"

#include <functional>
#include <stop_token>

namespace zentu {

// The timeout for poll(2) and its kin from now to `deadline`: rounded up, so a wait never ends
// before its deadline; 0 once it has passed; at most a minute, so a longer wait goes round again.
int pollMillisecondsUntil(StreamClock::time_point deadline);

// One round of a wait: blocks for at most `timeoutMilliseconds`; false cuts the wait short.
using WaitRound = std::function<bool(int timeoutMilliseconds)>;

// How a wait ended.
enum class WaitEnd { deadline, stopped, cutShort };

// Runs rounds until the deadline passes, a stop is asked for or a round cuts the wait short.
WaitEnd waitInterruptibly(const std::stop_token& stop, StreamClock::time_point deadline,
                          const WaitRound& round);

// A round that polls `wake` (made readable when the stream is to stop) and, when given,
// `notice`: either one readable cuts the wait short; a notice is consumed.
WaitRound pollRound(const WakeSignal& wake, const WakeSignal* notice = nullptr);

} // namespace zentu
