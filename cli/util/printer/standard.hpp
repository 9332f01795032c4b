// The printer that writes results to an output stream it does not own; the
// program's one instance writes to standard output.
#pragma once

#include <memory>
#include <ostream>

#include "cli/util/printer/printer.hpp"

namespace orsolan::cli::util::printer {

class StandardPrinter final : public Printer {
 public:
  explicit StandardPrinter(std::ostream& stream) : out(stream) {}

  void Error(const lib::error::Error* err) override;
  [[nodiscard]] lib::error::Status JSON(const JsonValue& obj) override;
  void Text(std::string_view text) override;

 private:
  std::ostream& out;
};

// A new StandardPrinter bound to standard output.
[[nodiscard]] std::unique_ptr<Printer> NewStandardOutputPrinter();

}  // namespace orsolan::cli::util::printer
