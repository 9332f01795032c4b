// The manual page orsolan-cli(1): its synopsis and COMMANDS section come from
// the program's command tree, the rest (what the tool is for, its output and
// exit status, compatibility with other validator tools, and what it does
// about secrets on the command line) is written here.
#pragma once

#include <string>

#include "lib/command/command.hpp"

namespace orsolan::man {

struct PageInfo {
  std::string version;  // the program's version, e.g. "0.1.0"
  std::string date;     // YYYY-MM-DD
};

// The whole page for the tree under root (the program's RootCmd once
// assembled), in roff with the man macros.
[[nodiscard]] std::string OrsolanCliPage(lib::command::Command& root, const PageInfo& info);

}  // namespace orsolan::man
