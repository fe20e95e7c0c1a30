// The drive and volume internals: the mount table and the drive list built
// from it, the block-device list, free space counted from a volume's own
// allocation data, and the check whether writes at a path reach a volume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/drives/block_devices.h"
#include "engine/drives/drive_list.h"
#include "engine/drives/free_space.h"
#include "engine/drives/gpt_table.h"
#include "engine/drives/mount_table.h"
#include "engine/drives/partition_path.h"
#include "engine/drives/path_lookup.h"
#include "engine/drives/volume_root.h"
#include "engine/drives/write_reach.h"
#include "engine/error_record.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/system_files.h"
#include "engine/volume_reader.h"
#include "tests/fixtures.h"

namespace {

namespace fs = std::filesystem;
using undel::drives::BlockDevice;
using undel::drives::MountEntry;
using undel::drives::MountTable;
using undel::testing::FixtureImage;
using undel::testing::TempDir;

// An ASSERT in this void helper returns only from the helper, so a failed write is reported but
// the calling test goes on.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A path with its spaces written as mountinfo writes them.
std::string MountinfoPath(const std::string& path) {
  // Only the space becomes the octal escape \040; every other byte is copied as it is.
  std::string escaped;
  for (const char c : path) {
    if (c == ' ') {
      escaped += "\\040";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A mount table in /proc/self/mountinfo's format with the kinds of entries
// the drive list must tell apart. The device numbers (major 8, minors above
// 255) belong to no disk, so nothing real is probed in their place.
class MountTableTest : public ::testing::Test {
 protected:
  // Each line follows mountinfo: mount ID, parent ID, major:minor, root within the file system,
  // mount point, options, a lone dash, type, source and super options. Entries 22 and 24 share
  // device 8:300, and 28 mounts at /mnt/over after 27 does.
  void SetUp() override {
    ntfsImage_ = FixtureImage("ntfs").string();
    const std::string lines =
        "20 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "21 20 0:5 / /proc rw - proc proc rw\n"
        "22 20 8:300 / /media/usb rw - vfat /dev/undelex-none1 rw\n"
        "23 20 8:301 / /mnt/win\\040dows rw - ntfs3 /dev/undelex-none2 rw\n"
        // A bind mount of one folder of the vfat file system.
        "24 20 8:300 /photos /srv/photos rw - vfat /dev/undelex-none1 rw\n"
        // ntfs-3g serving an image file, and a FUSE mount whose source is
        // gone.
        "25 20 0:41 / /mnt/image rw - fuse " +
        MountinfoPath(ntfsImage_) +
        " rw\n"
        "26 20 0:42 / /mnt/gone rw - fuseblk /dev/undelex-none3 rw\n"
        // A FAT file system hidden under a later tmpfs at the same place.
        "27 20 8:302 / /mnt/over rw - vfat /dev/undelex-none4 rw\n"
        "28 20 0:43 / /mnt/over rw - tmpfs tmpfs rw\n";
    // The table is read from this written file, not from the process's own mountinfo.
    WriteText(folder_.path() / "mountinfo", lines);
    table_ = std::make_unique<MountTable>(
        MountTable::Load((folder_.path() / "mountinfo").c_str()));
  }

  TempDir folder_;
  std::string ntfsImage_;
  std::unique_ptr<MountTable> table_;
};

// Nine lines give nine entries, the proc and tmpfs lines included. Entry 3 has its \040 turned
// back into a space and its device built from 8:301; entry 4, the bind mount with root /photos,
// does not mount the whole file system.
TEST_F(MountTableTest, ReadsEveryEntryWithItsFields) {
  ASSERT_EQ(table_->entries().size(), 9u);
  const MountEntry& windows = table_->entries()[3];
  EXPECT_EQ(windows.target, "/mnt/win dows");
  EXPECT_EQ(windows.source, "/dev/undelex-none2");
  EXPECT_EQ(windows.fsType, "ntfs3");
  EXPECT_EQ(windows.root, "/");
  EXPECT_EQ(windows.device, makedev(8, 301));
  EXPECT_FALSE(table_->entries()[4].MountsWholeFileSystem());
}

// FindTarget ignores the trailing slash and, of two mounts at one place, returns the later one.
// /mnt has no mount of its own, so it gives null. FindWholeMountOf passes over the bind mount,
// whose root is not /.
TEST_F(MountTableTest, FindsTheVisibleMountAtAPlace) {
  const MountEntry* over = table_->FindTarget("/mnt/over/");
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->fsType, "tmpfs");
  EXPECT_EQ(table_->FindTarget("/mnt"), nullptr);
  const MountEntry* usb = table_->FindWholeMountOf(makedev(8, 300));
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(usb->target, "/media/usb");  // not the bind mount of a folder
}

// Each path is paired with the device a stat would report there. The answer is the mount point
// above the path on whole name components, so /media/usbstick falls back to / and /mnt/over/x goes
// to the tmpfs on top.
TEST_F(MountTableTest, FindsTheMountThatHoldsAPath) {
  struct Case {
    const char* path;
    dev_t device;
    const char* mountPoint;
  } const cases[] = {
      {"/media/usb/a/b", makedev(8, 300), "/media/usb"},
      {"/media/usb", makedev(8, 300), "/media/usb"},
      // A name that merely begins like a mount point is not below it.
      {"/media/usbstick", makedev(254, 0), "/"},
      {"/srv/photos/2020", makedev(8, 300), "/srv/photos"},
      {"/mnt/over/x", makedev(0, 43), "/mnt/over"},
      {"/etc/fstab", makedev(254, 0), "/"},
  };
  for (const Case& c : cases) {
    const MountEntry* mount = table_->MountHolding(c.path, c.device);
    ASSERT_NE(mount, nullptr) << c.path;
    EXPECT_EQ(mount->target, c.mountPoint) << c.path;
  }
}

// With no block devices, only mounted FAT and NTFS file systems are listed, each by its mount
// point with a slash appended, in table order. The fuse entry's source is the existing fixture
// image.
TEST_F(MountTableTest, DriveListHoldsMountedFatAndNtfsByMountPoint) {
  const std::vector<std::string> items =
      undel::drives::BuildDriveList(*table_, {});
  // Not listed: ext4, proc, the bind mount, the FUSE mount without a
  // source, the FAT file system hidden under tmpfs.
  EXPECT_EQ(items, (std::vector<std::string>{"/media/usb/", "/mnt/win dows/",
                                             "/mnt/image/"}));
}

// The FAT16 image carries device 8:300, already mounted at /media/usb, so it is not listed twice.
// The text file holds no file system and /dev/undelex-none5 does not exist, so only FAT32 is added
// after the three mount points: 3 + 1 = 4.
TEST_F(MountTableTest, DriveListAddsUnmountedFatAndNtfsDevicesByPath) {
  // Image files stand in for devices: the list probes their contents.
  const std::string fat32 = FixtureImage("fat32").string();
  const std::string fat16 = FixtureImage("fat16").string();
  const fs::path text = folder_.path() / "notes.txt";
  WriteText(text, std::string(4096, 'x'));
  const std::vector<BlockDevice> devices = {
      {fat16, makedev(8, 300)},  // mounted at /media/usb
      {fat32, makedev(250, 1)},
      {text.string(), makedev(250, 2)},  // no file system
      {"/dev/undelex-none5", makedev(250, 3)},
  };
  const std::vector<std::string> items =
      undel::drives::BuildDriveList(*table_, devices);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items.back(), fat32);
}

// A table file that cannot be opened loads as an empty table, not as an error.
TEST_F(MountTableTest, AnUnreadableTableIsEmpty) {
  const MountTable missing =
      MountTable::Load((folder_.path() / "absent").c_str());
  EXPECT_TRUE(missing.entries().empty());
}

// The primary GPT header of the gpt-disk fixture (LBA 1) and its entry
// array (LBA 2 on), with the CRCs made right again after a change.
class GptHeaderTest : public ::testing::Test {
 protected:
  // Byte 512 is LBA 1 at 512-byte sectors. The stream then stands at LBA 2, where 128 entries of
  // 128 bytes, 16,384 bytes in all, are read.
  void SetUp() override {
    std::ifstream in(undel::testing::FixtureImage("gpt-disk"),
                     std::ios::binary);
    in.seekg(512);
    in.read(reinterpret_cast<char*>(block_.data()), 512);
    entries_.resize(128 * 128);
    in.read(reinterpret_cast<char*>(entries_.data()), 128 * 128);
  }
  // Writes the value little-endian, low byte first; Put64 writes two such halves, the low half at
  // the lower offset.
  void Put32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      block_[offset + i] = std::byte(value >> (8 * i));
    }
  }
  void Put64(size_t offset, uint64_t value) {
    Put32(offset, static_cast<uint32_t>(value));
    Put32(offset + 4, static_cast<uint32_t>(value >> 32));
  }
  // The CRC field at offset 16 is zeroed before the CRC of the first 92 bytes is taken, since that
  // range covers the field itself.
  void FixCrc() {
    Put32(16, 0);
    Put32(16, undel::drives::GptCrc32(std::span(block_).first(92)));
  }
  std::array<std::byte, 512> block_{};
  std::vector<std::byte> entries_;
};

// Only used entries are returned, 2 of the 128 slots. Partition 1 spans LBA 2048 to 18431, 16,384
// sectors, and partition 2 starts right after it.
TEST_F(GptHeaderTest, ReadsTheFixtureHeaderAndEntries) {
  const auto header = undel::drives::ParseGptHeader(block_);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->entriesLba, 2u);
  EXPECT_EQ(header->entryCount, 128u);
  EXPECT_EQ(header->entrySize, 128u);
  const auto entries = undel::drives::ParseGptEntries(entries_, *header);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].number, 1u);
  EXPECT_EQ((*entries)[0].firstLba, 2048u);
  EXPECT_EQ((*entries)[0].lastLba, 18431u);
  EXPECT_EQ((*entries)[1].number, 2u);
  EXPECT_EQ((*entries)[1].firstLba, 18432u);
  // One flipped bit in the array: its CRC no longer matches.
  entries_[40] ^= std::byte{1};
  EXPECT_FALSE(undel::drives::ParseGptEntries(entries_, *header));
  // One 128-byte entry is less than the 128 × 128 bytes the header declares, so this short span is
  // refused too.
  EXPECT_FALSE(
      undel::drives::ParseGptEntries(std::span(entries_).first(128), *header));
}

TEST_F(GptHeaderTest, RefusesAHeaderThatDoesNotCheckOut) {
  // The signature case is the fixture's signature value with its lowest bit flipped.
  struct Case {
    const char* name;
    size_t offset;
    uint64_t value;
    int width;    // 4 or 8 bytes
    bool fixCrc;  // the change is made to look valid
  } const cases[] = {
      {"signature", 0, 0x5452415020494645 ^ 1, 8, true},
      {"crc", 16, 0x12345678, 4, false},
      {"header smaller than its fields", 12, 91, 4, true},
      {"header larger than its block", 12, 513, 4, true},
      {"not at LBA 1", 24, 2, 8, true},
      {"entries inside the header", 72, 1, 8, true},
      {"no entries", 80, 0, 4, true},
      {"entries too small", 84, 120, 4, true},
      {"entry size not a multiple of 8", 84, 132, 4, true},
      {"entry array too large", 80, 0xFFFFFFFF, 4, true},
  };
  // Each case starts from the untouched block and changes one field. With fixCrc the header CRC is
  // recomputed, so the field's own check must refuse it; the header-size cases at offset 12 keep
  // the old CRC.
  const std::array<std::byte, 512> good = block_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block_ = good;
    if (c.width == 8) {
      Put64(c.offset, c.value);
    } else {
      Put32(c.offset, static_cast<uint32_t>(c.value));
    }
    if (c.fixCrc && c.offset != 12) FixCrc();
    EXPECT_FALSE(undel::drives::ParseGptHeader(block_));
  }
  block_ = good;
  EXPECT_TRUE(undel::drives::ParseGptHeader(block_));
  // The untouched block still parses, while 60 bytes are fewer than the 92 its fields need.
  EXPECT_FALSE(undel::drives::ParseGptHeader(std::span(block_).first(60)));
}

// The form is source/partition-N or source/offset-N with N in plain decimal, taken only when the
// source is an existing file. Partition numbers start at 1 and fit in 32 bits, so 4294967296 is
// refused. Offsets use the full 64-bit range.
TEST(PartitionPath, TakesTheFormOnlyBelowAnImageOrDevice) {
  undel::testing::TempDir folder;
  const std::string image = (folder.path() / "disk.img").string();
  undel::testing::WriteFile(image, std::vector<uint8_t>(4096));
  const auto parsed =
      undel::drives::ParseInnerVolumePath(image + "/partition-12");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->sourcePath, image);
  EXPECT_EQ(parsed->kind, undel::drives::InnerVolumePath::Kind::kPartition);
  EXPECT_EQ(parsed->value, 12u);
  const auto offset = undel::drives::ParseInnerVolumePath(
      image + "/offset-18446744073709551615");
  ASSERT_TRUE(offset);
  EXPECT_EQ(offset->value, UINT64_MAX);
  // Refused: zero, leading zeros, no digits, too large, trailing text, a space, a capital P, a
  // trailing slash, a folder as source, and no source at all.
  for (const std::string& path :
       {image + "/partition-0", image + "/partition-007", image + "/partition-",
        image + "/partition-4294967296", image + "/partition-1x",
        image + "/offset-18446744073709551616", image + "/offset- 1",
        image + "/Partition-1", image + "/partition-1/",
        folder.path().string() + "/partition-1", std::string("/partition-1"),
        std::string("partition-1")}) {
    EXPECT_FALSE(undel::drives::ParseInnerVolumePath(path)) << path;
  }
  // The builders join source and number in the same forms the parser reads.
  EXPECT_EQ(undel::drives::PartitionPath("/dev/loop0", 5),
            "/dev/loop0/partition-5");
  EXPECT_EQ(undel::drives::OffsetPath("disk.img", 1048576),
            "disk.img/offset-1048576");
}

// The header and blank line are skipped. The ram, sr, zram and 250:99 lines are all dropped, and
// loop0 stays only if /dev/loop0 is a block device numbered 7:0, so the expected count is 0 or 1.
TEST(BlockDevices, LeavesOutRamDisksZramAndOpticalDrives) {
  TempDir folder;
  WriteText(folder.path() / "partitions",
            "major minor  #blocks  name\n"
            "\n"
            "   1        0      65536 ram0\n"
            "  11        0    1048575 sr0\n"
            " 252        0    4194304 zram0\n"
            " 250       99          1 undelex-none\n"
            "   7        0      16384 loop0\n");
  const std::vector<BlockDevice> devices =
      undel::drives::ListBlockDevices((folder.path() / "partitions").c_str());
  struct stat loop {};
  const bool hasLoop0 = ::stat("/dev/loop0", &loop) == 0 &&
                        S_ISBLK(loop.st_mode) && loop.st_rdev == makedev(7, 0);
  ASSERT_EQ(devices.size(), hasLoop0 ? 1u : 0u);
  if (hasLoop0) {
    EXPECT_EQ(devices[0].path, "/dev/loop0");
    EXPECT_EQ(devices[0].device, makedev(7, 0));
  }
}

// Bit i, lowest bit of each byte first, stands for cluster firstCluster + i. With {0x00, 0x01} and
// limit 12, bit 8 is set and bits 12 to 15 lie past the volume, leaving 11 clear. From cluster 96
// with limit 100, only 4 of the 8 bits count.
TEST(FreeSpace, CountsClearBitsBelowTheLastCluster) {
  struct Case {
    std::vector<uint8_t> bits;
    uint64_t firstCluster;
    uint64_t clusterLimit;
    uint64_t clear;
  } const cases[] = {
      {{0x00}, 0, 100, 8},
      {{0xFF, 0x0F}, 0, 100, 4},
      // The volume ends inside the second byte: its high bits are padding,
      // clear or set.
      {{0x00, 0x00}, 0, 12, 12},
      {{0x00, 0xF0}, 0, 12, 12},
      {{0x00, 0x01}, 0, 12, 11},
      {{0x00}, 96, 100, 4},
      {{0x00}, 100, 100, 0},
      {{}, 0, 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        undel::drives::CountClearBits(c.bits, c.firstCluster, c.clusterLimit),
        c.clear)
        << c.firstCluster << " " << c.clusterLimit;
  }
}

// One 512-byte sector per FAT and one per cluster, so the FAT's own size caps how many entries can
// be counted.
undel::fat::FatGeometry FatGeometryOf(uint16_t fatType, uint32_t dataClusters) {
  undel::fat::FatGeometry geometry;
  geometry.fatType = fatType;
  geometry.bytesPerSector = 512;
  geometry.sectorsPerCluster = 1;
  geometry.sectorsPerFat = 1;
  geometry.dataClusters = dataClusters;
  return geometry;
}

// Entries 0 and 1 are reserved and not counted. The 10 data entries are masked to their low 28
// bits, so 0xF0000000 and 0x10000000 read as 0 and count as free; with the four zeros that makes
// 6.
TEST(FreeSpace, Fat32EntriesIgnoreTheirTopFourBits) {
  const undel::fat::FatGeometry geometry =
      FatGeometryOf(undel::fat::kFat32, 10);
  const std::vector<uint32_t> table = {
      0x0FFFFFF8, 0x0FFFFFFF,  // reserved entries 0 and 1
      0x00000000, 0xF0000000, 0x10000000, 0x00000004, 0x0FFFFFFF,
      0x00000000, 0x00000007, 0x0FFFFFF7, 0x00000000, 0x00000000};
  EXPECT_EQ(undel::drives::CountFreeFatEntries(geometry, table), 6u);
}

TEST(FreeSpace, CountsOnlyClustersTheFatCovers) {
  // One 512-byte sector of FAT12 holds 341 entries, of FAT16 256: a boot
  // sector that claims more clusters cannot make the rest free.
  const std::vector<uint32_t> zeros(1002, 0);
  // FAT12: 512 × 8 / 12 = 341 entries, less the 2 reserved, gives 339. FAT16: 256 − 2 = 254. With
  // only 100 data clusters the FAT holds them all, giving 100.
  EXPECT_EQ(undel::drives::CountFreeFatEntries(
                FatGeometryOf(undel::fat::kFat12, 1000), zeros),
            339u);
  EXPECT_EQ(undel::drives::CountFreeFatEntries(
                FatGeometryOf(undel::fat::kFat16, 1000), zeros),
            254u);
  EXPECT_EQ(undel::drives::CountFreeFatEntries(
                FatGeometryOf(undel::fat::kFat16, 100), zeros),
            100u);
}

// A copy of the NTFS fixture with the byte range of its $Bitmap found
// through the volume's own records.
class NtfsBitmapTest : public ::testing::Test {
 protected:
  // Reads the boot sector and applies its sector size, loads the MFT extents, then finds the
  // $Bitmap data extents. The fixture keeps the bitmap in one run, so its byte range is that run's
  // clusters times the cluster size.
  void SetUp() override {
    image_ = folder_.path() / "ntfs.img";
    fs::copy_file(FixtureImage("ntfs"), image_);
    undel::ErrorRecord errors;
    undel::VolumeReader volume(errors);
    ASSERT_TRUE(volume.Open(image_.u16string()));
    std::array<std::byte, undel::ntfs::kBootSectorSize> bootSector{};
    ASSERT_TRUE(volume.ReadAt(0, bootSector));
    const auto geometry = undel::ntfs::ParseNtfsBootSector(bootSector);
    ASSERT_TRUE(geometry);
    geometry_ = *geometry;
    volume.SetBytesPerSector(geometry_.bytesPerSector);
    undel::ntfs::MftMap mft(geometry_);
    undel::Arena arena;
    undel::ntfs::VolumeRecordSource source(volume);
    undel::ntfs::AttributeListResolver lists(geometry_, source, mft, errors);
    undel::ntfs::RecordDecoder decoder(
        geometry_, errors, arena, [] { return false; }, &lists);
    ExtentList extents{};
    ASSERT_TRUE(undel::ntfs::LoadMftExtents(decoder, source, geometry_,
                                            volume.SizeInBytes(), mft));
    ASSERT_TRUE(undel::ntfs::FindVolumeBitmap(decoder, source, geometry_, mft,
                                              volume.SizeInBytes(), extents));
    const uint64_t extentCount = extents.extentCount;  // packed: copied
    ASSERT_EQ(extentCount, 1u);
    const Extent extent = *extents.firstExtent->extent;
    bitmapOffset_ = extent.startCluster * geometry_.clusterBytes();
    bitmapBytes_ = extent.clusterCount * geometry_.clusterBytes();
  }

  // Overwrites the whole bitmap run in the copied image, so every bit, padding included, takes the
  // same value.
  void FillBitmap(uint8_t value) {
    std::fstream file(image_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(bitmapOffset_));
    const std::string bytes(bitmapBytes_, static_cast<char>(value));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
  }

  TempDir folder_;
  fs::path image_;
  undel::ntfs::NtfsGeometry geometry_;
  uint64_t bitmapOffset_ = 0;
  uint64_t bitmapBytes_ = 0;
};

TEST_F(NtfsBitmapTest, AClearBitmapMakesEveryClusterFreeAndNoMore) {
  FillBitmap(0x00);
  // The bitmap has bits past the last cluster; they are not clusters.
  EXPECT_GT(bitmapBytes_ * 8, geometry_.volumeClusters());
  // Every cluster is free, giving volume clusters × cluster bytes.
  EXPECT_EQ(undel::drives::ReadFreeBytes(image_.string()),
            geometry_.volumeClusters() * geometry_.clusterBytes());
}

TEST_F(NtfsBitmapTest, AFullBitmapLeavesNothingFree) {
  FillBitmap(0xFF);
  EXPECT_EQ(undel::drives::ReadFreeBytes(image_.string()), 0u);
}

TEST_F(NtfsBitmapTest, AnUnreadableBitmapCountsAsInUse) {
  FillBitmap(0x00);
  // The image ends where the bitmap begins: its records are still there,
  // its clusters are not.
  fs::resize_file(image_, bitmapOffset_);
  // A file that is neither NTFS nor FAT gives no value. A volume that parses but has an unreadable
  // bitmap gives a value of 0 instead.
  EXPECT_EQ(undel::drives::ReadFreeBytes(image_.string()), 0u);
}

TEST(FreeSpace, RefusesWhatIsNeitherNtfsNorFat) {
  TempDir folder;
  // A 64 KiB run of zeros, a missing file and a 4-byte file all give no value.
  WriteText(folder.path() / "zeros", std::string(1 << 16, '\0'));
  EXPECT_FALSE(
      undel::drives::ReadFreeBytes((folder.path() / "zeros").string()));
  EXPECT_FALSE(
      undel::drives::ReadFreeBytes((folder.path() / "absent").string()));
  // A file too short to hold a boot sector.
  WriteText(folder.path() / "short", "NTFS");
  EXPECT_FALSE(
      undel::drives::ReadFreeBytes((folder.path() / "short").string()));
}

TEST(PathLookup, AnswersForTheNearestExistingPart) {
  TempDir folder;
  struct stat expected {};
  ASSERT_EQ(::stat(folder.path().c_str(), &expected), 0);
  // None of a/b/c exists, so the lookup climbs to the temp folder and returns its stat. An empty
  // path has nothing to climb to.
  const auto found =
      undel::drives::StatNearestExisting((folder.path() / "a/b/c").string());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->st_ino, expected.st_ino);
  EXPECT_FALSE(undel::drives::StatNearestExisting(""));

  fs::create_directory(folder.path() / "real");
  fs::create_directory_symlink(folder.path() / "real", folder.path() / "link");
  const std::string real = fs::canonical(folder.path() / "real").string();
  // The symlink and the .. in the existing part are resolved, the missing tail new is kept, and
  // the trailing slash is dropped.
  EXPECT_EQ(undel::drives::CanonicalPath(
                (folder.path() / "link/../link/new/").string()),
            real + "/new");
}

TEST(VolumeRoot, IsTheMountPointAboveAPathWithASlash) {
  // Uses the machine's own mount table, where /proc is a mount point. The path below it need not
  // exist, and the root is written with a trailing slash, while / stays /.
  const MountTable table = MountTable::Load();
  EXPECT_EQ(undel::drives::VolumeRootOf("/proc/self/status", table), "/proc/");
  EXPECT_EQ(undel::drives::VolumeRootOf("/proc/undelex-none/x", table),
            "/proc/");
  EXPECT_EQ(undel::drives::VolumeRootOf("/", table), "/");
}

// The image case of the scanned-volume check: no mount needed.
TEST(WriteReach, ReachesAnImageOnlyThroughTheImageItself) {
  TempDir folder;
  const fs::path image = folder.path() / "volume.img";
  fs::copy_file(FixtureImage("fat12"), image);
  fs::create_directory(folder.path() / "out");
  fs::create_symlink(image, folder.path() / "alias");
  const MountTable table = MountTable::Load();
  // A target reaches the image when it is the image, resolves to it through a symlink, or has the
  // image as its nearest existing part. Folders beside or above it, and an empty path, do not.
  struct Case {
    fs::path target;
    bool reaches;
  } const cases[] = {
      {image, true},
      {image / "sub", true},  // below the image: its nearest part is it
      {folder.path() / "alias", true},
      {folder.path() / "out", false},
      {folder.path() / "out/new/deeper", false},
      {folder.path(), false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(undel::drives::WritesReachVolume(c.target.string(),
                                               image.string(), table),
              c.reaches)
        << c.target;
  }
  // Against a volume path that does not exist, even the image itself is not reached.
  EXPECT_FALSE(undel::drives::WritesReachVolume(
      image.string(), (folder.path() / "absent.img").string(), table));
}

}  // namespace
