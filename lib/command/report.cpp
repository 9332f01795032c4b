// What the library writes to the streams, and the error output: the
// "Error:" line and what follows it (the usage, the "Run '... --help' for
// usage." hint, or nothing).
#include <string>

#include "lib/command/internal.hpp"

namespace orsolan::lib::command {
namespace {

void writeError(std::FILE* err, std::string_view message, std::string_view after) {
  std::string text = "Error: ";
  text.append(message).append("\n").append(after);
  Write(err, text);
}

}  // namespace

void Write(std::FILE* to, std::string_view text) {
  if (!text.empty()) static_cast<void>(std::fwrite(text.data(), 1, text.size(), to));
}

void ReportWithUsage(std::FILE* err, const Error& error, Command& cmd) {
  writeError(err, error.Text(), UsageOf(cmd).append("\n"));
}

void ReportWithHint(std::FILE* err, const Error& error, const Command& root) {
  std::string hint = "Run '";
  writeError(err, error.Text(), hint.append(root.CommandPath()).append(" --help' for usage.\n"));
}

void ReportAlone(std::FILE* err, std::string_view message) { writeError(err, message, ""); }

}  // namespace orsolan::lib::command
