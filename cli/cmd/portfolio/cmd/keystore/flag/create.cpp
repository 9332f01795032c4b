#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"

#include "cli/util/cliflag/cliflag.hpp"

namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag {
namespace {

constexpr const char* kSeedFlag = "seed";
constexpr const char* kIndexFlag = "index";
constexpr const char* kCountFlag = "count";
constexpr const char* kKdfFlag = "kdf";
constexpr const char* kOutDirFlag = "out-dir";
constexpr const char* kPasswordFileFlag = "password-file";

}  // namespace

Status AddSeedFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(c, kSeedFlag, "", "orsolan seed", true);
}

Status AddIndexFlag(Command& c) {
  return util::cliflag::AddPersistentIntFlag(c, kIndexFlag, 0, "index of the first account", true);
}

Status AddCountFlag(Command& c) {
  return util::cliflag::AddPersistentIntFlag(c, kCountFlag, 1, "number of accounts, from the index on", false);
}

Status AddKdfFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(c, kKdfFlag, "scrypt", "key derivation: scrypt or pbkdf2", false);
}

Status AddOutDirFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(
      c, kOutDirFlag, "", "folder for one keystore file per account (made with mode 0700 if missing)", false);
}

Status AddPasswordFileFlag(Command& c) {
  return util::cliflag::AddPersistentStringFlag(
      c, kPasswordFileFlag, "", "file whose first line is the password (- for standard input)", false);
}

Result<std::string> GetSeedFlagValue(Command& c) { return c.Flags().GetString(kSeedFlag); }
Result<std::int64_t> GetIndexFlagValue(Command& c) { return c.Flags().GetInt(kIndexFlag); }
Result<std::int64_t> GetCountFlagValue(Command& c) { return c.Flags().GetInt(kCountFlag); }
Result<std::string> GetKdfFlagValue(Command& c) { return c.Flags().GetString(kKdfFlag); }
Result<std::string> GetOutDirFlagValue(Command& c) { return c.Flags().GetString(kOutDirFlag); }
Result<std::string> GetPasswordFileFlagValue(Command& c) { return c.Flags().GetString(kPasswordFileFlag); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag
