// Reading found files in place through ReadFoundFile: on every fixture image
// each file reads, at random offsets and lengths, exactly as its recovery
// writes it and as its manifest says; damaged compressed data and stale
// handles are refused; several threads read at once, beside a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/api_scan_support.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// Engine code of compressed data that does not decompress.
constexpr int32_t kCompressedDataBad = 1029;
// Cluster size of the NTFS fixtures.
constexpr uint64_t kNtfsClusterBytes = 4096;

// How a fixture is scanned.
struct ScanKind {
  bool ntfs = true;
  bool deep = false;
  bool unformat = false;
};

ResultNode* Scan(const fs::path& image, ScanKind kind) {
  return ScanToEnd(image, kind.ntfs, kind.deep, kind.unformat);
}

struct ReadResult {
  int32_t code = 0;
  std::vector<uint8_t> bytes;
  uint64_t unreadable = 0;
};

ReadResult Read(const ResultNode* file, uint64_t offset, uint32_t length) {
  ReadResult result;
  result.bytes.resize(length);
  uint32_t got = 0;
  result.code = ReadFoundFile(file, offset, result.bytes.data(), length, &got,
                              &result.unreadable);
  result.bytes.resize(got);
  return result;
}

// The whole file, read in pieces of `piece` bytes.
ReadResult ReadWhole(const ResultNode* file, uint32_t piece = 65536) {
  ReadResult whole;
  for (uint64_t offset = 0;; offset += piece) {
    ReadResult part = Read(file, offset, piece);
    if (part.code != 0) return part;
    whole.unreadable += part.unreadable;
    whole.bytes.insert(whole.bytes.end(), part.bytes.begin(), part.bytes.end());
    if (part.bytes.size() < piece) return whole;
  }
}

struct FixtureCase {
  const char* name;
  ScanKind kind;
};

class ReadFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Every file the scan found reads as its recovery wrote it: whole, and at
// random offsets and lengths; a file whose recovery failed does not read.
// The deleted and live files the manifest says are intact read with its
// hashes.
TEST_P(ReadFixtureTest, EveryFileReadsAsItsRecoveryWritesIt) {
  const FixtureCase fixture = GetParam();
  ResultNode* root = Scan(FixtureImage(fixture.name), fixture.kind);
  ASSERT_NE(root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 1), 1);
  ASSERT_TRUE(WaitForSave().finished);

  std::mt19937_64 random(20240601);
  std::set<std::string> readHashes;
  size_t compared = 0;
  for (ResultNode* file : FileNodes(root)) {
    uint64_t savedUnreadable = 0;
    const int32_t outcome = SaveOutcome(file, &savedUnreadable);
    if (outcome == kSaveNotTried) continue;  // not listed
    const ReadResult whole = ReadWhole(file);
    if (outcome == kSaveFailed) {
      EXPECT_NE(whole.code, 0);
      continue;
    }
    ASSERT_EQ(whole.code, 0);
    // The preview warns of reused clusters by the rule the save graded by.
    if (outcome == kSaveReused || outcome == kSaveComplete) {
      EXPECT_EQ(FoundFileReused(file), outcome == kSaveReused ? 1 : 0)
          << SavedPath(file);
    }
    const std::vector<uint8_t> saved = ReadFile(out.path() / SavedPath(file));
    ASSERT_EQ(whole.bytes, saved) << SavedPath(file);
    EXPECT_EQ(whole.unreadable, savedUnreadable) << SavedPath(file);
    readHashes.insert(Sha256Hex(whole.bytes));
    ++compared;
    for (int i = 0; i < 8; ++i) {
      const uint64_t offset = random() % (saved.size() + 2);
      const uint32_t length = static_cast<uint32_t>(random() % 140000);
      const ReadResult part = Read(file, offset, length);
      ASSERT_EQ(part.code, 0);
      const size_t from = std::min<size_t>(offset, saved.size());
      const size_t to = std::min<size_t>(from + length, saved.size());
      ASSERT_EQ(part.bytes,
                std::vector<uint8_t>(saved.begin() + from, saved.begin() + to))
          << SavedPath(file) << " at " << offset << " for " << length;
    }
  }
  EXPECT_GT(compared, 0u);
  for (const ManifestItem& item : LoadManifest(fixture.name)) {
    // What lay in the root of a reformatted exFAT volume went with the old
    // root's entries.
    const bool inOldRoot =
        item.HasNote("reformatted") && item.path.find('/') == std::string::npos;
    if (item.isDirectory || item.HasNote("overwritten") ||
        item.HasNote("record-reused") || item.HasNote("reused-fragments") ||
        item.HasNote("lost") || inOldRoot) {
      continue;
    }
    EXPECT_TRUE(readHashes.contains(item.sha256)) << item.path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadFixtureTest,
    ::testing::Values(FixtureCase{"sample", {}}, FixtureCase{"ntfs", {}},
                      FixtureCase{"ntfs-times", {}},
                      FixtureCase{"ntfs-sparse-compressed", {}},
                      FixtureCase{"ntfs-reformat", {true, false, true}},
                      FixtureCase{"ntfs-reformat-cs", {true, false, true}},
                      FixtureCase{"fat12", {false}},
                      FixtureCase{"fat16", {false}},
                      FixtureCase{"fat32", {false}},
                      FixtureCase{"fat-times", {false}},
                      FixtureCase{"fat16-fragments", {false}},
                      FixtureCase{"fat32-deleted-folders", {false}},
                      FixtureCase{"fat16-reformat", {false, true}},
                      FixtureCase{"fat32-reformat", {false, true}},
                      FixtureCase{"exfat", {false}},
                      FixtureCase{"exfat-reformat", {false, true}}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

ResultNode* FindFile(ResultNode* root, const std::string& name) {
  for (ResultNode* file : FileNodes(root)) {
    if (NodeNameUtf8(file) == name) return file;
  }
  return nullptr;
}

// A compressed unit whose first chunk header is broken fails the file's
// recovery, and its read gives the same reason instead of bytes.
TEST(ReadDamageTest, DamagedCompressedChunkIsAnError) {
  const fs::path fixture = FixtureImage("ntfs-sparse-compressed");
  TempDir work;
  const fs::path image = work.path() / "damaged.img";
  fs::copy_file(fixture, image);
  ResultNode* root = Scan(image, {});
  ASSERT_NE(root, nullptr);
  ResultNode* file = FindFile(root, "small.txt");
  ASSERT_NE(file, nullptr);
  ExtentList* extents = nullptr;
  void* raw = nullptr;
  GetpFileAttr(file->entry, &raw, &extents, nullptr, nullptr, nullptr);
  ASSERT_NE(extents, nullptr);
  const Extent first = *extents->firstExtent->extent;
  ASSERT_TRUE(ExtentIsClusterRun(&first));
  {
    // A chunk header with signature 0 instead of 3.
    std::fstream bytes(image, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(
        static_cast<std::streamoff>(first.startCluster * kNtfsClusterBytes));
    const char header[2] = {'\xff', '\x0f'};
    bytes.write(header, 2);
  }
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), file, 1), 1);
  ASSERT_TRUE(WaitForSave().finished);
  EXPECT_EQ(SaveOutcome(file), kSaveFailed);
  EXPECT_EQ(Read(file, 0, 100).code, kCompressedDataBad);
  EXPECT_EQ(Read(file, 4000, 100).code, kCompressedDataBad);
}

class ReadSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Scan(FixtureImage("ntfs-sparse-compressed"), {});
    ASSERT_NE(root_, nullptr);
  }
  ResultNode* root_ = nullptr;
};

// A handle of a cleared tree is refused, and so are folders and null
// arguments; reading at or past the end gives no bytes.
TEST_F(ReadSampleTest, HandlesAreChecked) {
  ResultNode* file = FindFile(root_, "medium.txt");
  ASSERT_NE(file, nullptr);
  uint8_t byte = 0;
  uint32_t got = 99;
  EXPECT_EQ(ReadFoundFile(file, 70000, &byte, 1, &got, nullptr), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadFoundFile(file, UINT64_MAX, &byte, 1, &got, nullptr), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadFoundFile(file, 0, nullptr, 1, &got, nullptr), EINVAL);
  EXPECT_EQ(ReadFoundFile(nullptr, 0, &byte, 1, &got, nullptr), EINVAL);
  EXPECT_EQ(ReadFoundFile(root_->firstChild, 0, &byte, 1, &got, nullptr),
            root_->firstChild->isDirectory ? EISDIR : 0);
  ResultNode unknown{};
  EXPECT_EQ(ReadFoundFile(&unknown, 0, &byte, 1, &got, nullptr), ESTALE);
  ClearRecovery();
  EXPECT_EQ(ReadFoundFile(file, 0, &byte, 1, &got, nullptr), ESTALE);
  EXPECT_EQ(got, 0u);
}

// Four threads read random ranges of every file at once while a save of
// the same files runs: each range is the file's own bytes.
TEST_F(ReadSampleTest, ThreadsReadAtOnceBesideASave) {
  std::map<const ResultNode*, std::vector<uint8_t>> expected;
  for (ResultNode* file : FileNodes(root_)) {
    const ReadResult whole = ReadWhole(file, 4096);
    ASSERT_EQ(whole.code, 0);
    expected[file] = whole.bytes;
  }
  ASSERT_GT(expected.size(), 5u);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root_, 1), 1);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int thread = 0; thread < 4; ++thread) {
    readers.emplace_back([&, thread] {
      std::mt19937_64 random(thread);
      for (int i = 0; i < 300; ++i) {
        auto item = expected.begin();
        std::advance(item, random() % expected.size());
        const std::vector<uint8_t>& bytes = item->second;
        const uint64_t offset = random() % (bytes.size() + 1);
        const uint32_t length = static_cast<uint32_t>(random() % 100000);
        const ReadResult part = Read(item->first, offset, length);
        const size_t to = std::min<size_t>(offset + length, bytes.size());
        if (part.code != 0 ||
            part.bytes != std::vector<uint8_t>(bytes.begin() + offset,
                                               bytes.begin() + to)) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_TRUE(WaitForSave().finished);
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace undel::testing
