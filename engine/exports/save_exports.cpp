// The save exports: the three save requests, which start the active
// scanner's save worker, the two space estimates, the rename and times
// settings, and what the last save wrote.
// No exception leaves an export.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <unordered_set>

#include "engine/drives/mount_table.h"
#include "engine/drives/write_reach.h"
#include "engine/engine.h"
#include "engine/exports/export_guard.h"
#include "engine/save/rankwell_loader.h"
#include "engine/save/save_session.h"
#include "engine/save/space_estimate.h"
#include "engine/exports/savers.h"
#include "engine/text.h"
#include "interfaces/undelcore.h"

namespace {

using undel::Engine;
using undel::Guarded;
using undel::ListSaveRequest;
using undel::SaveSession;
using undel::Scanner;
using undel::TheEngine;
using undel::TreeSaveRequest;

// Starts the active scanner's save worker with `walk` as its body. Refused
// when files written below `target` would land on the scanned volume (they
// would overwrite the very clusters still to be read), and while a save
// worker of that scanner is active (which is then asked to stop).
bool StartSave(std::u16string_view target,
               std::function<void(SaveSession&)> walk) {
  Engine& engine = TheEngine();
  Scanner& scanner = engine.Active();
  if (undel::drives::WritesReachVolume(undel::ToUtf8(target),
                                       undel::ToUtf8(scanner.volumePath()),
                                       undel::drives::MountTable::Load())) {
    return false;
  }
  if (!scanner.PrepareSaveStart()) return false;
  return scanner.LaunchSaveWorker([&engine, &scanner, walk] {
    // The scan leaves the volume open; a save after a clear opens it again.
    if (!scanner.volumeReader().Open(scanner.volumePath())) {
      scanner.ResetSaveProgress();
      return;
    }
    const std::unique_ptr<undel::FileSaver> saver =
        undel::MakeSaver(engine, scanner, engine.errors());
    SaveSession session(scanner, *saver, engine.errors());
    walk(session);
  });
}

std::string TargetPath(const char16_t* folder) {
  return undel::ToUtf8(undel::FromCaller(folder));
}

}  // namespace

extern "C" {

uint8_t SaveDeleteFile(const char16_t* targetFolder) {
  return Guarded([&] {
    TreeSaveRequest request{std::u16string(undel::FromCaller(targetFolder)),
                            nullptr, false};
    return StartSave(request.target, [request](SaveSession& session) {
      session.SaveSelection(request);
    });
  });
}

uint8_t SaveMenuFile(const char16_t* targetFolder, ResultNode* node,
                     int32_t includeLive) {
  return Guarded([&] {
    TreeSaveRequest request{std::u16string(undel::FromCaller(targetFolder)),
                            node, includeLive != 0};
    return StartSave(request.target, [request](SaveSession& session) {
      session.SaveSelection(request);
    });
  });
}

uint8_t SaveDeleteFile1(const char16_t* targetFolder, uint32_t listHandle,
                        int32_t tickColumn, int32_t pathColumn,
                        int32_t spareColumn, int32_t nodeColumn,
                        int32_t tickValue) {
  return Guarded([&] {
    ListSaveRequest request{std::u16string(undel::FromCaller(targetFolder)),
                            listHandle,
                            tickColumn,
                            pathColumn,
                            spareColumn,
                            nodeColumn,
                            tickValue};
    return StartSave(request.target, [request](SaveSession& session) {
      session.SaveListed(request);
    });
  });
}

uint8_t GetSaveSize(const char16_t* targetFolder, ResultNode* node,
                    uint64_t* estimate) {
  return Guarded([&] {
    const std::optional<undel::TargetVolume> volume =
        undel::QueryTargetVolume(TargetPath(targetFolder));
    if (!volume) return false;
    Engine& engine = TheEngine();
    Scanner& scanner = engine.Active();
    const std::unique_ptr<undel::FileSaver> sizes =
        undel::MakeSaver(engine, scanner, engine.errors());
    undel::SpaceTally tally(volume->clusterBytes);
    undel::TallyTree(scanner.results(), node, *sizes, tally);
    if (estimate) *estimate = tally.total();
    return tally.Fits(*volume);
  });
}

uint8_t GetSaveSize1(const char16_t* targetFolder, int32_t /*unused*/,
                     uint64_t* estimate, uint32_t listHandle,
                     int32_t tickColumn, int32_t /*pathColumn*/,
                     int32_t /*spareColumn*/, int32_t nodeColumn,
                     int32_t tickValue) {
  return Guarded([&] {
    const std::optional<undel::TargetVolume> volume =
        undel::QueryTargetVolume(TargetPath(targetFolder));
    if (!volume) return false;
    Engine& engine = TheEngine();
    const undel::RankwellLibrary rankwell;
    if (!rankwell.loaded()) {
      // Nothing of the list can be read: nothing is counted.
      engine.errors().RecordSystemError(ELIBACC);
      if (estimate) *estimate = 0;
      return false;
    }
    Scanner& scanner = engine.Active();
    const std::unique_ptr<undel::FileSaver> sizes =
        undel::MakeSaver(engine, scanner, engine.errors());
    // Only nodes of the current tree are followed.
    std::unordered_set<const ResultNode*> treeNodes;
    for (const ResultNode* node = scanner.results().First(); node != nullptr;
         node = node->nextCreated) {
      treeNodes.insert(node);
    }
    undel::SpaceTally tally(volume->clusterBytes);
    const int32_t rows = rankwell.RowCount(listHandle);
    for (int32_t row = 0; row < rows; ++row) {
      const std::optional<int64_t> tick =
          rankwell.ReadInteger(listHandle, row, tickColumn);
      if (!tick || static_cast<int32_t>(*tick) != tickValue) continue;
      const std::optional<int64_t> cell =
          rankwell.ReadInteger(listHandle, row, nodeColumn);
      if (!cell || *cell == 0) continue;
      const auto* node = reinterpret_cast<const ResultNode*>(
          static_cast<uintptr_t>(static_cast<uint64_t>(*cell)));
      if (!treeNodes.contains(node) || node->isDirectory) continue;
      tally.AddFile(sizes->FileSize(*node));
    }
    if (estimate) *estimate = tally.total();
    return tally.Fits(*volume);
  });
}

uint8_t SetAutoRename(uint8_t autoRename) {
  TheEngine().ntfsScanner().SetAutoRename(autoRename);
  TheEngine().fatScanner().SetAutoRename(autoRename);
  return 1;
}

uint8_t GetAutoRename(void) { return TheEngine().Active().autoRename(); }

uint8_t SetKeepTimes(uint8_t keepTimes) {
  TheEngine().ntfsScanner().SetKeepTimes(keepTimes);
  TheEngine().fatScanner().SetKeepTimes(keepTimes);
  return 1;
}

uint8_t GetKeepTimes(void) { return TheEngine().Active().keepTimes(); }

uint8_t GetTimesNotSet(uint64_t* count) {
  Guarded([&] {
    if (count) *count = TheEngine().Active().ReadSaveProgress().timesNotSet;
    return true;
  });
  return 1;
}

uint32_t GetSavedPath(ResultNode* file, char16_t* buffer,
                      uint32_t bufferUnits) {
  uint32_t length = 0;
  Guarded([&] {
    const std::u16string path =
        undel::FromUtf8(TheEngine().Active().SavedPath(file));
    // The length always comes back, so that a caller whose buffer was too
    // small knows what to pass the next time.
    length =
        static_cast<uint32_t>(std::min<size_t>(path.size(), UINT32_MAX - 1));
    if (buffer != nullptr && path.size() < bufferUnits) {
      std::copy(path.begin(), path.end(), buffer);
      buffer[path.size()] = u'\0';
    }
    return true;
  });
  return length;
}

uint8_t GetSavedFile(uint64_t index, ResultNode** file) {
  const ResultNode* found = nullptr;
  Guarded([&] {
    found = TheEngine().Active().SavedFileAt(index);
    return true;
  });
  // The tree is the caller's to read; the engine hands its nodes out as
  // the tree exports do.
  if (file) *file = const_cast<ResultNode*>(found);
  return found != nullptr ? 1 : 0;
}

uint8_t GetSaveOutcome(ResultNode* file, int32_t* outcome,
                       uint64_t* unreadableBytes, char16_t** errorText) {
  Guarded([&] {
    const undel::SavedFileNote note = TheEngine().Active().SavedFile(file);
    if (outcome) *outcome = static_cast<int32_t>(note.outcome);
    if (unreadableBytes) *unreadableBytes = note.unreadableBytes;
    undel::CopyToCaller(undel::FromUtf8(note.errorText), errorText);
    return true;
  });
  return 1;
}

}  // extern "C"
