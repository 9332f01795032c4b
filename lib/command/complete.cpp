// Shell completion: the hidden child that answers "__complete" and
// "__completeNoDesc", and what it offers after which words.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/command/flagword.hpp"
#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::command {
namespace {

constexpr std::string_view kComplete = "__complete";
constexpr std::string_view kCompleteNoDesc = "__completeNoDesc";

// What the words after the selected command say about the word that follows them.
struct Position {
  bool afterTerminator = false;  // "--" was given: everything later is positional
  bool valuePending = false;     // the last word is a flag waiting for its value
  std::vector<const Flag*> given;
};

// Reads the words as the flag parser would, without converting values or
// failing on unknown flags.
Position scanFlags(FlagSet& set, std::span<const std::string> words) {
  Position pos;
  for (std::size_t i = 0; i < words.size(); ++i) {
    pos.valuePending = false;
    const FlagWord word = ReadFlagWord(words[i]);
    if (word.form == WordForm::Positional) continue;
    if (word.form == WordForm::Terminator) {
      pos.afterTerminator = true;
      return pos;
    }
    const auto takeNextWord = [&] {
      if (i + 1 < words.size()) {
        ++i;
      } else {
        pos.valuePending = true;
      }
    };
    if (word.form == WordForm::Long) {
      const Flag* f = set.Lookup(word.name);
      if (f == nullptr) continue;
      pos.given.push_back(f);
      if (ValueOf(word, f->kind) == ValueFrom::NextWord) takeNextWord();
      continue;
    }
    std::string_view letters = word.body;
    while (!letters.empty()) {
      const FlagLetter letter = ReadFlagLetter(letters);
      const Flag* f = LookupShorthand(set, letter.letter);
      if (f == nullptr) break;
      pos.given.push_back(f);
      const LetterValue taken = ValueOf(letter, f->kind);
      if (taken.from == ValueFrom::NextWord) takeNextWord();
      letters = taken.remaining;
    }
  }
  return pos;
}

bool wasGiven(const Position& pos, const Flag* f) {
  for (const Flag* g : pos.given) {
    if (g == f) return true;
  }
  return false;
}

void offer(std::FILE* out, std::string_view candidate, std::string_view description, bool withDescriptions) {
  std::string line(candidate);
  if (withDescriptions) {
    description = description.substr(0, description.find('\n'));
    if (!description.empty()) line.append("\t").append(description);
  }
  line.push_back('\n');
  Write(out, line);
}

// Whether the word being completed stands where a command word would after
// the words left over at cmd: judged with the flags known while matching,
// before the help flag is added. An empty word stands in for any name.
bool standsAsCommandWord(const Command& root, Command& cmd, const std::vector<std::string>& args,
                         std::string_view partial) {
  std::vector<std::string> withPartial = args;
  const WipeWordsOnExit wipeWithPartial(withPartial);
  withPartial.emplace_back(partial.empty() ? std::string_view("_") : partial);
  MergeFlags(cmd);
  return FirstCommandWord(withPartial, Access::Of(cmd).flags, root) == args.size();
}

// The command whose children the help command's topic may go on with: the
// one the topic words so far name, when the word being completed stands
// where its next command word would; nullptr otherwise.
Command* helpTopic(Command& root, const std::vector<std::string>& topic, std::string_view partial) {
  auto found = Find(root, topic);
  if (!found) return nullptr;
  const WipeWordsOnExit wipeArgs(found->args);
  return standsAsCommandWord(root, *found->command, found->args, partial) ? found->command : nullptr;
}

Command::Options completionOptions(Command& root, std::span<const std::string> words, const Streams& streams) {
  const bool withDescriptions = words.front() == kComplete;
  return {
      .use = words.front(),
      .shortText = "Request shell completion choices for the given words",
      .longText = "",
      .run = [&root, streams, withDescriptions](Command&, const std::vector<std::string>& request) -> Status {
        Complete(root, request, withDescriptions, streams.out);
        return {};
      },
  };
}

}  // namespace

bool IsCompletionRequest(std::span<const std::string> words) {
  return !words.empty() && (words.front() == kComplete || words.front() == kCompleteNoDesc);
}

CompletionCommand::CompletionCommand(Command& root, std::span<const std::string> words, const Streams& streams)
    : command_(completionOptions(root, words, streams)) {
  Access::Of(command_).hidden = true;
  Access::Of(command_).rawArgs = true;
}

void Complete(Command& root, std::span<const std::string> words, bool withDescriptions, std::FILE* out) {
  // The word being completed may be a flag's value, and so a secret.
  std::string partial = words.empty() ? std::string() : words.back();
  const secret::WipeOnExit wipePartial(partial);
  std::vector<std::string> before(words.begin(), words.end() - (words.empty() ? 0 : 1));
  auto found = Find(root, std::move(before));
  if (!found) return;
  const WipeWordsOnExit wipeArgs(found->args);
  Command& cmd = *found->command;
  if (Access::Of(cmd).rawArgs) return;

  const bool commandPosition = standsAsCommandWord(root, cmd, found->args, partial);

  AddHelpFlag(cmd);
  AddVersionFlag(cmd);
  FlagSet& flags = Access::Of(cmd).flags;
  const Position pos = scanFlags(flags, found->args);
  if (pos.afterTerminator || pos.valuePending) return;

  if (partial.starts_with('-')) {
    if (partial.find('=') != std::string::npos) return;  // a value: never offered, it may be a secret
    for (const Flag* f : flags.Sorted()) {
      if (wasGiven(pos, f)) continue;
      const std::string longForm = "--" + f->name;
      if (longForm.starts_with(partial)) offer(out, longForm, f->usage, withDescriptions);
      if (f->shorthand != 0) {
        const std::string shortForm = std::string("-") + f->shorthand;
        if (shortForm.starts_with(partial)) offer(out, shortForm, f->usage, withDescriptions);
      }
    }
    return;
  }
  // After the help command the words are a topic: a path from the root.
  const bool topic = Access::Of(cmd).helpChild;
  if (!topic && !commandPosition) return;
  const Command* listing = topic ? helpTopic(root, found->args, partial) : &cmd;
  if (listing == nullptr) return;
  for (const Command* child : ListedChildren(*listing)) {
    if (topic && Access::Of(*child).helpChild) continue;
    if (child->Name().starts_with(partial)) offer(out, child->Name(), child->Short(), withDescriptions);
  }
}

}  // namespace orsolan::lib::command
