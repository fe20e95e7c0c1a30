/*
 * Finds the named fields and byte regions of an NTFS or FAT volume by reading the image's own
 * bytes, then makes damaged copies that write boundary values into those fields, flip or zero
 * bytes inside the regions or anywhere, or cut the image short. NtfsLayout and FatLayout both
 * start from the boot sector through ReadLe and follow its numbers only while they stay inside the
 * image, so the layout of a damaged or odd image simply holds fewer entries. MakeDamagedCopy draws
 * every choice from one generator seeded by seed and copy number, so equal inputs give
 * byte-identical copies.
 */
#include "tests/damaged_copies.h"

#include <algorithm>
#include <random>

namespace undel::testing {
namespace {

// Reads an unsigned little-endian number; 0 where the image ends.
uint64_t ReadLe(const std::vector<uint8_t>& image, uint64_t offset,
                uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) {
    // Any byte past the end makes the whole read 0, not a partial value, so a field cut off by the
    // image end reads as zero; the callers treat zero as a stop (no cluster size, no attribute
    // type).
    if (offset + i >= image.size()) return 0;
    // Byte i goes to bits 8i: the bytes 00 02 read at width 2 give 0x0200 = 512.
    value |= uint64_t{image[offset + i]} << (8 * i);
  }
  return value;
}

void AddField(ImageLayout& layout, uint64_t base, uint64_t offset,
              uint32_t width, const std::string& name) {
  // Offsets are stored absolute (structure base plus offset within it), so MakeDamagedCopy can
  // write a field without knowing which structure holds it.
  layout.fields.push_back(ImageField{base + offset, width, name});
}

// The fields of an attribute header at `position` of a record at `base`.
void AddAttributeFields(ImageLayout& layout, const std::vector<uint8_t>& image,
                        uint64_t base, uint64_t position,
                        const std::string& record) {
  const std::string at = record + " attribute@" + std::to_string(position);
  AddField(layout, base, position + 0x04, 4, at + " length");
  AddField(layout, base, position + 0x09, 1, at + " name length");
  AddField(layout, base, position + 0x0A, 2, at + " name offset");
  AddField(layout, base, position + 0x0C, 2, at + " flags");
  // The byte at 0x08 of an attribute header is the non-resident flag: 0 means the value lies
  // inside the record, so only its length and offset follow; any other value adds the VCN, size
  // and run-list fields.
  if (ReadLe(image, base + position + 0x08, 1) == 0) {
    AddField(layout, base, position + 0x10, 4, at + " value length");
    AddField(layout, base, position + 0x14, 2, at + " value offset");
    return;
  }
  AddField(layout, base, position + 0x10, 8, at + " first VCN");
  AddField(layout, base, position + 0x18, 8, at + " last VCN");
  AddField(layout, base, position + 0x20, 2, at + " runs offset");
  AddField(layout, base, position + 0x22, 2, at + " compression unit");
  AddField(layout, base, position + 0x28, 8, at + " allocated size");
  AddField(layout, base, position + 0x30, 8, at + " real size");
  AddField(layout, base, position + 0x38, 8, at + " initialized size");
  // The first run's header byte and the two length bytes after it sit at the runs offset read from
  // this attribute: a runs offset of 0x40 puts them at position + 0x40 and + 0x41.
  const uint64_t runs = ReadLe(image, base + position + 0x20, 2);
  AddField(layout, base, position + runs, 1, at + " first run header");
  AddField(layout, base, position + runs + 1, 2, at + " first run length");
}

}  // namespace

const std::vector<uint64_t>& BoundaryValues() {
  // The edges of each width: 0x7F and 0x80 around the sign of a byte, 0xFF, 0xFFFF, 0x7FFFFFFF and
  // 0xFFFFFFFF, and all ones for 8 bytes. A value wider than its field keeps only its low bytes,
  // so 0xFFFF written into a 1-byte field becomes 0xFF.
  static const std::vector<uint64_t> values = {
      0,          1,          0x7F,
      0x80,       0xFF,       0xFFFF,
      0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF};
  return values;
}

ImageLayout NtfsLayout(const std::vector<uint8_t>& image) {
  ImageLayout layout;
  layout.regions.push_back(ImageRegion{0, 512, "boot sector"});
  AddField(layout, 0, 0x0B, 2, "boot bytes per sector");
  AddField(layout, 0, 0x0D, 1, "boot sectors per cluster");
  AddField(layout, 0, 0x28, 8, "boot total sectors");
  AddField(layout, 0, 0x30, 8, "boot $MFT cluster");
  AddField(layout, 0, 0x38, 8, "boot $MFTMirr cluster");
  AddField(layout, 0, 0x40, 1, "boot clusters per record");
  AddField(layout, 0, 0x44, 1, "boot clusters per index block");

  const uint64_t bytesPerSector = ReadLe(image, 0x0B, 2);
  const uint64_t clusterBytes = bytesPerSector * ReadLe(image, 0x0D, 1);
  // The byte at 0x40 is signed: a positive value counts clusters per record, a negative n means
  // 2^-n bytes; 0xF6 is -10, which gives 1024-byte records.
  const auto clustersPerRecord = static_cast<int8_t>(ReadLe(image, 0x40, 1));
  const uint64_t recordBytes = clustersPerRecord > 0
                                   ? clusterBytes * clustersPerRecord
                                   : uint64_t{1} << -clustersPerRecord;
  // $MFT's cluster number times the cluster size gives its byte offset: cluster 4 with 4096-byte
  // clusters starts at 16384.
  const uint64_t mft = ReadLe(image, 0x30, 8) * clusterBytes;
  constexpr uint64_t kRecordsLaidOut = 64;
  // Without a cluster size, with a record size outside 256..65536 bytes or with $MFT beyond the
  // image, only the boot sector fields are returned.
  if (clusterBytes == 0 || recordBytes < 256 || recordBytes > 65536 ||
      mft >= image.size()) {
    return layout;
  }
  // At most 64 records, fewer when the image ends first: 20480 bytes left after $MFT's start with
  // 1024-byte records gives 20.
  const uint64_t records =
      std::min(kRecordsLaidOut, (image.size() - mft) / recordBytes);
  layout.regions.push_back(ImageRegion{mft, records * recordBytes, "$MFT"});
  for (uint64_t number = 0; number < records; ++number) {
    const uint64_t base = mft + number * recordBytes;
    const std::string record = "record " + std::to_string(number);
    AddField(layout, base, 0x04, 2, record + " update sequence offset");
    AddField(layout, base, 0x06, 2, record + " update sequence count");
    AddField(layout, base, 0x14, 2, record + " first attribute offset");
    AddField(layout, base, 0x16, 2, record + " flags");
    AddField(layout, base, 0x18, 4, record + " bytes in use");
    AddField(layout, base, 0x1C, 4, record + " bytes allocated");
    AddField(layout, base, 0x20, 8, record + " base record");
    // The attributes, as far as their lengths lead inside the record.
    uint64_t position = ReadLe(image, base + 0x14, 2);
    // At most 16 attributes per record; the walk ends at the 0xFFFFFFFF end marker, at a zero
    // type, at a length under 24 bytes (a zero length would never advance position) or at an
    // attribute that runs past the record.
    for (int attributes = 0; attributes < 16; ++attributes) {
      const uint64_t type = ReadLe(image, base + position, 4);
      const uint64_t length = ReadLe(image, base + position + 4, 4);
      if (type == 0xFFFFFFFF || type == 0 || length < 24 ||
          position + length > recordBytes) {
        break;
      }
      AddAttributeFields(layout, image, base, position, record);
      position += length;
    }
  }
  return layout;
}

ImageLayout FatLayout(const std::vector<uint8_t>& image) {
  ImageLayout layout;
  layout.regions.push_back(ImageRegion{0, 512, "boot sector"});
  AddField(layout, 0, 0x0B, 2, "boot bytes per sector");
  AddField(layout, 0, 0x0D, 1, "boot sectors per cluster");
  AddField(layout, 0, 0x0E, 2, "boot reserved sectors");
  AddField(layout, 0, 0x10, 1, "boot FAT count");
  AddField(layout, 0, 0x11, 2, "boot root entries");
  AddField(layout, 0, 0x13, 2, "boot total sectors (16)");
  AddField(layout, 0, 0x16, 2, "boot sectors per FAT (16)");
  AddField(layout, 0, 0x20, 4, "boot total sectors (32)");

  const uint64_t bytesPerSector = ReadLe(image, 0x0B, 2);
  const uint64_t clusterBytes = bytesPerSector * ReadLe(image, 0x0D, 1);
  const uint64_t reserved = ReadLe(image, 0x0E, 2);
  const uint64_t fats = ReadLe(image, 0x10, 1);
  const uint64_t rootEntries = ReadLe(image, 0x11, 2);
  uint64_t fatSectors = ReadLe(image, 0x16, 2);
  // A zero 16-bit sectors-per-FAT field marks FAT32; the 32-bit count at 0x24 then takes its
  // place, and the root cluster and FSInfo fields join the layout.
  const bool fat32 = fatSectors == 0;
  if (fat32) {
    fatSectors = ReadLe(image, 0x24, 4);
    AddField(layout, 0, 0x24, 4, "boot sectors per FAT (32)");
    AddField(layout, 0, 0x2C, 4, "boot root cluster");
    AddField(layout, 0, 0x30, 2, "boot FSInfo sector");
  }
  // Without sector or cluster size no region can be placed, so only the boot sector fields are
  // returned.
  if (bytesPerSector == 0 || clusterBytes == 0) return layout;
  const uint64_t fatStart = reserved * bytesPerSector;
  const uint64_t fatBytes = fatSectors * bytesPerSector;
  const uint64_t rootStart = fatStart + fats * fatBytes;
  // The fixed root folder is rounded up to whole sectors: 512 entries × 32 = 16384 bytes, 32
  // sectors of 512; a zero entry count, as FAT32 has, adds nothing, so the data starts right after
  // the FATs.
  const uint64_t dataStart =
      rootStart +
      (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector * bytesPerSector;
  if (fatStart + fatBytes > image.size() || dataStart > image.size()) {
    return layout;
  }
  layout.regions.push_back(ImageRegion{fatStart, fatBytes, "first FAT"});
  // A few FAT entries near the start, where the fixtures' files lie.
  const uint32_t entryWidth = fat32 ? 4 : 2;
  for (uint64_t entry = 2; entry < 64; ++entry) {
    AddField(layout, fatStart, entry * entryWidth, entryWidth,
             "FAT entry " + std::to_string(entry));
  }

  // The root folder, and the folders it names, one level down.
  auto clusterStart = [&](uint64_t cluster) {
    // Cluster numbering starts at 2, so cluster 5 with 2048-byte clusters starts 6144 bytes into
    // the data area. The callers check cluster >= 2 first, as a smaller number would wrap the
    // unsigned subtraction.
    return dataStart + (cluster - 2) * clusterBytes;
  };
  std::vector<ImageRegion> folders;
  if (fat32) {
    const uint64_t root = ReadLe(image, 0x2C, 4);
    // Only the root's first cluster becomes a region.
    if (root >= 2 && clusterStart(root) + clusterBytes <= image.size()) {
      folders.push_back(ImageRegion{clusterStart(root), clusterBytes, "root"});
    }
  } else {
    folders.push_back(ImageRegion{rootStart, rootEntries * 32, "root"});
  }
  // An index loop, since folders found inside are pushed onto the same vector and walked in turn
  // until 16 are held; the element is copied at the next line because push_back may move the
  // vector's storage.
  for (size_t index = 0; index < folders.size(); ++index) {
    const ImageRegion folder = folders[index];
    layout.regions.push_back(folder);
    for (uint64_t at = folder.offset;
         at + 32 <= folder.offset + folder.length && at + 32 <= image.size();
         at += 32) {
      const uint8_t first = image[at];
      // A first name byte of 0 ends the folder's entries.
      if (first == 0) break;
      const uint8_t attributes = image[at + 0x0B];
      if ((attributes & 0x0F) == 0x0F) continue;  // a long-name piece
      const std::string entry =
          folder.name + " entry@" + std::to_string(at - folder.offset);
      AddField(layout, at, 0x00, 1, entry + " first name byte");
      AddField(layout, at, 0x0B, 1, entry + " attributes");
      AddField(layout, at, 0x0D, 1, entry + " creation sub-second");
      AddField(layout, at, 0x14, 2, entry + " first cluster (high)");
      AddField(layout, at, 0x1A, 2, entry + " first cluster (low)");
      AddField(layout, at, 0x1C, 4, entry + " size");
      // The high 16 bits at 0x14 joined with the low 16 bits at 0x1A: high 0x0001 and low 0x0003
      // give cluster 0x10003.
      const uint64_t cluster =
          ReadLe(image, at + 0x1A, 2) | (ReadLe(image, at + 0x14, 2) << 16);
      // The 0x10 attribute bit marks a folder; entries starting with '.' are the "." and ".."
      // links, skipped so the walk does not return to folders it already holds.
      const bool isFolder = (attributes & 0x10) != 0 && first != '.';
      if (isFolder && folders.size() < 16 && cluster >= 2 &&
          clusterStart(cluster) + clusterBytes <= image.size()) {
        folders.push_back(ImageRegion{clusterStart(cluster), clusterBytes,
                                      entry + " folder"});
      }
    }
  }
  return layout;
}

DamagedCopy MakeDamagedCopy(const std::vector<uint8_t>& image,
                            const ImageLayout& layout, uint64_t seed,
                            uint64_t number) {
  // The seed is multiplied by the 64-bit golden-ratio constant before the copy number is added, so
  // seed 0 with copy 1 and seed 1 with copy 0 start different generators.
  std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + number);
  auto below = [&](uint64_t bound) {
    // below(n) draws evenly from 0..n-1 and answers 0 for n = 0, so an empty region or an empty
    // image never builds a distribution over an empty range.
    return bound == 0
               ? 0
               : std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
  };
  DamagedCopy copy{image, {}};
  std::vector<ImageRegion> regions = layout.regions;
  // The whole image as one more region lets flips and zeroing hit any byte, not only the known
  // structures.
  regions.push_back(ImageRegion{0, image.size(), "anywhere"});

  const uint64_t changes = 1 + below(3);
  for (uint64_t change = 0; change < changes; ++change) {
    // Out of ten draws: 0-3 a field value, 4-6 flips, 7-8 a zeroed range, 9 truncation; with no
    // fields, 0-3 fall through to flips.
    const uint64_t kind = below(10);
    if (kind < 4 && !layout.fields.empty()) {
      // A boundary value in a field that holds a length, offset or count.
      const ImageField& field = layout.fields[below(layout.fields.size())];
      const uint64_t value = BoundaryValues()[below(BoundaryValues().size())];
      for (uint32_t i = 0; i < field.width; ++i) {
        // Bytes past the end, as after an earlier truncation in the same copy, are skipped.
        if (field.offset + i < copy.bytes.size()) {
          copy.bytes[field.offset + i] = uint8_t(value >> (8 * i));
        }
      }
      copy.changes.push_back(field.name + " = " + std::to_string(value));
    } else if (kind < 7) {
      // Flipped bytes in one structure.
      const ImageRegion& region = regions[below(regions.size())];
      const uint64_t flips = 1 + below(8);
      for (uint64_t flip = 0; flip < flips; ++flip) {
        // A draw past the end of a truncated copy is skipped but still counted in the reported
        // number of flips.
        const uint64_t at = region.offset + below(region.length);
        if (at >= copy.bytes.size()) continue;
        // XOR with 1..255 always changes the byte.
        copy.bytes[at] ^= uint8_t(1 + below(255));
      }
      copy.changes.push_back(std::to_string(flips) + " bytes flipped in " +
                             region.name);
    } else if (kind < 9) {
      // A zeroed range inside one structure.
      const ImageRegion& region = regions[below(regions.size())];
      const uint64_t start = region.offset + below(region.length);
      // The range, up to 65536 bytes, may run past its region and is cut only at the image end.
      const uint64_t length = 1 + below(65536);
      const uint64_t end =
          std::min<uint64_t>(start + length, copy.bytes.size());
      if (start < end) {
        std::fill(copy.bytes.begin() + start, copy.bytes.begin() + end, 0);
      }
      copy.changes.push_back("zeroed " + std::to_string(end - start) +
                             " bytes at " + std::to_string(start) + " in " +
                             region.name);
    } else {
      // The image cut short, as by a rescue that stopped.
      const uint64_t size = below(copy.bytes.size());
      copy.bytes.resize(size);
      copy.changes.push_back("truncated to " + std::to_string(size) + " bytes");
    }
  }
  return copy;
}

}  // namespace undel::testing
