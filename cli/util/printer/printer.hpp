// The single path for a command's results. Handlers receive a Printer and
// never write to a stream themselves, so what reaches standard output is
// decided here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

#include <nlohmann/json_fwd.hpp>

#include "lib/error/error.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::cli::util::printer {

// The readable name of a type, as shown in encoding errors.
[[nodiscard]] std::string TypeName(const std::type_info& type);

// Any value with a JSON form, captured with the name of its type. It refers
// to the value, so it lives only for the call it is made for. Only the JSON
// library's declarations come with this header: a file that prints a value
// as JSON includes <nlohmann/json.hpp> (and the value's to_json) itself, and
// the handlers that print text do not compile the JSON library.
class JsonValue {
 public:
  template <class T>
  JsonValue(const T& value)  // NOLINT(google-explicit-constructor): any value may be printed
      : typeName_(printer::TypeName(typeid(T))), toJson_([&value] { return nlohmann::ordered_json(value); }) {}

  [[nodiscard]] const std::string& TypeName() const noexcept { return typeName_; }

  // The value as indented JSON with <, > and & escaped, or the encoder's
  // error. Every copy made on the way is wiped, as the value may be secret.
  [[nodiscard]] lib::error::Result<lib::secret::String> Encode() const;

 private:
  std::string typeName_;
  std::function<nlohmann::ordered_json()> toJson_;
};

class Printer {
 public:
  virtual ~Printer() = default;

  // Writes "Error: <text>" and a line break; nothing for a null error.
  virtual void Error(const lib::error::Error* err) = 0;

  // Writes the value as JSON, each level indented by two spaces, and a line
  // break; on a value that cannot be encoded writes nothing and fails.
  [[nodiscard]] virtual lib::error::Status JSON(const JsonValue& obj) = 0;

  // Writes the text and a line break. A write that fails is not reported
  // here: it fails the invocation when its output is checked (see
  // cmd::ExecuteWith).
  virtual void Text(std::string_view text) = 0;

  // Sends what was written so far on to its destination, for output written
  // line by line as it becomes ready. False once any write has failed: a
  // caller stops there, and the failure itself is reported where every
  // write failure is, when the invocation's output is checked.
  [[nodiscard]] virtual bool Flush() { return true; }
};

}  // namespace orsolan::cli::util::printer
