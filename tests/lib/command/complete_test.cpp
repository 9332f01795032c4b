// Answers to shell-completion requests: what is offered after which words,
// with and without descriptions, and that nothing else happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/command/tree.hpp"

namespace orsolan::lib::command::testing {
namespace {

class Completion : public Tree {};

const std::string kCreateFlags =
    "--help\thelp for create\n"
    "--index\tkey index (required)\n"
    "--secret\tkey secret (required)\n";

TEST_F(Completion, Offers) {
  const std::vector<Row> rows = {
      {"children of the root, help included", {"__complete", ""},
       Shown("help\tHelp about any command\nstore\tManage the store\n")},
      {"no words at all", {"__complete"}, Shown("help\tHelp about any command\nstore\tManage the store\n")},
      {"without descriptions", {"__completeNoDesc", ""}, Shown("help\nstore\n")},
      {"by prefix", {"__complete", "st"}, Shown("store\tManage the store\n")},
      {"a complete name", {"__complete", "store"}, Shown("store\tManage the store\n")},
      {"names are matched case-sensitively", {"__complete", "S"}, Shown("")},
      {"children of a group in name order", {"__complete", "store", ""},
       Shown("key\tManage keys\nnote\tManage notes\n")},
      {"after a flag the group does not know", {"__complete", "store", "--x=1", "n"}, Shown("note\tManage notes\n")},
      {"long flags of a leaf", {"__complete", "store", "key", "create", "--"}, Shown(kCreateFlags)},
      {"long and letter forms", {"__complete", "store", "key", "create", "-"},
       Shown("--help\thelp for create\n-h\thelp for create\n--index\tkey index (required)\n"
             "--secret\tkey secret (required)\n")},
      {"flags by prefix", {"__completeNoDesc", "store", "key", "create", "--s"}, Shown("--secret\n")},
      {"flags already given are left out", {"__completeNoDesc", "store", "key", "create", "--index", "1", "--"},
       Shown("--help\n--secret\n")},
      {"a value is never offered", {"__complete", "store", "key", "create", "--secret", ""}, Shown("")},
      {"nor a value that starts with a dash", {"__complete", "store", "key", "create", "--index", "-"}, Shown("")},
      {"nor after =", {"__complete", "store", "key", "create", "--secret="}, Shown("")},
      {"nothing after --", {"__complete", "store", "note", "write", "--", "-"}, Shown("")},
      {"a leaf has no children to offer", {"__complete", "store", "key", "create", ""}, Shown("")},
      {"no child after an unmatched word", {"__complete", "store", "nothing", ""}, Shown("")},
      {"no child where a value would stand", {"__complete", "--x", ""}, Shown("")},
      {"an unknown command offers nothing and reports nothing", {"__complete", "nothing", ""}, Shown("")},
      {"the completion command is not offered", {"__complete", "_"}, Shown("")},
      {"flags of the root", {"__complete", "-"}, Shown("--help\thelp for tool\n-h\thelp for tool\n")},
      {"a multi-line usage offers its first line", {"__complete", "store", "note", "write", "--l"},
       Shown("--loud\tWrite loudly\n")},
      {"a one-dash slip of a value flag hides its value", {"__complete", "store", "-secret", "s", ""},
       Shown("key\tManage keys\nnote\tManage notes\n")},
      {"help offers the root's children but itself", {"__complete", "help", ""}, Shown("store\tManage the store\n")},
      {"help then a group offers the group's children", {"__complete", "help", "store", ""},
       Shown("key\tManage keys\nnote\tManage notes\n")},
      {"help's topic by prefix", {"__completeNoDesc", "help", "store", "n"}, Shown("note\n")},
      {"help's topic down to a sub-group", {"__completeNoDesc", "help", "store", "key", ""}, Shown("create\n")},
      {"help's topic past a value flag", {"__completeNoDesc", "help", "--secret", "s", "store", ""}, Shown("key\nnote\n")},
      {"help's topic ends at a leaf", {"__complete", "help", "store", "key", "create", ""}, Shown("")},
      {"help's topic after an unknown word", {"__complete", "help", "nothing", ""}, Shown("")},
      {"help's topic after an unknown deeper word", {"__complete", "help", "store", "nothing", ""}, Shown("")},
      {"help after help offers nothing", {"__complete", "help", "help", ""}, Shown("")},
      {"help's flags after help", {"__complete", "help", "-"}, Shown("--help\thelp for help\n-h\thelp for help\n")},
      {"nothing runs, however complete the words", {"__complete", "store", "key", "create", "--index=1", "--secret=s", ""},
       Shown("")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome got = Run(row.args);
    EXPECT_EQ(got.out, row.expected.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.error, std::nullopt);
    EXPECT_EQ(got.calls, std::vector<std::string>{});
  }
}

TEST_F(Completion, IsOnlyTheFirstWord) {
  // Anywhere else the word is an ordinary unknown command word.
  const Outcome got = Run({"store", "__complete", ""});
  EXPECT_EQ(got.out, kStoreHelp);
  const Outcome atRoot = Run({"--secret=x", "__complete"});
  EXPECT_EQ(atRoot.error, "unknown command \"__complete\" for \"tool\"");
  // And it is never shown in help.
  EXPECT_EQ(Run({"help"}).out, kRootHelp);
}

}  // namespace
}  // namespace orsolan::lib::command::testing
