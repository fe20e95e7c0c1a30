/*
 * Fills the Rankwell list behind the folder list from one folder's children. The list is emptied
 * and its twelve fields are defined from kFields. RowWriter then turns each shown child into a row
 * through ReadFoundItem. Finally the list is updated and its row count returned. Folders and files
 * are written in two passes over the same child chain.
 */
#include "console/lists/FolderListFill.h"

#include <QString>
#include <array>
#include <cstdint>

#include "console/lists/ListRows.h"
#include "console/lists/NodeRules.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/TextTable.h"
#include "display/shown_nodes.h"
#include "interfaces/rankwell.h"

namespace {

// Field names and types in FolderListField order; each entry's position is the field number the
// setters use, so the table and the enum must stay in step.
constexpr std::array<ListFieldDefinition, kFolderListFieldCount> kFields = {{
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
  // The LabNa caption is looked up once per fill rather than once per folder row.
  RowWriter(uint32_t list, bool scanNtfs)
      : writer_(list), scanNtfs_(scanNtfs), notApplicable_(Caption("LabNa")) {}

  void Write(ResultNode* node) {
    const bool isDirectory = node->isDirectory != 0;
    const bool isDeleted = node->isDeleted != 0;
    // ReadFoundItem gathers the name, dates, size, first cluster and quality of the node's entry.
    const FoundItem item = ReadFoundItem(*node, scanNtfs_);

    writer_.AddRow();
    writer_.SetText(kFieldName, item.name);
    writer_.SetText(
        kFieldSizeText,
        isDirectory ? notApplicable_ : FormatSize(item.metadata.size, false));
    writer_.SetText(kFieldCreated, item.metadata.created);
    writer_.SetText(kFieldModified, item.metadata.modified);
    writer_.SetInteger(kFieldQuality, item.quality);
    writer_.SetInteger(kFieldFirstCluster,
                       static_cast<int64_t>(item.firstCluster));
    writer_.SetInteger(
        kFieldSize, isDirectory ? 0 : static_cast<int64_t>(item.metadata.size));
    writer_.SetInteger(kFieldIcon, IconIndex(isDirectory, isDeleted));
    writer_.SetInteger(kFieldState, StateIconOf(*node));
    // The node pointer is kept as an integer handle so that a row leads back to its ResultNode.
    writer_.SetInteger(kFieldNode, HandleOfNode(node));
    writer_.SetInteger(kFieldKind, isDirectory ? kRowFolder : kRowFile);
    writer_.SetInteger(kFieldDeleted, isDeleted ? kRowDeleted : kRowNotDeleted);
  }

 private:
  ListRowWriter writer_;
  const bool scanNtfs_;
  const QString notApplicable_;
};

}  // namespace

int FillFolderList(uint32_t list, ResultNode* folder, bool onlyDeleted,
                   bool scanNtfs) {
  ResetListFields(list, kFields);
  if (folder != nullptr) {
    RowWriter writer(list, scanNtfs);
    // The first pass writes folders only, so they come before every file in the list's row order.
    for (ResultNode* child = folder->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory != 0 &&
          undel::display::IsShownNode(*child, onlyDeleted)) {
        writer.Write(child);
      }
    }
    for (ResultNode* child = folder->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory == 0 &&
          undel::display::IsShownNode(*child, onlyDeleted)) {
        writer.Write(child);
      }
    }
  }
  // UpdateList and the count run for a null folder too.
  UpdateList(list);
  return GetListCount(list);
}
