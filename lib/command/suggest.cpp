// "Did you mean this?": which children are suggested for a mistyped command
// word, and the block of the unknown-command error that names them.
#include "lib/command/suggest.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/command/internal.hpp"

namespace orsolan::lib::command {
namespace {

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::size_t kSuggestionDistance = 2;

}  // namespace

bool WithinEditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if ((n > m ? n - m : m - n) > limit) return false;

  // Row i holds the distances from a[0, i) to b[0, j) for j within limit of
  // i; everything outside the band is at least limit + 1 and stored as that.
  const std::size_t over = limit + 1;
  std::vector<std::size_t> prev(m + 1, over);
  std::vector<std::size_t> cur(m + 1, over);
  for (std::size_t j = 0; j <= std::min(m, limit); ++j) prev[j] = j;

  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t lo = i > limit ? i - limit : 0;
    const std::size_t hi = std::min(m, i + limit);
    if (lo > 0) cur[lo - 1] = over;
    std::size_t best = over;
    for (std::size_t j = lo; j <= hi; ++j) {
      std::size_t d = over;
      if (j == 0) {
        d = i;
      } else {
        const std::size_t substitute = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
        d = std::min({substitute, prev[j] + 1, cur[j - 1] + 1});
      }
      cur[j] = std::min(d, over);
      best = std::min(best, cur[j]);
    }
    if (hi < m) cur[hi + 1] = over;
    if (best > limit) return false;  // every later row is at least as far
    std::swap(prev, cur);
  }
  return prev[m] <= limit;
}

bool IsSuggested(std::string_view name, std::string_view word) {
  // A word much longer than the name can neither be near it nor its prefix;
  // deciding that first keeps a huge word from being copied.
  if (word.size() > name.size() + kSuggestionDistance) return false;
  const std::string lowerName = asciiLower(name);
  const std::string lowerWord = asciiLower(word);
  return lowerName.starts_with(lowerWord) ||
         WithinEditDistance(lowerName, lowerWord, kSuggestionDistance);
}

std::string SuggestionsFor(const Command& cmd, std::string_view word) {
  std::string out;
  for (const Command* child : cmd.Children()) {
    if (IsAvailable(*child) && IsSuggested(child->Name(), word)) out.append("\t").append(child->Name()).append("\n");
  }
  if (out.empty()) return out;
  return "\n\nDid you mean this?\n" + out;
}

}  // namespace orsolan::lib::command
