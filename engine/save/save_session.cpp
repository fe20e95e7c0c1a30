#include "engine/save/save_session.h"

#include <cerrno>
#include <unordered_set>
#include <vector>

#include "engine/save/auto_rename.h"
#include "engine/save/file_sink.h"
#include "engine/save/item_times.h"
#include "engine/save/rankwell_loader.h"
#include "engine/tree.h"

namespace undel {

std::u16string_view SavedNameOf(const ResultNode& node, int32_t entryKind) {
  if (node.entry == nullptr) return {};
  OwnedText longName{};
  OwnedText shortName{};
  if (entryKind == kNtfsEntryKind) {
    const auto* entry = static_cast<const NtfsEntry*>(node.entry);
    longName = entry->longName;
    shortName = entry->shortName;
  } else if (entryKind == kExfatEntryKind) {
    longName = static_cast<const ExfatEntry*>(node.entry)->name;
  } else {
    const auto* entry = static_cast<const FatEntry*>(node.entry);
    longName = entry->longName;
    shortName = entry->shortName;
  }
  return longName.length != 0 ? View(longName) : View(shortName);
}

SaveSession::SaveSession(Scanner& scanner, FileSaver& saver,
                         ErrorRecord& errors)
    : scanner_(scanner),
      saver_(saver),
      errors_(errors),
      entryKind_(scanner.results().entryKind()),
      autoRename_(scanner.autoRename() != 0),
      keepTimes_(scanner.keepTimes() != 0) {}

void SaveSession::RestoreTimes(const ResultNode& node,
                               const std::string& path) {
  if (!keepTimes_) return;
  // A failure is no failed save: it is counted, and the error record, which
  // tells of failed items, is left alone.
  if (ApplyTimes(path, RecordedTimesOf(node, entryKind_)) != 0) {
    scanner_.CountTimesNotSet();
  }
}

bool SaveSession::FileQualifies(const ResultNode& file) const {
  if (startNode_ != nullptr) return liveFiles_ || file.isDeleted;
  return file.isDeleted && file.isListed && file.tick == kTicked;
}

bool SaveSession::FolderQualifies(const ResultNode& folder) const {
  return folder.hasChildren ||
         (startNode_ != nullptr && (liveFiles_ || folder.holdsDeleted));
}

bool SaveSession::SaveSelection(const TreeSaveRequest& request) {
  const ResultTree& tree = scanner_.results().tree();
  if (tree.nodeCount == 0 || tree.firstRoot == nullptr) return false;
  const OutputFolder target = TargetFolder(request.target);
  scanner_.ResetSaveProgress();
  // An empty target has no folder to save into.
  if (target.target.empty()) return false;
  startNode_ = request.node;
  liveFiles_ = request.liveFiles;
  if (request.node == nullptr || request.node == tree.firstRoot) {
    // The root gets no folder: its contents go straight into the target.
    for (const ResultNode* child = tree.firstRoot->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (scanner_.SavePollPoint()) return false;
      if (child->isListed) SaveBranch(*child, target);
    }
    return true;
  }
  if (scanner_.SavePollPoint()) return false;
  if (!request.node->isListed) return true;
  return SaveBranch(*request.node, target);
}

bool SaveSession::EnterFolder(const ResultNode& node,
                              const OutputFolder& folder,
                              OutputFolder& contents, bool& ownLevel) {
  ownLevel = false;
  if (node.tick < kPartlyTicked &&
      !(startNode_ != nullptr && (liveFiles_ || node.holdsDeleted))) {
    contents = folder;
    return true;
  }
  const std::string name = SafeName(SavedNameOf(node, entryKind_));
  contents = folder.Child(name);
  if (name.empty()) return true;
  ownLevel = true;
  scanner_.CountFolderCreated();
  scanner_.SetSaveRange(100, 100);
  if (const int error = folders_.Make(contents).error; error != 0) {
    errors_.RecordSystemError(error);
    return false;
  }
  return true;
}

bool SaveSession::SaveBranch(const ResultNode& node,
                             const OutputFolder& folder) {
  if (!node.isDirectory) {
    if (FileQualifies(node)) SaveFileTo(folder, node);
    return true;
  }
  if (!node.hasChildren) return true;

  // The walk keeps its own stack, so a deep tree cannot overflow the
  // worker's call stack; folders share their output folder with the frames
  // below them.
  struct Frame {
    const ResultNode* next;
    std::shared_ptr<const OutputFolder> contents;
    const ResultNode* ownLevelOf;  // the folder node of a level made for it
  };
  // A folder level is done when its frame goes, or when a stop ends the
  // walk: what was written inside stays, and so the folder gets its times.
  const auto finish = [this](const Frame& frame) {
    if (frame.ownLevelOf != nullptr) {
      RestoreTimes(*frame.ownLevelOf, frame.contents->Path());
    }
  };
  auto contents = std::make_shared<OutputFolder>();
  bool ownLevel = false;
  if (!EnterFolder(node, folder, *contents, ownLevel)) {
    NoteBranchFailed(node);
    return false;
  }
  std::vector<Frame> stack;
  stack.push_back(
      Frame{node.firstChild, std::move(contents), ownLevel ? &node : nullptr});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const ResultNode* child = top.next;
    if (child == nullptr) {
      finish(top);
      stack.pop_back();
      continue;
    }
    top.next = child->nextSibling;
    if (scanner_.SavePollPoint()) {
      for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
        finish(*frame);
      }
      return false;
    }
    if (!child->isDirectory) {
      // A file that fails does not end the walk.
      if (FileQualifies(*child)) SaveFileTo(*top.contents, *child);
      continue;
    }
    if (!FolderQualifies(*child) || !child->hasChildren) continue;
    auto inner = std::make_shared<OutputFolder>();
    // A folder that cannot be made ends its own branch only.
    if (!EnterFolder(*child, *top.contents, *inner, ownLevel)) {
      NoteBranchFailed(*child);
      continue;
    }
    const std::shared_ptr<const OutputFolder> shared = std::move(inner);
    stack.push_back(
        Frame{child->firstChild, shared, ownLevel ? child : nullptr});
  }
  return true;
}

bool SaveSession::SaveFileTo(const OutputFolder& folder, const ResultNode& file,
                             bool countMadeFolder) {
  const std::u16string_view shownName = SavedNameOf(file, entryKind_);
  const std::string name = SafeName(shownName);
  if (name.empty()) return NoteFailed(file);
  const FolderMaker::Outcome made = folders_.Make(folder);
  if (made.error != 0) {
    errors_.RecordSystemError(made.error);
    return NoteFailed(file);
  }
  if (countMadeFolder && made.made) scanner_.CountFolderCreated();
  const std::string folderPath = folder.Path();
  const std::string outputName =
      ChooseOutputName(folderPath, name, autoRename_);
  std::string outputPath = folderPath;
  if (outputPath.back() != '/') outputPath += '/';
  outputPath += outputName;
  if (!SaveFileData(saver_, scanner_, errors_, file, outputPath, shownName)) {
    return NoteFailed(file);
  }
  SavedFileNote note;
  for (const std::string& part : folder.parts) {
    note.path += part;
    note.path += '/';
  }
  note.path += outputName;
  note.unreadableBytes = saver_.UnreadableBytes();
  note.outcome = note.unreadableBytes != 0 ? SaveOutcome::kUnreadable
                 : scanner_.results().ClustersReused(file)
                     ? SaveOutcome::kReused
                     : SaveOutcome::kComplete;
  scanner_.NoteSavedFile(&file, std::move(note));
  RestoreTimes(file, outputPath);
  return true;
}

bool SaveSession::NoteFailed(const ResultNode& file) {
  SavedFileNote note;
  note.outcome = SaveOutcome::kFailed;
  note.errorText = errors_.Read().text;
  if (note.errorText.empty()) note.errorText = "the file could not be written";
  scanner_.NoteSavedFile(&file, std::move(note));
  return false;
}

void SaveSession::NoteBranchFailed(const ResultNode& folder) {
  // The links are fields of byte-packed records: each is copied out before
  // it is used (a reference to one would be misaligned).
  const ResultNode* first = folder.firstChild;
  std::vector<const ResultNode*> pending{first};
  while (!pending.empty()) {
    const ResultNode* node = pending.back();
    pending.pop_back();
    for (; node != nullptr; node = node->nextSibling) {
      if (!node->isDirectory) {
        if (FileQualifies(*node)) NoteFailed(*node);
      } else if (FolderQualifies(*node) && node->hasChildren) {
        const ResultNode* child = node->firstChild;
        pending.push_back(child);
      }
    }
  }
}

bool SaveSession::SaveListed(const ListSaveRequest& request) {
  const RankwellLibrary rankwell;
  if (!rankwell.loaded()) {
    // Nothing can be read of the list: nothing is counted or saved.
    errors_.RecordSystemError(ELIBACC);
    return false;
  }
  scanner_.ResetSaveProgress();
  const OutputFolder target = TargetFolder(request.target);
  const ResultTree& tree = scanner_.results().tree();
  if (target.target.empty() || tree.nodeCount == 0) return false;
  const std::u16string_view rootName =
      tree.firstRoot != nullptr ? SavedNameOf(*tree.firstRoot, entryKind_)
                                : std::u16string_view();
  // A list filled from an earlier scan holds nodes that no longer exist:
  // only nodes of the current tree are followed.
  std::unordered_set<const ResultNode*> treeNodes;
  for (const ResultNode* node = scanner_.results().First(); node != nullptr;
       node = node->nextCreated) {
    treeNodes.insert(node);
  }
  startNode_ = nullptr;
  liveFiles_ = false;

  const int32_t rows = rankwell.RowCount(request.list);
  for (int32_t row = 0; row < rows; ++row) {
    if (scanner_.SavePollPoint()) return false;
    const std::optional<int64_t> tick =
        rankwell.ReadInteger(request.list, row, request.tickColumn);
    if (!tick || static_cast<int32_t>(*tick) != request.tickValue) continue;
    const std::optional<int64_t> cell =
        rankwell.ReadInteger(request.list, row, request.nodeColumn);
    if (!cell || *cell == 0) continue;
    const auto* node = reinterpret_cast<const ResultNode*>(
        static_cast<uintptr_t>(static_cast<uint64_t>(*cell)));
    if (!treeNodes.contains(node) || node->isDirectory) continue;
    const std::optional<std::u16string> path = rankwell.ReadText(
        request.list, row, request.pathColumn, kListPathBytes);
    if (!path) continue;
    const OutputFolder folder = ListRowFolder(target, *path, rootName);
    SaveFileTo(folder, *node, /*countMadeFolder=*/true);
  }
  return true;
}

}  // namespace undel
