// A command tree of the same shape as a real program's (a root, one group,
// two sub-groups, a leaf with two required value flags and a leaf with an
// on/off and a text flag), run in-process with captured streams.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/command/command.hpp"
#include "tests/support/captured_file.hpp"

namespace orsolan::lib::command::testing {

struct Outcome {
  std::string out;
  std::string err;
  std::optional<std::string> error;  // the error Execute returned, if any
  std::vector<std::string> calls;    // what the run operations saw

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome ExecuteOn(Command& root, const std::vector<std::string>& args, std::vector<std::string>& calls) {
  tests::CapturedFile out;
  tests::CapturedFile err;
  calls.clear();
  const Status status = Execute(root, args, {.out = out.File(), .err = err.File()});
  Outcome o{out.Text(), err.Text(), std::nullopt, calls};
  if (!status) o.error = status.error().Text();
  return o;
}

inline std::string Joined(const std::vector<std::string>& words) {
  std::string s = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) s += ",";
    s += words[i];
  }
  return s + "]";
}

class Tree : public ::testing::Test {
 protected:
  Tree() {
    EXPECT_TRUE(create.PersistentFlags().AddInt("index", 0, "key index (required)"));
    EXPECT_TRUE(create.PersistentFlags().MarkRequired("index"));
    EXPECT_TRUE(create.PersistentFlags().AddString("secret", "", "key secret (required)"));
    EXPECT_TRUE(create.PersistentFlags().MarkRequired("secret"));
    EXPECT_TRUE(write.PersistentFlags().AddBool("loud", false, "Write loudly"));
    EXPECT_TRUE(write.PersistentFlags().AddString("text", "", "Note text"));
    root.AddCommand(store);
    key.AddCommand(create);
    store.AddCommand(key);
    note.AddCommand(write);
    store.AddCommand(note);
  }

  Outcome Run(const std::vector<std::string>& args) { return ExecuteOn(root, args, calls); }

  Status RecordCreate(Command& cmd, const std::vector<std::string>& args) {
    const auto index = cmd.Flags().GetInt("index");
    const auto secret = cmd.Flags().GetString("secret");
    if (!index || !secret) return error::Fail("flags unreadable");
    calls.push_back("create index=" + std::to_string(*index) + " secret=" + *secret + " args=" + Joined(args));
    return {};
  }

  Status RecordWrite(Command& cmd, const std::vector<std::string>& args) {
    const auto loud = cmd.Flags().GetBool("loud");
    const auto text = cmd.Flags().GetString("text");
    if (!loud || !text) return error::Fail("flags unreadable");
    if (*text == "fail") return error::Fail("failed to write note: the note is full");
    calls.push_back(std::string("write loud=") + (*loud ? "true" : "false") +
                    (cmd.Flags().Lookup("loud")->changed ? "(given)" : "") + " text=" + *text +
                    " args=" + Joined(args));
    return {};
  }

  std::vector<std::string> calls;
  Command root{{.use = "tool", .shortText = "Tool of the tests", .longText = "tool runs the commands of the tests.\n\n", .run = {}}};
  Command store{{.use = "store", .shortText = "Manage the store", .longText = "", .run = {}}};
  Command key{{.use = "key", .shortText = "Manage keys", .longText = "", .run = {}}};
  Command create{{.use = "create",
                  .shortText = "Creates a key.",
                  .longText = "This command creates a key from a secret and an index.",
                  .run = [this](Command& c, const std::vector<std::string>& a) { return RecordCreate(c, a); }}};
  Command note{{.use = "note", .shortText = "Manage notes", .longText = "", .run = {}}};
  Command write{{.use = "write",
                 .shortText = "Writes a note.",
                 .longText = "",
                 .run = [this](Command& c, const std::vector<std::string>& a) { return RecordWrite(c, a); }}};
};

// The texts of that tree.
inline const std::string kRootUsageBody =
    "Usage:\n"
    "  tool [command]\n"
    "\n"
    "Available Commands:\n"
    "  help        Help about any command\n"
    "  store       Manage the store\n";
inline const std::string kRootUseLine = "\nUse \"tool [command] --help\" for more information about a command.\n";
inline const std::string kRootUsageWithoutFlags = kRootUsageBody + kRootUseLine;
inline const std::string kRootUsage = kRootUsageBody + "\nFlags:\n  -h, --help   help for tool\n" + kRootUseLine;
inline const std::string kRootHelp = "tool runs the commands of the tests.\n\n" + kRootUsage;

inline const std::string kStoreUsage =
    "Usage:\n"
    "  tool store [command]\n"
    "\n"
    "Available Commands:\n"
    "  key         Manage keys\n"
    "  note        Manage notes\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for store\n"
    "\n"
    "Use \"tool store [command] --help\" for more information about a command.\n";
inline const std::string kStoreHelp = "Manage the store\n\n" + kStoreUsage;

inline const std::string kKeyHelp =
    "Manage keys\n"
    "\n"
    "Usage:\n"
    "  tool store key [command]\n"
    "\n"
    "Available Commands:\n"
    "  create      Creates a key.\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for key\n"
    "\n"
    "Use \"tool store key [command] --help\" for more information about a command.\n";

inline const std::string kCreateUsage =
    "Usage:\n"
    "  tool store key create [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for create\n"
    "      --index int       key index (required)\n"
    "      --secret string   key secret (required)\n";
inline const std::string kCreateHelp = "This command creates a key from a secret and an index.\n\n" + kCreateUsage;

inline const std::string kWriteUsage =
    "Usage:\n"
    "  tool store note write [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help          help for write\n"
    "      --loud          Write loudly\n"
    "      --text string   Note text\n";
inline const std::string kWriteHelp = "Writes a note.\n\n" + kWriteUsage;

inline const std::string kHelpUsage = "Usage:\n  tool help [command] [flags]\n\nFlags:\n  -h, --help   help for help\n";
inline const std::string kHelpHelp =
    "Help provides help for any command in the application.\n"
    "Simply type tool help [path to command] for full details.\n\n" +
    kHelpUsage;

// Outcomes of the three ways an invocation ends.
inline Outcome Shown(const std::string& out) { return {out, "", std::nullopt, {}}; }
inline Outcome Ran(std::vector<std::string> calls) { return {"", "", std::nullopt, std::move(calls)}; }
inline Outcome Failed(const std::string& message, const std::string& usage) {
  return {"", "Error: " + message + "\n" + usage + "\n", message, {}};
}
inline Outcome UnknownCommand(const std::string& message) {
  return {"", "Error: " + message + "\nRun 'tool --help' for usage.\n", message, {}};
}

struct Row {
  std::string name;
  std::vector<std::string> args;
  Outcome expected;
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace orsolan::lib::command::testing
