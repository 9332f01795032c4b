#include "cli/util/printer/printer.hpp"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::printer {
namespace {

// The encoder leaves these as they are; escaping them keeps the output safe
// to embed in HTML. They can only occur inside strings, so a plain
// replacement over the encoded text is exact.
lib::secret::String EscapeHtmlCharacters(std::string_view encoded) {
  lib::secret::String out;
  out.reserve(encoded.size());
  for (const char c : encoded) {
    switch (c) {
      case '<': out.append("\\u003c"); break;
      case '>': out.append("\\u003e"); break;
      case '&': out.append("\\u0026"); break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The strings of a JSON tree wiped when the scope that built it ends: they
// are copies of what is printed, which may be secret.
class WipeStringsOnExit {
 public:
  explicit WipeStringsOnExit(nlohmann::ordered_json& json) noexcept : json_(json) {}
  ~WipeStringsOnExit() { wipe(json_); }
  WipeStringsOnExit(const WipeStringsOnExit&) = delete;
  WipeStringsOnExit& operator=(const WipeStringsOnExit&) = delete;

 private:
  // Walking a tree that is not changed meanwhile throws nothing; the
  // iterator's comparison only throws for iterators of two containers.
  static void wipe(nlohmann::ordered_json& json) noexcept {  // NOLINT(bugprone-exception-escape)
    if (json.is_string()) {
      lib::secret::WipeString(*json.get_ptr<std::string*>());
    } else if (json.is_structured()) {
      for (auto& item : json) wipe(item);
    }
  }

  nlohmann::ordered_json& json_;
};

}  // namespace

std::string TypeName(const std::type_info& type) {
  if (type == typeid(std::string)) return "std::string";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

lib::error::Result<lib::secret::String> JsonValue::Encode() const {
  try {
    nlohmann::ordered_json json = toJson_();
    const WipeStringsOnExit wipeJson(json);
    // Encoded straight into memory that is wiped as it grows and when it is
    // released: dump() would return a std::string, whose growth leaves
    // copies in freed memory.
    std::vector<char, lib::secret::WipingAllocator<char>> encoded;
    nlohmann::detail::serializer<nlohmann::ordered_json> serializer(
        nlohmann::detail::output_adapter<char>(encoded), ' ', nlohmann::ordered_json::error_handler_t::strict);
    serializer.dump(json, true, false, 2);
    return EscapeHtmlCharacters(std::string_view(encoded.data(), encoded.size()));
  } catch (const std::exception& e) {
    return lib::error::Fail(e.what());
  }
}

}  // namespace orsolan::cli::util::printer
