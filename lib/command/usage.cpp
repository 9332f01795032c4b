// The layout of help and usage text: the sections, their order and columns,
// and which flags and children each lists.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/command/internal.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::command {
namespace {

// The narrowest name column of "Available Commands".
constexpr std::size_t kMinNamePadding = 11;
// Spaces between the longest flag name part and its usage, plus one.
constexpr std::size_t kFlagUsageGap = 3;

bool isSpace(char32_t c) {
  return (c >= U'\t' && c <= U'\r') || c == U' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// s without its trailing white space (Unicode spaces included).
std::string_view trimRight(std::string_view s) {
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const text::Rune r = text::DecodeRune(s.substr(pos));
    pos += r.width;
    if (!r.valid || !isSpace(r.value)) end = pos;
  }
  return s.substr(0, end);
}

// The number of characters, an invalid byte counting as one.
std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(text::DecodeRune(s).width);
    ++n;
  }
  return n;
}

std::string namePart(const Flag& f) {
  std::string part = f.shorthand != 0 ? std::string("  -") + f.shorthand + ", --" : std::string("      --");
  part.append(f.name);
  if (const std::string_view type = ValueWord(f); !type.empty()) part.append(" ").append(type);
  return part;
}

// One line per flag, usage aligned in one column; the lines of a usage that
// spans several continue in that column. No line break after the last line.
std::string flagLines(const std::vector<const Flag*>& flags) {
  std::size_t width = 0;
  for (const Flag* f : flags) width = std::max(width, namePart(*f).size());
  const std::size_t column = width + kFlagUsageGap;

  std::string block;
  for (const Flag* f : flags) {
    std::string line = namePart(*f);
    line.append(column - line.size(), ' ');
    for (const char c : f->usage) {
      line.push_back(c);
      if (c == '\n') line.append(column, ' ');
    }
    if (!IsZeroDefault(*f)) {
      line.append(" (default ")
          .append(f->kind == FlagKind::String ? text::Quote(f->defaultText) : f->defaultText)
          .append(")");
    }
    // Trailing white space goes from every line of the entry.
    std::string_view rest = line;
    for (std::size_t nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
      block.append(trimRight(rest.substr(0, nl))).push_back('\n');
      rest.remove_prefix(nl + 1);
    }
    block.append(trimRight(rest)).push_back('\n');
  }
  block.resize(trimRight(block).size());
  return block;
}

std::vector<const Flag*> flagsOf(Command& cmd, bool inherited) {
  std::vector<const Flag*> out;
  for (const auto& [name, entry] : Access::Of(Access::Of(cmd).flags).entries) {
    if ((entry.origin == Origin::Inherited) == inherited) out.push_back(entry.flag);
  }
  return out;
}

}  // namespace

std::string UsageOf(Command& cmd) {
  MergeFlags(cmd);
  const std::vector<Command*> listed = ListedChildren(cmd);
  const bool hasCommands = !listed.empty();
  const std::string path = cmd.CommandPath();

  std::string out = "Usage:";
  if (cmd.Runnable()) {
    std::string line;
    if (cmd.Parent() != nullptr) line.append(cmd.Parent()->CommandPath()).append(" ");
    line.append(cmd.Use());
    if (!Access::Of(cmd).flags.Sorted().empty() && line.find("[flags]") == std::string::npos) {
      line.append(" [flags]");
    }
    out.append("\n  ").append(line);
  }
  if (hasCommands) out.append("\n  ").append(path).append(" [command]");

  if (hasCommands) {
    std::size_t padding = kMinNamePadding;
    for (const Command* child : cmd.Children()) {
      if (!Access::Of(*child).hidden) padding = std::max(padding, child->Name().size());
    }
    out.append("\n\nAvailable Commands:");
    for (const Command* child : listed) {
      const std::string_view name = child->Name();
      out.append("\n  ").append(name);
      const std::size_t shown = runeCount(name);
      if (shown < padding) out.append(padding - shown, ' ');
      out.append(" ").append(child->Short());
    }
  }

  if (const auto local = flagsOf(cmd, false); !local.empty()) out.append("\n\nFlags:\n").append(flagLines(local));
  if (const auto global = flagsOf(cmd, true); !global.empty()) {
    out.append("\n\nGlobal Flags:\n").append(flagLines(global));
  }

  if (hasCommands) {
    out.append("\n\nUse \"").append(path).append(" [command] --help\" for more information about a command.");
  }
  out.push_back('\n');
  return out;
}

std::string HelpOf(Command& cmd) {
  const std::string_view text = trimRight(cmd.Long().empty() ? cmd.Short() : cmd.Long());
  std::string out(text);
  if (!out.empty()) out.append("\n\n");
  out.append(UsageOf(cmd));
  return out;
}

}  // namespace orsolan::lib::command
