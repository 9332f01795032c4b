// Command selection: which words are command words, how they walk the tree
// from the root, and the "unknown command" error.
#include <string>
#include <utility>

#include "lib/command/flagword.hpp"
#include "lib/command/internal.hpp"
#include "lib/text/text.hpp"
#include "lib/withhold/withhold.hpp"

namespace orsolan::lib::command {
namespace {

// Whether a flag that takes a value (not on/off) is registered under name
// on cmd or below it.
bool namesValueFlag(const Command& cmd, std::string_view name) {
  const Command::Impl& impl = Access::Of(cmd);
  for (const FlagSet* set : {&impl.persistent, &impl.flags}) {
    const Flag* f = set->Lookup(name);
    if (f != nullptr && f->kind != FlagKind::Bool) return true;
  }
  for (const Command* child : cmd.Children()) {
    if (namesValueFlag(*child, name)) return true;
  }
  return false;
}

// Whether a flag word, while command words are matched, takes the next word
// as its value. A flag that set does not know is assumed to take one; so is
// a slip of the dashes for a value flag of the tree ("-seed"), which would
// otherwise leave its value to be taken for a command word.
bool takesNextWord(const FlagWord& word, FlagSet& set, const Command& root) {
  if (word.hasValue) return false;
  if (word.form == WordForm::Long) {
    const Flag* f = set.Lookup(word.name);
    return f == nullptr || f->kind != FlagKind::Bool;
  }
  if (word.Misdashed()) return namesValueFlag(root, word.spelled);
  const Flag* f = LookupShorthand(set, word.body);
  return f == nullptr || f->kind != FlagKind::Bool;
}

}  // namespace

std::size_t FirstCommandWord(std::span<const std::string> words, FlagSet& set, const Command& root) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const FlagWord word = ReadFlagWord(words[i]);
    if (word.form == WordForm::Terminator) return words.size();
    if (word.form == WordForm::Positional) {
      // "-" is passed over like any other word that starts with a dash.
      if (!words[i].empty() && words[i] != "-") return i;
      continue;
    }
    if (takesNextWord(word, set, root)) {
      // With nothing or only its value after it, no command word can follow.
      if (words.size() - i - 1 <= 1) return words.size();
      ++i;
    }
  }
  return words.size();
}

Result<Found> Find(Command& root, std::vector<std::string> words) {
  // On success the words move on into the result and this wipes nothing.
  const WipeWordsOnExit wipeWords(words);
  Command* cmd = &root;
  for (;;) {
    MergeFlags(*cmd);
    const std::size_t at = FirstCommandWord(words, Access::Of(*cmd).flags, root);
    if (at == words.size()) break;
    Command* child = ChildNamed(*cmd, words[at]);
    if (child == nullptr) {
      if (cmd == &root) {
        return error::Fail("unknown command " + text::Quote(withhold::Withhold(words[at])) + " for " +
                           text::Quote(root.CommandPath()) + SuggestionsFor(root, words[at]));
      }
      break;
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
    cmd = child;
  }
  return Found{cmd, std::move(words)};
}

}  // namespace orsolan::lib::command
