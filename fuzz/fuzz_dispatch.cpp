// One whole invocation of the program from an arbitrary argument vector: the
// input split on NUL bytes is the words after the program name. The tree runs
// in-process on the real standard output stream (captured), as main runs it,
// and every outcome must keep the program's contract:
//   - the exit status is 0 or 1;
//   - on 1, standard output is exactly the error text and a line break, and
//     standard error is "Error: ", the same text and a line break, then either
//     the unknown-command hint or one command's usage and an empty line;
//   - on 0, either help (one command's help text, or an unknown help topic on
//     standard error with the root's usage) or one result: a 64-digit key or
//     seed, a mnemonic of list words, or a seed text echoed from the words;
//   - a failed run never shows a hex seed given as --seed=<hex>, nor as
//     -seed=<hex>, ---seed=<hex> or with any other number of dashes: the same
//     run with other digits in the seed fails in the same words;
//   - no message holds a byte below 0x20 but the line breaks and tabs of its
//     own layout, nor any other character that %q escapes (the result line
//     that echoes a seed text is the user's text, and exempt).
// Completion requests must succeed and write nothing to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "lib/bip39/bip39.hpp"
#include "tests/cli/captured_output.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/terminal_safe.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string>& words) {
  // ResultPrinter writes to the captured output too, as it would to stdout.
  orsolan::tests::CapturedOutput out;
  orsolan::tests::CapturedFile err;
  Outcome o;
  o.status = orsolan::cli::cmd::ExecuteWith(words, {.out = out.File(), .err = err.File()});
  o.out = out.Text();
  o.err = err.Text();
  return o;
}

[[noreturn]] void broken(const char* rule, const std::vector<std::string>& words, const Outcome& o) {
  std::fprintf(stderr, "contract broken: %s\nwords (%zu):", rule, words.size());
  for (const auto& w : words) std::fprintf(stderr, " [%s]", w.c_str());
  std::fprintf(stderr, "\nstatus %d\n--- stdout\n%s\n--- stderr\n%s\n", o.status, o.out.c_str(), o.err.c_str());
  std::abort();
}

// The texts the tree can show, collected from the tree itself once.
struct Texts {
  std::set<std::string> helps;
  std::set<std::string> usages;  // as shown after an error, without the empty line
  std::string rootUsageWithoutFlags;
  std::set<std::string_view> words;
};

const Texts& texts() {
  static const Texts t = [] {
    Texts k;
    const std::vector<std::vector<std::string>> paths = {{},
                                                         {"portfolio"},
                                                         {"portfolio", "seed"},
                                                         {"portfolio", "seed", "generate"},
                                                         {"portfolio", "account"},
                                                         {"portfolio", "account", "create"},
                                                         {"help"}};
    for (const auto& path : paths) {
      auto asked = path;
      asked.emplace_back("--help");
      const Outcome help = run(asked);
      if (help.status != 0 || help.out.empty()) broken("help of a known command", asked, help);
      k.helps.insert(help.out);
      auto bad = path;
      bad.emplace_back("--no-such-flag");
      const Outcome failed = run(bad);
      const std::string line = "Error: unknown flag: --no-such-flag\n";
      if (failed.status != 1 || !failed.err.starts_with(line) || !failed.err.ends_with("\n\n")) {
        broken("usage of a known command", bad, failed);
      }
      k.usages.insert(failed.err.substr(line.size(), failed.err.size() - line.size() - 1));
    }
    const Outcome topic = run({"help", "no-such-topic"});
    k.rootUsageWithoutFlags = topic.err.substr(topic.err.find('\n') + 1);
    for (const auto w : orsolan::lib::bip39::EnglishWords()) k.words.insert(w);
    return k;
  }();
  return t;
}

bool isLowerHex(std::string_view s) {
  return s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isHex(std::string_view s) { return s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos; }

bool isMnemonic(std::string_view s) {
  std::size_t count = 0;
  while (true) {
    const std::size_t space = s.find(' ');
    if (!texts().words.contains(s.substr(0, space))) return false;
    ++count;
    if (space == std::string_view::npos) break;
    s.remove_prefix(space + 1);
  }
  return count == 12 || count == 15 || count == 18 || count == 21 || count == 24;
}

// A text the echo of `seed generate` may print: one of the words, or the
// value inside a --seed=<text> word.
bool isEchoOfAWord(std::string_view r, const std::vector<std::string>& words) {
  for (const auto& w : words) {
    if (w == r) return true;
    if (w.starts_with("--seed=") && std::string_view(w).substr(7) == r) return true;
  }
  return false;
}

// The offset of the value in a seed flag word of one or more dashes,
// "-seed=<value>" or "---seed=<value>" included; npos for any other word.
std::size_t seedValueAt(std::string_view w) {
  const std::size_t dashes = w.find_first_not_of('-');
  if (dashes == 0 || dashes == std::string_view::npos || !w.substr(dashes).starts_with("seed=")) {
    return std::string_view::npos;
  }
  return dashes + 5;
}

void checkFailure(const std::vector<std::string>& words, const Outcome& o) {
  if (!orsolan::tests::IsTerminalSafe(o.out) || !orsolan::tests::IsTerminalSafe(o.err)) {
    broken("a message is safe on a terminal", words, o);
  }
  if (o.out.size() < 2 || o.out.back() != '\n') broken("an error ends in a line break", words, o);
  const std::string_view text = std::string_view(o.out).substr(0, o.out.size() - 1);
  const std::string head = "Error: " + std::string(text) + "\n";
  if (!o.err.starts_with(head)) broken("stderr opens with the error that stdout repeats", words, o);
  const std::string rest = o.err.substr(head.size());
  if (rest != "Run 'orsolan-cli --help' for usage.\n" &&
      !(rest.ends_with("\n") && texts().usages.contains(rest.substr(0, rest.size() - 1)))) {
    broken("after the error line comes the hint or a usage", words, o);
  }

  // The seed given as --seed=<hex> must not show: with other digits in its
  // place the run must fail in exactly the same words. A word that an
  // earlier flag word may take as its value is left out, as is everything
  // after "--".
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--") break;
    const std::size_t at = seedValueAt(w);
    if (at == std::string::npos || w.size() == at || !isHex(std::string_view(w).substr(at))) continue;
    if (i > 0 && words[i - 1].starts_with('-') && words[i - 1].find('=') == std::string::npos) continue;
    std::vector<std::string> other = words;
    for (std::size_t c = at; c < other[i].size(); ++c) {
      other[i][c] = "123456789abcdef0"[std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(
          static_cast<unsigned char>(other[i][c]))))];
    }
    const Outcome again = run(other);
    if (again.status != o.status || again.out != o.out || again.err != o.err) {
      broken("a seed never shows in an error", words, o);
    }
  }
}

void checkSuccess(const std::vector<std::string>& words, const Outcome& o) {
  if (!orsolan::tests::IsTerminalSafe(o.err)) broken("a message is safe on a terminal", words, o);
  if (!o.err.empty()) {
    if (!o.out.empty() || !o.err.starts_with("Unknown help topic [") ||
        !o.err.ends_with("]\n" + texts().rootUsageWithoutFlags)) {
      broken("the only success with stderr is an unknown help topic", words, o);
    }
    return;
  }
  if (texts().helps.contains(o.out)) {
    if (!orsolan::tests::IsTerminalSafe(o.out)) broken("help is safe on a terminal", words, o);
    return;
  }
  if (o.out.empty() || o.out.back() != '\n') broken("a result is a line", words, o);
  const std::string_view r = std::string_view(o.out).substr(0, o.out.size() - 1);
  if (r.size() == 64 && isLowerHex(r)) return;
  if (isMnemonic(r)) return;
  if (isEchoOfAWord(r, words)) return;
  broken("a success shows help or one result", words, o);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // `--seed -` reads standard input: give every run the same empty one, so
  // no run waits on a terminal or a pipe, or depends on the one before.
  const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (empty < 0 || dup2(empty, STDIN_FILENO) < 0) std::abort();
  close(empty);
  orsolan::cli::startUp();
  (void)texts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t nul = input.find('\0', start);
      words.emplace_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
      if (nul == std::string_view::npos) break;
      start = nul + 1;
    }
  }

  const Outcome o = run(words);
  if (o.status != 0 && o.status != 1) broken("the exit status is 0 or 1", words, o);
  if (!words.empty() && (words[0] == "__complete" || words[0] == "__completeNoDesc")) {
    if (o.status != 0 || !o.err.empty()) broken("completion succeeds quietly", words, o);
    return 0;
  }
  if (o.status == 1) {
    checkFailure(words, o);
  } else {
    checkSuccess(words, o);
  }
  return 0;
}
