#include "cli/cmd/portfolio/cmd/keystore/flag/create.hpp"

#include "cli/util/cliflag/cliflag.hpp"
#include "cli/util/secretflag/secretflag.hpp"

#include <string>

namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag {
namespace {

constexpr std::string_view kSeedFlag = util::secretflag::kSeed;
constexpr const char* kKdfFlag = "kdf";
constexpr const char* kOutDirFlag = "out-dir";
constexpr const char* kPasswordFileFlag = "password-file";

}  // namespace

// Hexadecimal, or "-" for a line of standard input (handler::Keystore::Create).
Status AddSeedFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(c, kSeedFlag, "", "orsolan seed", true); !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kSeedFlag, "HEX|-");
}

Status AddIndexFlag(Command& c) {
  if (auto added =
          util::cliflag::AddPersistentIntFlag(c, std::string(kIndexFlag), 0, "index of the first account", true);
      !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kIndexFlag, "INDEX");
}

Status AddKdfFlag(Command& c) {
  if (auto added =
          util::cliflag::AddPersistentStringFlag(c, kKdfFlag, "scrypt", "key derivation: scrypt or pbkdf2", false);
      !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kKdfFlag, "scrypt|pbkdf2");
}

Status AddOutDirFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(
          c, kOutDirFlag, "", "folder for one keystore file per account (made with mode 0700 if missing)", false);
      !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kOutDirFlag, "DIR");
}

// "-" is standard input (handler::ReadPassword).
Status AddPasswordFileFlag(Command& c) {
  if (auto added = util::cliflag::AddPersistentStringFlag(
          c, kPasswordFileFlag, "", "file whose first line is the password (- for standard input)", false);
      !added) {
    return added;
  }
  return util::cliflag::SetManualValueName(c, kPasswordFileFlag, "FILE|-");
}

Result<std::string> GetSeedFlagValue(Command& c) { return c.Flags().GetString(kSeedFlag); }
Result<std::string> GetKdfFlagValue(Command& c) { return c.Flags().GetString(kKdfFlag); }
Result<std::string> GetOutDirFlagValue(Command& c) { return c.Flags().GetString(kOutDirFlag); }
Result<std::string> GetPasswordFileFlagValue(Command& c) { return c.Flags().GetString(kPasswordFileFlag); }

}  // namespace orsolan::cli::cmd::portfolio::cmd::keystore::flag
