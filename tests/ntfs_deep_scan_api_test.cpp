// The NTFS Full Scan and Unformatting Scan through the engine's exports: on
// fixture volumes that mkntfs formatted again over a populated one, on the
// plain fixture, and on hand-built volumes for what the tools cannot make.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "tests/byte_builder.h"
#include "tests/fixtures.h"
#include "tests/ntfs_record_builder.h"
#include "tests/scan_results.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Re-formatted fixtures.

class ReformattedFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(ReformattedFixture, UnformatBringsBackTheOldTreeAsDeleted) {
  const fs::path image = FixtureImage(GetParam());
  const ScanOutcome scan = ScanNtfs(image, u"old", NtfsScanKind::kUnformat);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(scan.rootName, "old");
  for (const ManifestItem& item : LoadManifest(GetParam())) {
    ASSERT_TRUE(item.deleted) << item.path;
    const auto found = scan.items.find(item.path);
    ASSERT_NE(found, scan.items.end()) << item.path;
    const FoundItem& got = found->second;
    EXPECT_TRUE(got.isListed && got.isDeleted) << item.path;
    EXPECT_EQ(got.isDirectory, item.isDirectory) << item.path;
    EXPECT_EQ(got.recordNumber, std::stoul(item.record)) << item.path;
    if (item.isDirectory) continue;
    EXPECT_EQ(got.size, item.size) << item.path;
    EXPECT_EQ(got.modified, item.mtime) << item.path;
    if (!item.HasNote("reused")) {
      EXPECT_EQ(Sha256Hex(NtfsContentOf(image, got)), item.sha256) << item.path;
    }
  }
}

TEST_P(ReformattedFixture, QuickScanSeesOnlyTheNewEmptyVolume) {
  const ScanOutcome scan = ScanNtfs(FixtureImage(GetParam()));
  ASSERT_TRUE(scan.ended);
  for (const ManifestItem& item : LoadManifest(GetParam())) {
    EXPECT_EQ(scan.items.count(item.path), 0u) << item.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReformattedFixture,
                         ::testing::Values("ntfs-reformat",
                                           "ntfs-reformat-cs"));

TEST(NtfsDeepScan, FullScanFindsTheOldRecordsInFreeClusters) {
  // Formatted again with the same cluster size: the old user records lie
  // in what is now free space, and their folders with them.
  const fs::path image = FixtureImage("ntfs-reformat");
  const ScanOutcome scan = ScanNtfs(image, u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  for (const ManifestItem& item : LoadManifest("ntfs-reformat")) {
    const auto found = scan.items.find(item.path);
    ASSERT_NE(found, scan.items.end()) << item.path;
    EXPECT_TRUE(found->second.isDeleted && found->second.isListed) << item.path;
    if (!item.isDirectory && !item.HasNote("reused")) {
      EXPECT_EQ(Sha256Hex(NtfsContentOf(image, found->second)), item.sha256)
          << item.path;
    }
  }
}

TEST(NtfsDeepScan, UnformatOfANeverReformattedVolumeMatchesTheQuickScan) {
  const fs::path image = FixtureImage("ntfs");
  const ScanOutcome quick = ScanNtfs(image);
  const ScanOutcome unformat =
      ScanNtfs(image, u"ROOT", NtfsScanKind::kUnformat);
  ASSERT_TRUE(quick.ended && unformat.ended);
  EXPECT_EQ(unformat.errorCode, 0) << unformat.errorText;
  for (const auto& [path, item] : quick.items) {
    if (!item.isListed) continue;
    const auto found = unformat.items.find(path);
    ASSERT_NE(found, unformat.items.end()) << path;
    EXPECT_TRUE(found->second.isListed) << path;
    EXPECT_EQ(found->second.isDeleted, item.isDeleted) << path;
    EXPECT_EQ(found->second.isDirectory, item.isDirectory) << path;
    EXPECT_EQ(found->second.size, item.size) << path;
    EXPECT_EQ(found->second.recordPosition, item.recordPosition) << path;
    EXPECT_EQ(found->second.freeClusters, item.freeClusters) << path;
  }
  // The extras are the records the sweep met outside the $MFT: the copies
  // of the first system records in $MFTMirr.
  for (const auto& [path, item] : unformat.items) {
    if (!item.isListed || quick.items.count(path)) continue;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    EXPECT_EQ(path[0], '$') << path;
    EXPECT_LT(item.recordNumber, 4u) << path;
  }
}

TEST(NtfsDeepScan, FullScanOfACutImageCompletesItsPass) {
  // Cut the fixture short: the free clusters past the cut cannot be read.
  const fs::path whole = FixtureImage("ntfs");
  TempDir dir;
  const fs::path cut = dir.path() / "cut.img";
  {
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> head(24 << 20);
    in.read(head.data(), std::streamsize(head.size()));
    std::ofstream(cut, std::ios::binary)
        .write(head.data(), std::streamsize(head.size()));
  }
  const ScanOutcome scan = ScanNtfs(cut, u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(scan.ended);
  EXPECT_NE(scan.errorCode, 1028) << scan.errorText;
  EXPECT_NE(scan.items.find("Documents/letter.doc"), scan.items.end());
  EXPECT_GT(scan.filesFound, 100u);
}

TEST(NtfsDeepScan, SweepOfABootSectorClaimingMoreThanTheSourceEnds) {
  // A bit flip in the top byte of the total sectors (0x28) made the volume
  // claim 2^56 sectors; the unformat sweep then read past the image's end
  // for ever. The sweep stops where the source ends and the scan still
  // finds the files.
  const fs::path whole = FixtureImage("sample");
  TempDir dir;
  const fs::path claimed = dir.path() / "claimed.img";
  fs::copy_file(whole, claimed);
  {
    std::fstream image(claimed,
                       std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(0x28 + 7);
    image.put(char{0x01});
  }
  for (const NtfsScanKind kind :
       {NtfsScanKind::kFull, NtfsScanKind::kUnformat}) {
    const ScanOutcome scan = ScanNtfs(claimed, u"ROOT", kind);
    ASSERT_TRUE(scan.ended);
    EXPECT_GT(scan.filesFound, 0u);
  }
}

struct PausedPass {
  NtfsScanKind kind;
  int32_t phase;  // the deep pass the scan is paused in
};

class DeepPassControl : public ::testing::TestWithParam<PausedPass> {};

TEST_P(DeepPassControl, APausedDeepPassHoldsAndAStopLeavesAnEmptyTree) {
  const PausedPass pass = GetParam();
  const std::string path = FixtureImage("ntfs").string();
  const std::u16string image(path.begin(), path.end());
  SetNtfs(1);
  ASSERT_EQ(ProcNtfs(u"ROOT", image.c_str(), 1,
                     pass.kind == NtfsScanKind::kUnformat ? 1 : 0),
            1);
  uint64_t position = 0, end = 0;
  int32_t phase = 0;
  uint8_t finished = 0;
  const auto read = [&] {
    GetProgress(&position, &end, nullptr, nullptr, nullptr, &phase, &finished);
  };
  // Catch the scan inside the deep pass, after its first chunk.
  for (read(); !finished && !(phase == pass.phase && position > 0); read()) {
    std::this_thread::yield();
  }
  NtfsPause();
  // The unit of work under way when the pause came (up to the next polling
  // point, which may lie past the end of the pass) still runs; then the
  // worker holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  read();
  if (finished || phase != pass.phase) {
    NtfsContinue();
    GTEST_SKIP() << "the scan left its pass before it could be paused in it";
  }
  // Both deep passes count the volume's clusters: 32 MiB of 4 KiB, less
  // the last sector, which mkntfs keeps for the backup boot sector.
  EXPECT_EQ(end, 8191u);
  const uint64_t pausedAt = position;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  read();
  EXPECT_EQ(position, pausedAt);
  EXPECT_EQ(phase, pass.phase);
  EXPECT_EQ(finished, 0);

  NtfsStop();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (read(); !finished && std::chrono::steady_clock::now() < deadline;
       read()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(finished, 1);
  ResultNode* root = nullptr;
  EXPECT_EQ(GetTreeFirst(&root), 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, DeepPassControl,
                         ::testing::Values(PausedPass{NtfsScanKind::kFull, 2},
                                           PausedPass{NtfsScanKind::kUnformat,
                                                      1}));

// ---------------------------------------------------------------------------
// Hand-built volumes: 512-byte sectors, 1 KiB clusters (two sectors) and
// 1 KiB records, so one record fills one cluster.

constexpr uint64_t kSector = 512;
constexpr uint64_t kCluster = 1024;
constexpr uint64_t kLiveMftCluster = 4;
constexpr uint64_t kLiveMftRecords = 16;
constexpr uint64_t kBitmapCluster = 20;
constexpr uint64_t kFirstFreeCluster = kBitmapCluster + 1;
constexpr uint64_t kRootRecord = 5;

// Runs of one cluster count (one byte) at a cluster below 2^16 (two bytes).
std::vector<uint8_t> OneRun(uint64_t cluster, uint8_t count) {
  return {0x21, count, uint8_t(cluster), uint8_t(cluster >> 8), 0x00};
}

class HandVolume {
 public:
  // A volume of `clusters` clusters with a live $MFT of 16 records at
  // cluster 4 ($MFT, the root, $Bitmap) and the bitmap at cluster 20;
  // clusters 0 to 20 are in use, the rest free.
  explicit HandVolume(uint64_t clusters) : bytes_(clusters * kCluster, 0) {
    std::vector<uint8_t> boot = NtfsBootSector(512, 2, -10);
    PutU64(boot, 0x28, clusters * 2);     // total sectors
    PutU64(boot, 0x30, kLiveMftCluster);  // $MFT cluster
    Put(0, boot);
    PutRecord(
        kLiveMftCluster,
        NtfsRecordBuilder(0)
            .FileName(kRootRecord, u"$MFT")
            .NonResident(0x80, OneRun(kLiveMftCluster, kLiveMftRecords), 0,
                         kLiveMftRecords - 1, kLiveMftRecords * kCluster)
            .Build());
    PutRecord(kLiveMftCluster + kRootRecord,
              Folder(kRootRecord, kRootRecord, u"."));
    PutRecord(kLiveMftCluster + 6,
              NtfsRecordBuilder(6)
                  .FileName(kRootRecord, u"$Bitmap")
                  .NonResident(0x80, OneRun(kBitmapCluster, 1), 0, 0, kCluster)
                  .Build());
    MarkUsed(0, kFirstFreeCluster);
  }

  static std::vector<uint8_t> Folder(uint32_t record, uint64_t parent,
                                     const std::u16string& name,
                                     uint16_t flags = 0x0003) {
    return NtfsRecordBuilder(record, flags).FileName(parent, name).Build();
  }
  static std::vector<uint8_t> File(uint32_t record, uint64_t parent,
                                   const std::u16string& name,
                                   const std::string& text = "found") {
    return NtfsRecordBuilder(record, 0x0000)
        .FileName(parent, name, 1, text.size())
        .Resident(0x80, std::vector<uint8_t>(text.begin(), text.end()))
        .Build();
  }

  void PutRecord(uint64_t cluster, const std::vector<uint8_t>& record) {
    Put(cluster * kCluster, record);
  }
  void MarkUsed(uint64_t from, uint64_t to) {
    for (uint64_t c = from; c < to; ++c) {
      bytes_[kBitmapCluster * kCluster + c / 8] |= uint8_t(1u << (c % 8));
    }
  }
  // Writes the image, cut to `keepBytes` when given.
  fs::path Write(const TempDir& dir, size_t keepBytes = 0) const {
    const fs::path path = dir.path() / "hand.img";
    std::vector<uint8_t> bytes = bytes_;
    if (keepBytes != 0) bytes.resize(keepBytes);
    WriteFile(path, bytes);
    return path;
  }

 private:
  void Put(uint64_t offset, const std::vector<uint8_t>& data) {
    std::copy(data.begin(), data.end(), bytes_.begin() + offset);
  }
  std::vector<uint8_t> bytes_;
};

size_t CountNamed(const ScanOutcome& scan, const std::string& name) {
  return std::count_if(
      scan.items.begin(), scan.items.end(), [&](const auto& item) {
        const std::string& path = item.first;
        return item.second.isListed &&
               (path == name || path.ends_with("/" + name) ||
                path.starts_with(name + " #") ||
                path.find("/" + name + " #") != std::string::npos);
      });
}

TEST(NtfsFreeClusterPass, FreeRunsAreReadOnlyWhenLongerThanOneRecord) {
  HandVolume volume(64);
  // A two-cluster free run at 30..31 holds a folder and a file in it.
  volume.MarkUsed(kFirstFreeCluster, 30);
  volume.PutRecord(30, HandVolume::Folder(40, kRootRecord, u"Reports"));
  volume.PutRecord(31, HandVolume::File(41, 40, u"in reports.txt"));
  // A gap of exactly one record at 40: never read.
  volume.MarkUsed(32, 40);
  volume.PutRecord(40,
                   HandVolume::File(42, kRootRecord, u"one record gap.txt"));
  // The last free run, 60 up to the volume's end, is read.
  volume.MarkUsed(41, 60);
  volume.PutRecord(63, HandVolume::File(43, kRootRecord, u"at the end.txt"));
  TempDir dir;
  const fs::path image = volume.Write(dir);

  const ScanOutcome quick = ScanNtfs(image);
  ASSERT_TRUE(quick.ended);
  EXPECT_EQ(quick.items.count("Reports"), 0u);

  const ScanOutcome full = ScanNtfs(image, u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(full.ended);
  EXPECT_EQ(full.errorCode, 0) << full.errorText;
  // The second pass counted the volume's 64 clusters.
  EXPECT_EQ(full.phase, 2);
  EXPECT_EQ(full.progressMax, 64u);
  EXPECT_EQ(full.progressPos, 64u);
  const auto reports = full.items.find("Reports");
  ASSERT_NE(reports, full.items.end());
  EXPECT_TRUE(reports->second.isDirectory && reports->second.isDeleted);
  const auto inside = full.items.find("Reports/in reports.txt");
  ASSERT_NE(inside, full.items.end());
  EXPECT_TRUE(inside->second.isDeleted && inside->second.isListed);
  EXPECT_EQ(inside->second.recordNumber, 41u);
  EXPECT_EQ(CountNamed(full, "one record gap.txt"), 0u);
  EXPECT_EQ(CountNamed(full, "at the end.txt"), 1u);
  EXPECT_NE(full.items.find("at the end.txt"), full.items.end());
}

TEST(NtfsFreeClusterPass, FoundNamesAreCheckedUnlessDataWasDecoded) {
  HandVolume volume(64);
  volume.PutRecord(30, HandVolume::Folder(40, kRootRecord, u"bad:name"));
  volume.PutRecord(31, HandVolume::Folder(41, kRootRecord, u"Kept folder"));
  // A file whose $DATA was decoded is kept whatever its name.
  volume.PutRecord(32, HandVolume::File(42, kRootRecord, u"odd name."));
  TempDir dir;
  const ScanOutcome full =
      ScanNtfs(volume.Write(dir), u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(full.ended);
  EXPECT_EQ(CountNamed(full, "bad:name"), 0u);
  EXPECT_EQ(CountNamed(full, "Kept folder"), 1u);
  EXPECT_EQ(CountNamed(full, "odd name."), 1u);
}

TEST(NtfsFreeClusterPass, FoundRecordsGoBelowTheirKnownFolders) {
  HandVolume volume(64);
  // A live folder in the $MFT, and a found file that names it as parent.
  volume.PutRecord(kLiveMftCluster + 8,
                   HandVolume::Folder(8, kRootRecord, u"Docs", 0x0003));
  volume.PutRecord(33, HandVolume::File(20, 8, u"found in docs.txt"));
  // A found folder whose record number has no record in the live $MFT
  // takes that slot, and its found child goes below it.
  volume.PutRecord(34, HandVolume::Folder(9, kRootRecord, u"Found folder"));
  volume.PutRecord(35, HandVolume::File(21, 9, u"child.txt"));
  TempDir dir;
  const ScanOutcome full =
      ScanNtfs(volume.Write(dir), u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(full.ended);
  const auto docs = full.items.find("Docs");
  ASSERT_NE(docs, full.items.end());
  EXPECT_FALSE(docs->second.isDeleted);
  const auto inDocs = full.items.find("Docs/found in docs.txt");
  ASSERT_NE(inDocs, full.items.end());
  EXPECT_TRUE(inDocs->second.isDeleted);
  EXPECT_EQ(inDocs->second.recordPosition, 33 * kCluster / kSector);
  EXPECT_NE(full.items.find("Found folder/child.txt"), full.items.end());
  EXPECT_EQ(full.items.count("$Unknow Folder"), 1u);
  EXPECT_FALSE(full.items.at("$Unknow Folder").isListed);
}

TEST(NtfsFreeClusterPass, AChunkThatCannotBeReadIsNotDecodedFromTheOneBefore) {
  // One free run of more than 5000 clusters, read in two chunks; the image
  // ends where the second chunk begins, so that chunk cannot be read. A
  // record in the first chunk must be found once, not again from stale
  // bytes at the same place in the second.
  constexpr uint64_t kClusters = 6000;
  constexpr uint64_t kSecondChunk = kFirstFreeCluster + 5000;
  HandVolume volume(kClusters);
  volume.PutRecord(kFirstFreeCluster + 7,
                   HandVolume::File(50, kRootRecord, u"once.txt"));
  TempDir dir;
  const ScanOutcome full = ScanNtfs(volume.Write(dir, kSecondChunk * kCluster),
                                    u"ROOT", NtfsScanKind::kFull);
  ASSERT_TRUE(full.ended);
  EXPECT_NE(full.errorCode, 1028) << full.errorText;
  EXPECT_EQ(CountNamed(full, "once.txt"), 1u);
}

// Records 0 to 7 of an $MFT of `records` records at `cluster`, its
// $FILE_NAME made at `madeAt`, with a folder (record 9) holding a deleted
// file (record 8) named `fileName`.
void PutOlderMft(HandVolume& volume, uint64_t cluster, uint8_t records,
                 uint64_t madeAt, const std::u16string& folderName) {
  volume.PutRecord(cluster, NtfsRecordBuilder(0)
                                .FileName(kRootRecord, u"$MFT", 3, 0, 0, madeAt)
                                .NonResident(0x80, OneRun(cluster, records), 0,
                                             records - 1, records * kCluster)
                                .Build());
  const char16_t* names[] = {u"",         u"$MFTMirr", u"$LogFile", u"$Volume",
                             u"$AttrDef", u".",        u"$Bitmap",  u"$Boot"};
  for (uint32_t i = 1; i < 8; ++i) {
    volume.PutRecord(
        cluster + i,
        i == kRootRecord
            ? HandVolume::Folder(i, kRootRecord, names[i])
            : NtfsRecordBuilder(i).FileName(kRootRecord, names[i], 3).Build());
  }
  volume.PutRecord(cluster + 8, HandVolume::File(8, 9, u"winner.txt"));
  volume.PutRecord(cluster + 9, HandVolume::Folder(9, kRootRecord, folderName));
}

TEST(NtfsUnformatScan, OfTwoOlderMftsTheEarlierWins) {
  HandVolume volume(128);
  // The later one lies first on the volume, so the earlier replaces it.
  PutOlderMft(volume, 30, 12, /*madeAt=*/200, u"FromLater");
  PutOlderMft(volume, 60, 12, /*madeAt=*/100, u"FromEarlier");
  TempDir dir;
  const ScanOutcome scan =
      ScanNtfs(volume.Write(dir), u"old", NtfsScanKind::kUnformat);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(scan.rootName, "old");
  // The rebuild counted the records of the chosen $MFT.
  EXPECT_EQ(scan.phase, 2);
  EXPECT_EQ(scan.progressMax, 12u);
  EXPECT_EQ(scan.progressPos, 12u);
  // The rebuilt $MFT's folder record 9 holds both files named winner.txt
  // (its own and the one the sweep found in the other copy).
  const auto earlier = scan.items.find("FromEarlier");
  ASSERT_NE(earlier, scan.items.end());
  EXPECT_TRUE(earlier->second.isDeleted);
  EXPECT_EQ(earlier->second.recordPosition, (60 + 9) * kCluster / kSector);
  EXPECT_NE(scan.items.find("FromEarlier/winner.txt"), scan.items.end());
  EXPECT_NE(scan.items.find("FromEarlier/winner.txt #2"), scan.items.end());
  const auto later = scan.items.find("FromLater");
  ASSERT_NE(later, scan.items.end());
  EXPECT_EQ(later->second.node->childCount, 0u);
  // The older $MFTs' live system files are no items.
  EXPECT_EQ(CountNamed(scan, "$AttrDef"), 1u);  // only the later copy's, found
}

TEST(NtfsUnformatScan, ACandidateWhoseRecordsRunPastTheVolumeIsRefused) {
  // An $MFT record three records before the end: the seven records that
  // should follow it cannot all lie inside the volume.
  HandVolume volume(64);
  volume.PutRecord(61, NtfsRecordBuilder(0)
                           .FileName(kRootRecord, u"$MFT")
                           .NonResident(0x80, OneRun(61, 3), 0, 2, 3 * kCluster)
                           .Build());
  // A candidate whose extents reach past the volume is refused too.
  PutOlderMft(volume, 30, 12, 100, u"Folder");
  volume.PutRecord(30,
                   NtfsRecordBuilder(0)
                       .FileName(kRootRecord, u"$MFT")
                       .NonResident(0x80, OneRun(60, 12), 0, 11, 12 * kCluster)
                       .Build());
  TempDir dir;
  const ScanOutcome scan =
      ScanNtfs(volume.Write(dir), u"live", NtfsScanKind::kUnformat);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  // No candidate: the live $MFT was rebuilt. The first $MFT record remains
  // as what the sweep found; the second one's run reaches past the volume's
  // last cluster, which makes the record damaged, not a file to list.
  EXPECT_EQ(scan.rootName, "live");
  EXPECT_EQ(CountNamed(scan, "$MFT"), 1u);
  EXPECT_NE(scan.items.find("Folder/winner.txt"), scan.items.end());
}

}  // namespace
}  // namespace undel::testing
