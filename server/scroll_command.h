#pragma once

#include "capture/diagnostics.h"
#include "capture/platform.h"
#include "protocol/reply_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentu {

// The arguments of "scroll [x] [y] [amount]", with their fallbacks 0, 0 and -400.
struct ScrollRequest {
    double x = 0;
    double y = 0;
    std::int32_t amount = -400;
};

ScrollRequest parseScroll(const std::vector<std::string>& tokens);

// "scroll": injects the wheel event at the point and answers ok, whatever happened to it; when it
// was not delivered, the reason goes to standard error.
void handleScroll(InputInjector& input, ReplyWriter& replies, DiagnosticSink& log,
                  const std::vector<std::string>& tokens);

} // namespace zentu
