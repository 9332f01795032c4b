#include "lib/command/flagword.hpp"

#include "lib/text/text.hpp"

namespace orsolan::lib::command {

FlagWord ReadFlagWord(std::string_view word) noexcept {
  FlagWord w;
  if (word.size() < 2 || word.front() != '-') return w;
  if (word == "--") {
    w.form = WordForm::Terminator;
    return w;
  }
  const bool isLong = word[1] == '-';
  w.form = isLong ? WordForm::Long : WordForm::Letters;
  w.body = word.substr(isLong ? 2 : 1);
  const std::size_t dashes = word.find_first_not_of('-');
  const std::string_view afterDashes = dashes == std::string_view::npos ? std::string_view() : word.substr(dashes);
  const std::size_t eq = afterDashes.find('=');
  w.spelled = afterDashes.substr(0, eq);
  if (eq != std::string_view::npos) {
    w.hasValue = true;
    w.value = afterDashes.substr(eq + 1);
  }
  if (isLong) w.name = w.body.substr(0, w.body.find('='));
  return w;
}

bool FlagWord::BadSyntax() const noexcept {
  return form == WordForm::Long && (body.front() == '-' || body.front() == '=');
}

bool FlagWord::Misdashed() const noexcept {
  if (spelled.empty()) return false;
  return form == WordForm::Letters ? spelled.size() > 1 : form == WordForm::Long && body.front() == '-';
}

ValueFrom ValueOf(const FlagWord& word, FlagKind kind) noexcept {
  if (word.hasValue) return ValueFrom::Word;
  return kind == FlagKind::Bool ? ValueFrom::On : ValueFrom::NextWord;
}

FlagLetter ReadFlagLetter(std::string_view letters) noexcept {
  const std::size_t width = text::DecodeRune(letters).width;
  return {letters.substr(0, width), letters.substr(width)};
}

LetterValue ValueOf(const FlagLetter& letter, FlagKind kind) noexcept {
  const std::string_view rest = letter.rest;
  if (rest.size() >= 2 && rest.front() == '=') return {ValueFrom::Word, rest.substr(1), {}};
  if (kind == FlagKind::Bool) return {ValueFrom::On, {}, rest};
  if (!rest.empty()) return {ValueFrom::Word, rest, {}};
  return {ValueFrom::NextWord, {}, {}};
}

}  // namespace orsolan::lib::command
