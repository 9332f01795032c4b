#include "cli/util/cliflag/cliflag.hpp"

#include <string>

#include "cli/util/secretflag/secretflag.hpp"
#include "lib/error/error.hpp"

namespace orsolan::cli::util::cliflag {
namespace {

std::string usageText(std::string_view description, bool isRequired) {
  std::string usage(description);
  if (isRequired) usage.append(" (required)");
  return usage;
}

// The one step all three share once the flag is in the set.
Status markRequiredIf(Command& c, std::string_view flag, bool isRequired) {
  if (!isRequired) return {};
  return c.PersistentFlags().MarkRequired(flag);
}

// A secret is text that the handler reads back and wipes, and never a
// default anyone could read in the help.
Status refuseSecret(std::string_view flag, std::string_view kind) {
  if (!secretflag::IsSecret(flag)) return {};
  return lib::error::Fail("flag --" + std::string(flag) + " is secret and cannot be " + std::string(kind));
}

}  // namespace

Status AddPersistentStringFlag(Command& c, std::string_view flag, std::string_view value,
                               std::string_view description, bool isRequired) {
  if (!value.empty()) {
    if (auto refused = refuseSecret(flag, "given a default"); !refused) return refused;
  }
  if (auto added = c.PersistentFlags().AddString(std::string(flag), std::string(value),
                                                  usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

Status AddPersistentIntFlag(Command& c, std::string_view flag, std::int64_t value, std::string_view description,
                            bool isRequired) {
  if (auto refused = refuseSecret(flag, "an int flag"); !refused) return refused;
  if (auto added = c.PersistentFlags().AddInt(std::string(flag), value, usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

Status AddPersistentBoolFlag(Command& c, std::string_view flag, bool value, std::string_view description,
                             bool isRequired) {
  if (auto refused = refuseSecret(flag, "a bool flag"); !refused) return refused;
  if (auto added = c.PersistentFlags().AddBool(std::string(flag), value, usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

Status SetManualValueName(Command& c, std::string_view flag, std::string_view name) {
  lib::command::Flag* registered = c.PersistentFlags().Lookup(flag);
  if (registered == nullptr) return lib::error::Fail("flag --" + std::string(flag) + " is not registered");
  registered->manualValueName = std::string(name);
  return {};
}

}  // namespace orsolan::cli::util::cliflag
