#include "engine/drives/free_space.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "engine/arena.h"
#include "engine/error_record.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/fat/allocation_table.h"
#include "engine/fat/cluster_tables.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/system_files.h"
#include "engine/text.h"

namespace undel::drives {
namespace {

// $Bitmap is read in pieces of this size, so that counting the free space
// of a large volume needs little memory.
constexpr size_t kBitmapPieceBytes = 1 << 20;
// The bits of a FAT32 entry that hold the cluster value.
constexpr uint32_t kFat32ValueMask = 0x0FFFFFFF;

// Entries the FAT itself holds, from its length in bytes.
uint64_t FatCapacity(const fat::FatGeometry& geometry) {
  const uint64_t bits =
      uint64_t{geometry.sectorsPerFat} * geometry.bytesPerSector * 8;
  switch (geometry.fatType) {
    case fat::kFat12:
      return bits / 12;
    case fat::kFat16:
      return bits / 16;
    default:
      return bits / 32;
  }
}

}  // namespace

uint64_t CountClearBits(std::span<const uint8_t> piece, uint64_t firstCluster,
                        uint64_t clusterLimit) {
  if (firstCluster >= clusterLimit) return 0;
  uint64_t remaining = clusterLimit - firstCluster;
  uint64_t clear = 0;
  for (const uint8_t byte : piece) {
    if (remaining == 0) break;
    if (remaining >= 8) {
      clear += 8 - static_cast<uint64_t>(std::popcount(byte));
      remaining -= 8;
      continue;
    }
    // The last byte of the volume: only its low `remaining` bits count.
    const uint8_t counted = static_cast<uint8_t>((1u << remaining) - 1);
    clear += remaining - static_cast<uint64_t>(std::popcount(
                             static_cast<uint8_t>(byte & counted)));
    remaining = 0;
  }
  return clear;
}

uint64_t CountFreeFatEntries(const fat::FatGeometry& geometry,
                             std::span<const uint32_t> table) {
  const uint64_t end = std::min<uint64_t>(
      {geometry.tableEntries(), FatCapacity(geometry), table.size()});
  const uint32_t mask =
      geometry.fatType == fat::kFat32 ? kFat32ValueMask : 0xFFFFFFFF;
  uint64_t free = 0;
  // Entries 0 and 1 are reserved; clusters are numbered from 2.
  for (uint64_t cluster = 2; cluster < end; ++cluster) {
    if ((table[cluster] & mask) == 0) ++free;
  }
  return free;
}

std::optional<uint64_t> FatFreeBytes(const fat::FatGeometry& geometry,
                                     fat::SectorSource& source) {
  fat::ClusterTables tables;
  if (!fat::LoadFat(geometry, source, tables, [] { return false; })) {
    return std::nullopt;
  }
  return CountFreeFatEntries(geometry, tables.fatTable()) *
         geometry.clusterBytes();
}

std::optional<uint64_t> NtfsFreeBytes(const ntfs::NtfsGeometry& geometry,
                                      VolumeReader& volume,
                                      ErrorRecord& errors) {
  ntfs::MftMap mft(geometry);
  Arena arena;
  ntfs::VolumeRecordSource source(volume);
  ntfs::AttributeListResolver lists(geometry, source, mft, errors);
  ntfs::RecordDecoder decoder(
      geometry, errors, arena, [] { return false; }, &lists);
  ExtentList extents{};
  if (!ntfs::LoadMftExtents(decoder, source, geometry, volume.SizeInBytes(),
                            mft) ||
      !ntfs::FindVolumeBitmap(decoder, source, geometry, mft,
                              volume.SizeInBytes(), extents)) {
    return std::nullopt;
  }

  const uint64_t clusterBytes = geometry.clusterBytes();
  const uint64_t clusterLimit = geometry.volumeClusters();
  std::vector<uint8_t> piece;
  uint64_t firstCluster = 0;  // the cluster of the next bitmap bit
  uint64_t freeClusters = 0;
  for (const ExtentItem* item = extents.firstExtent;
       item != nullptr && firstCluster < clusterLimit; item = item->next) {
    const Extent extent = *item->extent;  // a copy: the record is packed
    // A bitmap kept in its record (a tiny volume) is not read, and a hole
    // holds no bits: their clusters count as in use.
    if (ExtentIsResident(&extent)) break;
    uint64_t start = 0;
    uint64_t length = 0;
    if (__builtin_mul_overflow(extent.clusterCount, clusterBytes, &length)) {
      return std::nullopt;
    }
    if (ExtentIsSparse(&extent)) {
      firstCluster = length > (clusterLimit - firstCluster) / 8
                         ? clusterLimit
                         : firstCluster + length * 8;
      continue;
    }
    if (__builtin_mul_overflow(extent.startCluster, clusterBytes, &start)) {
      return std::nullopt;
    }
    for (uint64_t done = 0; done < length && firstCluster < clusterLimit;) {
      const size_t size = static_cast<size_t>(
          std::min<uint64_t>(length - done, kBitmapPieceBytes));
      piece.resize(size);
      // Clusters whose bits cannot be read count as in use: the free space
      // shown is then never more than there is.
      if (start <= UINT64_MAX - done &&
          volume.ReadAt(start + done,
                        std::as_writable_bytes(std::span(piece)))) {
        freeClusters += CountClearBits(piece, firstCluster, clusterLimit);
      }
      done += size;
      firstCluster = size * uint64_t{8} > clusterLimit - firstCluster
                         ? clusterLimit
                         : firstCluster + size * 8;
    }
  }
  return freeClusters * clusterBytes;
}

std::optional<uint64_t> ExfatFreeBytes(fat::SectorSource& source) {
  std::string refusal;
  const std::optional<exfat::BootRegionChoice> choice =
      exfat::ChooseBootRegion(source, refusal);
  if (!choice) return std::nullopt;
  const exfat::ExfatGeometry& geometry = choice->geometry;
  exfat::AllocationBitmap bitmap;
  exfat::ClusterMap clusters(geometry, source, bitmap);
  if (!exfat::ReadAllocationBitmap(geometry, source, clusters, bitmap)) {
    return std::nullopt;
  }
  uint64_t freeClusters = 0;
  for (uint64_t cluster = exfat::kFirstCluster; cluster < geometry.clusterEnd();
       ++cluster) {
    if (!bitmap.IsUsed(cluster)) ++freeClusters;
  }
  return freeClusters * geometry.clusterBytes();
}

std::optional<uint64_t> ReadFreeBytes(const std::string& path) {
  ErrorRecord errors;  // failures here are answered, not recorded
  VolumeReader volume(errors);
  if (!volume.Open(FromUtf8(path))) return std::nullopt;
  std::array<std::byte, ntfs::kBootSectorSize> bootSector{};
  if (!volume.ReadAt(0, bootSector)) return std::nullopt;
  if (const Decoded<ntfs::NtfsGeometry> ntfsGeometry =
          ntfs::ParseNtfsBootSector(bootSector)) {
    volume.SetBytesPerSector(ntfsGeometry->bytesPerSector);
    return NtfsFreeBytes(*ntfsGeometry, volume, errors);
  }
  if (const Decoded<fat::FatGeometry> fatGeometry =
          fat::ParseFatBootSector(bootSector)) {
    volume.SetBytesPerSector(fatGeometry->bytesPerSector);
    fat::VolumeSectorSource source(volume, errors);
    return FatFreeBytes(*fatGeometry, source);
  }
  if (exfat::HasExfatSignature(bootSector)) {
    fat::VolumeSectorSource source(volume, errors);
    return ExfatFreeBytes(source);
  }
  return std::nullopt;
}

}  // namespace undel::drives
