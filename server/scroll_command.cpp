/*
 * Reads up to three numbers from a command's words and passes them to the input injector, logging
 * a delivery that fails.
 */
#include "server/scroll_command.h"

#include "protocol/number_syntax.h"

namespace zentu {

ScrollRequest parseScroll(const std::vector<std::string>& tokens) {
    ScrollRequest request;
    if (tokens.size() > 1) {
        request.x = parseDouble(tokens[1]).value_or(0.0);
    }
    if (tokens.size() > 2) {
        request.y = parseDouble(tokens[2]).value_or(0.0);
    }
    if (tokens.size() > 3) {
        // A missing word keeps the struct's default and an unreadable one falls back to the same
        // value: "scroll 10 abc" gives x 10, y 0, amount -400.
        request.amount = parseInt32(tokens[3]).value_or(-400);
    }
    return request;
}

void handleScroll(InputInjector& input, ReplyWriter& replies, DiagnosticSink& log,
                  const std::vector<std::string>& tokens) {
    const ScrollRequest request = parseScroll(tokens);
    // The ok reply has always meant "handled", not "delivered": hosts rely on it.
    if (const Status delivered = input.postScroll(request.x, request.y, request.amount);
        !delivered) {
        log.line(delivered.error().localizedDescription());
    }
    replies.writeOk();
}

} // namespace zentu
