#include "cli/util/printer/standard.hpp"

#include <iostream>

namespace orsolan::cli::util::printer {

void StandardPrinter::Error(const lib::error::Error* err) {
  if (err == nullptr) return;
  out << "Error: " << err->Text() << '\n';
}

lib::error::Status StandardPrinter::JSON(const JsonValue& obj) {
  auto encoded = obj.Encode();
  if (!encoded) {
    return lib::error::Fail(
        lib::error::Wrap("failed to marshal the given object with type " + obj.TypeName(), encoded.error()));
  }
  out << *encoded << '\n';
  return {};
}

void StandardPrinter::Text(std::string_view text) { out << text << '\n'; }

std::unique_ptr<Printer> NewStandardOutputPrinter() { return std::make_unique<StandardPrinter>(std::cout); }

}  // namespace orsolan::cli::util::printer
