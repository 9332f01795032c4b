#include "cli/cmd/root.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/util/printer/standard.hpp"
#include "lib/secret/secret.hpp"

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
  const std::string& text = outcome.error().Text();
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), streams.out));
  static_cast<void>(std::fputc('\n', streams.out));
  return EXIT_FAILURE;
}

void ScrubSeedValues(int argc, char** argv) noexcept {
  constexpr std::string_view kName = "seed";
  const auto scrub = [](char* text) {
    for (; *text != '\0'; ++text) *text = 'x';
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return;
    // Any number of dashes: "-seed" and "---seed" are slips for "--seed"
    // that fail, but their values still stand on the command line.
    const std::size_t dashes = word.find_first_not_of('-');
    if (dashes == 0 || dashes == std::string_view::npos) continue;
    const std::string_view rest = word.substr(dashes);
    if (rest == kName) {
      if (i + 1 < argc) scrub(argv[++i]);
    } else if (rest.starts_with(kName) && rest[kName.size()] == '=') {
      scrub(argv[i] + dashes + kName.size() + 1);
    }
  }
}

void Execute(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 1) args.assign(argv + 1, argv + argc);
  ScrubSeedValues(argc, argv);
  const int status = ExecuteWith(args, {.out = stdout, .err = stderr});
  for (std::string& arg : args) lib::secret::WipeString(arg);
  if (status != EXIT_SUCCESS) std::exit(EXIT_FAILURE);
}

}  // namespace orsolan::cli::cmd
