// Builds NTFS file records byte by byte for tests, every offset named.
// Records are 1024 bytes (two 512-byte sectors) unless told otherwise.
#ifndef UNDELEX_TESTS_NTFS_RECORD_BUILDER_H_
#define UNDELEX_TESTS_NTFS_RECORD_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/byte_builder.h"

namespace undel::testing {

class NtfsRecordBuilder {
 public:
  static constexpr size_t kUpdateSequenceOffset = 0x30;
  static constexpr size_t kFirstAttributeOffset = 0x38;
  static constexpr uint16_t kSequenceNumber = 0x0007;

  explicit NtfsRecordBuilder(uint32_t recordNumber, uint16_t flags = 0x0001,
                             size_t recordBytes = 1024, size_t sectorBytes = 512)
      : bytes_(recordBytes, 0), sectorBytes_(sectorBytes) {
    PutText(bytes_, 0x00, "FILE");                    // signature
    PutU16(bytes_, 0x04, kUpdateSequenceOffset);      // update sequence offset
    PutU16(bytes_, 0x06, uint16_t(recordBytes / sectorBytes + 1));  // count
    PutU16(bytes_, 0x10, 1);                          // sequence number
    PutU16(bytes_, 0x12, 1);                          // link count
    PutU16(bytes_, 0x14, kFirstAttributeOffset);      // first attribute
    PutU16(bytes_, 0x16, flags);                      // in use, directory
    PutU32(bytes_, 0x1C, uint32_t(recordBytes));      // bytes allocated
    PutU32(bytes_, 0x2C, recordNumber);               // this record's number
    next_ = kFirstAttributeOffset;
  }

  NtfsRecordBuilder& BaseRecord(uint64_t reference) {
    PutU64(bytes_, 0x20, reference);
    return *this;
  }

  // $STANDARD_INFORMATION with the four times.
  NtfsRecordBuilder& StandardInformation(uint64_t created, uint64_t modified) {
    std::vector<uint8_t> value(72, 0);
    PutU64(value, 0x00, created);   // creation
    PutU64(value, 0x08, modified);  // modification
    PutU64(value, 0x10, modified);  // record change
    PutU64(value, 0x18, modified);  // access
    return Resident(0x10, value);
  }

  NtfsRecordBuilder& FileName(uint64_t parentRecord, const std::u16string& name,
                              uint8_t nameSpace = 1, uint64_t realSize = 0,
                              uint64_t allocatedSize = 0, uint64_t time = 0) {
    std::vector<uint8_t> value(66 + 2 * name.size(), 0);
    PutU64(value, 0x00, parentRecord | (uint64_t{1} << 48));  // parent ref
    PutU64(value, 0x08, time);                                // creation
    PutU64(value, 0x10, time);                                // modification
    PutU64(value, 0x18, time);                                // record change
    PutU64(value, 0x20, time);                                // access
    PutU64(value, 0x28, allocatedSize);                       // allocated size
    PutU64(value, 0x30, realSize);                            // real size
    PutU8(value, 0x40, uint8_t(name.size()));                 // name length
    PutU8(value, 0x41, nameSpace);                            // namespace
    for (size_t i = 0; i < name.size(); ++i) PutU16(value, 0x42 + 2 * i, name[i]);
    return Resident(0x30, value);
  }

  // A resident attribute of `type` holding `value`.
  NtfsRecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value,
                              const std::u16string& name = u"") {
    const size_t nameOffset = 0x18;
    const size_t valueOffset = Align8(nameOffset + 2 * name.size());
    const size_t length = Align8(valueOffset + value.size());
    PutU32(bytes_, next_ + 0x00, type);                    // type
    PutU32(bytes_, next_ + 0x04, uint32_t(length));        // length
    PutU8(bytes_, next_ + 0x08, 0);                        // resident
    PutU8(bytes_, next_ + 0x09, uint8_t(name.size()));     // name length
    PutU16(bytes_, next_ + 0x0A, uint16_t(nameOffset));    // name offset
    PutU32(bytes_, next_ + 0x10, uint32_t(value.size()));  // value length
    PutU16(bytes_, next_ + 0x14, uint16_t(valueOffset));   // value offset
    for (size_t i = 0; i < name.size(); ++i) {
      PutU16(bytes_, next_ + nameOffset + 2 * i, name[i]);
    }
    for (size_t i = 0; i < value.size(); ++i) bytes_[next_ + valueOffset + i] = value[i];
    lastValueOffset_ = next_ + valueOffset;
    next_ += length;
    return *this;
  }

  // A non-resident attribute with the given encoded runs.
  NtfsRecordBuilder& NonResident(uint32_t type, const std::vector<uint8_t>& runs,
                                 uint64_t firstVcn, uint64_t lastVcn,
                                 uint64_t size, const std::u16string& name = u"") {
    const size_t nameOffset = 0x40;
    const size_t runsOffset = Align8(nameOffset + 2 * name.size());
    const size_t length = Align8(runsOffset + runs.size());
    PutU32(bytes_, next_ + 0x00, type);                   // type
    PutU32(bytes_, next_ + 0x04, uint32_t(length));       // length
    PutU8(bytes_, next_ + 0x08, 1);                       // non-resident
    PutU8(bytes_, next_ + 0x09, uint8_t(name.size()));    // name length
    PutU16(bytes_, next_ + 0x0A, uint16_t(nameOffset));   // name offset
    PutU64(bytes_, next_ + 0x10, firstVcn);               // first VCN
    PutU64(bytes_, next_ + 0x18, lastVcn);                // last VCN
    PutU16(bytes_, next_ + 0x20, uint16_t(runsOffset));   // runs offset
    PutU64(bytes_, next_ + 0x28, (size + 4095) / 4096 * 4096);  // allocated
    PutU64(bytes_, next_ + 0x30, size);                   // real size
    PutU64(bytes_, next_ + 0x38, size);                   // initialized size
    for (size_t i = 0; i < name.size(); ++i) {
      PutU16(bytes_, next_ + nameOffset + 2 * i, name[i]);
    }
    for (size_t i = 0; i < runs.size(); ++i) bytes_[next_ + runsOffset + i] = runs[i];
    next_ += length;
    return *this;
  }

  // A resident $ATTRIBUTE_LIST; each entry: type, record, first VCN, name.
  struct ListEntry {
    uint32_t type;
    uint64_t record;
    uint64_t firstVcn = 0;
    std::u16string name = u"";
  };
  NtfsRecordBuilder& AttributeList(const std::vector<ListEntry>& entries) {
    return Resident(0x20, AttributeListValue(entries));
  }
  // The bytes of an $ATTRIBUTE_LIST holding `entries` (for a list kept in
  // clusters of its own).
  static std::vector<uint8_t> AttributeListValue(
      const std::vector<ListEntry>& entries) {
    std::vector<uint8_t> value;
    for (const ListEntry& e : entries) {
      const size_t at = value.size();
      const size_t length = Align8(0x1A + 2 * e.name.size());
      value.resize(at + length, 0);
      PutU32(value, at + 0x00, e.type);                            // type
      PutU16(value, at + 0x04, uint16_t(length));                  // length
      PutU8(value, at + 0x06, uint8_t(e.name.size()));             // name length
      PutU8(value, at + 0x07, 0x1A);                               // name offset
      PutU64(value, at + 0x08, e.firstVcn);                        // first VCN
      PutU64(value, at + 0x10, e.record | (uint64_t{1} << 48));    // reference
      for (size_t i = 0; i < e.name.size(); ++i) PutU16(value, at + 0x1A + 2 * i, e.name[i]);
    }
    return value;
  }

  // Raw bytes at the next attribute position (for damaged attributes).
  NtfsRecordBuilder& Raw(const std::vector<uint8_t>& raw) {
    for (size_t i = 0; i < raw.size(); ++i) bytes_[next_ + i] = raw[i];
    next_ += raw.size();
    return *this;
  }

  size_t nextOffset() const { return next_; }
  size_t lastValueOffset() const { return lastValueOffset_; }

  // Ends the attributes and protects the sectors with the update sequence.
  std::vector<uint8_t> Build() {
    std::vector<uint8_t> out = bytes_;
    PutU32(out, next_, 0xFFFFFFFF);                      // end marker
    PutU32(out, 0x18, uint32_t(next_ + 8));              // bytes in use
    PutU16(out, kUpdateSequenceOffset, kSequenceNumber);
    for (size_t sector = 1; sector * sectorBytes_ <= out.size(); ++sector) {
      const size_t tail = sector * sectorBytes_ - 2;
      out[kUpdateSequenceOffset + 2 * sector] = out[tail];
      out[kUpdateSequenceOffset + 2 * sector + 1] = out[tail + 1];
      PutU16(out, tail, kSequenceNumber);
    }
    return out;
  }

 private:
  static size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

  std::vector<uint8_t> bytes_;
  size_t sectorBytes_;
  size_t next_ = 0;
  size_t lastValueOffset_ = 0;
};

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_NTFS_RECORD_BUILDER_H_
