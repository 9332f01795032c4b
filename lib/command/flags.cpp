// Flag sets and the parsing of one command's flags from its words.
#include <charconv>
#include <string>
#include <utility>

#include "lib/command/convert.hpp"
#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::command {
namespace {

std::string decimal(std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A name must be writable as --name on a command line.
bool validName(std::string_view name) {
  return !name.empty() && name.front() != '-' && name.find('=') == std::string_view::npos;
}

bool validShorthand(char c) { return c > ' ' && c < 0x7F && c != '-' && c != '='; }

void resetValue(Flag& f) {
  f.changed = false;
  // The value given may have been a secret; assigning the default over it
  // would leave its bytes in the buffer.
  secret::WipeString(f.stringValue);
  switch (f.kind) {
    case FlagKind::String:
      f.stringValue = f.defaultText;
      break;
    case FlagKind::Int:
      f.intValue = ParseInt64(f.defaultText).value_or(0);
      f.stringValue = f.defaultText;
      break;
    case FlagKind::Bool:
      f.boolValue = f.defaultText == "true";
      f.stringValue = f.defaultText;
      break;
  }
}

Status addFlag(FlagSet::Impl& set, Flag flag) {
  if (!validName(flag.name)) return error::Fail("bad flag name: " + text::Quote(flag.name));
  if (flag.shorthand != 0 && !validShorthand(flag.shorthand)) {
    return error::Fail("bad shorthand for flag " + flag.name);
  }
  auto it = set.entries.find(flag.name);
  if (it != set.entries.end() && it->second.owned) return error::Fail("flag redefined: " + flag.name);
  if (flag.shorthand != 0) {
    for (const auto& [name, entry] : set.entries) {
      if (entry.owned && entry.flag->shorthand == flag.shorthand) {
        return error::Fail("shorthand " + std::string(1, flag.shorthand) + " of flag " + flag.name +
                           " is already used by flag " + name);
      }
    }
  }
  resetValue(flag);
  auto owned = std::make_unique<Flag>(std::move(flag));
  FlagEntry entry;
  entry.flag = owned.get();
  entry.owned = std::move(owned);
  // A flag of this set shadows a merged reference of the same name.
  if (it != set.entries.end()) {
    it->second = std::move(entry);
  } else {
    std::string name = entry.flag->name;
    set.entries.emplace(std::move(name), std::move(entry));
  }
  return {};
}

const char* kindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::String: return "string";
    case FlagKind::Int: return "int";
    case FlagKind::Bool: return "bool";
  }
  return "";
}

Result<const Flag*> typedLookup(const FlagSet& set, std::string_view name, FlagKind kind) {
  const Flag* f = set.Lookup(name);
  if (f == nullptr) return error::Fail("flag accessed but not defined: " + std::string(name));
  if (f->kind != kind) {
    return error::Fail(std::string("trying to get ") + kindName(kind) + " value of flag of type " +
                       kindName(f->kind));
  }
  return f;
}

// How a flag is named in a conversion error: its letter form too, if it has one.
std::string displayName(const Flag& f) {
  std::string out;
  if (f.shorthand != 0) out.append("-").append(1, f.shorthand).append(", ");
  return out.append("--").append(f.name);
}

Status setValue(Flag& f, std::string_view value) {
  switch (f.kind) {
    case FlagKind::String:
      // A longer value would move to a new buffer and free the old one as it is.
      secret::WipeString(f.stringValue);
      f.stringValue.assign(value);
      break;
    case FlagKind::Int: {
      auto v = ParseInt64(value);
      if (!v) {
        return error::Fail("invalid argument " + text::Quote(value) + " for " + text::Quote(displayName(f)) +
                           " flag: " + v.error().Text());
      }
      f.intValue = *v;
      f.stringValue = decimal(*v);
      break;
    }
    case FlagKind::Bool: {
      auto v = ParseBool(value);
      if (!v) {
        return error::Fail("invalid argument " + text::Quote(value) + " for " + text::Quote(displayName(f)) +
                           " flag: " + v.error().Text());
      }
      f.boolValue = *v;
      f.stringValue = *v ? "true" : "false";
      break;
    }
  }
  f.changed = true;
  return {};
}

// A malformed flag word as a message shows it: up to its first "=" (kept),
// since what follows may be a value, and a value may be a secret; quoted when
// it holds a character a terminal would not show as it is.
std::string echoed(std::string_view word) {
  const std::size_t eq = word.find('=');
  return text::QuoteUnlessShown(eq == std::string_view::npos ? word : word.substr(0, eq + 1));
}

// Whether a flag word, with no "=" in it, takes the next word as its value
// when its flag is looked up in set; unknown flags are assumed to.
bool takesNextWord(std::string_view word, FlagSet& set) {
  if (word.find('=') != std::string_view::npos) return false;
  if (word.size() > 2 && word.starts_with("--")) {
    const Flag* f = set.Lookup(word.substr(2));
    return f == nullptr || f->kind != FlagKind::Bool;
  }
  if (word.size() == 2 && word[0] == '-') {
    const Flag* f = LookupShorthand(set, word.substr(1));
    return f == nullptr || f->kind != FlagKind::Bool;
  }
  return false;
}

// One word of letters after a single dash: consumes the next word from
// words[next] when the last letter needs it.
Status parseLetters(FlagSet& set, std::string_view letters, std::span<const std::string> words, std::size_t& next) {
  while (!letters.empty()) {
    const text::Rune r = text::DecodeRune(letters);
    const std::string_view letter = letters.substr(0, r.width);
    const std::string_view rest = letters.substr(r.width);
    Flag* f = LookupShorthand(set, letter);
    if (f == nullptr) {
      return error::Fail("unknown shorthand flag: " + text::QuoteLetter(letters) + " in -" + echoed(letters));
    }
    std::string_view value;
    if (rest.size() >= 2 && rest.front() == '=') {
      value = rest.substr(1);
      letters = {};
    } else if (f->kind == FlagKind::Bool) {
      value = "true";
      letters = rest;
    } else if (!rest.empty()) {
      value = rest;
      letters = {};
    } else if (next < words.size()) {
      value = words[next++];
      letters = {};
    } else {
      return error::Fail("flag needs an argument: " + text::QuoteLetter(letter) + " in -" + echoed(letter));
    }
    if (auto set_ = setValue(*f, value); !set_) return set_;
  }
  return {};
}

Status parseLong(FlagSet& set, const std::string& word, std::span<const std::string> words, std::size_t& next) {
  const std::string_view body = std::string_view(word).substr(2);
  if (body.front() == '-' || body.front() == '=') return error::Fail("bad flag syntax: " + echoed(word));
  const std::size_t eq = body.find('=');
  const std::string_view name = body.substr(0, eq);
  Flag* f = set.Lookup(name);
  if (f == nullptr) return error::Fail("unknown flag: --" + echoed(name));
  std::string_view value;
  if (eq != std::string_view::npos) {
    value = body.substr(eq + 1);
  } else if (f->kind == FlagKind::Bool) {
    value = "true";
  } else if (next < words.size()) {
    value = words[next++];
  } else {
    return error::Fail("flag needs an argument: " + echoed(word));
  }
  return setValue(*f, value);
}

}  // namespace

FlagSet::FlagSet() : impl_(std::make_unique<Impl>()) {}
FlagSet::~FlagSet() = default;

Status FlagSet::AddString(std::string name, std::string defaultValue, std::string usage, char shorthand) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.usage = std::move(usage);
  f.kind = FlagKind::String;
  f.defaultText = std::move(defaultValue);
  return addFlag(*impl_, std::move(f));
}

Status FlagSet::AddInt(std::string name, std::int64_t defaultValue, std::string usage, char shorthand) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.usage = std::move(usage);
  f.kind = FlagKind::Int;
  f.defaultText = decimal(defaultValue);
  return addFlag(*impl_, std::move(f));
}

Status FlagSet::AddBool(std::string name, bool defaultValue, std::string usage, char shorthand) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.usage = std::move(usage);
  f.kind = FlagKind::Bool;
  f.defaultText = defaultValue ? "true" : "false";
  return addFlag(*impl_, std::move(f));
}

Status FlagSet::MarkRequired(std::string_view name) {
  Flag* f = Lookup(name);
  if (f == nullptr) return error::Fail("no such flag -" + std::string(name));
  f->required = true;
  return {};
}

const Flag* FlagSet::Lookup(std::string_view name) const {
  const auto it = impl_->entries.find(name);
  return it == impl_->entries.end() ? nullptr : it->second.flag;
}

Flag* FlagSet::Lookup(std::string_view name) {
  const auto it = impl_->entries.find(name);
  return it == impl_->entries.end() ? nullptr : it->second.flag;
}

Result<std::string> FlagSet::GetString(std::string_view name) const {
  auto f = typedLookup(*this, name, FlagKind::String);
  if (!f) return error::Fail(f.error());
  return (*f)->stringValue;
}

Result<std::int64_t> FlagSet::GetInt(std::string_view name) const {
  auto f = typedLookup(*this, name, FlagKind::Int);
  if (!f) return error::Fail(f.error());
  return (*f)->intValue;
}

Result<bool> FlagSet::GetBool(std::string_view name) const {
  auto f = typedLookup(*this, name, FlagKind::Bool);
  if (!f) return error::Fail(f.error());
  return (*f)->boolValue;
}

std::vector<const Flag*> FlagSet::Sorted() const {
  std::vector<const Flag*> out;
  out.reserve(impl_->entries.size());
  for (const auto& [name, entry] : impl_->entries) out.push_back(entry.flag);
  return out;
}

void MergeFlags(Command& cmd) {
  auto& entries = Access::Of(Access::Of(cmd).flags).entries;
  std::erase_if(entries, [](const auto& item) { return !item.second.owned; });
  Origin origin = Origin::Persistent;
  for (Command* c = &cmd; c != nullptr; c = c->Parent()) {
    for (auto& [name, entry] : Access::Of(Access::Of(*c).persistent).entries) {
      if (entries.contains(name)) continue;
      FlagEntry ref;
      ref.flag = entry.flag;
      ref.origin = origin;
      entries.emplace(name, std::move(ref));
    }
    origin = Origin::Inherited;
  }
}

void AddHelpFlag(Command& cmd) {
  MergeFlags(cmd);
  FlagSet& flags = Access::Of(cmd).flags;
  if (flags.Lookup("help") != nullptr) return;
  Flag f;
  f.name = "help";
  if (LookupShorthand(flags, "h") == nullptr) f.shorthand = 'h';
  f.usage = cmd.Name().empty() ? std::string("help for this command") : "help for " + std::string(cmd.Name());
  f.kind = FlagKind::Bool;
  f.defaultText = "false";
  resetValue(f);
  auto owned = std::make_unique<Flag>(std::move(f));
  FlagEntry entry;
  entry.flag = owned.get();
  entry.owned = std::move(owned);
  entry.temporary = true;
  Access::Of(flags).entries.emplace("help", std::move(entry));
}

bool HelpRequested(Command& cmd) {
  const Flag* f = Access::Of(cmd).flags.Lookup("help");
  return f != nullptr && f->kind == FlagKind::Bool && f->boolValue;
}

void ResetFlags(Command& root) {
  Command::Impl& impl = Access::Of(root);
  auto& local = Access::Of(impl.flags).entries;
  std::erase_if(local, [](const auto& item) { return !item.second.owned || item.second.temporary; });
  for (auto& [name, entry] : local) resetValue(*entry.flag);
  for (auto& [name, entry] : Access::Of(impl.persistent).entries) resetValue(*entry.flag);
  for (Command* child : impl.children) ResetFlags(*child);
}

Flag* LookupShorthand(FlagSet& set, std::string_view letter) {
  if (letter.size() != 1) return nullptr;
  // The nearest definition wins when two sets use the same letter.
  Flag* best = nullptr;
  Origin bestOrigin = Origin::Inherited;
  for (auto& [name, entry] : Access::Of(set).entries) {
    if (entry.flag->shorthand != letter.front()) continue;
    if (best == nullptr || entry.origin < bestOrigin) {
      best = entry.flag;
      bestOrigin = entry.origin;
    }
  }
  return best;
}

Result<std::vector<std::string>> ParseFlags(FlagSet& set, std::span<const std::string> words) {
  std::vector<std::string> positional;
  std::size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next++];
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      positional.insert(positional.end(), words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
      break;
    }
    const Status parsed = word[1] == '-' ? parseLong(set, word, words, next)
                                         : parseLetters(set, std::string_view(word).substr(1), words, next);
    if (!parsed) return error::Fail(parsed.error());
  }
  return positional;
}

std::vector<std::string> MissingRequired(const FlagSet& set) {
  std::vector<std::string> missing;
  for (const auto& [name, entry] : Access::Of(set).entries) {
    if (entry.flag->required && !entry.flag->changed) missing.push_back(name);
  }
  return missing;
}

std::size_t FirstCommandWord(std::span<const std::string> words, FlagSet& set) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return words.size();
    if (word.starts_with('-')) {
      if (takesNextWord(word, set)) {
        // With nothing or only its value after it, no command word can follow.
        if (words.size() - i - 1 <= 1) return words.size();
        ++i;
      }
      continue;
    }
    if (!word.empty()) return i;
  }
  return words.size();
}

}  // namespace orsolan::lib::command
