// A C stream that keeps in memory what is written to it, for tests of code
// that writes to a std::FILE*. Header only.
#pragma once

#include <stdio.h>  // open_memstream

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orsolan::tests {

class CapturedFile {
 public:
  CapturedFile() : file_(open_memstream(&data_, &size_)) {
    // Nothing a test checks would mean anything without the stream.
    if (file_ == nullptr) std::abort();
  }
  ~CapturedFile() {
    std::fclose(file_);
    std::free(data_);
  }
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;

  [[nodiscard]] std::FILE* File() const noexcept { return file_; }

  // Every byte written so far.
  [[nodiscard]] std::string Text() {
    std::fflush(file_);
    return data_ == nullptr ? std::string() : std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace orsolan::tests
