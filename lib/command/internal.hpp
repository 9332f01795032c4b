// The library's own view of commands and flag sets: their private state and
// the steps Execute, the help command and completion share. Not for users of
// the library; command.hpp is the public surface.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command/command.hpp"

namespace orsolan::lib::command {

// Where a flag of a command's merged set comes from.
enum class Origin {
  Local,       // registered in the command's own set (the help flag included)
  Persistent,  // registered as persistent on the command itself
  Inherited,   // persistent on an ancestor
};

struct FlagEntry {
  Flag* flag = nullptr;
  std::unique_ptr<Flag> owned;  // empty for a reference into another set
  Origin origin = Origin::Local;
  bool temporary = false;  // added by the library for one invocation (the help flag)
};

struct FlagSet::Impl {
  std::map<std::string, FlagEntry, std::less<>> entries;
};

struct Command::Impl {
  Options options;
  Command* parent = nullptr;
  std::vector<Command*> children;
  FlagSet flags;
  FlagSet persistent;
  bool hidden = false;     // never listed, suggested or offered
  bool helpChild = false;  // the help command Execute attaches to the root
  bool rawArgs = false;    // takes every word as positional, parses no flags
};

struct Access {
  static FlagSet::Impl& Of(FlagSet& s) { return *s.impl_; }
  static const FlagSet::Impl& Of(const FlagSet& s) { return *s.impl_; }
  static Command::Impl& Of(Command& c) { return *c.impl_; }
  static const Command::Impl& Of(const Command& c) { return *c.impl_; }
};

// Wipes every word's buffer, then empties the list, when the scope that owns
// the list ends: words may be flag values, and flag values may be secrets.
// Words short enough to sit inside std::string itself (15 bytes or fewer)
// can leave copies in the list's own storage when words are erased or moved.
class WipeWordsOnExit {
 public:
  explicit WipeWordsOnExit(std::vector<std::string>& words) noexcept : words_(words) {}
  ~WipeWordsOnExit();
  WipeWordsOnExit(const WipeWordsOnExit&) = delete;
  WipeWordsOnExit& operator=(const WipeWordsOnExit&) = delete;

 private:
  std::vector<std::string>& words_;
};

// --- flags.cpp ---

// Rebuilds the references of cmd's merged set to its own persistent flags and
// its ancestors', nearest first; a name already present shadows the others.
void MergeFlags(Command& cmd);

// Adds the on/off help flag to cmd for this invocation, unless a flag "help"
// already applies to it. It takes the letter h when no other flag has it.
void AddHelpFlag(Command& cmd);

// Whether the help flag of cmd is on.
[[nodiscard]] bool HelpRequested(Command& cmd);

// Returns every flag of the tree under root to its default and not given,
// and drops the merged references and the library's temporary flags.
void ResetFlags(Command& root);

[[nodiscard]] Flag* LookupShorthand(FlagSet& set, std::string_view letter);

// Parses words against set and returns the positional words in order.
[[nodiscard]] Result<std::vector<std::string>> ParseFlags(FlagSet& set, std::span<const std::string> words);

// Names of required flags of set that were not given, in name order.
[[nodiscard]] std::vector<std::string> MissingRequired(const FlagSet& set);

// The index of the first command word in words, judged with the flags of
// set, or words.size() when there is none. A flag word that takes the next
// word as its value hides it; "--" ends the search.
[[nodiscard]] std::size_t FirstCommandWord(std::span<const std::string> words, FlagSet& set);

// --- command.cpp ---

// Writes text to the stream as it is; a failed write is not reported.
void Write(std::FILE* to, std::string_view text);

struct Found {
  Command* command = nullptr;
  std::vector<std::string> args;  // the words left once the command words are removed
};

// Selects the command named by the words, starting at root. An unmatched
// first command word at the root is the unknown-command error.
[[nodiscard]] Result<Found> Find(Command& root, std::vector<std::string> words);

// A child that is shown in listings and offered as a suggestion: not hidden,
// not the help command, and runnable or with such a child of its own.
[[nodiscard]] bool IsAvailable(const Command& cmd);

// The children listed under "Available Commands", in name order.
[[nodiscard]] std::vector<Command*> ListedChildren(const Command& cmd);

// --- usage.cpp ---

[[nodiscard]] std::string UsageOf(Command& cmd);
[[nodiscard]] std::string HelpOf(Command& cmd);

// --- complete.cpp ---

// Answers a completion request: words[0, n-1) select the command and the
// last word is the one being completed.
void Complete(Command& root, std::span<const std::string> words, bool withDescriptions, std::FILE* out);

}  // namespace orsolan::lib::command
