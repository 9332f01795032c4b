// A small library of nested commands with persistent long-form flags,
// required-flag checks, generated help and usage, a `help` command and
// hidden shell-completion requests. This is its public surface; a flag
// itself is described in flag.hpp and the grammar of flag words in
// flagword.hpp.
//
// Commands are long-lived objects that the program links into a tree once
// (AddCommand does not take ownership). Execute runs one invocation on the
// tree: it selects a command from the words, parses its flags, shows help or
// runs it, and reports errors on the given streams. Each invocation starts
// from the defaults (flag values and "given" marks reset, the help flags of
// the previous one dropped), returns to them when it ends and unlinks its
// temporary children before it returns, so Execute may be called again in
// the same process, though not from inside a run operation. Values given on
// the command line may be secrets: the library wipes its copies of the words
// and of text values when it lets go of them. Nothing here throws but
// std::bad_alloc from building texts and trees; Execute catches it, and any
// exception a run operation lets out, and ends the invocation with an error
// ("out of memory" for the first). Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command/flag.hpp"
#include "lib/error/error.hpp"

namespace orsolan::lib::command {

using error::Error;
using error::Result;
using error::Status;

class Command;

// The run operation of a command: the command itself and its positional words.
using RunFunc = std::function<Status(Command& cmd, const std::vector<std::string>& args)>;

// A set of flags, listed in name order. Flags are owned by the set that
// registered them; a command's merged set refers to them.
class FlagSet {
 public:
  FlagSet();
  ~FlagSet();
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Registering a name twice in one set, or a letter twice, is an error; so
  // is a name that cannot be written as --name (empty, leading "-", any "=")
  // and a letter that is not a printable ASCII character other than - and =.
  // A flag registered here shadows a persistent one of the same name that
  // this command inherits.
  [[nodiscard]] Status AddString(std::string name, std::string defaultValue, std::string usage, char shorthand = 0);
  [[nodiscard]] Status AddInt(std::string name, std::int64_t defaultValue, std::string usage, char shorthand = 0);
  [[nodiscard]] Status AddBool(std::string name, bool defaultValue, std::string usage, char shorthand = 0);
  [[nodiscard]] Status MarkRequired(std::string_view name);
  // Marks `name` required unless `other` (a flag of the same set or one it
  // inherits by the time it is checked) is given.
  [[nodiscard]] Status MarkRequiredUnless(std::string_view name, std::string_view other);

  [[nodiscard]] const Flag* Lookup(std::string_view name) const;
  [[nodiscard]] Flag* Lookup(std::string_view name);

  // Typed reads by name: an undefined name or another kind is an error.
  [[nodiscard]] Result<std::string> GetString(std::string_view name) const;
  [[nodiscard]] Result<std::int64_t> GetInt(std::string_view name) const;
  [[nodiscard]] Result<bool> GetBool(std::string_view name) const;

  // All flags, in name order.
  [[nodiscard]] std::vector<const Flag*> Sorted() const;

  struct Impl;

 private:
  friend class Command;
  friend struct Access;
  std::unique_ptr<Impl> impl_;
};

class Command {
 public:
  struct Options {
    std::string use;        // first word is the command's name
    std::string shortText;
    std::string longText;   // may be empty
    RunFunc run;            // empty for a group command
    // The shapes of the lines a run writes on success, words separated by
    // spaces ("hex64 lines"), for the tests that check any command's
    // output; the library only keeps it.
    std::string_view output = {};
  };

  explicit Command(Options options);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Links child under this command, after the children already added. A
  // child linked elsewhere is moved; this command or one of its ancestors is
  // not linked (it would make a loop).
  void AddCommand(Command& child);
  void RemoveCommand(Command& child);

  // Flags registered here that apply to this command and its descendants.
  [[nodiscard]] FlagSet& PersistentFlags();

  // Every flag that applies to this command: its own (the help flag once
  // added), its persistent ones and those inherited from its ancestors. This
  // is the set that run operations read flag values from.
  [[nodiscard]] FlagSet& Flags();

  [[nodiscard]] std::string_view Name() const;
  [[nodiscard]] const std::string& Use() const;
  [[nodiscard]] const std::string& Short() const;
  [[nodiscard]] const std::string& Long() const;
  [[nodiscard]] bool Runnable() const;
  [[nodiscard]] std::string_view Output() const;
  // The program's version: set on the root, it gives the root --version.
  void SetVersion(std::string version);
  [[nodiscard]] const std::string& Version() const;
  [[nodiscard]] Command* Parent() const;
  [[nodiscard]] const std::vector<Command*>& Children() const;
  [[nodiscard]] std::string CommandPath() const;

  // The help and usage texts as Execute would write them.
  [[nodiscard]] std::string HelpText();
  [[nodiscard]] std::string UsageText();

  struct Impl;

 private:
  friend struct Access;
  std::unique_ptr<Impl> impl_;
};

// C streams rather than iostreams: the program that uses this library would
// otherwise pay for the iostream and locale start-up on every run. The
// library writes to them and never flushes or closes them.
struct Streams {
  std::FILE* out;  // help, completion answers
  std::FILE* err;  // "Error:" lines, usage after an error, hints
};

// Runs one invocation on root with the given words (the program name left
// out). Returns the error that ended it, after writing the "Error:" line and
// the usage or hint to streams.err; help counts as success.
//
// For the invocation the root gets a last child "help" (unless it has a child
// of that name) and the selected command an on/off flag --help, -h. Words are
// matched against child names from the root down; flags may stand anywhere,
// and a flag not known as on/off at a level is taken to carry the next word,
// as is a one-dash word that spells the name of a value flag registered
// anywhere in the tree ("-seed"): a slip whose value is no command word.
// An unmatched first command word is an error at the root only. The selected
// command's flags are then parsed, help is shown if asked for or if the
// command has no run operation, required flags are checked and it runs.
// Nothing is written to streams.out on an error path. The help flag takes
// the letter h only when no other flag of the command has it. A root with a
// version gets an on/off flag --version, -v (the letter only when free) as
// well: given to the root, and help not asked for, it writes
// "<name> version <version>" and a line break to streams.out. A child is
// listed in help and offered as a suggestion when it is runnable or has such
// a child; the help command is listed but never suggested. An exception
// escaping a run operation ends the invocation as an error with its text and
// the "Error:" line alone.
//
// Shell completion: when the first word is "__complete" or
// "__completeNoDesc", a hidden child answers instead. The words after it
// select a command as above; the last word is the one being completed (it
// may be empty). Answers go to streams.out, one candidate per line:
//   - nothing when the word is a flag's value (values may be secrets), when
//     it follows "--", or when it cannot be a command word there;
//   - for a word starting with "-": the flags of the selected command not
//     given yet, as "--name" and "-x", in name order, that start with it;
//   - otherwise the listed children whose names start with it, in name order;
//     after the help command, those of the command its topic words name so
//     far, the help command left out.
// With "__complete" a line is the candidate, a tab and its short text or
// flag usage (first line; no tab when that is empty); with
// "__completeNoDesc" it is the candidate alone. Completion always succeeds
// and writes nothing to streams.err.
[[nodiscard]] Status Execute(Command& root, std::span<const std::string> args, Streams streams);

}  // namespace orsolan::lib::command
