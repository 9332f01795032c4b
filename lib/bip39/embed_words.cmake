# cmake -DINPUT=english.txt -DOUTPUT=english_words.cpp -DSHA256=<hex> -P embed_words.cmake
# Writes the word list as a constexpr table of 2048 string_views. Each word is
# checked to be lower-case ASCII letters, so it can go into a literal as it is.
file(SHA256 ${INPUT} actual)
if(NOT actual STREQUAL SHA256)
  message(FATAL_ERROR "${INPUT} has SHA-256 ${actual}, expected ${SHA256}")
endif()

file(READ ${INPUT} content)
string(REGEX MATCHALL "[^\n]*\n" lines "${content}")
list(LENGTH lines count)
if(NOT count EQUAL 2048)
  message(FATAL_ERROR "${INPUT} has ${count} lines, expected 2048")
endif()

set(body "")
foreach(line IN LISTS lines)
  string(REPLACE "\n" "" word "${line}")
  if(NOT word MATCHES "^[a-z]+$")
    message(FATAL_ERROR "${INPUT}: unexpected word '${word}'")
  endif()
  string(APPEND body "    \"${word}\",\n")
endforeach()

file(WRITE ${OUTPUT}.tmp
"// Generated from english.txt at build time; do not edit.
#include \"lib/bip39/bip39.hpp\"

#include <array>

namespace orsolan::lib::bip39 {
namespace {

constexpr std::array<std::string_view, kWordCount> kEnglishWords = {
${body}};

}  // namespace

std::span<const std::string_view, kWordCount> EnglishWords() noexcept { return kEnglishWords; }

}  // namespace orsolan::lib::bip39
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
