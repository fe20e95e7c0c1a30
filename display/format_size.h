// Byte counts as people read them: "0.98 KB", "1.00 TB", "512 bytes".
#ifndef UNDELEX_DISPLAY_FORMAT_SIZE_H_
#define UNDELEX_DISPLAY_FORMAT_SIZE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace undel::display {

// Without `kilobyteMinimum`, a count below 1024 is written as the number
// followed by " bytes". Otherwise the count is divided by 1024 (as a
// floating-point value) and again while the next quotient is at least 1,
// up to terabytes, and written with two decimals and " KB", " MB", " GB" or
// " TB"; `thousandsSeparator` goes between groups of three digits of the
// whole part. Drive lists use the kilobyte minimum, file lists do not.
std::string FormatSize(uint64_t bytes, bool kilobyteMinimum,
                       std::string_view thousandsSeparator = "");

// The thousands separator of the user's locale (LC_NUMERIC and friends in
// the environment); "" when that locale groups no digits or is unknown.
std::string UserThousandsSeparator();

}  // namespace undel::display

#endif  // UNDELEX_DISPLAY_FORMAT_SIZE_H_
