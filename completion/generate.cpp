// Writes a completion script from its template: @SECRET_FLAGS@ becomes the
// names of the secret flags (cli/util/secretflag), @LIST_WORDS@ the BIP-39
// English list, each as words separated by single spaces, so the scripts
// mask what the program itself treats as secret.
//
//   orsolan-completion TEMPLATE OUTPUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "cli/util/secretflag/secretflag.hpp"
#include "lib/bip39/bip39.hpp"

namespace {

template <class Words>
std::string Joined(const Words& words) {
  std::string out;
  for (const std::string_view w : words) {
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  return out;
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orsolan-completion TEMPLATE OUTPUT\n");
    return EXIT_FAILURE;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return EXIT_FAILURE;
  ReplaceAll(text, "@SECRET_FLAGS@", Joined(orsolan::cli::util::secretflag::kNames));
  ReplaceAll(text, "@LIST_WORDS@", Joined(orsolan::lib::bip39::EnglishWords()));
  const std::string temporary = std::string(argv[2]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
