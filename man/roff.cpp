#include "man/roff.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lib/text/text.hpp"

namespace orsolan::man {
namespace {

using lib::command::Command;
using lib::command::Flag;

// 9999-12-31 23:59:59 UTC: the last second whose date has four digits.
constexpr std::uint64_t kLastEpochSecond = 253402300799;

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void appendCodePoint(std::string& out, char32_t c) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "\\[u%04X]", static_cast<unsigned>(c));
  out.append(buffer, static_cast<std::size_t>(n));
}

// Runnable commands under cmd (cmd included), depth first, children in name order.
void collectRunnable(Command& cmd, std::vector<Command*>& out) {
  if (cmd.Runnable()) out.push_back(&cmd);
  std::vector<Command*> children = cmd.Children();
  std::sort(children.begin(), children.end(),
            [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  for (Command* child : children) collectRunnable(*child, out);
}

std::vector<Command*> runnable(Command& root) {
  std::vector<Command*> commands;
  collectRunnable(root, commands);
  return commands;
}

// "\fB\-\-name\fR \fIvalue\fR", bold name, italic value: the value's
// manual name, as in the synopsis.
std::string flagWithValue(const Flag& f) {
  std::string out = "\\fB\\-\\-" + Escape(f.name) + "\\fR";
  const std::string_view value = lib::command::ManualValueWord(f);
  if (!value.empty()) out.append(" \\fI").append(Escape(value)).append("\\fR");
  return out;
}

// The words of a command's Use after its name, less "[flags]": the library's
// stand-in for the flags, which the synopsis lists one by one.
std::vector<std::string_view> positionalWords(std::string_view use) {
  std::vector<std::string_view> words;
  bool name = true;
  while (!use.empty()) {
    const std::size_t end = use.find(' ');
    const std::string_view word = use.substr(0, end);
    use = end == std::string_view::npos ? std::string_view() : use.substr(end + 1);
    if (word.empty()) continue;
    if (!name && word != "[flags]") words.push_back(word);
    name = false;
  }
  return words;
}

// A positional word ("FILE...", "[NAME]") as a synopsis line: the
// placeholder in italic, the brackets and ellipsis around it in roman.
std::string positionalLine(std::string_view word) {
  const std::size_t begin = std::min(word.find_first_not_of('['), word.size());
  const std::size_t last = word.find_last_not_of("].");
  const std::size_t end = last == std::string_view::npos ? 0 : last + 1;
  if (end <= begin) return Escape(word) + "\n";  // syntax alone, no placeholder
  const std::string before = Escape(word.substr(0, begin));
  const std::string placeholder = Escape(word.substr(begin, end - begin));
  const std::string after = Escape(word.substr(end));
  if (!before.empty()) return ".RI \"" + before + "\" \"" + placeholder + "\" \"" + after + "\"\n";
  if (!after.empty()) return ".IR \"" + placeholder + "\" \"" + after + "\"\n";
  return ".I \"" + placeholder + "\"\n";
}

}  // namespace

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  while (!text.empty()) {
    const lib::text::Rune r = lib::text::DecodeRune(text);
    text.remove_prefix(r.width);
    const char32_t c = !r.valid ? lib::text::kReplacementChar : isControl(r.value) ? U' ' : r.value;
    if (first && (c == U'.' || c == U'\'' || c == U' ')) out.append("\\&");
    first = false;
    switch (c) {
      case U'\\': out.append("\\(rs"); break;
      case U'-': out.append("\\-"); break;
      case U'"': out.append("\\(dq"); break;
      default:
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          appendCodePoint(out, c);
        }
    }
  }
  return out;
}

std::string Paragraphs(std::string_view text) {
  std::string out;
  bool inParagraph = false;  // a line of the current paragraph has been written
  bool pendingBreak = false; // a blank line came after the last written line
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Spaces at either end of an input line would break or pad the filled text.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
      pendingBreak = inParagraph;
      continue;
    }
    if (pendingBreak) out.append(".PP\n");
    pendingBreak = false;
    inParagraph = true;
    out.append(Escape(line)).append("\n");
  }
  return out;
}

Result<std::string> DateFromSourceDateEpoch(std::string_view value) {
  const auto malformed = [&] {
    return lib::error::Fail("SOURCE_DATE_EPOCH is not a number of seconds since 1970: " + lib::text::Quote(value));
  };
  // Malformed text is reported as such even when it is also long.
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return malformed();
  }
  std::uint64_t seconds = 0;
  for (const char c : value) {
    seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
    if (seconds > kLastEpochSecond) {
      return lib::error::Fail("SOURCE_DATE_EPOCH is after 9999-12-31: " + lib::text::Quote(value));
    }
  }
  const std::chrono::sys_days day{std::chrono::days{static_cast<std::int64_t>(seconds / 86400)}};
  const std::chrono::year_month_day date{day};
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                              static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string Synopsis(Command& root) {
  std::string out;
  for (Command* cmd : runnable(root)) {
    out.append(".SY \"").append(Escape(cmd->CommandPath())).append("\"\n");
    const std::vector<const Flag*> flags = cmd->Flags().Sorted();
    for (const Flag* f : flags) {
      if (!f->required) continue;
      out.append(".B \"\\-\\-").append(Escape(f->name)).append("\"\n");
      if (const std::string_view value = lib::command::ManualValueWord(*f); !value.empty())
        out.append(".I \"").append(Escape(value)).append("\"\n");
    }
    for (const Flag* f : flags) {
      if (f->required) continue;
      out.append(".OP \"\\-\\-").append(Escape(f->name)).append("\"");
      if (const std::string_view value = lib::command::ManualValueWord(*f); !value.empty())
        out.append(" \"").append(Escape(value)).append("\"");
      out.append("\n");
    }
    for (const std::string_view word : positionalWords(cmd->Use())) out.append(positionalLine(word));
    out.append(".YS\n");
  }
  return out;
}

std::string CommandsSection(Command& root) {
  std::string out;
  for (Command* cmd : runnable(root)) {
    out.append(".SS \"").append(Escape(cmd->CommandPath())).append("\"\n");
    out.append(Paragraphs(cmd->Short()));
    if (!cmd->Long().empty() && cmd->Long() != cmd->Short()) {
      if (!cmd->Short().empty()) out.append(".PP\n");
      out.append(Paragraphs(cmd->Long()));
    }
    for (const Flag* f : cmd->Flags().Sorted()) {
      out.append(".TP\n");
      if (f->shorthand != 0) {
        out.append("\\fB\\-").append(Escape(std::string_view(&f->shorthand, 1))).append("\\fR, ");
      }
      out.append(flagWithValue(*f)).append("\n");
      out.append(Paragraphs(f->usage));
      if (!lib::command::IsZeroDefault(*f)) out.append("(default: ").append(Escape(f->defaultText)).append(")\n");
    }
  }
  return out;
}

}  // namespace orsolan::man
