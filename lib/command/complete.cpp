// Answers to the hidden shell-completion requests.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::command {
namespace {

// What the words after the selected command say about the word that follows them.
struct Position {
  bool afterTerminator = false;  // "--" was given: everything later is positional
  bool valuePending = false;     // the last word is a flag waiting for its value
  std::vector<const Flag*> given;
};

// Walks the words as the flag parser would, without converting values or
// failing on unknown flags.
Position scanFlags(FlagSet& set, std::span<const std::string> words) {
  Position pos;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    pos.valuePending = false;
    if (word.size() < 2 || word[0] != '-') continue;
    if (word == "--") {
      pos.afterTerminator = true;
      return pos;
    }
    if (word[1] == '-') {
      const std::string_view body = std::string_view(word).substr(2);
      const std::size_t eq = body.find('=');
      const Flag* f = set.Lookup(body.substr(0, eq));
      if (f == nullptr) continue;
      pos.given.push_back(f);
      if (eq == std::string_view::npos && f->kind != FlagKind::Bool) {
        if (i + 1 < words.size()) {
          ++i;
        } else {
          pos.valuePending = true;
        }
      }
      continue;
    }
    std::string_view letters = std::string_view(word).substr(1);
    while (!letters.empty()) {
      const text::Rune r = text::DecodeRune(letters);
      const Flag* f = LookupShorthand(set, letters.substr(0, r.width));
      if (f == nullptr) break;
      pos.given.push_back(f);
      const std::string_view rest = letters.substr(r.width);
      if (rest.size() >= 2 && rest.front() == '=') break;
      if (f->kind == FlagKind::Bool) {
        letters = rest;
        continue;
      }
      if (rest.empty()) {
        if (i + 1 < words.size()) {
          ++i;
        } else {
          pos.valuePending = true;
        }
      }
      break;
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

}  // namespace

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

  // Whether the partial word stands where a command word would: judged with
  // the flags known while matching, before the help flag is added. An empty
  // word stands in for any name.
  std::vector<std::string> withPartial = found->args;
  const WipeWordsOnExit wipeWithPartial(withPartial);
  withPartial.push_back(partial.empty() ? std::string("_") : partial);
  MergeFlags(cmd);
  const bool commandPosition = FirstCommandWord(withPartial, Access::Of(cmd).flags) == found->args.size();

  AddHelpFlag(cmd);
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
  if (!commandPosition) return;
  for (const Command* child : ListedChildren(cmd)) {
    if (child->Name().starts_with(partial)) offer(out, child->Name(), child->Short(), withDescriptions);
  }
}

}  // namespace orsolan::lib::command
