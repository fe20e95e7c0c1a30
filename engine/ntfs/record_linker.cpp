#include "engine/ntfs/record_linker.h"

#include <chrono>
#include <string>

#include "engine/ntfs/attribute.h"

namespace undel::ntfs {
namespace {

constexpr std::u16string_view kUnknownFolderName = u"$Unknow Folder";

// Creation, modification and record-change times of a made-up folder.
void StampMadeUpFolder(NtfsEntry& entry, uint64_t now) {
  WriteInfoU64(entry, kFileNameCreatedOffset, now);
  WriteInfoU64(entry, kFileNameModifiedOffset, now);
  WriteInfoU64(entry, kFileNameChangedOffset, now);
}

bool HasListedParent(const ResultNode& node) {
  return node.parent != nullptr && node.parent->isListed;
}

// True when `ancestor` lies on the parent chain of `node` (or is it).
bool IsOnParentChain(const ResultNode* node, const ResultNode* ancestor) {
  for (const ResultNode* up = node; up != nullptr; up = up->parent) {
    if (up == ancestor) return true;
  }
  return false;
}

}  // namespace

uint64_t FileTimeNow() {
  constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochAsFileTime +
         std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch)
                 .count() /
             100;
}

void RecordLinker::Start(uint64_t recordCount) {
  recordCount_ = recordCount;
  nodeIndex_.assign(recordCount + 1, nullptr);
  lostFolders_.clear();
  lostFolderByParent_.clear();
  unknownFolder_ = nullptr;
}

void RecordLinker::RootTree() {
  ResultNode* root =
      recordCount_ > kRootRecord ? nodeIndex_[kRootRecord] : nullptr;
  results_.tree().firstRoot = root;
  unknownFolder_ = MakeUnknownFolder();
  nodeIndex_[recordCount_] = unknownFolder_;
  results_.Attach(unknownFolder_, root);
}

void RecordLinker::MakeMissingUnknownFolder() {
  if (unknownFolder_ != nullptr) return;
  unknownFolder_ = MakeUnknownFolder();
  results_.Attach(unknownFolder_, results_.tree().firstRoot);
  if (!nodeIndex_.empty()) nodeIndex_.back() = unknownFolder_;
}

bool RecordLinker::LinkParents(NtfsPassReporter& reporter) {
  for (ResultNode* node = results_.First();
       node != nullptr && node != unknownFolder_; node = node->nextCreated) {
    if (reporter.StopRequested()) return false;
    if (!node->isListed || node->parent != nullptr) continue;
    LinkToParent(node);
  }
  return true;
}

void RecordLinker::LinkToParent(ResultNode* node) {
  const uint64_t parentRecord =
      ParentRecordOf(*static_cast<const NtfsEntry*>(node->entry));
  if (recordCount_ == 0 || parentRecord >= recordCount_ - 1) {
    AttachToLostFolder(node, parentRecord);
    return;
  }
  ResultNode* parent = nodeIndex_[parentRecord];
  if (parent == nullptr) {
    ResultNode* madeUp = MakeLostFolder(parentRecord);
    nodeIndex_[parentRecord] = madeUp;
    results_.Attach(madeUp, unknownFolder_);
    results_.Move(node, madeUp);
  } else if (!parent->isListed) {
    parent->isListed = 1;
    parent->isDirectory = 1;
    AttachToLostFolder(node, parentRecord);
  } else if (!parent->isDirectory) {
    // The parent's record now holds a file: the folder was deleted and
    // its record reused.
    AttachToLostFolder(node, parentRecord);
  } else if (parent != node && IsOnParentChain(parent, node)) {
    // Deleted folders whose records point at each other would form a
    // loop that no walk from the root could reach or leave.
    damage_.loopsCut.fetch_add(1, std::memory_order_relaxed);
    AttachToLostFolder(node, parentRecord);
  } else {
    results_.Move(node, parent);  // the root names itself; Move skips it
  }
}

void RecordLinker::RelinkNode(ResultNode* node) {
  if (!node->isListed || node == unknownFolder_) return;
  const auto* entry = static_cast<const NtfsEntry*>(node->entry);
  if (!entry->isGenuine) {
    if (node->parent != unknownFolder_) results_.Move(node, unknownFolder_);
    return;
  }
  // A node already below the folder its parent reference names stays
  // where it is: moving it again would only change the order of the
  // children, at a cost that grows with the folder.
  const uint64_t parentRecord = ParentRecordOf(*entry);
  if (node->parent != nullptr && parentRecord + 1 < recordCount_ &&
      nodeIndex_[parentRecord] == node->parent && node->parent->isListed &&
      node->parent->isDirectory) {
    return;
  }
  LinkToParent(node);
}

void RecordLinker::RegisterFoundFolder(ResultNode* node) {
  const auto* entry = static_cast<const NtfsEntry*>(node->entry);
  const uint64_t recordNumber = entry->recordNumber;
  if (!node->isListed || !node->isDirectory || recordNumber == 0) return;
  ResultNode** slot = nullptr;
  if (recordNumber < recordCount_) {
    slot = &nodeIndex_[recordNumber];
    if (*slot == nullptr) {
      *slot = node;
      return;
    }
  } else {
    const auto found = lostFolderByParent_.find(recordNumber);
    if (found == lostFolderByParent_.end()) {
      if (lostFolders_.size() < kMaxLostFolders) {
        lostFolderByParent_.emplace(recordNumber, lostFolders_.size());
        lostFolders_.push_back(node);
      }
      return;
    }
    slot = &lostFolders_[found->second];
  }
  // A made-up "Dir" folder gives way to the folder it stood for; a genuine
  // record keeps its slot.
  if (!static_cast<const NtfsEntry*>((*slot)->entry)->isGenuine) *slot = node;
}

void RecordLinker::FreeTables() {
  nodeIndex_ = {};
  lostFolders_ = {};
  lostFolderByParent_ = {};
}

void RecordLinker::AttachToLostFolder(ResultNode* node, uint64_t parentRecord) {
  const auto found = lostFolderByParent_.find(parentRecord);
  if (found == lostFolderByParent_.end()) {
    if (HasListedParent(*node)) return;
    if (lostFolders_.size() >= kMaxLostFolders) {
      results_.Move(node, unknownFolder_);
      return;
    }
    ResultNode* madeUp = MakeLostFolder(parentRecord);
    lostFolderByParent_.emplace(parentRecord, lostFolders_.size());
    lostFolders_.push_back(madeUp);
    results_.Attach(madeUp, unknownFolder_);
    results_.Move(node, madeUp);
    return;
  }
  if (HasListedParent(*node) &&
      static_cast<const NtfsEntry*>(node->parent->entry)->isGenuine) {
    return;
  }
  results_.Move(node, lostFolders_[found->second]);
}

ResultNode* RecordLinker::MakeLostFolder(uint64_t parentRecord) {
  ResultNode* folder = results_.NewNode();
  folder->isDirectory = 1;
  folder->isListed = 1;
  NtfsEntry* entry = results_.NewNtfsEntry();
  entry->isGenuine = 0;
  const std::string name = "Dir" + std::to_string(parentRecord);
  entry->longName = results_.NewText(std::u16string(name.begin(), name.end()));
  StampMadeUpFolder(*entry, FileTimeNow());
  // The access-time slot keeps the parent record number it stands for.
  WriteInfoU64(*entry, kFileNameAccessedOffset, parentRecord);
  folder->entry = entry;
  return folder;
}

ResultNode* RecordLinker::MakeUnknownFolder() {
  ResultNode* folder = results_.NewNode();
  folder->isDirectory = 1;
  folder->isListed = 1;
  NtfsEntry* entry = results_.NewNtfsEntry();
  entry->isGenuine = 0;
  entry->longName = results_.NewText(kUnknownFolderName);
  const uint64_t now = FileTimeNow();
  StampMadeUpFolder(*entry, now);
  WriteInfoU64(*entry, kFileNameAccessedOffset, now);
  folder->entry = entry;
  return folder;
}

}  // namespace undel::ntfs
