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
//   - no run shows a seed in any message, wherever on the line it was
//     typed: as --seed=<hex> or --seed <hex> with any number of dashes, or a
//     run of 32 or more hex digits in any other word (a command word, a help
//     topic, a flag's value, a letter run, a flag name). The same words with
//     other digits in every seed must end the same way, with the same
//     standard error and, unless it is a result (a key, a mnemonic, a seed
//     text echoed), the same standard output;
//   - no message holds a byte below 0x20 but the line breaks and tabs of its
//     own layout, nor any other character that %q escapes (the result line
//     that echoes a seed text is the user's text, and exempt);
//   - a mnemonic shown is one the test reference decodes, checksum included.
// Completion requests must succeed and write nothing to standard error.
// Every run is made a second time with a standard output on which every
// write fails with ENOSPC, as on a full disk: a run that writes nothing there
// must end as before; any other must fail with status 1 and standard error
// as before followed by "Error: write error: No space left on device".
//
// Where the words have a plain meaning (the three words of a leaf command
// first, then only that leaf's own long flags, words without a dash, and
// "--"), the outcome is also worked out from the words alone, without the
// parser, and must be exactly that: the key of the seed and index given, by
// the test reference; the reference's mnemonic of the seed given; a new seed
// or a new 24-word mnemonic; the seed text echoed; or, where the words cannot
// lead to a result, a failure.
#include <fcntl.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "cli/util/printer/standard.hpp"
#include "cli/util/secretflag/secretflag.hpp"
#include "lib/command/convert.hpp"
#include "lib/keystore/keystore.hpp"
#include "lib/output/output.hpp"
#include "lib/text/text.hpp"
#include "nlohmann/json.hpp"
#include "tests/support/captured_file.hpp"
#include "tests/support/captured_output.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/terminal_safe.hpp"

namespace {

namespace reference = orsolan::tests::reference;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The working folder for one run: new and empty, removed with whatever the
// run wrote there (--output, --out-dir), so that one run cannot change the
// next run of the same words.
class FreshFolder {
 public:
  FreshFolder() : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    char name[] = "/tmp/orsolan-fuzz-dispatch-XXXXXX";
    if (back_ < 0 || mkdtemp(name) == nullptr || chdir(name) != 0) std::abort();
    path_ = name;
  }
  ~FreshFolder() {
    // Back where the fuzzer runs: its corpus paths are relative to it.
    if (fchdir(back_) != 0) std::abort();
    close(back_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;

 private:
  int back_;
  std::string path_;
};

Outcome run(const std::vector<std::string>& words) {
  const FreshFolder folder;
  // ResultPrinter writes to the captured output too, as it would to stdout.
  orsolan::tests::CapturedOutput out;
  orsolan::tests::CapturedFile err;
  Outcome o;
  o.status = orsolan::cli::cmd::ExecuteWith(words, {.out = out.File(), .err = err.File()});
  o.out = out.Text();
  o.err = err.Text();
  return o;
}

// The full device, opened once: every write to it fails with ENOSPC.
int fullDevice() {
  static const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

// The same invocation with standard output on the full device, through the
// checked stream the program's own standard output is.
Outcome runOnFullDevice(const std::vector<std::string>& words) {
  const FreshFolder folder;
  const orsolan::lib::output::CheckedStream out(fullDevice());
  if (out.File() == nullptr) std::abort();
  std::unique_ptr<orsolan::cli::util::printer::Printer> printer =
      std::make_unique<orsolan::cli::util::printer::StandardPrinter>(out.File());
  std::swap(orsolan::cli::cmd::ResultPrinter, printer);
  orsolan::tests::CapturedFile err;
  Outcome o;
  o.status = orsolan::cli::cmd::ExecuteWith(words, {.out = out.File(), .err = err.File()});
  o.err = err.Text();
  std::swap(orsolan::cli::cmd::ResultPrinter, printer);
  return o;
}

[[noreturn]] void broken(const char* rule, const std::vector<std::string>& words, const Outcome& o) {
  std::fprintf(stderr, "contract broken: %s\nwords (%zu):", rule, words.size());
  for (const auto& w : words) std::fprintf(stderr, " [%s]", w.c_str());
  std::fprintf(stderr, "\nstatus %d\n--- stdout\n%s\n--- stderr\n%s\n", o.status, o.out.c_str(), o.err.c_str());
  std::abort();
}

// The texts the tree can show and the shapes of its results, collected from
// the tree itself once: every command's help and usage, and the output
// shapes each runnable command declares (Command::Options::output).
struct Texts {
  std::set<std::string> helps;
  std::set<std::string> usages;  // as shown after an error, without the empty line
  std::string rootUsageWithoutFlags;
  std::set<std::string_view> words;
  std::set<std::string> shapes;  // every shape some command declares
  bool manyLines = false;        // some command declares results of several lines
};

// The command paths of the tree under c, c's own first.
void collectPaths(const orsolan::lib::command::Command& c, std::vector<std::string>& path,
                  std::vector<std::vector<std::string>>& paths, Texts& k) {
  paths.push_back(path);
  for (std::string_view rest = c.Output(); !rest.empty();) {
    const std::size_t space = rest.find(' ');
    const std::string_view shape = rest.substr(0, space);
    if (shape == "lines") {
      k.manyLines = true;
    } else {
      k.shapes.emplace(shape);
    }
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  for (const auto* child : c.Children()) {
    path.emplace_back(child->Name());
    collectPaths(*child, path, paths, k);
    path.pop_back();
  }
}

const Texts& texts() {
  static const Texts t = [] {
    Texts k;
    std::vector<std::vector<std::string>> paths;
    std::vector<std::string> start;
    collectPaths(orsolan::cli::cmd::RootCmd, start, paths, k);
    paths.push_back({"help"});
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
    // A root with a version shows it for --version, a text like help.
    const auto& root = orsolan::cli::cmd::RootCmd;
    if (!root.Version().empty()) k.helps.insert(std::string(root.Name()) + " version " + root.Version() + "\n");
    for (const auto& w : reference::EnglishWords()) k.words.insert(w);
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

// The offset of the value in a secret flag word (cli/util/secretflag) of one
// or more dashes, "-seed=<value>" or "---words=<value>" included; npos for
// any other word.
std::size_t seedValueAt(std::string_view w) {
  const std::size_t dashes = w.find_first_not_of('-');
  if (dashes == 0 || dashes == std::string_view::npos) return std::string_view::npos;
  const std::size_t eq = w.find('=', dashes);
  if (eq == std::string_view::npos || !orsolan::cli::util::secretflag::IsSecret(w.substr(dashes, eq - dashes))) {
    return std::string_view::npos;
  }
  return eq + 1;
}

// A text the echo of `seed generate` may print: one of the words, or the
// value inside a --seed=<text> word.
bool isEchoOfAWord(std::string_view r, const std::vector<std::string>& words) {
  for (const auto& w : words) {
    if (w == r) return true;
    const std::size_t at = seedValueAt(w);
    if (at == w.find('=') + 1 && w.starts_with("--") && w[2] != '-' && std::string_view(w).substr(at) == r) {
      return true;
    }
  }
  return false;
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
}

// Whether a line of a result has one of the shapes the tree's commands
// declare: hexN (N lower-case hex digits), mnemonic (list words with a right
// checksum), echo (a seed text echoed from the words, a whole result only),
// json (an object), hex96path (a public key, a space and a file's path).
bool isResultLine(std::string_view r, const std::vector<std::string>& words, bool whole, const Outcome& o) {
  for (const std::string& shape : texts().shapes) {
    if (shape.starts_with("hex")) {
      if (r.size() == std::stoul(shape.substr(3)) && isLowerHex(r)) return true;
    } else if (shape == "echo") {
      // An echoed seed text may look like words of the list.
      if (whole && isEchoOfAWord(r, words)) return true;
    } else if (shape == "mnemonic") {
      if (isMnemonic(r)) {
        if (!reference::EntropyOfMnemonic(r)) broken("a mnemonic's checksum is right", words, o);
        return true;
      }
    } else if (shape == "hex96path") {
      if (r.size() > 97 && isLowerHex(r.substr(0, 96)) && r[96] == ' ') return true;
    } else if (shape == "json") {
      const auto parsed = nlohmann::json::parse(r, nullptr, false);
      if (!parsed.is_discarded() && parsed.is_object()) return true;
    }
  }
  return false;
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
  // file: the result went to the file --output names, nothing to standard
  // output; keystore: one keystore's JSON, indented over several lines,
  // which its own parser must take.
  if (o.out.empty() && texts().shapes.contains("file") &&
      std::any_of(words.begin(), words.end(),
                  [](const std::string& w) { return w.find("output") != std::string::npos; })) {
    return;
  }
  if (texts().shapes.contains("keystore") && o.out.starts_with("{\n") && orsolan::lib::keystore::Parse(o.out)) return;
  if (o.out.empty() || o.out.back() != '\n') broken("a result is a line", words, o);
  const std::string_view all = std::string_view(o.out).substr(0, o.out.size() - 1);
  // An echoed seed text is the user's text, line breaks and all.
  if (texts().shapes.contains("echo") && isEchoOfAWord(all, words)) return;
  const bool oneLine = all.find('\n') == std::string_view::npos;
  if (!oneLine && !texts().manyLines) broken("a result of several lines is declared", words, o);
  for (std::string_view rest = all; true;) {
    const std::size_t end = rest.find('\n');
    if (!isResultLine(rest.substr(0, end), words, oneLine, o)) {
      broken("a success shows help or results of the shapes the commands declare", words, o);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// ---- Seeds never shown --------------------------------------------------------

// The shortest seed the tool takes is 16 bytes: 32 hex digits.
constexpr std::size_t kShortestSeedDigits = 32;

// Whether the integer flag takes the word, or its value after a first "=":
// such a word carries 64 bits at most, less than any seed, and the account
// handler names the index it read.
bool isInteger(std::string_view w) {
  if (orsolan::lib::command::ParseInt64(w)) return true;
  const std::size_t eq = w.find('=');
  return eq != std::string_view::npos && orsolan::lib::command::ParseInt64(w.substr(eq + 1)).has_value();
}

// Whether a word names a secret flag with one or more dashes and no value.
bool isSeedFlagWord(std::string_view w) {
  const std::size_t dashes = w.find_first_not_of('-');
  return dashes != 0 && dashes != std::string_view::npos && orsolan::cli::util::secretflag::IsSecret(w.substr(dashes));
}

// Marks the digits of a seed written in groups inside w[from, to): groups of hex
// digits (runs of letters, numbers and "_" of any script that hold nothing
// else) with only other characters between them ("c0ff-ee11 c0ff…", a
// zero-width or no-break space between the groups), as many digits as the
// shortest seed in all.
void markGroupedDigits(std::string_view w, std::size_t from, std::size_t to, std::vector<bool>& mark) {
  // The width of the character at `at` when it belongs in a group, else 0.
  const auto groupWidth = [w](std::size_t at) -> std::size_t {
    const auto r = orsolan::lib::text::DecodeRune(w.substr(at));
    if (!r.valid) return 0;
    if (r.value < 0x80) {
      const char c = static_cast<char>(r.value);
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ? 1 : 0;
    }
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(r.value));
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_NO &&
                   !(category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME)
               ? r.width
               : 0;
  };
  std::vector<std::pair<std::size_t, std::size_t>> run;  // the groups of the current run
  std::size_t digits = 0;
  const auto endRun = [&] {
    if (digits >= kShortestSeedDigits) {
      for (const auto& [first, last] : run) {
        std::fill(mark.begin() + static_cast<std::ptrdiff_t>(first), mark.begin() + static_cast<std::ptrdiff_t>(last),
                  true);
      }
    }
    run.clear();
    digits = 0;
  };
  for (std::size_t at = from; at < to;) {
    if (groupWidth(at) == 0) {
      at += orsolan::lib::text::DecodeRune(w.substr(at)).width;
      continue;
    }
    std::size_t end = at;
    for (std::size_t width; end < to && (width = groupWidth(end)) != 0;) end += width;
    if (isHex(w.substr(at, end - at))) {
      run.emplace_back(at, end);
      digits += end - at;
    } else {
      endRun();
    }
    at = end;
  }
  endRun();
}

// The characters of each word that may be a seed or part of one: the value
// of a seed flag word joined with "=" (of any length, as a malformed flag
// word is echoed up to its "="), the word after a seed flag word when it is
// hex digits of a seed's length, and every run of as many hex digits in any
// other word but an integer. A word that an earlier flag word may take as
// its value is not taken for a joined seed flag word, nor is one after "--".
std::vector<std::vector<bool>> seedPlaces(const std::vector<std::string>& words) {
  std::vector<std::vector<bool>> places;
  bool afterDashes = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::vector<bool> mark(w.size(), false);
    const std::size_t at = seedValueAt(w);
    if (!afterDashes && at != std::string::npos && w.size() > at && isHex(std::string_view(w).substr(at)) &&
        !(i > 0 && words[i - 1].starts_with('-') && words[i - 1].find('=') == std::string::npos)) {
      std::fill(mark.begin() + static_cast<std::ptrdiff_t>(at), mark.end(), true);
    }
    if (i > 0 && isSeedFlagWord(words[i - 1]) && w.size() >= kShortestSeedDigits && isHex(w)) {
      std::fill(mark.begin(), mark.end(), true);
    }
    if (!isInteger(w)) {
      for (std::size_t start = 0; start < w.size();) {
        std::size_t end = start;
        while (end < w.size() && isHex(std::string_view(w).substr(end, 1))) ++end;
        if (end - start >= kShortestSeedDigits) {
          std::fill(mark.begin() + static_cast<std::ptrdiff_t>(start), mark.begin() + static_cast<std::ptrdiff_t>(end),
                    true);
        }
        start = end + 1;
      }
    }
    // Messages show a flag word up to its first "=" and a value after it
    // apart: each part is read alone.
    if (!isInteger(w)) {
      const std::size_t eq = w.find('=');
      markGroupedDigits(w, 0, std::min(eq, w.size()), mark);
      if (eq != std::string::npos) markGroupedDigits(w, eq + 1, w.size(), mark);
    }
    afterDashes = afterDashes || w == "--";
    places.push_back(std::move(mark));
  }
  return places;
}

// A hex digit replaced by another that every parser judges alike: 2-7 turn
// among themselves and so do a-f and A-F, so a digit stays a digit of each
// base it was one of and keeps its case; 0, 1, 8 and 9 stay, so the count of
// significant digits stays, and with it whether a well-formed integer fits
// in 64 bits (its top hex digit stays below 8 or not). A seed shown would
// show its other digits.
char otherDigit(char c) {
  static constexpr std::string_view kFrom = "234567abcdefABCDEF";
  static constexpr std::string_view kTo = "345672bcdefaBCDEFA";
  const std::size_t at = kFrom.find(c);
  return at == std::string_view::npos ? c : kTo[at];
}

std::vector<std::string> withOtherDigits(const std::vector<std::string>& words,
                                         const std::vector<std::vector<bool>>& places) {
  std::vector<std::string> other = words;
  for (std::size_t i = 0; i < other.size(); ++i) {
    for (std::size_t c = 0; c < other[i].size(); ++c) {
      if (places[i][c]) other[i][c] = otherDigit(other[i][c]);
    }
  }
  return other;
}

void checkSeedsWithheld(const std::vector<std::string>& words, const Outcome& o, bool completing) {
  const auto places = seedPlaces(words);
  if (std::none_of(places.begin(), places.end(),
                   [](const std::vector<bool>& m) { return std::find(m.begin(), m.end(), true) != m.end(); })) {
    return;
  }
  const Outcome again = run(withOtherDigits(words, places));
  const bool result = !completing && o.status == 0 && !o.out.empty() && !texts().helps.contains(o.out);
  if (again.status != o.status || again.err != o.err || (!result && again.out != o.out)) {
    std::fprintf(stderr, "with other digits: status %d\n--- stdout\n%s\n--- stderr\n%s\n", again.status,
                 again.out.c_str(), again.err.c_str());
    broken("a seed never shows in a message", words, o);
  }
}

void checkFullDevice(const std::vector<std::string>& words, const Outcome& o) {
  const Outcome full = runOnFullDevice(words);
  if (o.out.empty()) {
    if (full.status != o.status || full.err != o.err) broken("a run that writes nothing ends as before", words, full);
    return;
  }
  if (full.status != 1 || full.err != o.err + "Error: write error: No space left on device\n") {
    std::fprintf(stderr, "on a standard output that works: status %d\n--- stderr\n%s\n", o.status, o.err.c_str());
    broken("a write that fails ends the run with the write error", words, full);
  }
}

// ---- The outcome the words call for, worked out without the parser ----------

struct Expected {
  enum class Kind { Failure, Exact, NewSeed, NewMnemonic } kind;
  std::string out;  // for Exact: the whole standard output
};

std::optional<reference::Bytes> decodeHex(std::string_view text) {
  if (text.size() % 2 != 0 || !isHex(text)) return std::nullopt;
  reference::Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// An index written in plain decimal: "0", or digits without a leading zero,
// with an optional "-". Any other spelling has rules of its own (bases,
// underscores, "+"), which the integer flag's target checks; it is left out.
enum class IndexText { Other, OutOfRange, Plain };
IndexText readIndex(std::string_view text, std::int64_t& value) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return IndexText::Other;
  }
  if (digits[0] == '0' && (digits.size() > 1 || negative)) return IndexText::Other;
  if (digits.size() > 19) return IndexText::OutOfRange;
  const std::uint64_t magnitude = std::stoull(std::string(digits));
  const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (magnitude > limit) return IndexText::OutOfRange;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return IndexText::Plain;
}

bool isPrintableAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

std::optional<Expected> expectedOutcome(const std::vector<std::string>& words) {
  using Kind = Expected::Kind;
  if (words.size() < 3 || words[0] != "portfolio") return std::nullopt;
  const bool create = words[1] == "account" && words[2] == "create";
  if (!create && !(words[1] == "seed" && words[2] == "generate")) return std::nullopt;

  std::optional<std::string> seed;
  std::optional<std::int64_t> index;
  bool mnemonic = false;
  bool failed = false;  // a flag word that cannot be parsed, after which the parse stops
  for (std::size_t i = 3; i < words.size() && !failed; ++i) {
    const std::string_view w = words[i];
    if (w == "--") break;
    if (w.size() < 2 || w[0] != '-') continue;  // a positional word, which both leaves ignore
    if (!w.starts_with("--")) return std::nullopt;
    const std::size_t eq = w.find('=');
    const std::string_view name = w.substr(2, eq == std::string_view::npos ? eq : eq - 2);
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) value = w.substr(eq + 1);
    if (name == "mnemonic" && !create) {
      if (!value || *value == "true") {
        mnemonic = true;
      } else if (*value == "false") {
        mnemonic = false;
      } else {
        return std::nullopt;
      }
      continue;
    }
    if (name != orsolan::cli::util::secretflag::kSeed && !(name == "index" && create)) return std::nullopt;
    if (!value) {
      if (i + 1 == words.size()) {
        failed = true;  // the flag needs an argument
        break;
      }
      value = words[++i];
    }
    if (name == orsolan::cli::util::secretflag::kSeed) {
      seed = std::string(*value);
      continue;
    }
    std::int64_t v = 0;
    switch (readIndex(*value, v)) {
      case IndexText::Other:
        return std::nullopt;
      case IndexText::OutOfRange:
        failed = true;
        break;
      case IndexText::Plain:
        index = v;
        break;
    }
  }
  if (failed) return Expected{Kind::Failure, ""};

  if (create) {
    if (!seed || !index) return Expected{Kind::Failure, ""};
    const auto bytes = decodeHex(*seed);
    if (!bytes || *index < 0 || *index > 2147483647) return Expected{Kind::Failure, ""};
    const auto key = reference::AccountKey(*bytes, static_cast<std::uint32_t>(*index));
    if (!key) return Expected{Kind::Failure, ""};
    return Expected{Kind::Exact, reference::Hex(*key) + "\n"};
  }
  const std::string text = seed.value_or("");
  if (text.empty()) return Expected{mnemonic ? Kind::NewMnemonic : Kind::NewSeed, ""};
  if (!mnemonic) {
    if (!isPrintableAscii(text)) return std::nullopt;
    return Expected{Kind::Exact, text + "\n"};
  }
  const auto bytes = decodeHex(text);
  const auto phrase = bytes ? reference::Mnemonic(*bytes) : std::nullopt;
  if (!phrase) return Expected{Kind::Failure, ""};
  return Expected{Kind::Exact, *phrase + "\n"};
}

void checkExpected(const std::vector<std::string>& words, const Outcome& o, const Expected& e) {
  using Kind = Expected::Kind;
  if (e.kind == Kind::Failure) {
    if (o.status != 1) broken("words that cannot lead to a result fail", words, o);
    return;
  }
  if (o.status != 0 || !o.err.empty()) broken("words that lead to a result succeed quietly", words, o);
  const std::string_view r = std::string_view(o.out).substr(0, o.out.empty() ? 0 : o.out.size() - 1);
  switch (e.kind) {
    case Kind::Exact:
      if (o.out != e.out) {
        std::fprintf(stderr, "expected stdout: %s", e.out.c_str());
        broken("the result is the one the words call for", words, o);
      }
      break;
    case Kind::NewSeed:
      if (!o.out.ends_with('\n') || r.size() != 64 || !isLowerHex(r)) broken("a new seed is 64 hex digits", words, o);
      break;
    case Kind::NewMnemonic: {
      const auto entropy = reference::EntropyOfMnemonic(r);
      if (!o.out.ends_with('\n') || !entropy || entropy->size() != 32) {
        broken("a new mnemonic is 24 words with a right checksum", words, o);
      }
      break;
    }
    case Kind::Failure:
      break;
  }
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
  const bool completing = !words.empty() && (words[0] == "__complete" || words[0] == "__completeNoDesc");
  if (completing) {
    if (o.status != 0 || !o.err.empty()) broken("completion succeeds quietly", words, o);
  } else if (o.status == 1) {
    checkFailure(words, o);
  } else {
    checkSuccess(words, o);
  }
  if (!completing) {
    if (const auto expected = expectedOutcome(words)) checkExpected(words, o, *expected);
  }
  checkSeedsWithheld(words, o, completing);
  checkFullDevice(words, o);
  return 0;
}
