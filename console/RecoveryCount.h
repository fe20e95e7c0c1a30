// How many files a save request asks the engine to write, counted by the
// rules the save worker follows. The engine reports only the files it
// wrote; the recovery dialog compares the two so that files that could not
// be written (a read-only or full target, a failed read of the volume) are
// not passed over as a complete recovery.
//
// The nodes are the engine's byte-packed records: every field is read by
// value. Call only while no scan or save worker runs.
#ifndef UNDELEX_CONSOLE_RECOVERYCOUNT_H_
#define UNDELEX_CONSOLE_RECOVERYCOUNT_H_

#include <cstdint>

#include "interfaces/records.h"

// SaveDeleteFile (`node` null: the deleted, listed, ticked files below the
// listed top-level items) and SaveMenuFile (`node` and everything below it:
// its deleted files, and its live ones too when `liveFiles`). Folders are
// walked into when they have children.
uint64_t FilesToRecover(const ResultNode* node, bool liveFiles);

// SaveDeleteFile1: the rows of Rankwell list `list` whose `tickColumn`
// holds `tickValue` and whose `nodeColumn` holds a file's node.
uint64_t FilesToRecoverFromList(uint32_t list, int32_t tickColumn,
                                int32_t nodeColumn, int32_t tickValue);

#endif  // UNDELEX_CONSOLE_RECOVERYCOUNT_H_
