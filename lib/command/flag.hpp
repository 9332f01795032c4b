// One flag as a command line sees it: its name, letter, kind, usage, default
// and the state the current invocation gave it, with the few facts about a
// flag that help text, manual pages and messages all show the same way.
// Flags are owned by the FlagSet that registered them (command.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orsolan::lib::command {

enum class FlagKind { String, Int, Bool };

struct Flag {
  std::string name;
  char shorthand = 0;  // one-letter form, or 0 for none
  std::string usage;
  FlagKind kind = FlagKind::String;
  std::string defaultText;  // the default in its text form ("", "0", "false", ...)
  // The word help shows for the value when not the kind's name: a flag that
  // takes one fixed text, say, shows that text.
  std::string valueName;
  // The value's name in manual pages, as they name values ("FILE", "HEX|-",
  // "scrypt|pbkdf2"); empty: the word help shows (ValueWord). Help never
  // shows it, so text that scripts read stays as it is.
  std::string manualValueName;

  // Parsed state of the current invocation.
  std::string stringValue;  // the current value in text form, whatever the kind ("16" for 0x10)
  std::int64_t intValue = 0;
  bool boolValue = false;
  bool changed = false;  // given on the command line
  bool required = false;
  // A required flag is also satisfied when this other flag is given (one of
  // two ways of giving the same thing); empty for none.
  std::string requiredUnless;
};

// The kind's name in messages: "string", "int", "bool".
[[nodiscard]] std::string_view KindName(FlagKind kind);

// The word that stands for a flag's value after its name in help text:
// "string", "int", and nothing for an on/off flag, which takes no value word.
[[nodiscard]] std::string_view ValueTypeName(FlagKind kind);

// The word that stands for this flag's value in help text: its valueName
// when it has one, else ValueTypeName of its kind.
[[nodiscard]] std::string_view ValueWord(const Flag& f);

// The word that stands for this flag's value in manual pages: its
// manualValueName when it has one, else ValueWord.
[[nodiscard]] std::string_view ManualValueWord(const Flag& f);

// Whether the default is its kind's zero value ("", 0, off); help shows
// only defaults that are not.
[[nodiscard]] bool IsZeroDefault(const Flag& f);

}  // namespace orsolan::lib::command
