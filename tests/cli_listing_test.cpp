// A listing split between threads writes the same bytes as one thread: the
// runs of every part come out in the walk's order, the text header once, the
// counts those of the whole tree. Real fixture scans, small runs so that
// every part lists many of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/engine_scan.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "cli/result_listing.h"
#include "cli/stop_signal.h"
#include "cli/text_output.h"
#include "interfaces/undelcore.h"
#include "tests/fixtures.h"

namespace {

using undel::cli::FileSystem;
using undel::cli::JsonLinesOutput;
using undel::cli::ListingSplit;
using undel::cli::ListResults;
using undel::cli::ScanOutput;
using undel::cli::Selection;
using undel::cli::TextListOutput;
using undel::cli::WalkCounts;

struct Listing {
  std::string bytes;
  WalkCounts counts;
};

// Lists the active scanner's tree into memory as JSON Lines or text.
Listing List(FileSystem fileSystem, Selection selection, bool json,
             const ListingSplit& split) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = ::open_memstream(&data, &size);
  Listing listing;
  {
    std::unique_ptr<ScanOutput> output;
    if (json) {
      output = std::make_unique<JsonLinesOutput>(memory);
    } else {
      output = std::make_unique<TextListOutput>(memory);
    }
    ResultNode* root = nullptr;
    EXPECT_NE(GetTreeFirst(&root), 0);
    listing.counts = ListResults(root, selection, fileSystem, *output, split);
    output->lines().Flush();
  }
  std::fclose(memory);
  listing.bytes.assign(data, size);
  std::free(data);
  return listing;
}

struct Case {
  const char* image;
  Selection selection;
  bool json;
};

class CliListingTest : public ::testing::TestWithParam<Case> {};

TEST_P(CliListingTest, PartsWriteWhatOneThreadWrites) {
  const Case& c = GetParam();
  const std::string path = undel::testing::FixtureImage(c.image).string();
  undel::cli::StopSignal stop;
  undel::cli::ProgressLine progress(stderr);
  const std::u16string volume(path.begin(), path.end());
  const undel::cli::ScanOutcome outcome = undel::cli::ScanVolume(
      undel::cli::ScanKind::kQuick, volume, volume, stop, progress);
  ASSERT_TRUE(outcome.succeeded());
  ASSERT_TRUE(outcome.fileSystem.has_value());

  const Listing alone =
      List(*outcome.fileSystem, c.selection, c.json, ListingSplit{1, 2048});
  ASSERT_GT(alone.counts.items, 6u) << "too few items to split";
  for (const ListingSplit split : {ListingSplit{2, 1}, ListingSplit{3, 2},
                                   ListingSplit{4, 5}, ListingSplit{2, 4096}}) {
    SCOPED_TRACE(::testing::Message()
                 << split.parts << " parts, runs of " << split.runItems);
    const Listing parted =
        List(*outcome.fileSystem, c.selection, c.json, split);
    EXPECT_EQ(parted.bytes, alone.bytes);
    EXPECT_EQ(parted.counts.items, alone.counts.items);
    EXPECT_EQ(parted.counts.files, alone.counts.files);
    EXPECT_EQ(parted.counts.folders, alone.counts.folders);
    EXPECT_EQ(parted.counts.deletedFiles, alone.counts.deletedFiles);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CliListingTest,
    ::testing::Values(Case{"ntfs", Selection::kEverything, true},
                      Case{"ntfs", Selection::kDeletedOnly, false},
                      Case{"fat32-deleted-folders", Selection::kEverything,
                           false},
                      // exFAT times are wider: every part's columns must
                      // take the first item's width.
                      Case{"exfat", Selection::kEverything, false},
                      Case{"fat16", Selection::kDeletedOnly, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.image;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name +
             (info.param.selection == Selection::kEverything ? "_all"
                                                             : "_deleted") +
             (info.param.json ? "_json" : "_text");
    });

}  // namespace
