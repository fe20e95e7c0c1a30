// What both clients show of one found item: size, times, quality and state
// word, read from the entry's raw metadata through GetpFileAttr (fields
// read by interfaces/entry_fields.h, FAT words decoded by
// engine/fat/dos_date_time.h).
#ifndef UNDELEX_DISPLAY_ITEM_FORMAT_H_
#define UNDELEX_DISPLAY_ITEM_FORMAT_H_

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "display/file_system.h"
#include "interfaces/records.h"

namespace undel::display {

// A time as text, held in place: listings format two per item, and a
// std::string of this length would be a heap allocation each.
class TimeText {
 public:
  TimeText() = default;
  explicit TimeText(std::string_view text);

  std::string_view view() const { return {chars_.data(), length_}; }
  friend bool operator==(const TimeText& text, std::string_view other) {
    return text.view() == other;
  }

 private:
  friend class TimeTextWriter;
  // "60056-05-28T05:36:10Z", the longest a 64-bit FILETIME gives in UTC,
  // and "60056-05-28T05:36:10+14:00" in a local zone fit.
  std::array<char, 32> chars_{};
  size_t length_ = 0;
};
std::ostream& operator<<(std::ostream& out, const TimeText& text);

// A FILETIME (100 ns units since 1601-01-01, UTC) as ISO 8601 in UTC, to
// the second: "2022-03-15T14:21:24Z".
TimeText FileTimeText(uint64_t fileTime);
std::string FormatFileTime(uint64_t fileTime);

// A FILETIME as ISO 8601 in the local time zone, with that zone's offset
// from UTC: "2023-02-04T14:29:38+05:30". 0 (no time) gives
// "1601-01-01T00:00:00Z".
std::string FormatLocalFileTime(uint64_t fileTime);

// A FAT date and time word as ISO 8601 wall time without a zone (FAT keeps
// local time and says nothing of the zone): "2021-06-08T20:17:20". A date or
// time that is not valid gives "1601-01-01T00:00:00".
TimeText DosDateTimeText(uint16_t date, uint16_t time);
std::string FormatDosDateTime(uint16_t date, uint16_t time);

// How recoverable a file is, 0..4, from the clusters of its data that the
// volume still marks free: 4 when all are (or it has none), 3 from 90 %,
// 2 from 50 %, 1 below. Folders get 0.
int Quality(bool isDirectory, uint64_t freeClusters, uint64_t totalClusters);

// "N/A", "Bad", "Poor", "Good", "Very good" for quality 0..4; "N/A" for
// anything else.
std::string_view StateWord(int quality);

// The quality of a file whose exFAT entry set fails its checksum: at most
// 2 ("Poor"), since the set may be pieces of two.
inline constexpr int kMaxQualityOfBrokenSet = 2;

// Times and size from an entry's raw metadata.
struct MetadataFacts {
  TimeText created;
  TimeText modified;
  uint64_t size = 0;
};

// The first 64 bytes of an NTFS $FILE_NAME value (NtfsEntry::fileNameInfo).
MetadataFacts DecodeNtfsFileName(std::span<const uint8_t, 64> fileNameInfo);
// A 32-byte FAT directory entry (FatEntry::dirEntry).
MetadataFacts DecodeFatDirEntry(std::span<const uint8_t, 32> dirEntry);

// An exFAT entry (the engine decoded its fields): times in local time with
// the zone's offset, size 64 bits wide.
MetadataFacts DecodeExfatEntry(const ExfatEntry& entry);

// Everything shown of one item.
struct ItemFacts {
  bool isDirectory = false;
  bool isDeleted = false;
  uint64_t size = 0;  // 0 for folders
  TimeText created;
  TimeText modified;
  int quality = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
  uint64_t firstCluster = 0;
};

// Reads the facts of `node` through GetpFileAttr. `fileSystem` is the file
// system of the scan that made the node; the engine's active scanner must be
// that scan's.
ItemFacts ReadItemFacts(const ResultNode& node, FileSystem fileSystem);

}  // namespace undel::display

#endif  // UNDELEX_DISPLAY_ITEM_FORMAT_H_
