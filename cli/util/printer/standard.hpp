// The printer that writes results to a C stream it does not own; the
// program's one instance writes to standard output. C stdio keeps the
// iostream and locale start-up out of the program.
#pragma once

#include <cstdio>
#include <memory>

#include "cli/util/printer/printer.hpp"

namespace orsolan::cli::util::printer {

class StandardPrinter final : public Printer {
 public:
  explicit StandardPrinter(std::FILE* stream) : out(stream) {}

  void Error(const lib::error::Error* err) override;
  [[nodiscard]] lib::error::Status JSON(const JsonValue& obj) override;
  void Text(std::string_view text) override;
  [[nodiscard]] bool Flush() override;

 private:
  std::FILE* out;
};

// A new StandardPrinter bound to standard output, the checked stream of
// lib/output that Execute also writes to and checks.
[[nodiscard]] std::unique_ptr<Printer> NewStandardOutputPrinter();

}  // namespace orsolan::cli::util::printer
