// Feeds one file record through acceptance, fix-ups, the attribute walk,
// names, data runs and a resident attribute list (whose further records
// cannot be read: the fuzzer has no volume), with the quick pass's decoder
// and the deep scans' two.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/arena.h"
#include "engine/error_record.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/tree.h"
#include "engine/volume_reader.h"

namespace {

undel::ntfs::NtfsGeometry FuzzGeometry() {
  undel::ntfs::NtfsGeometry geometry;
  geometry.bytesPerSector = 512;
  geometry.sectorsPerCluster = 8;
  geometry.totalSectors = 1 << 20;
  geometry.mftCluster = 4;
  geometry.sectorsPerRecord = 2;
  geometry.recordsPerCluster = 4;
  return geometry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const undel::ntfs::NtfsGeometry geometry = FuzzGeometry();
  std::vector<std::byte> record(geometry.recordBytes());
  std::memcpy(record.data(), data, std::min(size, record.size()));

  undel::ErrorRecord errors;
  undel::VolumeReader volume(errors);  // never opened: reads fail cleanly
  undel::ntfs::MftMap mft(geometry);
  undel::Arena arena;
  Extent* extent = undel::AppendExtent(mft.arena(), mft.extents());
  extent->startCluster = 4;
  extent->clusterCount = 64;

  undel::ntfs::RecordDecoder decoder(geometry, volume, errors, mft, arena,
                                     [] { return false; });
  NtfsEntry entry{};
  entry.isGenuine = 1;
  entry.isResident = 1;
  ResultNode node{};
  // The quick pass's decoder works on the record in place; the deep scans'
  // decoders get fresh copies of the same bytes.
  std::vector<std::byte> found = record;
  std::vector<std::byte> follower = record;
  decoder.DecodeFileRecord(64, entry, node, record);

  // A block found in free space, with its runs scaled as for an older file
  // system of larger clusters; then the light decoder of the records that
  // follow an $MFT candidate.
  decoder.SetClusterScale(size > 0 ? 1u << (data[0] % 5) : 1);
  NtfsEntry foundEntry{};
  foundEntry.isGenuine = 1;
  foundEntry.isResident = 1;
  ResultNode foundNode{};
  uint64_t fileNameModified = 0;
  decoder.DecodeFoundRecord(64, foundEntry, foundNode, found,
                            &fileNameModified);
  NtfsEntry names{};
  decoder.DecodeCandidateRecord(names, follower);

  // The same bytes read as an attribute list's contents.
  undel::ntfs::ParseAttributeList(
      std::span(reinterpret_cast<const std::byte*>(data), size));
  return 0;
}
