// Flag sets: registration, lookup by name and letter, typed reads, the merge
// of a command's own, persistent and inherited flags, the reset between
// invocations and the required-flag check.
#include <string>
#include <utility>

#include "lib/command/convert.hpp"
#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::command {
namespace {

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

// The entry that owns flag, its value at the default.
FlagEntry ownedEntry(Flag flag, bool temporary) {
  resetValue(flag);
  auto owned = std::make_unique<Flag>(std::move(flag));
  FlagEntry entry;
  entry.flag = owned.get();
  entry.owned = std::move(owned);
  entry.temporary = temporary;
  return entry;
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
  FlagEntry entry = ownedEntry(std::move(flag), false);
  // A flag of this set shadows a merged reference of the same name.
  if (it != set.entries.end()) {
    it->second = std::move(entry);
  } else {
    std::string name = entry.flag->name;
    set.entries.emplace(std::move(name), std::move(entry));
  }
  return {};
}

Result<const Flag*> typedLookup(const FlagSet& set, std::string_view name, FlagKind kind) {
  const Flag* f = set.Lookup(name);
  if (f == nullptr) return error::Fail("flag accessed but not defined: " + std::string(name));
  if (f->kind != kind) {
    std::string message = "trying to get ";
    return error::Fail(message.append(KindName(kind)).append(" value of flag of type ").append(KindName(f->kind)));
  }
  return f;
}

}  // namespace

std::string_view KindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::String: return "string";
    case FlagKind::Int: return "int";
    case FlagKind::Bool: return "bool";
  }
  return "";
}

std::string_view ValueTypeName(FlagKind kind) { return kind == FlagKind::Bool ? std::string_view() : KindName(kind); }

std::string_view ValueWord(const Flag& f) { return f.valueName.empty() ? ValueTypeName(f.kind) : f.valueName; }

std::string_view ManualValueWord(const Flag& f) {
  return f.manualValueName.empty() ? ValueWord(f) : std::string_view(f.manualValueName);
}

bool IsZeroDefault(const Flag& f) {
  switch (f.kind) {
    case FlagKind::String: return f.defaultText.empty();
    case FlagKind::Int: return f.defaultText == "0";
    case FlagKind::Bool: return f.defaultText == "false";
  }
  return true;
}

Flag NewFlag(std::string name, char shorthand, std::string usage, FlagKind kind, std::string defaultText) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.usage = std::move(usage);
  f.kind = kind;
  f.defaultText = std::move(defaultText);
  return f;
}

FlagSet::FlagSet() : impl_(std::make_unique<Impl>()) {}
FlagSet::~FlagSet() = default;

Status FlagSet::AddString(std::string name, std::string defaultValue, std::string usage, char shorthand) {
  return addFlag(*impl_, NewFlag(std::move(name), shorthand, std::move(usage), FlagKind::String, std::move(defaultValue)));
}

Status FlagSet::AddInt(std::string name, std::int64_t defaultValue, std::string usage, char shorthand) {
  return addFlag(*impl_, NewFlag(std::move(name), shorthand, std::move(usage), FlagKind::Int, Decimal(defaultValue)));
}

Status FlagSet::AddBool(std::string name, bool defaultValue, std::string usage, char shorthand) {
  return addFlag(*impl_,
                 NewFlag(std::move(name), shorthand, std::move(usage), FlagKind::Bool, defaultValue ? "true" : "false"));
}

Status FlagSet::MarkRequired(std::string_view name) {
  Flag* f = Lookup(name);
  if (f == nullptr) return error::Fail("no such flag -" + std::string(name));
  f->required = true;
  return {};
}

Status FlagSet::MarkRequiredUnless(std::string_view name, std::string_view other) {
  Flag* f = Lookup(name);
  if (f == nullptr) return error::Fail("no such flag -" + std::string(name));
  f->required = true;
  f->requiredUnless = std::string(other);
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

void AddTemporaryFlag(FlagSet& set, Flag flag) {
  std::string name = flag.name;
  Access::Of(set).entries.emplace(std::move(name), ownedEntry(std::move(flag), true));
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

Status CheckRequired(const FlagSet& set) {
  std::string names;
  for (const auto& [name, entry] : Access::Of(set).entries) {
    if (!entry.flag->required || entry.flag->changed) continue;
    if (!entry.flag->requiredUnless.empty()) {
      const Flag* other = set.Lookup(entry.flag->requiredUnless);
      if (other != nullptr && other->changed) continue;
    }
    if (!names.empty()) names.append("\", \"");
    names.append(name);
  }
  if (names.empty()) return {};
  return error::Fail("required flag(s) \"" + names + "\" not set");
}

}  // namespace orsolan::lib::command
