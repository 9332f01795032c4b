// What a message of the program may hold: line breaks and tabs of its own
// layout, and characters that quoting leaves as they are. Anything else (a
// control, a format character, a separator, an invalid byte) would reach a
// terminal raw.
#pragma once

#include <string_view>

#include "lib/text/text.hpp"

namespace orsolan::tests {

inline bool IsTerminalSafe(std::string_view s) {
  while (!s.empty()) {
    const lib::text::Rune r = lib::text::DecodeRune(s);
    const std::string_view c = s.substr(0, r.width);
    if (c != "\n" && c != "\t" && !lib::text::ShowsAsIs(c)) return false;
    s.remove_prefix(r.width);
  }
  return true;
}

}  // namespace orsolan::tests
