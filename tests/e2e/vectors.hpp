// Reading the known-answer vectors kept in tests/data.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace orsolan::tests::e2e {

inline nlohmann::json LoadVectors(const std::string& file) {
  std::ifstream in(std::string(ORSOLAN_TEST_DATA_DIR) + "/" + file);
  if (!in) throw std::runtime_error("cannot open test data " + file);
  return nlohmann::json::parse(in);
}

}  // namespace orsolan::tests::e2e
