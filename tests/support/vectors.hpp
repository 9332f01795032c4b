// The known-answer vectors kept in tests/data, as JSON. Header only, without
// GoogleTest, so the benchmarks read them too.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orsolan::tests {

// tests/data/<file>. Throws std::runtime_error when the file cannot be read
// and nlohmann::json::exception when it is not JSON, so a missing vector file
// fails loudly instead of giving an empty table.
inline nlohmann::json LoadVectors(std::string_view file) {
  const std::string path = std::string(ORSOLAN_TEST_DATA_DIR) + "/" + std::string(file);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read test data " + path);
  return nlohmann::json::parse(in);
}

}  // namespace orsolan::tests
