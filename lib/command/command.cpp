// Commands, the selection of a command from the words, and Execute.
#include "lib/command/command.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "lib/command/internal.hpp"
#include "lib/command/suggest.hpp"
#include "lib/secret/secret.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::command {
namespace {

constexpr std::string_view kComplete = "__complete";
constexpr std::string_view kCompleteNoDesc = "__completeNoDesc";

Command* childNamed(const Command& cmd, std::string_view name) {
  for (Command* child : cmd.Children()) {
    if (child->Name() == name) return child;
  }
  return nullptr;
}

std::string suggestionsFor(const Command& cmd, std::string_view word) {
  std::string out;
  for (const Command* child : cmd.Children()) {
    if (IsAvailable(*child) && IsSuggested(child->Name(), word)) out.append("\t").append(child->Name()).append("\n");
  }
  if (out.empty()) return out;
  return "\n\nDid you mean this?\n" + out;
}

// Children the library links under the root for one invocation, unlinked
// again however the invocation ends.
class TemporaryChildren {
 public:
  explicit TemporaryChildren(Command& root) : root_(root) {}
  ~TemporaryChildren() {
    for (Command* child : attached_) root_.RemoveCommand(*child);
  }
  TemporaryChildren(const TemporaryChildren&) = delete;
  TemporaryChildren& operator=(const TemporaryChildren&) = delete;

  // A child of the same name the program defined itself takes precedence.
  void Attach(Command& child) {
    if (childNamed(root_, child.Name()) != nullptr) return;
    // Recorded before it is linked: if memory runs out in between, the
    // root must not keep a child that is about to be destroyed.
    attached_.push_back(&child);
    root_.AddCommand(child);
  }

 private:
  Command& root_;
  std::vector<Command*> attached_;
};

Status failWithUsage(Command& cmd, const Error& error, const Streams& streams) {
  Write(streams.err, "Error: " + error.Text() + '\n' + UsageOf(cmd) + '\n');
  return error::Fail(error);
}

// Everything after the command is selected: flags, help, required flags, run.
Status runSelected(Command& cmd, std::vector<std::string> args, const Streams& streams) {
  const WipeWordsOnExit wipeArgs(args);
  Command::Impl& impl = Access::Of(cmd);
  if (impl.rawArgs) return impl.options.run(cmd, args);

  AddHelpFlag(cmd);
  auto positional = ParseFlags(impl.flags, args);
  if (!positional) return failWithUsage(cmd, positional.error(), streams);
  const WipeWordsOnExit wipePositional(*positional);
  if (HelpRequested(cmd) || !cmd.Runnable()) {
    Write(streams.out, HelpOf(cmd));
    return {};
  }
  if (const auto missing = MissingRequired(impl.flags); !missing.empty()) {
    std::string names;
    for (const auto& name : missing) {
      if (!names.empty()) names.append("\", \"");
      names.append(name);
    }
    return failWithUsage(cmd, Error("required flag(s) \"" + names + "\" not set"), streams);
  }
  if (auto ran = impl.options.run(cmd, *positional); !ran) return failWithUsage(cmd, ran.error(), streams);
  return {};
}

Status dispatch(Command& root, std::vector<std::string> words, const Streams& streams) {
  auto found = Find(root, std::move(words));
  if (!found) {
    Write(streams.err, "Error: " + found.error().Text() + "\nRun '" + root.CommandPath() + " --help' for usage.\n");
    return error::Fail(found.error());
  }
  return runSelected(*found->command, std::move(found->args), streams);
}

}  // namespace

Command::Command(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Command::~Command() = default;

void Command::AddCommand(Command& child) {
  // Linking a command under itself or its own descendant would make a loop.
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c == &child) return;
  }
  if (child.impl_->parent != nullptr) child.impl_->parent->RemoveCommand(child);
  child.impl_->parent = this;
  impl_->children.push_back(&child);
}

void Command::RemoveCommand(Command& child) {
  auto& children = impl_->children;
  const auto it = std::find(children.begin(), children.end(), &child);
  if (it == children.end()) return;
  children.erase(it);
  child.impl_->parent = nullptr;
}

FlagSet& Command::PersistentFlags() { return impl_->persistent; }

FlagSet& Command::Flags() {
  MergeFlags(*this);
  return impl_->flags;
}

std::string_view Command::Name() const {
  const std::string_view use = impl_->options.use;
  return use.substr(0, use.find(' '));
}

const std::string& Command::Use() const { return impl_->options.use; }
const std::string& Command::Short() const { return impl_->options.shortText; }
const std::string& Command::Long() const { return impl_->options.longText; }
bool Command::Runnable() const { return static_cast<bool>(impl_->options.run); }
Command* Command::Parent() const { return impl_->parent; }
const std::vector<Command*>& Command::Children() const { return impl_->children; }

std::string Command::CommandPath() const {
  std::vector<std::string_view> names;
  for (const Command* c = this; c != nullptr; c = c->Parent()) names.push_back(c->Name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path.push_back(' ');
    path.append(*it);
  }
  return path;
}

std::string Command::HelpText() { return HelpOf(*this); }
std::string Command::UsageText() { return UsageOf(*this); }

bool IsAvailable(const Command& cmd) {
  const Command::Impl& impl = Access::Of(cmd);
  if (impl.hidden || impl.helpChild) return false;
  if (cmd.Runnable()) return true;
  return std::any_of(cmd.Children().begin(), cmd.Children().end(),
                     [](const Command* child) { return IsAvailable(*child); });
}

std::vector<Command*> ListedChildren(const Command& cmd) {
  std::vector<Command*> listed;
  for (Command* child : cmd.Children()) {
    if (Access::Of(*child).helpChild || IsAvailable(*child)) listed.push_back(child);
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return listed;
}

void Write(std::FILE* to, std::string_view text) {
  if (!text.empty()) static_cast<void>(std::fwrite(text.data(), 1, text.size(), to));
}

WipeWordsOnExit::~WipeWordsOnExit() {
  for (std::string& word : words_) secret::WipeString(word);
  words_.clear();
}

Result<Found> Find(Command& root, std::vector<std::string> words) {
  // On success the words move on into the result and this wipes nothing.
  const WipeWordsOnExit wipeWords(words);
  Command* cmd = &root;
  for (;;) {
    MergeFlags(*cmd);
    const std::size_t at = FirstCommandWord(words, Access::Of(*cmd).flags);
    if (at == words.size()) break;
    Command* child = childNamed(*cmd, words[at]);
    if (child == nullptr) {
      if (cmd == &root) {
        return error::Fail("unknown command " + text::Quote(words[at]) + " for " + text::Quote(root.CommandPath()) +
                           suggestionsFor(root, words[at]));
      }
      break;
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
    cmd = child;
  }
  return Found{cmd, std::move(words)};
}

namespace {

Status executeOnce(Command& root, std::span<const std::string> args, const Streams& streams) {
  ResetFlags(root);
  std::vector<std::string> words(args.begin(), args.end());

  const std::string rootName(root.Name());
  Command help({
      .use = "help [command]",
      .shortText = "Help about any command",
      .longText = "Help provides help for any command in the application.\nSimply type " + rootName +
                  " help [path to command] for full details.",
      .run = [&root, streams](Command&, const std::vector<std::string>& topic) -> Status {
        auto found = Find(root, topic);
        if (!found) {
          Write(streams.err, "Unknown help topic " + text::QuoteWordList(topic) + '\n' + UsageOf(root));
          return {};
        }
        AddHelpFlag(*found->command);
        Write(streams.out, HelpOf(*found->command));
        return {};
      },
  });
  Access::Of(help).helpChild = true;

  const bool completing = !words.empty() && (words.front() == kComplete || words.front() == kCompleteNoDesc);
  const bool withDescriptions = completing && words.front() == kComplete;
  Command complete({
      .use = completing ? words.front() : std::string(kComplete),
      .shortText = "Request shell completion choices for the given words",
      .longText = "",
      .run = [&root, streams, withDescriptions](Command&, const std::vector<std::string>& request) -> Status {
        Complete(root, request, withDescriptions, streams.out);
        return {};
      },
  });
  Access::Of(complete).hidden = true;
  Access::Of(complete).rawArgs = true;

  TemporaryChildren temporary(root);
  temporary.Attach(help);
  if (completing) temporary.Attach(complete);

  return dispatch(root, std::move(words), streams);
}

}  // namespace

Status Execute(Command& root, std::span<const std::string> args, Streams streams) {
  // A run operation is the program's code; whatever escapes it still ends
  // the invocation as an error, with the tree put back in order.
  std::string failure;
  try {
    Status outcome = executeOnce(root, args, streams);
    // The values given are not kept beyond the invocation that used them.
    ResetFlags(root);
    return outcome;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unexpected failure";
  }
  ResetFlags(root);
  Write(streams.err, "Error: " + failure + '\n');
  return error::Fail(std::move(failure));
}

}  // namespace orsolan::lib::command
