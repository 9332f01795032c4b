#include "cli/util/rangeflag/rangeflag.hpp"

#include "cli/util/cliflag/cliflag.hpp"
#include "orsolan.hpp"

namespace orsolan::cli::util::rangeflag {
namespace {

constexpr std::string_view kCountFlag = "count";

}  // namespace

Status AddCountFlag(Command& c) {
  if (auto added = cliflag::AddPersistentIntFlag(c, kCountFlag, 1, "number of accounts, from the index on", false);
      !added) {
    return added;
  }
  return cliflag::SetManualValueName(c, kCountFlag, "COUNT");
}

bool CountGiven(Command& c) {
  const lib::command::Flag* flag = c.Flags().Lookup(kCountFlag);
  return flag != nullptr && flag->changed;
}

Result<AccountRange> GetAccountRange(Command& c, std::string_view indexFlag, AccountScheme scheme) {
  const auto first = c.Flags().GetInt(indexFlag);
  if (!first) return lib::error::Fail(first.error());
  const auto count = c.Flags().GetInt(kCountFlag);
  if (!count) return lib::error::Fail(count.error());
  const AccountRange range{.first = *first, .count = *count};
  if (auto checked = CheckAccountRange(range.first, range.count, scheme); !checked)
    return lib::error::Fail(checked.error());
  return range;
}

}  // namespace orsolan::cli::util::rangeflag
