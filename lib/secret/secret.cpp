#include "lib/secret/secret.hpp"

#include <openssl/crypto.h>

namespace orsolan::lib::secret {

void Wipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) OPENSSL_cleanse(p, n);
}

}  // namespace orsolan::lib::secret
