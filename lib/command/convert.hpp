// Conversion of flag value texts into integers and on/off values. Both
// parsers are total over the whole text: they read nothing past it, accept no
// surrounding white space and depend on no locale. Their error texts quote the
// input and say why it was refused; the flag parser wraps them with the flag's
// name.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/error/error.hpp"

namespace orsolan::lib::command {

// A signed 64-bit integer: an optional "+" or "-", then digits in base 10,
// or after a prefix 0x/0X (16), 0o/0O (8) or 0b/0B (2); a leading 0 without
// such a prefix means base 8. A prefix counts only when something follows it.
// One underscore may stand between two digits or right after a prefix.
// The whole text is checked for syntax before its magnitude, so a malformed
// text is "invalid syntax" even when it is also far too long, and "value out
// of range" is kept for well-formed integers outside [-2^63, 2^63-1].
// Errors: `parsing "<text>": invalid syntax` or `... value out of range`, the
// text in text::Quote form.
[[nodiscard]] error::Result<std::int64_t> ParseInt64(std::string_view text);

// 1 t T TRUE true True are on; 0 f F FALSE false False are off.
[[nodiscard]] error::Result<bool> ParseBool(std::string_view text);

}  // namespace orsolan::lib::command
