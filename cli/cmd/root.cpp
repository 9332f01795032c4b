#include "cli/cmd/root.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "cli/util/argvscrub/argvscrub.hpp"
#include "cli/util/printer/standard.hpp"
#include "cli/util/startupobject/startupobject.hpp"
#include "lib/output/output.hpp"
#include "lib/secret/secret.hpp"
#include "lib/secret/traces.hpp"

namespace orsolan::cli::cmd {

namespace {
constinit util::startupobject::StartUpObject<lib::command::Command> rootSlot;
}  // namespace

constinit lib::command::Command& RootCmd = rootSlot.Object();

void buildRootCommand() {
  rootSlot.Build(lib::command::Command::Options{
      .use = "orsolan-cli",
      .shortText = "Orsolan CLI",
      .longText = "orsolan-cli is a CLI for running Orsolan operations.",
      .run = {},
  });
}

std::unique_ptr<util::printer::Printer> ResultPrinter;

void initResultPrinter() {
  if (!ResultPrinter) ResultPrinter = util::printer::NewStandardOutputPrinter();
}

namespace {

using lib::command::Streams;

void writeText(std::FILE* to, std::string_view text) noexcept {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), to));
}

int runOnce(std::span<const std::string> args, const Streams& streams) {
  const auto outcome = lib::command::Execute(RootCmd, args, streams);
  if (outcome) return EXIT_SUCCESS;
  writeText(streams.out, outcome.error().Text());
  writeText(streams.out, "\n");
  return EXIT_FAILURE;
}

// Ends an invocation that ran out of memory like any other failure, with
// texts that need no memory of their own.
int outOfMemory(const Streams& streams) noexcept {
  writeText(streams.err, "Error: out of memory\n");
  writeText(streams.out, "out of memory\n");
  return EXIT_FAILURE;
}

// An invocation has succeeded only if all it wrote reached standard output:
// a seed that never arrived must not look like one that did.
int settle(int status, const Streams& streams) noexcept {
  const int failure = lib::output::FlushAndCheck(streams.out);
  if (failure == 0) return status;
  writeText(streams.err, "Error: write error: ");
  writeText(streams.err, std::strerror(failure));
  writeText(streams.err, "\n");
  static_cast<void>(std::fflush(streams.err));
  return EXIT_FAILURE;
}

// Copies argv[1..argc) into `words`, which must be empty. If memory runs out
// on the way, the copies made so far are wiped before it reports so.
void copyWords(int argc, char** argv, std::vector<std::string>& words) {
  if (argc <= 1) return;
  try {
    // Reserved first, so that no reallocation leaves moved-from copies behind.
    words.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  } catch (const std::bad_alloc&) {
    for (std::string& word : words) lib::secret::WipeString(word);
    throw;
  }
}

}  // namespace

int ExecuteWith(std::span<const std::string> args, Streams streams) {
  int status = EXIT_FAILURE;
  try {
    status = runOnce(args, streams);
  } catch (const std::bad_alloc&) {
    status = outOfMemory(streams);
  }
  return settle(status, streams);
}

void ExitOutOfMemory() noexcept {
  const Streams streams{.out = lib::output::StandardOutput(), .err = stderr};
  (void)settle(outOfMemory(streams), streams);
  std::exit(EXIT_FAILURE);
}

void Execute(int argc, char** argv) {
  const Streams streams{.out = lib::output::StandardOutput(), .err = stderr};
  std::vector<std::string> args;
  bool copied = true;
  try {
    copyWords(argc, argv, args);
  } catch (const std::bad_alloc&) {
    copied = false;
  }
  util::argvscrub::ScrubSecretValues(argc, argv);
  const int status = copied ? ExecuteWith(args, streams) : settle(outOfMemory(streams), streams);
  for (std::string& arg : args) lib::secret::WipeString(arg);
  // Whatever the invocation did, what it left in the dead stack and in the
  // registers is gone before the exit handlers run and copy them on.
  lib::secret::WipeUsedStack();
  lib::secret::ClearScratchRegisters();
  if (status != EXIT_SUCCESS) std::exit(EXIT_FAILURE);
}

}  // namespace orsolan::cli::cmd
