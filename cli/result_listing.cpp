#include "cli/result_listing.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace undel::cli {
namespace {

// Parts beyond this gain little: every part walks the whole tree.
constexpr unsigned kMaxParts = 4;

// Takes the runs of the parts in the walk's order and writes them to the
// listing's own stream.
class RunQueue {
 public:
  explicit RunQueue(OutputBuffer& lines) : lines_(lines) {}

  // Waits for run `run`'s turn and appends `bytes`. Returns false when
  // another part failed: its runs will never come.
  bool Hand(uint64_t run, fmt::memory_buffer& bytes) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return nextRun_ == run || failed_; });
    if (failed_) return false;
    lines_.WriteBlock(std::string_view(bytes.data(), bytes.size()));
    bytes.clear();
    ++nextRun_;
    turn_.notify_all();
    return true;
  }

  void Fail() {
    std::lock_guard lock(mutex_);
    failed_ = true;
    turn_.notify_all();
  }

 private:
  OutputBuffer& lines_;
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t nextRun_ = 0;
  bool failed_ = false;
};

// A part whose run queue gave up because another part failed.
struct Abandoned {};

// One part: walks the tree and formats the items of its share.
WalkCounts ListPart(const ResultNode* root, Selection selection,
                    FileSystem fileSystem, const WalkShare& share,
                    ScanOutput& part, RunQueue& queue) {
  uint64_t run = UINT64_MAX;  // the run being formatted; none yet
  const auto handRun = [&] {
    if (!queue.Hand(run, part.lines().bytes())) throw Abandoned{};
  };
  const WalkCounts counts =
      WalkResults(root, selection, share, [&](const WalkedItem& item) {
        const uint64_t itemRun = item.number / share.runItems;
        if (itemRun != run) {
          if (run != UINT64_MAX) handRun();
          run = itemRun;
        }
        part.Item(item, display::ReadItemFacts(*item.node, fileSystem));
      });
  if (run != UINT64_MAX) handRun();
  return counts;
}

}  // namespace

WalkCounts ListResults(const ResultNode* root, Selection selection,
                       FileSystem fileSystem, ScanOutput& output,
                       const ListingSplit& split) {
  const unsigned parts =
      split.parts != 0
          ? split.parts
          : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxParts);
  const uint64_t runItems = std::max<uint64_t>(split.runItems, 1);
  const ResultNode* first = FirstItem(root, selection);
  if (parts == 1 || first == nullptr) {
    return WalkResults(root, selection, [&](const WalkedItem& item) {
      output.Item(item, display::ReadItemFacts(*item.node, fileSystem));
    });
  }

  const display::ItemFacts firstFacts =
      display::ReadItemFacts(*first, fileSystem);
  RunQueue queue(output.lines());
  std::vector<WalkCounts> counts(parts);
  std::vector<std::exception_ptr> failures(parts);
  const auto runPart = [&](unsigned index) {
    try {
      const std::unique_ptr<ScanOutput> part =
          output.NewPart(/*holdsFirstItem=*/index == 0, firstFacts);
      counts[index] = ListPart(root, selection, fileSystem,
                               WalkShare{index, parts, runItems}, *part, queue);
    } catch (const Abandoned&) {
      // The part that failed reports why.
    } catch (...) {
      failures[index] = std::current_exception();
      queue.Fail();
    }
  };
  std::vector<std::jthread> helpers;
  try {
    for (unsigned index = 1; index < parts; ++index) {
      helpers.emplace_back(runPart, index);
    }
  } catch (...) {
    // A thread that cannot start leaves runs nobody lists: the parts
    // already running must not wait for them before they are joined.
    queue.Fail();
    throw;
  }
  runPart(0);
  helpers.clear();  // joins
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return counts[0];
}

}  // namespace undel::cli
