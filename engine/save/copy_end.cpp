/*
 * Turns the outcome of a saver's last copy into how the file ends, counting a tail the copy never
 * wrote as unreadable.
 */
#include "engine/save/copy_end.h"

namespace undel {

DataEnd EndOfFileData(CopyOutcome outcome, uint64_t written, uint64_t reachable,
                      ByteSink& sink, PieceCopier& copier) {
  switch (outcome) {
    case CopyOutcome::kCopied:
    case CopyOutcome::kSourceEnded:
      // With 4096 of 8192 reachable bytes written, the sink's share of the 4096 missing bytes is
      // counted.
      if (written < reachable) {
        copier.CountUnreadable(sink.Needed(reachable - written));
      }
      return DataEnd::kWritten;
    case CopyOutcome::kStopped:
      return DataEnd::kStopped;
    case CopyOutcome::kFailed:
      break;
  }
  return DataEnd::kFailed;
}

}  // namespace undel
