#include "cli/util/printer/file.hpp"

#include <string>

#include "lib/newfile/newfile.hpp"
#include "lib/text/text.hpp"

namespace orsolan::cli::util::printer {

void FilePrinter::Error(const lib::error::Error* err) {
  if (err == nullptr) return;
  Text("Error: " + err->Text());
}

lib::error::Status FilePrinter::JSON(const JsonValue& obj) {
  auto encoded = obj.Encode();
  if (!encoded) {
    return lib::error::Fail(
        lib::error::Wrap("failed to marshal the given object with type " + obj.TypeName(), encoded.error()));
  }
  Text(encoded->view());
  return {};
}

void FilePrinter::Text(std::string_view text) {
  contents_.append(text);
  contents_.push_back('\n');
}

lib::error::Status FilePrinter::WriteTo(std::string_view path) const {
  const std::string_view bytes = contents_.view();
  if (auto written = lib::newfile::WriteFile(path, {bytes.data(), bytes.size()}); !written) {
    return lib::error::Fail(lib::error::Wrap("failed to write " + lib::text::QuoteUnlessShown(path), written.error()));
  }
  return {};
}

}  // namespace orsolan::cli::util::printer
