// How a saver's production of a file ends, from the outcome of its last
// copy: the same closing rule for every file system.
#ifndef UNDELEX_ENGINE_SAVE_COPY_END_H_
#define UNDELEX_ENGINE_SAVE_COPY_END_H_

#include <cstdint>

#include "engine/save/byte_sink.h"
#include "engine/save/file_saver.h"
#include "engine/save/piece_copy.h"

namespace undel {

// The end of a file whose copy ended with `outcome` at file offset
// `written`. A copy that ran its course, or that reached past the end of the
// source (an image cut short), keeps what it wrote: the bytes before
// `reachable` that it did not write count as unreadable on `copier` (those
// `sink` wants), and are never written as zeros. A stop or a failure ends the
// file as that.
DataEnd EndOfFileData(CopyOutcome outcome, uint64_t written, uint64_t reachable,
                      ByteSink& sink, PieceCopier& copier);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_COPY_END_H_
