// What the FAT passes tell the scanner that runs them: polling points and
// progress. The scanner forwards it to its control block under its lock;
// the fuzzers and tests run the passes with reporters of their own.
#ifndef UNDELEX_ENGINE_FAT_PASS_REPORTER_H_
#define UNDELEX_ENGINE_FAT_PASS_REPORTER_H_

#include <cstdint>
#include <string_view>

namespace undel::fat {

class PassReporter {
 public:
  virtual ~PassReporter() = default;
  // A polling point: waits while the scan is paused and answers whether a
  // stop was asked for.
  virtual bool StopRequested() = 0;
  // A pass begins: position 0 of `end`.
  virtual void StartProgress(uint64_t end) = 0;
  // The position moves on by `units`, never past the end.
  virtual void AdvanceProgress(uint64_t units) = 0;
  // A file node was made; `name` becomes the last name found.
  virtual void FileFound(std::u16string_view name) = 0;
  // A folder node was made (the last name found stays).
  virtual void FolderFound() = 0;

  // What the pass read and the damage it went past, for the scanner to
  // count; reporters that count nothing leave these as they are.
  // `count` directory entries were read.
  virtual void EntriesRead(uint64_t /*count*/) {}
  // A live chain ended before an end-of-chain value.
  virtual void ChainBroken() {}
  // A chain came back to a cluster it had passed, or a folder named one of
  // the folders above it; the loop was cut there.
  virtual void LoopCut() {}
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_PASS_REPORTER_H_
