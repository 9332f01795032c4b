// Error values shared by every module: an Error carries its text (one line,
// except where a caller adds more, as the unknown-command error does with its
// suggestions), and Result<T> is either a value or an Error. Context is added
// on the way out with Wrap, which yields "<context>: <cause>". Making or
// wrapping an Error allocates its text, so it may throw std::bad_alloc, which
// lib/command's Execute and the program's ExecuteWith turn into an error;
// nothing else here throws.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace orsolan::lib::error {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  [[nodiscard]] const std::string& Text() const noexcept { return text_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string text_;
};

template <class T>
using Result = std::expected<T, Error>;

// A result with no value: success, or an Error.
using Status = Result<void>;

// The error "<context>: <cause>".
[[nodiscard]] inline Error Wrap(std::string_view context, const Error& cause) {
  std::string text;
  text.reserve(context.size() + 2 + cause.Text().size());
  text.append(context).append(": ").append(cause.Text());
  return Error(std::move(text));
}

// Shorthand for returning a failure from a function that returns a Result.
[[nodiscard]] inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected<Error>(Error(std::move(text)));
}

[[nodiscard]] inline std::unexpected<Error> Fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

}  // namespace orsolan::lib::error
