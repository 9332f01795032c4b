// What the library writes to the streams, and the one place its "Error:"
// line is made.
#include <string>

#include "lib/command/internal.hpp"

namespace orsolan::lib::command {

void Write(std::FILE* to, std::string_view text) {
  if (!text.empty()) static_cast<void>(std::fwrite(text.data(), 1, text.size(), to));
}

void WriteError(std::FILE* err, std::string_view message, std::string_view after) {
  std::string line = "Error: ";
  line.append(message).append("\n").append(after);
  Write(err, line);
}

}  // namespace orsolan::lib::command
