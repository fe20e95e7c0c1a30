#include "engine/exfat/entry_set.h"

#include <algorithm>

#include "engine/bytes.h"

namespace undel::exfat {
namespace {

// File entry.
constexpr size_t kSecondaryCountOffset = 1;
constexpr size_t kSetChecksumOffset = 2;
constexpr size_t kAttributesOffset = 4;
constexpr size_t kCreateStampOffset = 8;
constexpr size_t kModifyStampOffset = 12;
constexpr size_t kAccessStampOffset = 16;
constexpr size_t kCreate10msOffset = 20;
constexpr size_t kModify10msOffset = 21;
constexpr size_t kCreateUtcOffset = 22;
constexpr size_t kModifyUtcOffset = 23;
constexpr size_t kAccessUtcOffset = 24;
// Stream Extension.
constexpr size_t kFlagsOffset = 1;
constexpr size_t kNameLengthOffset = 3;
constexpr size_t kValidDataLengthOffset = 8;
constexpr size_t kFirstClusterOffset = 20;
constexpr size_t kDataLengthOffset = 24;
// File Name entry.
constexpr size_t kNameUnitsOffset = 2;

// A File entry is followed by its Stream Extension and 1 to 17 File Name
// entries: 255 units need 17 entries of 15.
constexpr uint8_t kMinSecondaryCount = 2;
constexpr uint8_t kMaxSecondaryCount = 18;
// The largest 10 ms part: 1.99 seconds on top of a two-second stamp.
constexpr uint8_t kMaxTenMs = 199;

uint8_t TypeAt(std::span<const std::byte> entries, size_t index) {
  return std::to_integer<uint8_t>(entries[index * kDirEntrySize]);
}

EntrySetResult Corrupt(std::string why) {
  EntrySetResult result;
  result.kind = EntrySetResult::Kind::kCorrupt;
  result.refusal = std::move(why);
  return result;
}

}  // namespace

uint16_t EntrySetChecksum(std::span<const std::byte> setBytes) {
  uint16_t checksum = 0;
  for (size_t i = 0; i < setBytes.size(); ++i) {
    if (i == kSetChecksumOffset || i == kSetChecksumOffset + 1) continue;
    uint8_t byte = std::to_integer<uint8_t>(setBytes[i]);
    if (i % kDirEntrySize == 0) byte |= kInUseBit;
    checksum = static_cast<uint16_t>(((checksum & 1) != 0 ? 0x8000 : 0) +
                                     (checksum >> 1) + byte);
  }
  return checksum;
}

bool IsValidName(std::u16string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char16_t unit) {
    return unit < 0x20 || unit == u'"' || unit == u'*' || unit == u'/' ||
           unit == u':' || unit == u'<' || unit == u'>' || unit == u'?' ||
           unit == u'\\' || unit == u'|';
  });
}

EntrySetResult DecodeEntrySet(std::span<const std::byte> entries) {
  const size_t available = entries.size() / kDirEntrySize;
  if (available == 0) return {};
  const uint8_t fileType = TypeAt(entries, 0);
  if ((fileType | kInUseBit) != kFileEntryType) return {};
  const bool deleted = (fileType & kInUseBit) == 0;
  const uint8_t inUse = deleted ? 0 : kInUseBit;
  const LeReader file(entries.first(kDirEntrySize));

  const uint8_t storedSecondaries = file.U8(kSecondaryCountOffset).value_or(0);
  if (storedSecondaries < kMinSecondaryCount ||
      storedSecondaries > kMaxSecondaryCount) {
    return Corrupt("secondary count outside 2..18");
  }
  EntrySet set;
  set.deleted = deleted;
  size_t secondaries = storedSecondaries;
  if (secondaries > available - 1) {
    // The set reaches past the directory data read: what is there is kept.
    secondaries = available - 1;
    set.secondaryCountCut = true;
  }
  if (secondaries < 1 ||
      TypeAt(entries, 1) != ((kStreamEntryType & ~kInUseBit) | inUse)) {
    return Corrupt("no Stream Extension after the File entry");
  }
  const LeReader stream(entries.subspan(kDirEntrySize, kDirEntrySize));

  set.attributes = file.U16(kAttributesOffset).value_or(0);
  set.created = {file.U32(kCreateStampOffset).value_or(0),
                 file.U8(kCreate10msOffset).value_or(0),
                 file.U8(kCreateUtcOffset).value_or(0)};
  set.modified = {file.U32(kModifyStampOffset).value_or(0),
                  file.U8(kModify10msOffset).value_or(0),
                  file.U8(kModifyUtcOffset).value_or(0)};
  set.accessed = {file.U32(kAccessStampOffset).value_or(0), 0,
                  file.U8(kAccessUtcOffset).value_or(0)};
  // A 10 ms part past 1.99 s is not a time any writer stores: it is dropped
  // rather than the entry.
  if (set.created.tenMs > kMaxTenMs) set.created.tenMs = 0;
  if (set.modified.tenMs > kMaxTenMs) set.modified.tenMs = 0;

  set.streamFlags = stream.U8(kFlagsOffset).value_or(0);
  const uint8_t nameLength = stream.U8(kNameLengthOffset).value_or(0);
  set.validDataLength = stream.U64(kValidDataLengthOffset).value_or(0);
  set.firstCluster = stream.U32(kFirstClusterOffset).value_or(0);
  set.dataLength = stream.U64(kDataLengthOffset).value_or(0);
  if (nameLength == 0) return Corrupt("name length 0");
  // Bytes past the valid data length read as zeros; a valid length past the
  // size would mean nothing more.
  set.validDataLength = std::min(set.validDataLength, set.dataLength);

  // The File Name entries follow the stream; other secondaries (vendor
  // extensions) may come after them and are skipped.
  size_t nameEntries = 0;
  while (2 + nameEntries <= secondaries &&
         TypeAt(entries, 2 + nameEntries) ==
             ((kFileNameEntryType & ~kInUseBit) | inUse)) {
    ++nameEntries;
  }
  if (nameEntries == 0) return Corrupt("no File Name entry");
  size_t units = nameLength;
  if (units > nameEntries * kNameUnitsPerEntry) {
    units = nameEntries * kNameUnitsPerEntry;
    set.nameCut = true;
  }
  set.name.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    const size_t entry = 2 + i / kNameUnitsPerEntry;
    const size_t offset =
        entry * kDirEntrySize + kNameUnitsOffset + 2 * (i % kNameUnitsPerEntry);
    set.name.push_back(
        static_cast<char16_t>(LeReader(entries).U16(offset).value_or(0)));
  }
  // A name cut at a NUL keeps what comes before it.
  if (const size_t nul = set.name.find(u'\0'); nul != std::u16string::npos) {
    set.name.resize(nul);
    set.nameCut = true;
  }
  if (!IsValidName(set.name))
    return Corrupt("name empty or with a forbidden unit");

  set.entryCount = 1 + secondaries;
  const uint16_t storedChecksum = file.U16(kSetChecksumOffset).value_or(0);
  set.checksumMatches =
      !set.secondaryCountCut &&
      EntrySetChecksum(entries.first(set.entryCount * kDirEntrySize)) ==
          storedChecksum;

  EntrySetResult result;
  result.kind = EntrySetResult::Kind::kParsed;
  result.set = std::move(set);
  return result;
}

}  // namespace undel::exfat
