// The library's own view of commands and flag sets: their private state and
// the steps the files of the library share, each under the file that holds
// it. Not for users of the library; command.hpp is the public surface.
#pragma once

#include <cstddef>
#include <cstdint>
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
  std::string version;     // see SetVersion
};

struct Access {
  static FlagSet::Impl& Of(FlagSet& s) { return *s.impl_; }
  static const FlagSet::Impl& Of(const FlagSet& s) { return *s.impl_; }
  static Command::Impl& Of(Command& c) { return *c.impl_; }
  static const Command::Impl& Of(const Command& c) { return *c.impl_; }
};

// --- command.cpp: the tree ---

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

// The first child of cmd with that exact name, or nullptr.
[[nodiscard]] Command* ChildNamed(const Command& cmd, std::string_view name);

// A child that is shown in listings and offered as a suggestion: not hidden,
// not the help command, and runnable or with such a child of its own.
[[nodiscard]] bool IsAvailable(const Command& cmd);

// The children listed under "Available Commands", in name order.
[[nodiscard]] std::vector<Command*> ListedChildren(const Command& cmd);

// --- flagset.cpp: registration, lookup, merge, reset, required flags ---

// A flag as registration describes it, before its value is set to the default.
[[nodiscard]] Flag NewFlag(std::string name, char shorthand, std::string usage, FlagKind kind,
                           std::string defaultText);

// Adds a flag the library needs for one invocation only (ResetFlags drops
// it). The name must not be in set yet.
void AddTemporaryFlag(FlagSet& set, Flag flag);

// Rebuilds the references of cmd's merged set to its own persistent flags and
// its ancestors', nearest first; a name already present shadows the others.
void MergeFlags(Command& cmd);

// Returns every flag of the tree under root to its default and not given,
// and drops the merged references and the library's temporary flags.
void ResetFlags(Command& root);

// The flag with that one-letter form; the nearest definition when several have it.
[[nodiscard]] Flag* LookupShorthand(FlagSet& set, std::string_view letter);

// The "required flag(s) ... not set" error when a required flag of set was
// not given, naming all such flags in name order.
[[nodiscard]] Status CheckRequired(const FlagSet& set);

// --- convert.cpp: flag value conversion ---

[[nodiscard]] std::string Decimal(std::int64_t value);

// Converts value for f's kind and stores it, marking f as given; a value that
// does not convert is the "invalid argument" error and leaves f unchanged.
[[nodiscard]] Status SetFlagValue(Flag& f, std::string_view value);

// --- parse.cpp: parsing the selected command's flags ---

// Parses words against set and returns the positional words in order.
[[nodiscard]] Result<std::vector<std::string>> ParseFlags(FlagSet& set, std::span<const std::string> words);

// --- select.cpp: command selection ---

// The index of the first command word in words, judged with the flags of set
// (those known at the level being matched) and the value flags registered
// anywhere under root, or words.size() when there is none. A flag word that
// takes the next word as its value hides it; "--" ends the search.
[[nodiscard]] std::size_t FirstCommandWord(std::span<const std::string> words, FlagSet& set, const Command& root);

struct Found {
  Command* command = nullptr;
  std::vector<std::string> args;  // the words left once the command words are removed
};

// Selects the command named by the words, starting at root. An unmatched
// first command word at the root is the unknown-command error.
[[nodiscard]] Result<Found> Find(Command& root, std::vector<std::string> words);

// --- suggest.cpp: "Did you mean this?" ---

// The suggestion block of the unknown-command error for word among cmd's
// children: empty, or "\n\nDid you mean this?\n" and one "\t<name>\n" each.
[[nodiscard]] std::string SuggestionsFor(const Command& cmd, std::string_view word);

// --- help.cpp: the help command, the help flag and the version flag ---

// Adds the on/off help flag to cmd for this invocation, unless a flag "help"
// already applies to it. It takes the letter h when no other flag has it.
void AddHelpFlag(Command& cmd);

// Whether the help flag of cmd is on.
[[nodiscard]] bool HelpRequested(Command& cmd);

// Adds the on/off version flag to cmd for this invocation when cmd is a root
// with a version, unless a flag "version" already applies to it. It takes
// the letter v when no other flag has it.
void AddVersionFlag(Command& cmd);

// Whether the version flag of cmd is on.
[[nodiscard]] bool VersionRequested(Command& cmd);

// The line --version writes: "<name> version <version>\n".
[[nodiscard]] std::string VersionLine(const Command& cmd);

// The "help [command]" child Execute attaches to root for one invocation.
class HelpCommand {
 public:
  HelpCommand(Command& root, const Streams& streams);
  HelpCommand(const HelpCommand&) = delete;
  HelpCommand& operator=(const HelpCommand&) = delete;
  [[nodiscard]] Command& Get() { return command_; }

 private:
  Command command_;
};

// --- usage.cpp: the layout of help and usage text ---

[[nodiscard]] std::string UsageOf(Command& cmd);
[[nodiscard]] std::string HelpOf(Command& cmd);

// --- complete.cpp: shell completion ---

// Whether words are a completion request ("__complete" or "__completeNoDesc" first).
[[nodiscard]] bool IsCompletionRequest(std::span<const std::string> words);

// The hidden child that answers the completion request in words (see
// IsCompletionRequest) for one invocation.
class CompletionCommand {
 public:
  CompletionCommand(Command& root, std::span<const std::string> words, const Streams& streams);
  CompletionCommand(const CompletionCommand&) = delete;
  CompletionCommand& operator=(const CompletionCommand&) = delete;
  [[nodiscard]] Command& Get() { return command_; }

 private:
  Command command_;
};

// Answers a completion request: words[0, n-1) select the command and the
// last word is the one being completed.
void Complete(Command& root, std::span<const std::string> words, bool withDescriptions, std::FILE* out);

// --- report.cpp: what reaches the streams ---

// Writes text to the stream as it is; a failed write is not reported.
void Write(std::FILE* to, std::string_view text);

// The "Error:" line of error, then the usage of the command it concerns:
// for errors of flags, required flags and run operations.
void ReportWithUsage(std::FILE* err, const Error& error, Command& cmd);

// The "Error:" line, then the hint that names the root's help: for an
// unknown command, where no command is selected whose usage would fit.
void ReportWithHint(std::FILE* err, const Error& error, const Command& root);

// The "Error:" line alone: for a failure that escaped a run operation.
void ReportAlone(std::FILE* err, std::string_view message);

}  // namespace orsolan::lib::command
