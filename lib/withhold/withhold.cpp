#include "lib/withhold/withhold.hpp"

#include <algorithm>
#include <cstdint>

#include <utf8proc.h>

#include "lib/bip39/bip39.hpp"
#include "lib/text/text.hpp"

namespace orsolan::lib::withhold {
namespace {

enum class Kind { HexDigit, Letter, Number, Separator };

bool isHexDigit(char32_t c) noexcept { return c < 0x80 && text::HexDigitValue(static_cast<char>(c)) < 16; }

Kind kindOf(const text::Rune& r) noexcept {
  if (!r.valid) return Kind::Separator;
  if (isHexDigit(r.value)) return Kind::HexDigit;
  if (r.value < 0x80) {
    if ((r.value >= U'a' && r.value <= U'z') || (r.value >= U'A' && r.value <= U'Z')) return Kind::Letter;
    // The integer grammar's digit separator: an integer's text with its
    // digits grouped ("1_000_000", "0x7fff_ffff") is a number, not a secret.
    if (r.value == U'_') return Kind::Number;
    return Kind::Separator;
  }
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(r.value));
  if (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) return Kind::Letter;
  if (category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO) return Kind::Number;
  return Kind::Separator;
}

bool isListWord(std::string_view letters) {
  if (letters.size() < 3 || letters.size() > 8) return false;  // the list's shortest and longest words
  std::string lower(letters);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto words = bip39::EnglishWords();
  return std::binary_search(words.begin(), words.end(), std::string_view(lower));
}

// The words a run has touched so far, marked when the run grows long enough.
class Run {
 public:
  explicit Run(std::vector<bool>& marks, std::size_t enough) : marks_(marks), enough_(enough) {}
  void Add(std::size_t word) {
    if (touched_.empty() || touched_.back() != word) touched_.push_back(word);
    if (++length_ < enough_) return;
    for (const std::size_t w : touched_) marks_[w] = true;
    touched_ = {word};
  }
  void End() {
    length_ = 0;
    touched_.clear();
  }

 private:
  std::vector<bool>& marks_;
  std::size_t enough_;
  std::size_t length_ = 0;
  std::vector<std::size_t> touched_;
};

}  // namespace

std::vector<bool> SecretWords(std::span<const std::string> words) {
  std::vector<bool> marks(words.size(), false);
  Run hex(marks, kHexDigits);
  Run list(marks, kListWords);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string_view word = words[w];
    // A flag's name is passed over by the list-word count.
    const std::size_t nameEnd = word.starts_with('-') ? std::min(word.find('='), word.size()) : 0;
    // The token being read: a run of letters, numbers and hex digits.
    std::size_t digits = 0;
    std::size_t row = 0;
    std::size_t longestRow = 0;
    bool hexOnly = true;
    bool inToken = false;
    const auto endToken = [&] {
      if (!inToken) return;
      inToken = false;
      if (hexOnly) {
        for (std::size_t i = 0; i < digits; ++i) hex.Add(w);
      } else {
        hex.End();
        if (longestRow >= kHexDigits) marks[w] = true;
      }
      digits = row = longestRow = 0;
      hexOnly = true;
    };
    // The run of letters being read, for the list words.
    std::size_t letters = 0;
    bool inLetters = false;
    const auto endLetters = [&](std::size_t at) {
      if (!inLetters) return;
      inLetters = false;
      if (letters < nameEnd) return;
      if (isListWord(word.substr(letters, at - letters))) {
        list.Add(w);
      } else {
        list.End();
      }
    };
    for (std::size_t at = 0; at < word.size();) {
      const text::Rune r = text::DecodeRune(word.substr(at));
      const Kind kind = kindOf(r);
      const bool letter = kind == Kind::Letter || (kind == Kind::HexDigit && r.value > U'9');
      if (letter && !inLetters) {
        inLetters = true;
        letters = at;
      } else if (!letter) {
        endLetters(at);
      }
      if (kind == Kind::Separator) {
        endToken();
      } else {
        inToken = true;
        if (kind == Kind::HexDigit) {
          ++digits;
          longestRow = std::max(longestRow, ++row);
        } else {
          hexOnly = false;
          row = 0;
        }
      }
      at += r.width;
    }
    endLetters(word.size());
    endToken();
  }
  return marks;
}

std::vector<std::string> WithholdWords(std::span<const std::string> words) {
  const std::vector<bool> marks = SecretWords(words);
  std::vector<std::string> shown;
  shown.reserve(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (!marks[w]) {
      shown.push_back(words[w]);
      continue;
    }
    std::size_t characters = 0;
    for (std::string_view rest = words[w]; !rest.empty(); rest.remove_prefix(text::DecodeRune(rest).width)) {
      ++characters;
    }
    shown.emplace_back(characters, 'x');
  }
  return shown;
}

std::string Withhold(std::string_view word) {
  const std::string one[] = {std::string(word)};
  return std::move(WithholdWords(one).front());
}

}  // namespace orsolan::lib::withhold
