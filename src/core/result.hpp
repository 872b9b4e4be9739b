// Result<T>: a value or an error, for operations whose failure is expected
// (bad input, a missing file, a refused request). Exceptions stay for the truly
// exceptional.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace brightfold {

// What went wrong, for callers that act on a failure rather than show it.
enum class ErrorKind {
    failed,        // no finer kind: the message says it all
    invalid,       // the request was refused before any work (a bad path, key or argument)
    unavailable,   // something needed is missing: no stored key, no keyring, no updater
    network,       // no usable answer came back: connection, timeout, size limit
    status,        // the server answered with an error status (the code)
    malformed,     // an answer or a file could not be read
    storage,       // writing to disk failed
    verification,  // a signature or a signed statement did not verify
};

// An error: its kind and code for callers to branch on, its message for
// people. The code is a status where the failure has one (Stripe's HTTP
// status, an update server's answer), else 0.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::failed;
    int code = 0;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : state_(std::move(error)) {}  // NOLINT

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const std::string& error() const { return std::get<Error>(state_).message; }
    const Error& failure() const { return std::get<Error>(state_); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> state_;
};

// Success or an error, for operations with no value.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

    static Status success() { return {}; }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_.message; }
    const Error& failure() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }
inline Error fail(ErrorKind kind, std::string message, int code = 0) {
    return Error{std::move(message), kind, code};
}

// The same failure told in other words (with what was being done, say).
inline Error reworded(const Error& error, std::string message) {
    return Error{std::move(message), error.kind, error.code};
}

}  // namespace brightfold
