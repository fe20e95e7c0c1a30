/*
 * Fills a Rankwell list with one folder's shown children. The list's rows and fields are cleared,
 * and the fields are redefined from kFields. RowWriter then writes the folders and after them the
 * files, asking the engine for each entry's name and attributes. Each row stores its node's
 * address as an integer, which HandleOfNode and NodeOfHandle convert in both directions.
 */
#include "console/FolderListFill.h"

#include <QString>
#include <array>
#include <cstdint>

#include "console/ItemMetadata.h"
#include "console/NodeRules.h"
#include "console/PublicFunc.h"
#include "console/UnitfrmInfo.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

struct FieldDefinition {
  const char16_t* name;
  int32_t type;
};

constexpr std::array<FieldDefinition, kFolderListFieldCount> kFields = {{
    {u"a1", kRankwellText},
    {u"a2", kRankwellText},
    {u"a3", kRankwellText},
    {u"a4", kRankwellText},
    {u"a5", kRankwellInteger},
    {u"a6", kRankwellInteger},
    {u"a7", kRankwellInteger31},
    {u"a8", kRankwellInteger},
    {u"a9", kRankwellInteger},
    {u"a10", kRankwellInteger},
    {u"a11", kRankwellInteger},
    {u"a12", kRankwellInteger},
}};

// Writes rows of one folder's children into a list.
class RowWriter {
 public:
  RowWriter(uint32_t list, bool scanNtfs)
      : list_(list), scanNtfs_(scanNtfs), notApplicable_(Caption("LabNa")) {}

  void Write(ResultNode* node) {
    const bool isDirectory = node->isDirectory != 0;
    const bool isDeleted = node->isDeleted != 0;
    void* entry = node->entry;

    // The engine writes the name into name_ through this pointer. The same buffer serves every
    // row, so its text must be handed to SetValue before the next Write.
    char16_t* nameSlot = name_.data();
    GetDictionaryName(entry, &nameSlot);
    void* rawMetadata = nullptr;
    ExtentList* extents = nullptr;
    uint64_t freeClusters = 0;
    uint64_t totalClusters = 0;
    uint64_t firstCluster = 0;
    GetpFileAttr(entry, &rawMetadata, &extents, &freeClusters, &totalClusters,
                 &firstCluster);
    // Null metadata gives empty dates and size 0, so an entry without metadata still gets a row.
    const ItemMetadata metadata = ReadItemMetadata(rawMetadata, scanNtfs_);

    Add(list_);
    SetValue(name_.data(), kFieldName, list_);
    // A folder gets the not-applicable caption as its size text and stores size 0 as its size.
    SetText(kFieldSizeText,
            isDirectory ? notApplicable_ : FormatSize(metadata.size, false));
    SetText(kFieldCreated, metadata.created);
    SetText(kFieldModified, metadata.modified);
    SetInteger(kFieldQuality,
               quality(isDirectory, freeClusters, totalClusters));
    SetInteger(kFieldFirstCluster, static_cast<int64_t>(firstCluster));
    SetInteger(kFieldSize,
               isDirectory ? 0 : static_cast<int64_t>(metadata.size));
    SetInteger(kFieldIcon, IconIndex(isDirectory, isDeleted));
    SetInteger(kFieldState, StateIconOf(*node));
    // FolderListModel reads this back through NodeOfHandle to reach the row's node.
    SetInteger(kFieldNode, HandleOfNode(node));
    SetInteger(kFieldKind, isDirectory ? kRowFolder : kRowFile);
    SetInteger(kFieldDeleted, isDeleted ? kRowDeleted : kRowNotDeleted);
  }

 private:
  void SetText(int32_t field, const QString& text) {
    // QString keeps its units NUL-terminated.
    SetValue(text.utf16(), field, list_);
  }
  void SetInteger(int32_t field, int64_t value) {
    // The integer fields take the address of a local 64-bit value.
    SetValue(&value, field, list_);
  }

  const uint32_t list_;
  const bool scanNtfs_;
  const QString notApplicable_;
  std::array<char16_t, kUndelTextBuffer> name_{};
};

}  // namespace

int64_t HandleOfNode(ResultNode* node) {
  // Goes through intptr_t so the address survives the round trip to the 64-bit field and back.
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(node));
}

ResultNode* NodeOfHandle(int64_t handle) {
  return reinterpret_cast<ResultNode*>(static_cast<intptr_t>(handle));
}

int FillFolderList(uint32_t list, ResultNode* folder, bool onlyDeleted,
                   bool scanNtfs) {
  // Rows and fields are both removed, so a refill never mixes with the previous folder's rows or
  // field layout.
  ClearList(list);
  FieldRemoveall(list);
  for (const FieldDefinition& field : kFields) {
    FieldAdd(field.name, field.type, list);
  }
  // A null folder leaves the list with its fields defined but no rows.
  if (folder != nullptr) {
    RowWriter writer(list, scanNtfs);
    // Two passes over the sibling chain put all shown folders before all shown files, each group
    // in chain order.
    for (ResultNode* child = folder->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory != 0 && IsShownFolder(*child, onlyDeleted)) {
        writer.Write(child);
      }
    }
    for (ResultNode* child = folder->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory == 0 && IsShownFile(*child, onlyDeleted)) {
        writer.Write(child);
      }
    }
  }
  UpdateList(list);
  return GetListCount(list);
}
