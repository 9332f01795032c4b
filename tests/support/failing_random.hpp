// Test helper: while a FailingRandomSource is alive, every request to
// OpenSSL's random source fails after scribbling over the buffer, so tests
// can check that a failure is reported and never handed on as a weak value.
#pragma once

#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED  // the method hook is the only way to make RAND_bytes fail
#endif
#include <openssl/rand.h>

#include <cstring>

namespace orsolan::tests {

class FailingRandomSource {
 public:
  FailingRandomSource() : previous_(RAND_get_rand_method()) { RAND_set_rand_method(&kMethod); }
  FailingRandomSource(const FailingRandomSource&) = delete;
  FailingRandomSource& operator=(const FailingRandomSource&) = delete;
  ~FailingRandomSource() { RAND_set_rand_method(previous_); }

  static constexpr unsigned char kScribble = 0xA5;

 private:
  static int fail(unsigned char* buf, int num) {
    if (num > 0) std::memset(buf, kScribble, static_cast<std::size_t>(num));
    return 0;
  }
  static int status() { return 0; }

  static constexpr RAND_METHOD kMethod = {nullptr, &fail, nullptr, nullptr, &fail, &status};
  const RAND_METHOD* previous_;
};

}  // namespace orsolan::tests
