// Execute: one invocation from its words to its outcome. It attaches the
// help and completion children, selects the command, parses its flags,
// shows help or checks the required flags and runs it, and turns every
// failure into the "Error:" line with the usage or a hint.
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "lib/command/internal.hpp"

namespace orsolan::lib::command {
namespace {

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
    if (ChildNamed(root_, child.Name()) != nullptr) return;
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
  ReportWithUsage(streams.err, error, cmd);
  return error::Fail(error);
}

// Everything after the command is selected: flags, help, required flags, run.
Status runSelected(Command& cmd, std::vector<std::string> args, const Streams& streams) {
  const WipeWordsOnExit wipeArgs(args);
  Command::Impl& impl = Access::Of(cmd);
  if (impl.rawArgs) return impl.options.run(cmd, args);

  AddHelpFlag(cmd);
  AddVersionFlag(cmd);
  auto positional = ParseFlags(impl.flags, args);
  if (!positional) return failWithUsage(cmd, positional.error(), streams);
  const WipeWordsOnExit wipePositional(*positional);
  if (!HelpRequested(cmd) && VersionRequested(cmd)) {
    Write(streams.out, VersionLine(cmd));
    return {};
  }
  if (HelpRequested(cmd) || !cmd.Runnable()) {
    Write(streams.out, HelpOf(cmd));
    return {};
  }
  if (auto required = CheckRequired(impl.flags); !required) return failWithUsage(cmd, required.error(), streams);
  if (auto ran = impl.options.run(cmd, *positional); !ran) return failWithUsage(cmd, ran.error(), streams);
  return {};
}

Status dispatch(Command& root, std::vector<std::string> words, const Streams& streams) {
  auto found = Find(root, std::move(words));
  if (!found) {
    ReportWithHint(streams.err, found.error(), root);
    return error::Fail(found.error());
  }
  return runSelected(*found->command, std::move(found->args), streams);
}

Status executeOnce(Command& root, std::span<const std::string> args, const Streams& streams) {
  ResetFlags(root);
  std::vector<std::string> words(args.begin(), args.end());

  HelpCommand help(root, streams);
  std::optional<CompletionCommand> complete;
  if (IsCompletionRequest(words)) complete.emplace(root, words, streams);

  TemporaryChildren temporary(root);
  temporary.Attach(help.Get());
  if (complete) temporary.Attach(complete->Get());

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
  ReportAlone(streams.err, failure);
  return error::Fail(std::move(failure));
}

}  // namespace orsolan::lib::command
