#include "cli/cmd/root.hpp"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "cli/util/printer/standard.hpp"

namespace orsolan::cli::cmd {

lib::command::Command RootCmd({
    .use = "orsolan-cli",
    .shortText = "Orsolan CLI",
    .longText = "orsolan-cli is a CLI for running Orsolan operations.",
    .run = {},
});

std::unique_ptr<util::printer::Printer> ResultPrinter;

void initResultPrinter() {
  if (!ResultPrinter) ResultPrinter = util::printer::NewStandardOutputPrinter();
}

int ExecuteWith(std::span<const std::string> args, lib::command::Streams streams) {
  const auto outcome = lib::command::Execute(RootCmd, args, streams);
  if (outcome) return EXIT_SUCCESS;
  streams.out << outcome.error().Text() << '\n';
  return EXIT_FAILURE;
}

void Execute(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 1) args.assign(argv + 1, argv + argc);
  if (ExecuteWith(args, {.out = std::cout, .err = std::cerr}) != EXIT_SUCCESS) {
    std::exit(EXIT_FAILURE);
  }
}

}  // namespace orsolan::cli::cmd
