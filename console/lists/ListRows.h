// Writing the rows of the Rankwell lists behind the folder list and the
// search list: defining a list's fields anew, typed values for the current
// row, the node handle kept in a row, and what the engine says about one
// found item.
#ifndef UNDELEX_CONSOLE_LISTS_LISTROWS_H_
#define UNDELEX_CONSOLE_LISTS_LISTROWS_H_

#include <QString>
#include <cstdint>
#include <span>

#include "console/lists/ItemMetadata.h"
#include "interfaces/records.h"

// The node handle kept in a list's node field, and back.
int64_t HandleOfNode(ResultNode* node);
ResultNode* NodeOfHandle(int64_t handle);

// One field of a list: its name ("a1") and Rankwell type code.
struct ListFieldDefinition {
  const char16_t* name;
  int32_t type;
};

// Empties `list` and defines its fields anew, in the order given.
void ResetListFields(uint32_t list,
                     std::span<const ListFieldDefinition> fields);

// Adds rows to a list and sets their values.
class ListRowWriter {
 public:
  explicit ListRowWriter(uint32_t list) : list_(list) {}

  // Appends a row; the setters below write into it.
  void AddRow();
  void SetText(int32_t field, const QString& text);
  void SetInteger(int32_t field, int64_t value);

 private:
  const uint32_t list_;
};

// What the lists show of one found item, read through the engine's exports
// (GetDictionaryName, GetpFileAttr) the same way for both lists.
struct FoundItem {
  QString name;
  ItemMetadata metadata;  // dates and size
  int quality = 0;        // 0..4; folders 0
  uint64_t firstCluster = 0;
};
// `scanNtfs` says whether the entries are NTFS or FAT entries.
FoundItem ReadFoundItem(const ResultNode& node, bool scanNtfs);
// Only the display name (GetDictionaryName).
QString FoundItemName(const ResultNode& node);

#endif  // UNDELEX_CONSOLE_LISTS_LISTROWS_H_
