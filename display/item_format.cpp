/*
 * Turns an entry's raw metadata into what a listing shows of one item. ReadItemFacts asks
 * GetpFileAttr for the metadata pointer and cluster counts, then picks the exFAT, NTFS or FAT
 * decoder by the scan's file system; each decoder yields a MetadataFacts of two times and a size.
 * The size is zeroed for folders, and a quality is worked out from the cluster counts and capped
 * for an exFAT set whose checksum fails. Times are written into fixed TimeText buffers: FILETIMEs
 * through CivilFromDays, FAT words through DecodeFatDateTime, and local times through fmt with the
 * zone's offset.
 */
#include "display/item_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <ostream>

#include "engine/fat/dos_date_time.h"
#include "engine/file_time.h"
#include "interfaces/entry_fields.h"
#include "interfaces/undelcore.h"

namespace undel::display {
namespace {

// The text for a FAT date or time that fails to decode: the FILETIME start date, with no zone
// marker because FAT times are wall time.
constexpr std::string_view kInvalidDosTime = "1601-01-01T00:00:00";

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's
// days-to-civil algorithm, exact for every 64-bit day count we can meet).
CivilDate CivilFromDays(int64_t days) {
  // Moves day 0 to 0000-03-01, so that each leap day falls at the end of a year; 146097 is the
  // number of days in 400 Gregorian years. For example, 1970-01-01 (days 0) becomes 719468, which
  // is era 4, day 135080 of that era, year 369 of the era and day 306 of that year, giving
  // 1970-01-01.
  days += 719468;
  // Makes the division round down for negative counts, so days before 0000-03-01 fall in era -1
  // and not in era 0.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months counted from March fall into 153-day runs of five months, so this finds the month from
  // the day of the year; for day 306 it gives 10, which is January.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
  const unsigned day =
      static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(
      shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close a March-based year, so they belong to the next calendar year.
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{year, month, day};
}

}  // namespace

// Writes a date and time into a TimeText digit by digit: fmt's formatting
// of six fields costs more than the rest of a listing line.
class TimeTextWriter {
 public:
  // Each writer is used once, as a temporary: text_ is only appended to. Callers pass fields that
  // are already in range.
  TimeText Write(int64_t year, unsigned month, unsigned day, unsigned hours,
                 unsigned minutes, unsigned seconds, bool utc) {
    // The years we meet are 1601..60056 (FILETIME) and 1980..2107 (FAT):
    // never negative, at most five digits.
    const uint64_t positiveYear = year < 0 ? 0 : static_cast<uint64_t>(year);
    Digits(positiveYear, positiveYear >= 10'000 ? 5 : 4);
    Put('-');
    Digits(month, 2);
    Put('-');
    Digits(day, 2);
    Put('T');
    Digits(hours, 2);
    Put(':');
    Digits(minutes, 2);
    Put(':');
    Digits(seconds, 2);
    if (utc) Put('Z');
    return text_;
  }

 private:
  void Put(char c) { text_.chars_[text_.length_++] = c; }
  void Digits(uint64_t value, size_t width) {
    // Fills the digits from right to left and pads with zeros, so Digits(7, 2) writes "07"; any
    // digits beyond `width` are dropped.
    for (size_t i = width; i-- > 0;) {
      text_.chars_[text_.length_ + i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    text_.length_ += width;
  }

  TimeText text_;
};

// Text longer than the 32-character buffer is cut off.
TimeText::TimeText(std::string_view text)
    : length_(std::min(text.size(), chars_.size())) {
  std::memcpy(chars_.data(), text.data(), length_);
}

std::ostream& operator<<(std::ostream& out, const TimeText& text) {
  return out << text.view();
}

TimeText FileTimeText(uint64_t fileTime) {
  constexpr uint64_t kTicksPerSecond = 10'000'000;
  constexpr uint64_t kSecondsPerDay = 86'400;
  // Days from 1601-01-01 to 1970-01-01.
  constexpr int64_t kDaysBeforeUnixEpoch = 134'774;
  // Ticks below one second are dropped. A FILETIME of 0 gives day -134774, which is 1601-01-01, so
  // the text is "1601-01-01T00:00:00Z".
  const uint64_t seconds = fileTime / kTicksPerSecond;
  const uint64_t secondOfDay = seconds % kSecondsPerDay;
  const CivilDate date = CivilFromDays(
      static_cast<int64_t>(seconds / kSecondsPerDay) - kDaysBeforeUnixEpoch);
  return TimeTextWriter().Write(date.year, date.month, date.day,
                                static_cast<unsigned>(secondOfDay / 3600),
                                static_cast<unsigned>(secondOfDay / 60 % 60),
                                static_cast<unsigned>(secondOfDay % 60),
                                /*utc=*/true);
}

std::string FormatFileTime(uint64_t fileTime) {
  return std::string(FileTimeText(fileTime).view());
}

std::string FormatLocalFileTime(uint64_t fileTime) {
  // No time is shown as the UTC text, not converted to local time.
  if (fileTime == 0) return FormatFileTime(0);
  const std::optional<std::tm> local = LocalTimeOfFileTime(fileTime);
  // When the local conversion fails, the time is shown in UTC instead.
  if (!local) return FormatFileTime(fileTime);
  const long offset = local->tm_gmtoff;
  // tm_gmtoff is in seconds east of UTC; for example 19800 s is 330 minutes, shown as "+05:30".
  const long offsetMinutes = (offset < 0 ? -offset : offset) / 60;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02}",
                     local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                     local->tm_hour, local->tm_min, local->tm_sec,
                     offset < 0 ? '-' : '+', offsetMinutes / 60,
                     offsetMinutes % 60);
}

MetadataFacts DecodeExfatEntry(const ExfatEntry& entry) {
  return MetadataFacts{TimeText(FormatLocalFileTime(entry.creationTime)),
                       TimeText(FormatLocalFileTime(entry.modificationTime)),
                       entry.dataLength};
}

TimeText DosDateTimeText(uint16_t date, uint16_t time) {
  // An impossible time would make an ISO 8601 text that no reader accepts
  // ("T31:63:62"), so it counts as invalid like an impossible date.
  const std::optional<fat::FatDateTimeFields> fields =
      fat::DecodeFatDateTime(date, time);
  // A date or time that fails to decode gives the fixed invalid text rather than a partly filled
  // one.
  if (!fields) return TimeText(kInvalidDosTime);
  return TimeTextWriter().Write(fields->year, fields->month, fields->day,
                                fields->hours, fields->minutes, fields->seconds,
                                /*utc=*/false);
}

std::string FormatDosDateTime(uint16_t date, uint16_t time) {
  return std::string(DosDateTimeText(date, time).view());
}

int Quality(bool isDirectory, uint64_t freeClusters, uint64_t totalClusters) {
  if (isDirectory) return 0;
  // A file with no clusters has nothing that could have been overwritten, so it counts as fully
  // recoverable.
  if (totalClusters == 0) return 4;
  const double ratio =
      static_cast<double>(freeClusters) / static_cast<double>(totalClusters);
  if (ratio >= 1.0) return 4;
  // For example, 95 free clusters out of 100 is a ratio of 0.95, which gives 3 ("Good").
  if (ratio >= 0.9) return 3;
  if (ratio >= 0.5) return 2;
  return 1;
}

std::string_view StateWord(int quality) {
  static constexpr std::array<std::string_view, 5> kWords = {
      "N/A", "Bad", "Poor", "Good", "Very good"};
  if (quality < 0 || quality >= static_cast<int>(kWords.size())) {
    return kWords[0];
  }
  return kWords[static_cast<size_t>(quality)];
}

namespace {

// NTFS times are UTC and shown so; FAT words are local wall time, shown as
// written.
MetadataFacts FactsOfFileName(const FileNameInfoFields& fields) {
  return MetadataFacts{FileTimeText(fields.created),
                       FileTimeText(fields.modified), fields.realSize};
}

MetadataFacts FactsOfDirEntry(const DirEntryFields& fields) {
  return MetadataFacts{DosDateTimeText(fields.createDate, fields.createTime),
                       DosDateTimeText(fields.writeDate, fields.writeTime),
                       fields.size};
}

}  // namespace

MetadataFacts DecodeNtfsFileName(std::span<const uint8_t, 64> fileNameInfo) {
  return FactsOfFileName(ReadFileNameInfo(fileNameInfo));
}

MetadataFacts DecodeFatDirEntry(std::span<const uint8_t, 32> dirEntry) {
  return FactsOfDirEntry(ReadDirEntry(dirEntry));
}

ItemFacts ReadItemFacts(const ResultNode& node, FileSystem fileSystem) {
  ItemFacts facts;
  facts.isDirectory = node.isDirectory != 0;
  facts.isDeleted = node.isDeleted != 0;
  void* metadata = nullptr;
  ExtentList* extents = nullptr;
  // Fills the metadata pointer and the cluster counts; `extents` is asked for but not read here.
  GetpFileAttr(node.entry, &metadata, &extents, &facts.freeClusters,
               &facts.totalClusters, &facts.firstCluster);
  // The metadata lies inside a byte-packed record: it is copied out, not
  // read in place.
  MetadataFacts fromMetadata;
  bool brokenSet = false;
  if (metadata != nullptr && fileSystem == FileSystem::kExfat) {
    ExfatEntry entry;
    std::memcpy(&entry, metadata, sizeof entry);
    fromMetadata = DecodeExfatEntry(entry);
    // Only a genuine entry whose set checksum fails counts as broken; for other entries the
    // quality is left as it is.
    brokenSet = entry.isGenuine != 0 && entry.setChecksumMatches == 0;
  } else if (metadata != nullptr && fileSystem == FileSystem::kNtfs) {
    fromMetadata = FactsOfFileName(ReadFileNameInfoAt(metadata));
  } else if (metadata != nullptr) {
    fromMetadata = FactsOfDirEntry(ReadDirEntryAt(metadata));
  }
  facts.created = fromMetadata.created;
  facts.modified = fromMetadata.modified;
  // The console shows no size for folders; their records hold 0 anyway.
  facts.size = facts.isDirectory ? 0 : fromMetadata.size;
  facts.quality =
      Quality(facts.isDirectory, facts.freeClusters, facts.totalClusters);
  // Caps the quality of a broken set at "Poor" even when all of its clusters are still free.
  if (brokenSet)
    facts.quality = std::min(facts.quality, kMaxQualityOfBrokenSet);
  return facts;
}

}  // namespace undel::display
