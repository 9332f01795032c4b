// Standard output of the program's tree, captured in-process: for its
// lifetime ResultPrinter writes to a memory stream instead, which File()
// also offers as the output stream of ExecuteWith, so results and error
// texts land in one stream in the order written, as on standard output.
// Header only; not for nested use.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cli/cmd/root.hpp"
#include "cli/util/printer/standard.hpp"
#include "tests/support/captured_file.hpp"

namespace orsolan::tests {

class CapturedOutput {
 public:
  CapturedOutput() : printer_(std::make_unique<cli::util::printer::StandardPrinter>(file_.File())) {
    std::swap(cli::cmd::ResultPrinter, printer_);
  }
  ~CapturedOutput() { std::swap(cli::cmd::ResultPrinter, printer_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  [[nodiscard]] std::FILE* File() const noexcept { return file_.File(); }
  [[nodiscard]] std::string Text() { return file_.Text(); }

 private:
  CapturedFile file_;
  std::unique_ptr<cli::util::printer::Printer> printer_;
};

}  // namespace orsolan::tests
