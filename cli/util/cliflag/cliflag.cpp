#include "cli/util/cliflag/cliflag.hpp"

#include <string>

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

}  // namespace

Status AddPersistentStringFlag(Command& c, std::string_view flag, std::string_view value,
                               std::string_view description, bool isRequired) {
  if (auto added = c.PersistentFlags().AddString(std::string(flag), std::string(value),
                                                  usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

Status AddPersistentIntFlag(Command& c, std::string_view flag, std::int64_t value, std::string_view description,
                            bool isRequired) {
  if (auto added = c.PersistentFlags().AddInt(std::string(flag), value, usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

Status AddPersistentBoolFlag(Command& c, std::string_view flag, bool value, std::string_view description,
                             bool isRequired) {
  if (auto added = c.PersistentFlags().AddBool(std::string(flag), value, usageText(description, isRequired));
      !added) {
    return added;
  }
  return markRequiredIf(c, flag, isRequired);
}

}  // namespace orsolan::cli::util::cliflag
