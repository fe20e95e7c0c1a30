#include "engine/volume_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "engine/text.h"
#include "tests/fixtures.h"

namespace undel {
namespace {

using testing::TempDir;

class VolumeReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i / 512 + 1);
    path_ = dir_.path() / "volume.img";
    testing::WriteFile(path_, bytes);
  }

  std::u16string Path() const { return FromUtf8(path_.string()); }

  TempDir dir_;
  std::filesystem::path path_;
  ErrorRecord errors_;
  VolumeReader reader_{errors_};
};

TEST_F(VolumeReaderTest, ReadsWholeSectorsAtSectorPositions) {
  ASSERT_TRUE(reader_.Open(Path()));
  std::vector<std::byte> buffer(1024);
  ASSERT_TRUE(reader_.ReadSectors(3, buffer));
  EXPECT_EQ(std::to_integer<int>(buffer[0]), 4);
  EXPECT_EQ(std::to_integer<int>(buffer[1023]), 5);
  EXPECT_EQ(reader_.bytesRead(), 1024u);
  reader_.SetBytesPerSector(4096);
  ASSERT_TRUE(reader_.ReadSectors(0, std::span(buffer).first(512)));
  EXPECT_EQ(std::to_integer<int>(buffer[0]), 1);
  EXPECT_EQ(reader_.SizeInBytes(), 4096u);
  EXPECT_EQ(errors_.Read().code, 0);
}

TEST_F(VolumeReaderTest, ReadPastTheEndFailsWithNoData) {
  ASSERT_TRUE(reader_.Open(Path()));
  std::vector<std::byte> buffer(1024);
  EXPECT_FALSE(reader_.ReadSectors(7, buffer));  // half of it past the end
  EXPECT_EQ(errors_.Read().code, ENODATA);
  EXPECT_EQ(errors_.Read().text, "No data available");
}

TEST_F(VolumeReaderTest, UnaddressablePositionFailsWithOverflow) {
  ASSERT_TRUE(reader_.Open(Path()));
  std::vector<std::byte> buffer(512);
  EXPECT_FALSE(reader_.ReadSectors(UINT64_MAX / 2, buffer));
  EXPECT_EQ(errors_.Read().code, EOVERFLOW);
}

TEST_F(VolumeReaderTest, MissingPathRecordsErrno) {
  EXPECT_FALSE(reader_.Open(FromUtf8((dir_.path() / "absent").string())));
  EXPECT_FALSE(reader_.isOpen());
  EXPECT_EQ(errors_.Read().code, ENOENT);
  EXPECT_EQ(errors_.Read().text, "No such file or directory");
}

TEST_F(VolumeReaderTest, OpensReadOnly) {
  ASSERT_TRUE(reader_.Open(Path()));
  // The descriptor the reader holds must refuse writes: look it up through
  // /proc and check its access mode.
  bool sawReadOnly = false;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != path_) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key, flags;
    while (info >> key >> flags) {
      if (key == "flags:")
        sawReadOnly = (std::stoul(flags, nullptr, 8) & 3) == 0;
    }
  }
  EXPECT_TRUE(sawReadOnly);
}

TEST_F(VolumeReaderTest, OpenReusesOpenHandleAndCloseClears) {
  ASSERT_TRUE(reader_.Open(Path()));
  EXPECT_TRUE(reader_.Open(u"/does/not/matter"));
  reader_.Close();
  EXPECT_FALSE(reader_.isOpen());
  std::vector<std::byte> buffer(512);
  EXPECT_FALSE(reader_.ReadAt(0, buffer));
  EXPECT_EQ(errors_.Read().code, EBADF);
}

TEST(ErrorRecordTest, UnknownErrnoGetsFixedText) {
  ErrorRecord errors;
  errors.RecordSystemError(98765);
  EXPECT_EQ(errors.Read().code, 98765);
  EXPECT_EQ(errors.Read().text, "Unknow Error!");
  errors.RecordEngineError(EngineError::kNotFat);
  EXPECT_EQ(errors.Read().code, 2815);
  EXPECT_EQ(errors.Read().text, "Is not Fat partition!");
  errors.Clear();
  EXPECT_EQ(errors.Read().code, 0);
  EXPECT_TRUE(errors.Read().text.empty());
}

// Clear skips its lock when nothing is recorded; a record made after a
// Clear, and after a Clear that found nothing, must still show.
TEST(ErrorRecordTest, RecordAfterClearIsKept) {
  ErrorRecord errors;
  errors.Clear();
  errors.RecordEngineError(EngineError::kMftNotFound, "no $MFT");
  EXPECT_EQ(errors.Read().code, 1024);
  EXPECT_EQ(errors.Read().text, "no $MFT");
  errors.Clear();
  errors.Clear();
  EXPECT_EQ(errors.Read().code, 0);
  errors.RecordSystemError(EIO);
  EXPECT_EQ(errors.Read().code, EIO);
  errors.Clear();
  EXPECT_EQ(errors.Read().code, 0);
  EXPECT_TRUE(errors.Read().text.empty());
}

// The partitions of the gpt-disk fixture: partition 1 holds a copy of the
// sample volume at 1 MiB, partition 2 a copy of fat12 at 9 MiB.
class PartitionReaderTest : public ::testing::Test {
 protected:
  std::vector<std::byte> Bytes(const std::filesystem::path& file,
                               uint64_t offset, size_t count) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::byte> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()),
            static_cast<std::streamsize>(count));
    return bytes;
  }

  const std::string disk_ = testing::FixtureImage("gpt-disk").string();
  ErrorRecord errors_;
  VolumeReader reader_{errors_};
};

TEST_F(PartitionReaderTest, OffsetsStartAtThePartitionAndStopAtItsEnd) {
  const auto fat12 = testing::FixtureImage("fat12");
  const uint64_t size = std::filesystem::file_size(fat12);
  ASSERT_TRUE(reader_.Open(FromUtf8(disk_ + "/partition-2")));
  EXPECT_FALSE(reader_.isWholeSource());
  EXPECT_EQ(reader_.SizeInBytes(), size);
  std::vector<std::byte> buffer(512);
  ASSERT_TRUE(reader_.ReadAt(0, buffer));
  EXPECT_EQ(buffer, Bytes(fat12, 0, 512));
  ASSERT_TRUE(reader_.ReadAt(size - 512, buffer));
  EXPECT_EQ(buffer, Bytes(fat12, size - 512, 512));
  // The disk goes on after the partition; the reader does not.
  EXPECT_FALSE(reader_.ReadAt(size - 511, buffer));
  EXPECT_EQ(errors_.Read().code, ENODATA);
  EXPECT_FALSE(reader_.ReadAt(UINT64_MAX, buffer));
  EXPECT_EQ(errors_.Read().code, ENODATA);
  reader_.Close();
  EXPECT_TRUE(reader_.isWholeSource());
}

TEST_F(PartitionReaderTest, AnOffsetRunsToTheEndOfTheSource) {
  const uint64_t start = 2048 * 512;
  ASSERT_TRUE(reader_.Open(FromUtf8(disk_ + "/offset-1048576")));
  EXPECT_EQ(reader_.SizeInBytes(), std::filesystem::file_size(disk_) - start);
  std::vector<std::byte> buffer(512);
  ASSERT_TRUE(reader_.ReadAt(0, buffer));
  EXPECT_EQ(buffer, Bytes(testing::FixtureImage("sample"), 0, 512));
}

TEST_F(PartitionReaderTest, WhatNamesNoVolumeIsNotOpened) {
  const struct {
    const char* suffix;
    int errorNumber;
  } cases[] = {
      {"/partition-3", ENOENT},     // no such entry
      {"/offset-12582912", ENXIO},  // the disk's size: past the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_FALSE(reader_.Open(FromUtf8(disk_ + c.suffix)));
    EXPECT_FALSE(reader_.isOpen());
    EXPECT_EQ(errors_.Read().code, c.errorNumber);
  }
  // A partition path below a volume image: it has no table.
  EXPECT_FALSE(reader_.Open(
      FromUtf8(testing::FixtureImage("sample").string() + "/partition-1")));
  EXPECT_EQ(errors_.Read().code, ENOENT);
  // Below a folder the form is not taken: the path is opened as it is.
  TempDir folder;
  EXPECT_FALSE(reader_.Open(FromUtf8(folder.path().string() + "/partition-1")));
  EXPECT_EQ(errors_.Read().code, ENOENT);
}

TEST_F(VolumeReaderTest, NotesWhatFailedOnlyWhileAScanNotesIt) {
  ASSERT_TRUE(reader_.Open(Path()));
  std::vector<std::byte> buffer(1024);
  // Not noting: a failed read leaves no count behind.
  EXPECT_FALSE(reader_.ReadSectors(7, buffer));
  EXPECT_EQ(reader_.unreadableSectors(), 0u);

  // The boot sector says the volume has 16 sectors; the image holds 8.
  reader_.StartNotingUnreadable(8192);
  EXPECT_FALSE(reader_.ReadSectors(7, buffer));  // sectors 7 and 8
  EXPECT_FALSE(reader_.ReadSectors(7, buffer));  // the same again
  EXPECT_EQ(reader_.unreadableSectors(), 2u);
  // A read the caller retries in pieces is not noted as a whole.
  EXPECT_FALSE(reader_.ReadSectors(12, buffer, IfUnreadable::kRetrying));
  EXPECT_EQ(reader_.unreadableSectors(), 2u);
  // Far past the volume's size (a damaged run): not part of the volume.
  EXPECT_FALSE(reader_.ReadSectors(1000, buffer));
  EXPECT_EQ(reader_.unreadableSectors(), 2u);
  // Up to the volume's end: sectors 8 to 15, with 7 noted before.
  std::vector<std::byte> large(8192);
  EXPECT_FALSE(reader_.ReadSectors(8, large));
  EXPECT_EQ(reader_.unreadableSectors(), 9u);
  // An image short from the start has not gone anywhere.
  EXPECT_FALSE(reader_.sourceGone());

  reader_.StopNotingUnreadable();
  EXPECT_FALSE(reader_.ReadSectors(20, buffer));
  EXPECT_EQ(reader_.unreadableSectors(), 9u);
  reader_.ClearUnreadable();
  EXPECT_EQ(reader_.unreadableSectors(), 0u);
}

TEST_F(VolumeReaderTest, AnImageCutShortWhileOpenIsASourceGone) {
  ASSERT_TRUE(reader_.Open(Path()));
  std::vector<std::byte> buffer(512);
  ASSERT_TRUE(reader_.ReadSectors(6, buffer));
  std::filesystem::resize_file(path_, 2048);
  EXPECT_FALSE(reader_.ReadSectors(6, buffer));
  EXPECT_TRUE(reader_.sourceGone());
  // A reopened source starts afresh.
  reader_.Close();
  ASSERT_TRUE(reader_.Open(Path()));
  EXPECT_FALSE(reader_.sourceGone());
  EXPECT_FALSE(reader_.ReadSectors(6, buffer));
  EXPECT_FALSE(reader_.sourceGone());
}

}  // namespace
}  // namespace undel
