#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zentu {

// An error carried as a value: a domain, a code and an optional description, as the host-facing
// diagnostics only ever show the description text.
struct Error {
    std::string domain;
    int code = 0;
    std::optional<std::string> description;

    // The program's own error domain.
    static constexpr const char* ownDomain = "ZentuCapture";

    // A platform error (X server, allocation, encoder) with a text a user understands.
    static Error platform(std::string text, int code = -1) {
        return Error{"X11", code, std::move(text)};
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
