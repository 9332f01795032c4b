// Manual pages in roff (the man macros) from a command tree: escaping of
// arbitrary text, the synopsis and a section describing every runnable
// command with its flags, taken from the tree itself so that a page can never
// list a command or flag the program does not have, nor miss one. Also the
// page date of a SOURCE_DATE_EPOCH value, for pages that are the same
// whenever they are built. Every function returns roff input lines ending in
// a line break; nothing here throws or prints.
#pragma once

#include <string>
#include <string_view>

#include "lib/command/command.hpp"
#include "lib/error/error.hpp"

namespace orsolan::man {

using lib::error::Result;

// Text as roff input that prints as itself on one line: backslash, hyphen
// (as \- so that a flag reads as the ASCII minus the shell wants) and double
// quote (so the text can stand in a macro argument) are escaped, a leading
// dot, apostrophe or space is guarded, every character beyond ASCII is
// written as \[uXXXX] and an invalid UTF-8 byte as \[uFFFD]. Control
// characters, line breaks included, become spaces.
[[nodiscard]] std::string Escape(std::string_view text);

// Multi-line text as filled paragraphs: blank lines separate paragraphs
// (written as .PP between them), the lines of one paragraph are filled
// together. Each line is escaped as by Escape; empty text gives nothing.
[[nodiscard]] std::string Paragraphs(std::string_view text);

// The page date, YYYY-MM-DD in UTC, of a SOURCE_DATE_EPOCH value: seconds
// since 1970-01-01 as decimal digits only (no sign, no spaces), up to the
// last second of 9999-12-31.
[[nodiscard]] Result<std::string> DateFromSourceDateEpoch(std::string_view value);

// One synopsis entry (.SY ... .YS) for each runnable command under root (root
// included), in the order of CommandsSection: the command's path, its
// required flags, then its optional ones in brackets, each with its value's
// manual name (lib::command::ManualValueWord), then the words of its Use
// after its name ("FILE..."), less the "[flags]" that stands for the flags.
[[nodiscard]] std::string Synopsis(lib::command::Command& root);

// A subsection for each runnable command under root (root included), depth
// first with children in name order: the command's path as its title, its
// short and long texts, then each flag that applies to it as a tagged
// paragraph (letter, name, the value's manual name as in Synopsis, usage,
// and a default that is not the zero value).
[[nodiscard]] std::string CommandsSection(lib::command::Command& root);

}  // namespace orsolan::man
