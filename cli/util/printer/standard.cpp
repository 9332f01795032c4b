#include "cli/util/printer/standard.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "lib/output/output.hpp"

namespace orsolan::cli::util::printer {
namespace {

// Writes text and a line break. A failed write is not reported here: the
// stream keeps it, and the invocation fails when its output is checked at the
// end. The text may be a secret (a seed, a key), so it goes to the stream as
// it is, never through a copy of its own; the stream wipes its buffer once
// the line has gone out (lib/output).
void writeLine(std::FILE* to, std::string_view text) {
  if (!text.empty()) static_cast<void>(std::fwrite(text.data(), 1, text.size(), to));
  static_cast<void>(std::fputc('\n', to));
}

}  // namespace

void StandardPrinter::Error(const lib::error::Error* err) {
  if (err == nullptr) return;
  writeLine(out, "Error: " + err->Text());
}

lib::error::Status StandardPrinter::JSON(const JsonValue& obj) {
  auto encoded = obj.Encode();
  if (!encoded) {
    return lib::error::Fail(
        lib::error::Wrap("failed to marshal the given object with type " + obj.TypeName(), encoded.error()));
  }
  writeLine(out, encoded->view());
  return {};
}

void StandardPrinter::Text(std::string_view text) { writeLine(out, text); }

bool StandardPrinter::Flush() { return lib::output::FlushAndCheck(out) == 0; }

std::unique_ptr<Printer> NewStandardOutputPrinter() { return std::make_unique<StandardPrinter>(lib::output::StandardOutput()); }

}  // namespace orsolan::cli::util::printer
