#include "cli/util/printer/printer.hpp"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace orsolan::cli::util::printer {
namespace {

// The encoder leaves these as they are; escaping them keeps the output safe
// to embed in HTML. They can only occur inside strings, so a plain
// replacement over the encoded text is exact.
std::string EscapeHtmlCharacters(const std::string& encoded) {
  std::string out;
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

}  // namespace

std::string TypeName(const std::type_info& type) {
  if (type == typeid(std::string)) return "std::string";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

lib::error::Result<std::string> JsonValue::Encode() const {
  try {
    const nlohmann::ordered_json json = toJson_();
    return EscapeHtmlCharacters(json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict));
  } catch (const std::exception& e) {
    return lib::error::Fail(e.what());
  }
}

}  // namespace orsolan::cli::util::printer
