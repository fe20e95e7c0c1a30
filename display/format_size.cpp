#include "display/format_size.h"

#include <fmt/format.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <climits>

namespace undel::display {
namespace {

constexpr std::array<std::string_view, 4> kUnits = {" KB", " MB", " GB", " TB"};

// "1234567.89" → "1,234,567.89" with `separator` ",".
std::string GroupThousands(std::string number, std::string_view separator) {
  if (separator.empty()) return number;
  const size_t point = number.find('.');
  size_t wholeDigits = point == std::string::npos ? number.size() : point;
  std::string grouped;
  for (size_t i = 0; i < number.size(); ++i) {
    if (i > 0 && i < wholeDigits && (wholeDigits - i) % 3 == 0) {
      grouped.append(separator);
    }
    grouped.push_back(number[i]);
  }
  return grouped;
}

}  // namespace

std::string FormatSize(uint64_t bytes, bool kilobyteMinimum,
                       std::string_view thousandsSeparator) {
  if (!kilobyteMinimum && bytes < 1024) {
    return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
  }
  double value = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  while (unit + 1 < kUnits.size() && value / 1024.0 >= 1.0) {
    value /= 1024.0;
    ++unit;
  }
  return GroupThousands(fmt::format("{:.2f}", value), thousandsSeparator) +
         std::string(kUnits[unit]);
}

std::string UserThousandsSeparator() {
  // The C library's view of the locale gives the separator as a whole
  // (multibyte) text, such as the narrow no-break space of some languages.
  const locale_t user =
      ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return "";
  const char* grouping = ::nl_langinfo_l(GROUPING, user);
  const char* separator = ::nl_langinfo_l(THOUSEP, user);
  std::string result;
  // A grouping of "" (or a first group of 0 or CHAR_MAX) groups no digits.
  if (grouping != nullptr && grouping[0] > 0 && grouping[0] != CHAR_MAX &&
      separator != nullptr) {
    result = separator;
  }
  ::freelocale(user);
  return result;
}

}  // namespace undel::display
