// The key text of Sort: "field|direction" pairs separated by commas.
#ifndef UNDELEX_RANKWELL_SORT_KEYS_H_
#define UNDELEX_RANKWELL_SORT_KEYS_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rankwell {

struct SortKey {
  int32_t field = 0;
  bool descending = false;
};

// The keys of `text` ("2|1,0|2": field 2 ascending, then field 0
// descending), when it holds exactly `keyCount` keys, each a decimal field
// number and a direction of 1 (ascending) or 2 (descending). Nothing else is
// accepted: no spaces, signs or empty keys.
std::optional<std::vector<SortKey>> ParseSortKeys(std::u16string_view text,
                                                  int32_t keyCount);

}  // namespace rankwell

#endif  // UNDELEX_RANKWELL_SORT_KEYS_H_
