// Whole disks and disk images with a partition table (tests/data mbr-disk
// and gpt-disk, whose partitions hold copies of the fixture volumes): the
// table through GetPartitionInfo and against The Sleuth Kit's mmls, the
// partition paths through every export that takes a volume path, and the
// command line's drives, scan and recover with --partition and --offset.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/text.h"
#include "interfaces/undelcore.h"
#include "tests/cli_run.h"
#include "tests/command_run.h"
#include "tests/drive_queries.h"
#include "tests/fixtures.h"
#include "tests/output_files.h"
#include "tests/scan_results.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;
using undel::cli::EngineText;

// One partition as <disk>.partitions.tsv describes it.
struct Placed {
  uint32_t number = 0;
  uint64_t start = 0;
  uint64_t length = 0;
  std::string volume;  // the fixture copied there
};

std::vector<Placed> PlacedVolumes(const std::string& disk) {
  std::ifstream in(fs::path(UNDEL_TEST_DATA_DIR) / (disk + ".partitions.tsv"));
  std::vector<Placed> placed;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Placed p;
    fields >> p.number >> p.start >> p.length >> p.volume;
    placed.push_back(p);
  }
  return placed;
}

using CliRun = CapturedRun;

// The item objects of `scan --all --json`, by path, without the summary.
std::map<std::string, nlohmann::json> ScannedItems(const std::string& output) {
  std::map<std::string, nlohmann::json> items;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object["type"] == "item") items[object["path"]] = object;
  }
  return items;
}

// A writable copy of a fixture, for the tests that damage it.
fs::path CopyOf(const std::string& fixture, const TempDir& folder) {
  const fs::path copy = folder.path() / (fixture + ".img");
  fs::copy_file(FixtureImage(fixture), copy);
  return copy;
}

void PatchBytes(const fs::path& image, uint64_t offset,
                const std::vector<uint8_t>& bytes) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// ---- the table ----------------------------------------------------------

struct TableCase {
  const char* disk;
  const char* kind;
  // number:fileSystem:state for every entry, in order.
  std::vector<std::tuple<uint32_t, std::string, uint8_t>> entries;
};

class PartitionTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(PartitionTableTest, ListsEveryEntryWhereTheDiskWasMadeToHaveIt) {
  const TableCase& c = GetParam();
  const std::string image = FixtureImage(c.disk).string();
  const std::vector<PartitionEntry> entries = PartitionEntries(image);
  ASSERT_EQ(entries.size(), c.entries.size());
  const std::vector<Placed> placed = PlacedVolumes(c.disk);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [number, fileSystem, state] = c.entries[i];
    SCOPED_TRACE(number);
    EXPECT_EQ(entries[i].tableKind, c.kind);
    EXPECT_EQ(entries[i].number, number);
    EXPECT_EQ(entries[i].fileSystem, fileSystem);
    EXPECT_EQ(entries[i].state, state);
    EXPECT_EQ(entries[i].volumePath,
              image + "/partition-" + std::to_string(number));
    for (const Placed& p : placed) {
      if (p.number != number) continue;
      EXPECT_EQ(entries[i].start, p.start);
      EXPECT_EQ(entries[i].length, p.length);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, PartitionTableTest,
    ::testing::Values(
        TableCase{"mbr-disk",
                  "MBR",
                  {{1, "FAT", kUndelPartitionInside},
                   {2, "", kUndelPartitionExtended},
                   {5, "NTFS", kUndelPartitionInside}}},
        TableCase{"gpt-disk",
                  "GPT",
                  {{1, "NTFS", kUndelPartitionInside},
                   {2, "FAT", kUndelPartitionInside}}},
        // 4096-byte sectors: the LBAs count 4 KiB blocks.
        TableCase{"gpt-4k-disk", "GPT", {{1, "FAT", kUndelPartitionInside}}}),
    [](const auto& info) {
      std::string name = info.param.disk;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// mmls lists the partitions it finds as "NNN:  SLOT  start end length
// description" with numbers in the slot column; the metadata and
// unallocated rows carry "Meta" and "-------" there.
TEST(PartitionTable, AgreesWithTheSleuthKit) {
  if (!HasTool("mmls")) GTEST_SKIP() << "mmls is missing";
  const std::pair<const char*, uint64_t> disks[] = {
      {"mbr-disk", 512}, {"gpt-disk", 512}, {"gpt-4k-disk", 4096}};
  for (const auto& [disk, sectorBytes] : disks) {
    SCOPED_TRACE(disk);
    const std::string image = FixtureImage(disk).string();
    // mmls is told the sector size: an image does not say it.
    const std::optional<std::string> out = RunCommand(
        "mmls -b " + std::to_string(sectorBytes) + " " + ShellQuote(image));
    ASSERT_TRUE(out);
    std::vector<std::pair<uint64_t, uint64_t>> peer;
    const std::regex row(
        "^\\d+:\\s+\\d+(:\\d+)?\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s");
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) {
      std::smatch match;
      if (std::regex_search(line, match, row)) {
        peer.emplace_back(std::stoull(match[2]) * sectorBytes,
                          std::stoull(match[3]) * sectorBytes);
      }
    }
    std::vector<std::pair<uint64_t, uint64_t>> ours;
    for (const PartitionEntry& entry : PartitionEntries(image)) {
      // mmls shows the extended partition as metadata, not as a slot.
      if (entry.state == kUndelPartitionExtended) continue;
      ours.emplace_back(entry.start, entry.length);
    }
    EXPECT_EQ(ours, peer) << *out;
  }
}

TEST(PartitionTable, AVolumeImageHasNone) {
  for (const char* volume : {"sample", "fat12", "fat16"}) {
    EXPECT_TRUE(PartitionEntries(FixtureImage(volume).string()).empty())
        << volume;
  }
  EXPECT_TRUE(PartitionEntries("/nonexistent/disk.img").empty());
  EXPECT_EQ(GetPartitionInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
            0);
}

TEST(PartitionTable, ADamagedPrimaryGptHeaderIsReadFromTheBackup) {
  TempDir folder;
  const fs::path disk = CopyOf("gpt-disk", folder);
  // The primary header's signature ("EFI PART" at LBA 1) broken.
  PatchBytes(disk, 512, {'X', 'X', 'X', 'X'});
  const std::vector<PartitionEntry> entries = PartitionEntries(disk.string());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].fileSystem, "NTFS");
  EXPECT_EQ(entries[1].fileSystem, "FAT");
  const Info info = DriverInfo(disk.string() + "/partition-2");
  EXPECT_EQ(info.result, 1);
  EXPECT_EQ(info.totalBytes, 1474560u);
  const ScanOutcome scan = ScanNtfs(disk.string() + "/partition-1");
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_FALSE(scan.items.empty());
  ClearRecovery();
}

TEST(PartitionTable, AnEntryPastTheEndIsReportedNotOffered) {
  TempDir folder;
  const fs::path disk = CopyOf("mbr-disk", folder);
  // The first MBR entry (at 0x1BE) made to start at sector 2^24 (8 GiB),
  // far past the end of the 28 MiB disk.
  PatchBytes(disk, 0x1BE + 8, Le32(1u << 24));
  const std::vector<PartitionEntry> entries = PartitionEntries(disk.string());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].number, 1u);
  EXPECT_EQ(entries[0].state, kUndelPartitionPastEnd);
  EXPECT_EQ(entries[0].start, uint64_t{1} << 33);
  EXPECT_EQ(entries[0].length, 0u);
  EXPECT_EQ(DriverInfo(disk.string() + "/partition-1").result, 0);

  const CliRun drives = Cli("drives " + ShellQuote(disk.string()));
  EXPECT_EQ(drives.out.find("partition 1"), std::string::npos) << drives.out;
  EXPECT_NE(drives.out.find("partition 5"), std::string::npos) << drives.out;
  const CliRun scan =
      Cli("scan " + ShellQuote(disk.string()) + " --partition 1");
  EXPECT_EQ(scan.status, 2);
  EXPECT_NE(scan.err.find("partition 1 starts past the end of the disk; MBR "
                          "disk: 3 partitions: 1 past the end of the disk"),
            std::string::npos)
      << scan.err;
}

// CRC-32 (IEEE 802.3, reflected), as the GPT header and entry array carry.
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

std::vector<uint8_t> ReadBytes(const fs::path& image, uint64_t offset,
                               size_t count) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()),
          static_cast<std::streamsize>(count));
  return bytes;
}

// A GPT entry past the end of the disk in a table that checks out, CRCs
// and all (libblkid would leave it out without a word): it is reported,
// not offered, and the other entries stay.
TEST(PartitionTable, AGptEntryPastTheEndIsReportedNotOffered) {
  TempDir folder;
  const fs::path disk = CopyOf("gpt-disk", folder);
  // Header fields: CRC at 16, backup LBA at 32, entries LBA at 72, entry
  // count at 80, entry size at 84, entries CRC at 88; an entry's first LBA
  // at 32 and last LBA at 40.
  const auto patch = [&](uint64_t headerLba) {
    std::vector<uint8_t> header = ReadBytes(disk, headerLba * 512, 92);
    uint64_t entriesLba = 0, backupLba = 0;
    uint32_t count = 0, size = 0;
    std::memcpy(&backupLba, &header[32], 8);
    std::memcpy(&entriesLba, &header[72], 8);
    std::memcpy(&count, &header[80], 4);
    std::memcpy(&size, &header[84], 4);
    std::vector<uint8_t> entries =
        ReadBytes(disk, entriesLba * 512, size_t{count} * size);
    const uint64_t first = uint64_t{1} << 24, last = first + 100;
    std::memcpy(&entries[size + 32], &first, 8);
    std::memcpy(&entries[size + 40], &last, 8);
    PatchBytes(disk, entriesLba * 512, entries);
    const std::vector<uint8_t> entriesCrc = Le32(Crc32(entries));
    std::copy(entriesCrc.begin(), entriesCrc.end(), header.begin() + 88);
    std::fill(header.begin() + 16, header.begin() + 20, 0);
    const std::vector<uint8_t> headerCrc = Le32(Crc32(header));
    std::copy(headerCrc.begin(), headerCrc.end(), header.begin() + 16);
    PatchBytes(disk, headerLba * 512, header);
    return backupLba;
  };
  patch(patch(1));
  const std::vector<PartitionEntry> entries = PartitionEntries(disk.string());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 1u);
  EXPECT_EQ(entries[0].fileSystem, "NTFS");
  EXPECT_EQ(entries[1].number, 2u);
  EXPECT_EQ(entries[1].state, kUndelPartitionPastEnd);
  EXPECT_EQ(entries[1].start, uint64_t{1} << 33);
  EXPECT_EQ(DriverInfo(disk.string() + "/partition-2").result, 0);
  const CliRun scan =
      Cli("scan " + ShellQuote(disk.string()) + " --partition 2");
  EXPECT_EQ(scan.status, 2);
  EXPECT_NE(scan.err.find("2 past the end of the disk"), std::string::npos)
      << scan.err;
}

// An image that ends before the disk did (ddrescue stopped early): the
// backup GPT header is gone and the table's usable area reaches past the
// image's end. The primary table still tells where the partitions are.
TEST(PartitionTable, AGptImageCutShortKeepsItsPartitions) {
  TempDir folder;
  const fs::path disk = CopyOf("gpt-disk", folder);
  // Partition 2 covers 9 MiB to 9 MiB + 1440 KiB.
  fs::resize_file(disk, 10u << 20);
  const std::vector<PartitionEntry> entries = PartitionEntries(disk.string());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].tableKind, "GPT");
  EXPECT_EQ(entries[0].state, kUndelPartitionInside);
  EXPECT_EQ(entries[1].state, kUndelPartitionTruncated);
  EXPECT_EQ(entries[1].length, (10u << 20) - 18432u * 512);
  const CliRun scan =
      Cli("scan " + ShellQuote(disk.string()) + " --partition 1 --all --json");
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_FALSE(ScannedItems(scan.out).empty());
  // The FAT of the cut partition counts clusters the image no longer
  // holds: free space stays within what is there.
  const Info cut = DriverInfo(disk.string() + "/partition-2");
  EXPECT_EQ(cut.result, 1);
  EXPECT_EQ(cut.totalBytes, (10u << 20) - 18432u * 512);
  EXPECT_LE(cut.freeBytes, cut.totalBytes);
}

TEST(PartitionTable, APartitionCutShortByTheImageEndIsOfferedAsFarAsItGoes) {
  TempDir folder;
  const fs::path disk = CopyOf("mbr-disk", folder);
  // Partition 5 covers 18-26 MiB: an image that ends at 24 MiB holds only
  // its first 6 MiB.
  fs::resize_file(disk, 24u << 20);
  const std::vector<PartitionEntry> entries = PartitionEntries(disk.string());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].number, 5u);
  EXPECT_EQ(entries[2].state, kUndelPartitionTruncated);
  EXPECT_EQ(entries[2].length, 6u << 20);
  EXPECT_EQ(entries[2].fileSystem, "NTFS");
  const Info info = DriverInfo(disk.string() + "/partition-5");
  EXPECT_EQ(info.result, 1);
  EXPECT_EQ(info.totalBytes, 6u << 20);
}

// ---- partition paths through the exports --------------------------------

struct PartitionCase {
  const char* disk;
  uint32_t number;
  const char* volume;      // the fixture copied into the partition
  const char* fileSystem;  // GetDriverInfo's answer
};

const PartitionCase kPartitions[] = {
    {"mbr-disk", 1, "fat16", "FAT"},    {"mbr-disk", 5, "sample", "NTFS"},
    {"gpt-disk", 1, "sample", "NTFS"},  {"gpt-disk", 2, "fat12", "FAT"},
    {"gpt-4k-disk", 1, "fat12", "FAT"},
};

class PartitionPathTest : public ::testing::TestWithParam<PartitionCase> {
 protected:
  std::string DiskImage() const {
    return FixtureImage(GetParam().disk).string();
  }
  std::string PartitionPath() const {
    return DiskImage() + "/partition-" + std::to_string(GetParam().number);
  }
};

TEST_P(PartitionPathTest, DriverInfoAnswersAsForTheVolumeCopiedThere) {
  const Info partition = DriverInfo(PartitionPath());
  const Info volume = DriverInfo(FixtureImage(GetParam().volume).string());
  ASSERT_EQ(partition.result, 1);
  ASSERT_EQ(volume.result, 1);
  EXPECT_EQ(partition.volumeName, PartitionPath());
  EXPECT_EQ(partition.fileSystem, GetParam().fileSystem);
  EXPECT_EQ(partition.totalBytes,
            fs::file_size(FixtureImage(GetParam().volume)));
  EXPECT_EQ(partition.freeBytes, volume.freeBytes);
  EXPECT_EQ(partition.freeToCaller, volume.freeToCaller);
}

TEST_P(PartitionPathTest, ScanListsWhatTheScanOfTheVolumeListsAndItsManifest) {
  const CliRun partition =
      Cli("scan " + ShellQuote(DiskImage()) + " --partition " +
          std::to_string(GetParam().number) + " --all --json");
  ASSERT_EQ(partition.status, 0) << partition.err;
  const CliRun volume =
      Cli("scan " + ShellQuote(FixtureImage(GetParam().volume).string()) +
          " --all --json");
  ASSERT_EQ(volume.status, 0) << volume.err;
  const auto found = ScannedItems(partition.out);
  EXPECT_EQ(found, ScannedItems(volume.out));
  // Every live item of the manifest, at its path, with its size.
  size_t compared = 0;
  for (const ManifestItem& item : LoadManifest(GetParam().volume)) {
    if (item.deleted) continue;
    SCOPED_TRACE(item.path);
    const auto at = found.find(item.path);
    ASSERT_NE(at, found.end());
    EXPECT_EQ(at->second["directory"], item.isDirectory);
    if (!item.isDirectory) {
      EXPECT_EQ(at->second["size"], item.size);
    }
    ++compared;
  }
  EXPECT_GT(compared, 5u);
}

TEST_P(PartitionPathTest, RecoveryWritesTheDeletedFilesByteForByte) {
  TempDir out;
  const CliRun run = Cli("recover " + ShellQuote(DiskImage()) +
                         " --partition " + std::to_string(GetParam().number) +
                         " --to " + ShellQuote(out.path().string()));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto files = OutputFiles(out.path());
  size_t exact = 0;
  for (const ManifestItem& item : LoadManifest(GetParam().volume)) {
    if (!item.deleted || item.isDirectory || item.HasNote("overwritten")) {
      continue;
    }
    const auto written = files.find(item.path);
    if (written == files.end()) continue;  // under another name or folder
    EXPECT_EQ(written->second, item.sha256) << item.path;
    ++exact;
  }
  EXPECT_GT(exact, 0u);
}

INSTANTIATE_TEST_SUITE_P(Partitions, PartitionPathTest,
                         ::testing::ValuesIn(kPartitions),
                         [](const auto& info) {
                           std::string name = info.param.disk;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + "_" +
                                  std::to_string(info.param.number);
                         });

TEST(PartitionPath, NtfsScanThroughTheExportsMatchesTheManifest) {
  const std::string path = FixtureImage("mbr-disk").string() + "/partition-5";
  const ScanOutcome scan = ScanNtfs(path);
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;
  size_t compared = 0;
  for (const ManifestItem& item : LoadManifest("sample")) {
    if (item.HasNote("orphan") || item.HasNote("record-reused")) continue;
    const auto found = scan.items.find(item.path);
    if (found == scan.items.end()) continue;  // below an orphaned folder
    SCOPED_TRACE(item.path);
    EXPECT_EQ(found->second.isDeleted, item.deleted);
    EXPECT_EQ(found->second.recordNumber, std::stoul(item.record));
    EXPECT_EQ(found->second.modified, item.mtime);
    if (!item.isDirectory) {
      EXPECT_EQ(found->second.size, item.size);
    }
    ++compared;
  }
  EXPECT_GT(compared, 10u);
  ClearRecovery();
}

TEST(PartitionPath, TheImageHoldingTheScannedPartitionIsOnTheScannedVolume) {
  TempDir folder;
  const fs::path disk = CopyOf("gpt-disk", folder);
  fs::create_directory(folder.path() / "out");
  const ScanOutcome scan = ScanNtfs(disk.string() + "/partition-1");
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(CheckCurrentDriver(Wide(disk.string()).c_str()), 1);
  EXPECT_EQ(CheckCurrentDriver(Wide((folder.path() / "out").string()).c_str()),
            0);
  ClearRecovery();
}

TEST(PartitionPath, ReadsStopAtThePartitionEnd) {
  // gpt-disk's partition 2 (1.41 MiB of FAT12) is followed by free space:
  // a volume at offset 0 of the disk is no file system, and the offset
  // form reaches the partition's volume from the disk.
  const std::string disk = FixtureImage("gpt-disk").string();
  const Info offset =
      DriverInfo(disk + "/offset-" + std::to_string(18432 * 512));
  EXPECT_EQ(offset.result, 1);
  EXPECT_EQ(offset.fileSystem, "FAT");
  EXPECT_EQ(offset.totalBytes, fs::file_size(disk) - 18432u * 512);
  // Past the end, and forms that are no partition path.
  for (const std::string& bad :
       {disk + "/offset-" + std::to_string(fs::file_size(disk)),
        disk + "/partition-3", disk + "/partition-0", disk + "/partition-01",
        disk + "/partition-", disk + "/partition-+1", disk + "/offset--1",
        disk + "/partition-99999999999999999999"}) {
    EXPECT_EQ(DriverInfo(bad).result, 0) << bad;
  }
}

struct WholeDiskCase {
  const char* disk;
  const char* text;
};

class WholeDiskScanTest : public ::testing::TestWithParam<WholeDiskCase> {};

TEST_P(WholeDiskScanTest, FailsWithATextNamingThePartitions) {
  const std::string disk = FixtureImage(GetParam().disk).string();
  for (const bool ntfs : {true, false}) {
    SCOPED_TRACE(ntfs ? "NTFS" : "FAT");
    SetNtfs(ntfs ? 1 : 0);
    const std::u16string path = Wide(disk);
    ASSERT_EQ(ntfs ? ProcNtfs(u"x", path.c_str(), 0, 0)
                   : ProcFat(u"x", path.c_str(), 0),
              1);
    uint8_t finished = 0;
    for (int wait = 0; wait < 5000 && !finished; ++wait) {
      GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  &finished);
      usleep(1000);
    }
    ASSERT_TRUE(finished);
    EngineText text;
    int32_t code = 0;
    GetLastEngineError(&code, text.slot());
    EXPECT_EQ(code, 3001);
    EXPECT_EQ(text.utf8(), GetParam().text);
  }
  ClearRecovery();
}

INSTANTIATE_TEST_SUITE_P(
    Disks, WholeDiskScanTest,
    ::testing::Values(
        WholeDiskCase{"mbr-disk",
                      "MBR disk: 3 partitions: 1 FAT, 2 extended, 5 NTFS"},
        WholeDiskCase{"gpt-disk", "GPT disk: 2 partitions: 1 NTFS, 2 FAT"}),
    [](const auto& info) {
      std::string name = info.param.disk;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(WholeDisk, ADiskWithoutNtfsOrFatSaysWhatItHolds) {
  TempDir folder;
  const fs::path disk = CopyOf("gpt-disk", folder);
  // Both volumes' boot sectors wiped: the table stays, the file systems go.
  PatchBytes(disk, 2048 * 512, std::vector<uint8_t>(512, 0));
  PatchBytes(disk, 18432 * 512, std::vector<uint8_t>(512, 0));
  const CliRun scan = Cli("scan " + ShellQuote(disk.string()));
  EXPECT_EQ(scan.status, 2);
  EXPECT_NE(scan.err.find("GPT disk: 2 partitions, none NTFS or FAT: 1 "
                          "unknown (8.00 MB), 2 unknown (1.41 MB)"),
            std::string::npos)
      << scan.err;
  const CliRun drives = Cli("drives " + ShellQuote(disk.string()));
  EXPECT_EQ(drives.status, 1);
  EXPECT_NE(drives.err.find("GPT disk: 2 partitions, none NTFS or FAT"),
            std::string::npos)
      << drives.err;
}

// ---- the command line ---------------------------------------------------

TEST(PartitionsCommandLine, DrivesListsTheImagesGivenOneRowPerPartition) {
  const std::string mbr = FixtureImage("mbr-disk").string();
  const std::string sample = FixtureImage("sample").string();
  const CliRun run =
      Cli("drives --json " + ShellQuote(mbr) + " " + ShellQuote(sample));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<nlohmann::json> rows;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) rows.push_back(nlohmann::json::parse(line));
  ASSERT_GE(rows.size(), 3u);
  // The images come last, in the order given.
  const auto tail = rows.end() - 3;
  EXPECT_EQ(tail[0]["disk"], mbr + ", partition 1");
  EXPECT_EQ(tail[0]["volume"], mbr + "/partition-1");
  EXPECT_EQ(tail[0]["fileSystem"], "FAT");
  EXPECT_EQ(tail[0]["totalBytes"], 16u << 20);
  EXPECT_EQ(tail[1]["disk"], mbr + ", partition 5");
  EXPECT_EQ(tail[1]["fileSystem"], "NTFS");
  EXPECT_EQ(tail[2]["disk"], sample);
  EXPECT_EQ(tail[2]["volume"], sample);

  const CliRun table = Cli("drives " + ShellQuote(mbr));
  EXPECT_NE(table.out.find(mbr + ", partition 5"), std::string::npos);
  const CliRun missing = Cli("drives /nonexistent/disk.img");
  EXPECT_EQ(missing.status, 1);
}

TEST(PartitionsCommandLine, ChoosingAPartitionOrAnOffset) {
  const std::string disk = FixtureImage("mbr-disk").string();
  const std::string volume = FixtureImage("sample").string();
  const CliRun whole = Cli("scan " + ShellQuote(volume) + " --all --json");
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The same volume by its number, its partition path and its offset.
  for (const std::string& source :
       {ShellQuote(disk) + " --partition 5", ShellQuote(disk + "/partition-5"),
        ShellQuote(disk) + " --offset " + std::to_string(36864 * 512)}) {
    SCOPED_TRACE(source);
    const CliRun run = Cli("scan " + source + " --all --json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ScannedItems(run.out), ScannedItems(whole.out));
  }
}

struct RefusalCase {
  const char* name;
  std::string arguments;  // after "scan DISK"
  std::string message;
};

TEST(PartitionsCommandLine, RefusesWhatNamesNoVolumeWithTheList) {
  const std::string disk = ShellQuote(FixtureImage("mbr-disk").string());
  const std::string volume = ShellQuote(FixtureImage("sample").string());
  const std::string list =
      "MBR disk: 3 partitions: 1 FAT (16.00 MB), 2 extended, 5 NTFS (8.00 MB)";
  const RefusalCase cases[] = {
      {"whole disk", disk, list + "; choose one with --partition N"},
      {"no such partition", disk + " --partition 3",
       "no partition 3 to scan; " + list},
      {"extended partition", disk + " --partition 2",
       "partition 2 is an extended partition (the container of the logical "
       "ones), not a volume; " +
           list},
      {"volume has no table", volume + " --partition 1",
       "holds no partition table"},
      {"offset past the end", disk + " --offset 29360128",
       "--offset 29360128 lies at or past the end of the file"},
      {"both", disk + " --partition 1 --offset 0", "excludes"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Cli("scan " + c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace undel::testing
