// Feeds file records through acceptance, fix-ups, the attribute walk,
// names, data runs and attribute lists, with the quick pass's decoder, the
// deep scans' two and the system-file decoder; attribute lists are followed
// by the resolver the scan gives the decoder.
//
// The input is also the volume, read through an in-memory record source:
// its first record-sized block is the record under test, and the $MFT is
// taken to start at the volume's first cluster and to cover the whole
// input, so the extension records and non-resident attribute lists a record
// names are read from the input too. The last byte
// chooses the cluster scale of the found-record decoder (as for an older
// file system of larger clusters): 1, 2, 4, 8 or 16.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/arena.h"
#include "engine/error_record.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_source.h"
#include "engine/ntfs/system_files.h"
#include "engine/tree.h"

namespace {

constexpr uint32_t kBytesPerSector = 512;
constexpr uint32_t kSectorsPerCluster = 2;

undel::ntfs::NtfsGeometry FuzzGeometry(size_t size) {
  undel::ntfs::NtfsGeometry geometry;
  geometry.bytesPerSector = kBytesPerSector;
  geometry.sectorsPerCluster = kSectorsPerCluster;
  // At least 1 MiB of volume, so that runs may point past the input's end
  // (those reads fail, as on a truncated image).
  geometry.totalSectors = std::max<uint64_t>(size / kBytesPerSector, 2048);
  geometry.mftCluster = 0;
  geometry.sectorsPerRecord = 2;
  geometry.recordsPerCluster = 1;
  return geometry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Reused between inputs: a reset, not a new zeroed block each time.
  static undel::Arena arena;
  arena.Reset();

  const undel::ntfs::NtfsGeometry geometry = FuzzGeometry(size);
  std::vector<std::byte> record(geometry.recordBytes());
  std::memcpy(record.data(), data, std::min(size, record.size()));

  undel::ErrorRecord errors;
  undel::ntfs::MemoryRecordSource source(
      std::span(reinterpret_cast<const std::byte*>(data), size),
      kBytesPerSector);
  undel::ntfs::MftMap mft(geometry);
  Extent* extent = undel::AppendExtent(mft.arena(), mft.extents());
  extent->startCluster = 0;
  extent->clusterCount = std::max<uint64_t>(1, size / geometry.clusterBytes());
  mft.SetRecordCount(mft.RecordsIn(extent->clusterCount));

  undel::ntfs::AttributeListResolver lists(geometry, source, mft, errors);
  undel::ntfs::RecordDecoder decoder(
      geometry, errors, arena, [] { return false; }, &lists);
  NtfsEntry entry{};
  entry.isGenuine = 1;
  entry.isResident = 1;
  ResultNode node{};
  // The quick pass's decoder works on the record in place; the deep scans'
  // decoders get fresh copies of the same bytes.
  std::vector<std::byte> found = record;
  std::vector<std::byte> follower = record;
  decoder.DecodeFileRecord(0, entry, node, record);

  const unsigned scaleShift = size > 0 ? data[size - 1] % 5 : 0;
  decoder.SetClusterScale(1u << scaleShift);
  NtfsEntry foundEntry{};
  foundEntry.isGenuine = 1;
  foundEntry.isResident = 1;
  ResultNode foundNode{};
  uint64_t fileNameModified = 0;
  decoder.DecodeFoundRecord(0, foundEntry, foundNode, found, &fileNameModified);
  NtfsEntry names{};
  decoder.DecodeCandidateRecord(names, follower);
  decoder.SetClusterScale(1);

  // The same record read as a system file ($MFT, $Bitmap), through the
  // record source as the scan reads it.
  ExtentList systemList{};
  undel::ntfs::ReadSystemRecord(decoder, source, geometry, 0, systemList);

  // The same bytes read as an attribute list's contents.
  undel::ntfs::ParseAttributeList(
      std::span(reinterpret_cast<const std::byte*>(data), size));
  return 0;
}
