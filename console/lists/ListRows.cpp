/*
 * Helpers for writing rows into Rankwell lists and for reading one found item from the engine.
 * Node pointers travel as 64-bit integer handles, and field sets are redefined from a table.
 * ListRowWriter appends a row and sets typed values by address. ReadFoundItem gathers a node's
 * name, metadata, first cluster and quality.
 */
#include "console/lists/ListRows.h"

#include <algorithm>
#include <array>

#include "console/lists/ItemMetadata.h"
#include "console/support/ConsoleHelpers.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

int64_t HandleOfNode(ResultNode* node) {
  // The pointer passes through intptr_t both ways, so NodeOfHandle gives back exactly the pointer
  // HandleOfNode was given.
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(node));
}

ResultNode* NodeOfHandle(int64_t handle) {
  return reinterpret_cast<ResultNode*>(static_cast<intptr_t>(handle));
}

void ResetListFields(uint32_t list,
                     std::span<const ListFieldDefinition> fields) {
  // The rows are cleared before the fields are removed and added again in the table's order, which
  // sets each field's number.
  ClearList(list);
  FieldRemoveall(list);
  for (const ListFieldDefinition& field : fields) {
    FieldAdd(field.name, field.type, list);
  }
}

void ListRowWriter::AddRow() { Add(list_); }

void ListRowWriter::SetText(int32_t field, const QString& text) {
  // QString keeps its units NUL-terminated.
  SetValue(text.utf16(), field, list_);
}

void ListRowWriter::SetInteger(int32_t field, int64_t value) {
  // SetValue receives the address of the 64-bit value, just as SetText passes the address of the
  // text's units.
  SetValue(&value, field, list_);
}

QString FoundItemName(const ResultNode& node) {
  std::array<char16_t, kUndelTextBuffer> name{};
  char16_t* nameSlot = name.data();
  GetDictionaryName(node.entry, &nameSlot);
  return QString::fromUtf16(nameSlot);
}

FoundItem ReadFoundItem(const ResultNode& node, bool scanNtfs) {
  void* entry = node.entry;
  FoundItem item;
  item.name = FoundItemName(node);

  void* rawMetadata = nullptr;
  ExtentList* extents = nullptr;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
  GetpFileAttr(entry, &rawMetadata, &extents, &freeClusters, &totalClusters,
               &item.firstCluster);
  int32_t entryKind = 0;
  GetTreeEntryKind(&entryKind);
  // The exFAT reader applies only to non-NTFS scans whose tree reports kExfatEntryKind.
  const bool exfat = !scanNtfs && entryKind == kExfatEntryKind;
  item.metadata = exfat ? ReadExfatMetadata(rawMetadata)
                        : ReadItemMetadata(rawMetadata, scanNtfs);
  item.quality = quality(node.isDirectory != 0, freeClusters, totalClusters);
  // A set whose checksum fails is graded "Poor" at best.
  constexpr int kPoor = 2;
  if (exfat && IsBrokenExfatSet(rawMetadata)) {
    // For example, an item graded 4 from its clusters drops to 2.
    item.quality = std::min(item.quality, kPoor);
  }
  return item;
}
