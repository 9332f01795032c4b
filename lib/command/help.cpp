// Help: the help command Execute attaches to the root, with its texts and the
// "Unknown help topic" answer, the help flag every shown or run command gets,
// and the root's version flag. The help text itself is laid out in usage.cpp.
#include <string>
#include <vector>

#include "lib/command/internal.hpp"
#include "lib/text/text.hpp"
#include "lib/withhold/withhold.hpp"

namespace orsolan::lib::command {
namespace {

// The topic words as the answer to an unknown topic shows them.
std::vector<std::string> withheld(const std::vector<std::string>& topic) { return withhold::WithholdWords(topic); }

// Shows the help of the command the topic words name; a first word that
// names no child of the root is answered on streams.err, and is no failure.
Status showHelp(Command& root, const std::vector<std::string>& topic, const Streams& streams) {
  auto found = Find(root, topic);
  if (!found) {
    Write(streams.err, "Unknown help topic " + text::QuoteWordList(withheld(topic)) + '\n' + UsageOf(root));
    return {};
  }
  AddHelpFlag(*found->command);
  AddVersionFlag(*found->command);
  Write(streams.out, HelpOf(*found->command));
  return {};
}

Command::Options helpOptions(Command& root, const Streams& streams) {
  return {
      .use = "help [command]",
      .shortText = "Help about any command",
      .longText = "Help provides help for any command in the application.\nSimply type " + std::string(root.Name()) +
                  " help [path to command] for full details.",
      .run = [&root, streams](Command&, const std::vector<std::string>& topic) -> Status {
        return showHelp(root, topic, streams);
      },
  };
}

}  // namespace

HelpCommand::HelpCommand(Command& root, const Streams& streams) : command_(helpOptions(root, streams)) {
  Access::Of(command_).helpChild = true;
}

void AddHelpFlag(Command& cmd) {
  MergeFlags(cmd);
  FlagSet& flags = Access::Of(cmd).flags;
  if (flags.Lookup("help") != nullptr) return;
  const char letter = LookupShorthand(flags, "h") == nullptr ? 'h' : 0;
  std::string usage = cmd.Name().empty() ? std::string("help for this command") : "help for " + std::string(cmd.Name());
  AddTemporaryFlag(flags, NewFlag("help", letter, std::move(usage), FlagKind::Bool, "false"));
}

bool HelpRequested(Command& cmd) {
  const Flag* f = Access::Of(cmd).flags.Lookup("help");
  return f != nullptr && f->kind == FlagKind::Bool && f->boolValue;
}

void AddVersionFlag(Command& cmd) {
  if (cmd.Parent() != nullptr || cmd.Version().empty()) return;
  MergeFlags(cmd);
  FlagSet& flags = Access::Of(cmd).flags;
  if (flags.Lookup("version") != nullptr) return;
  const char letter = LookupShorthand(flags, "v") == nullptr ? 'v' : 0;
  AddTemporaryFlag(flags,
                   NewFlag("version", letter, "version for " + std::string(cmd.Name()), FlagKind::Bool, "false"));
}

bool VersionRequested(Command& cmd) {
  const Flag* f = Access::Of(cmd).flags.Lookup("version");
  return f != nullptr && f->kind == FlagKind::Bool && f->boolValue && cmd.Parent() == nullptr && !cmd.Version().empty();
}

std::string VersionLine(const Command& cmd) { return std::string(cmd.Name()) + " version " + cmd.Version() + "\n"; }

}  // namespace orsolan::lib::command
