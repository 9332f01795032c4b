// The printer behind --output FILE: it keeps a command's result lines in
// memory that wipes itself (a result may be a seed or a key) and writes them
// as a new file only once the command has succeeded, with lib/newfile's
// care: mode 0600 whatever the umask, created exclusively, never replacing
// anything, complete or absent.
#pragma once

#include <string_view>

#include "cli/util/printer/printer.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::printer {

class FilePrinter final : public Printer {
 public:
  void Error(const lib::error::Error* err) override;
  [[nodiscard]] lib::error::Status JSON(const JsonValue& obj) override;
  void Text(std::string_view text) override;

  // Writes what was printed as the new file at path. Fails with
  // "failed to write <path>: <cause>".
  [[nodiscard]] lib::error::Status WriteTo(std::string_view path) const;

 private:
  lib::secret::String contents_;
};

}  // namespace orsolan::cli::util::printer
