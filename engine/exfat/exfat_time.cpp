#include "engine/exfat/exfat_time.h"

#include "engine/fat/dos_date_time.h"
#include "engine/file_time.h"

namespace undel::exfat {
namespace {

constexpr uint8_t kOffsetValidBit = 0x80;
constexpr int kMinutesPerOffsetUnit = 15;
constexpr uint64_t kTicksPer10Ms = 100'000;

}  // namespace

std::optional<int> UtcOffsetMinutes(uint8_t offsetByte) {
  if ((offsetByte & kOffsetValidBit) == 0) return std::nullopt;
  // Bits 0-6 are a signed (two's complement) count of 15-minute units.
  const int units = ((offsetByte & 0x7F) ^ 0x40) - 0x40;
  return units * kMinutesPerOffsetUnit;
}

uint64_t FileTimeOf(const ExfatTimestamp& time) {
  // The stamp packs a FAT date word (high half) and time word (low half).
  const std::optional<fat::FatDateTimeFields> fields =
      fat::DecodeFatDateTime(static_cast<uint16_t>(time.stamp >> 16),
                             static_cast<uint16_t>(time.stamp & 0xFFFF));
  // exFAT's two-second count ends at 29: no leap second.
  constexpr unsigned kLargestSeconds = 58;
  if (!fields || fields->seconds > kLargestSeconds) return 0;
  int64_t unixSeconds;
  if (const std::optional<int> offset = UtcOffsetMinutes(time.utcOffset)) {
    unixSeconds = fat::UnixSecondsAsUtc(*fields) - int64_t{*offset} * 60;
  } else {
    const std::optional<int64_t> local = fat::UnixSecondsAsLocal(*fields);
    if (!local) return 0;
    unixSeconds = *local;
  }
  // Years 1980..2107, offsets within a day: always after 1601.
  const auto seconds =
      static_cast<uint64_t>(unixSeconds + kSecondsFrom1601To1970);
  return seconds * kFileTimeTicksPerSecond +
         uint64_t{time.tenMs} * kTicksPer10Ms;
}

}  // namespace undel::exfat
