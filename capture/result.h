#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zentu {

// What kind of failure an error is, for the callers that act on it; the description is for
// people and is never matched.
enum class ErrorKind {
    // Nothing a caller acts on: the description says what went wrong.
    failed,
    // The user or the desktop did not grant what was asked (refused, or no answer in time).
    notGranted,
    // The program stopped waiting for an answer because it is ending.
    stoppedWaiting,
    // The display server (or the desktop's bus) cannot be reached or went away.
    displayGone,
    // A library the platform needs cannot be loaded (the portable build on a desktop without it).
    libraryUnavailable,
};

// An error carried as a value: a domain, a code, an optional description and its kind. The
// host-facing diagnostics only ever show the description text.
struct Error {
    std::string domain;
    int code = 0;
    std::optional<std::string> description;
    ErrorKind kind = ErrorKind::failed;

    // The program's own error domain. Codes 0, 1 and 2 are the still capture's; every other error
    // of the program's own has no code of its own (-1).
    static constexpr const char* ownDomain = "ZentuCapture";

    // An error of the program's own (allocation, arithmetic, encoding, a request it cannot serve).
    static Error own(std::string text, ErrorKind kind = ErrorKind::failed) {
        return Error{ownDomain, -1, std::move(text), kind};
    }

    // The text shown to the user: the description, or a generic text built from domain and code
    // when the error carries none.
    std::string localizedDescription() const {
        if (description) {
            return *description;
        }
        return "The operation couldn't be completed. (" + domain + " error " +
               std::to_string(code) + ".)";
    }
};

// A value or an error. Small stand-in for std::expected, which g++ 12 lacks in C++20 mode.
template <class T> class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Error& error() const { return std::get<1>(state_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

  private:
    std::variant<T, Error> state_;
};

// Success without a value, or an error.
struct Done {};
using Status = Result<Done>;

} // namespace zentu
