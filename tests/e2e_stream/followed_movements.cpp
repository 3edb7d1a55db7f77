/*
 * Sums the movement lines of a follow capture's log into one signed distance, and rereads the
 * whole log after each new line until that sum reaches or passes a target.
 */
#include "followed_movements.h"

#include <regex>

namespace zentu::e2e {

FollowedSoFar followedSoFar(const std::string& log) {
    const std::regex line("follow capture movement [0-9]+: (down|up|right|left) ([0-9]+) px");
    FollowedSoFar followed;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        const std::string way = (*it)[1].str();
        const int pixels = std::stoi((*it)[2].str());
        followed.net += way == "down" || way == "right" ? pixels : -pixels;
        ++followed.movements;
    }
    return followed;
}

bool awaitFollowedTo(test::Process& capture, int net) {
    const int from = followedSoFar(capture.stderrSoFar()).net;
    while (true) {
        const FollowedSoFar followed = followedSoFar(capture.stderrSoFar());
        // Still short of the target on the side it started from: the scroll is not all told.
        const bool shortOfIt = (net - followed.net) * (net - from) > 0;
        // From 0 towards 280, a sum of 140 gives 140 * 280 and waits on; 280 gives 0 and 320 a
        // negative product, which both end the wait.
        if (!shortOfIt) {
            return followed.net == net;
        }
        // Counts on movements numbered from 1 without gaps: after two, it waits for number 3.
        if (!capture.awaitStderr("follow capture movement " +
                                 std::to_string(followed.movements + 1) + ":")) {
            return false;
        }
    }
}

} // namespace zentu::e2e
