// A command line as a process gets it, for tests of code that edits argv.
#pragma once

#include <string>
#include <vector>

namespace orsolan::tests {

// Words as a process gets them: argv[0] the program, each word its own
// writable NUL-terminated buffer.
class Argv {
 public:
  explicit Argv(const std::vector<std::string>& words) : storage_{"orsolan-cli"} {
    storage_.insert(storage_.end(), words.begin(), words.end());
    for (auto& s : storage_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  [[nodiscard]] int argc() const { return static_cast<int>(storage_.size()); }
  [[nodiscard]] char** argv() { return pointers_.data(); }
  // The words after the program name as they now read, up to each NUL.
  [[nodiscard]] std::vector<std::string> Words() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < storage_.size(); ++i) out.emplace_back(storage_[i].c_str());
    return out;
  }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

}  // namespace orsolan::tests
