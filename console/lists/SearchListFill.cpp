#include "console/lists/SearchListFill.h"

#include <array>
#include <vector>

#include "console/lists/ListRows.h"
#include "console/lists/NodeRules.h"
#include "console/support/ConsoleHelpers.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

constexpr std::array<ListFieldDefinition, kSearchListFieldCount> kFields = {{
    {u"a1", kRankwellText},
    {u"a2", kRankwellText},
    {u"a3", kRankwellInteger},
    {u"a4", kRankwellText},
    {u"a5", kRankwellText},
    {u"a6", kRankwellText},
    {u"a7", kRankwellInteger},
    {u"a8", kRankwellInteger},
    {u"a9", kRankwellInteger},
    {u"a10", kRankwellInteger},
}};

constexpr QChar kSeparator = u'/';
// Every row shows the deleted file's picture.
constexpr int64_t kDeletedFilePicture = 0;

void WriteRow(ListRowWriter& writer, const QString& path, ResultNode* node,
              bool scanNtfs) {
  const FoundItem item = ReadFoundItem(*node, scanNtfs);
  writer.AddRow();
  writer.SetText(kSearchFieldPath, path);
  writer.SetText(kSearchFieldName, item.name);
  writer.SetInteger(kSearchFieldQuality, item.quality);
  writer.SetText(kSearchFieldSizeText, FormatSize(item.metadata.size, false));
  writer.SetText(kSearchFieldCreated, item.metadata.created);
  writer.SetText(kSearchFieldModified, item.metadata.modified);
  writer.SetInteger(kSearchFieldSize, static_cast<int64_t>(item.metadata.size));
  writer.SetInteger(kSearchFieldIcon, kDeletedFilePicture);
  writer.SetInteger(kSearchFieldTick, kUnticked);
  writer.SetInteger(kSearchFieldNode, HandleOfNode(node));
}

// One folder being searched: the child to look at next, and the length of
// the folder's path (the walk keeps one path text and cuts it back to this
// when the folder is done, so a deep tree costs memory in proportion to its
// depth, not to its depth squared).
struct SearchLevel {
  ResultNode* next;
  qsizetype pathLength;
};

}  // namespace

QString SearchRootPath(const QString& rootName) {
  return rootName.endsWith(kSeparator) ? rootName : rootName + kSeparator;
}

int FillSearchRows(uint32_t list, ResultNode* root, bool scanNtfs) {
  ResetListFields(list, kFields);
  if (root != nullptr) {
    ListRowWriter writer(list);
    QString path = SearchRootPath(FoundItemName(*root));
    std::vector<SearchLevel> levels;
    levels.push_back({root->firstChild, path.size()});
    // Depth first, in child order: a folder's files and folders come
    // before the siblings that follow it.
    while (!levels.empty()) {
      SearchLevel& level = levels.back();
      ResultNode* child = level.next;
      if (child == nullptr) {
        levels.pop_back();
        if (!levels.empty()) path.truncate(levels.back().pathLength);
        continue;
      }
      level.next = child->nextSibling;
      if (child->isListed == 0) continue;
      if (child->isDirectory != 0) {
        if (child->holdsDeleted != 0 && FilterNtfsTreeNode(child) != 0) {
          path += FoundItemName(*child);
          path += kSeparator;
          levels.push_back({child->firstChild, path.size()});
        }
      } else if (FilterNtfsTreeNode(child) != 0 && child->isDeleted != 0) {
        WriteRow(writer, path, child, scanNtfs);
      }
    }
  }
  UpdateList(list);
  return GetListCount(list);
}
