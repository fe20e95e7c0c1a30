// The folder tree of the result page: tree items made from the engine's
// folder nodes, and the state icons that mirror the nodes' ticks.
#ifndef UNDELEX_CONSOLE_LISTS_FOLDERTREE_H_
#define UNDELEX_CONSOLE_LISTS_FOLDERTREE_H_

#include <QIcon>

#include "interfaces/records.h"

class QTreeWidget;
class QTreeWidgetItem;

// The result node a tree item stands for (null for none).
ResultNode* NodeOf(const QTreeWidgetItem* item);

// Pictures of tree items: a folder and a deleted folder, each with its own
// picture while selected.
struct FolderIcons {
  QIcon folder;
  QIcon deletedFolder;
};
// The pictures from the resource window (empty icons without one).
FolderIcons MakeFolderIcons();

// Adds an item for every shown folder of the sibling chain that starts at
// `first`, with the shown folders below each. With `parent` the items
// become its last children. Without one the first shown folder becomes the
// tree's root while the tree is empty, and every further one becomes the
// last child of the tree's first item. Runs without recursion, so a deep
// tree cannot exhaust the stack.
void BuildFolderTree(QTreeWidget* tree, ResultNode* first,
                     QTreeWidgetItem* parent, bool onlyDeleted,
                     const FolderIcons& icons);

// After a tick change at `item`: the state icons of the item, of every item
// below it whose node holds deleted files, and of its ancestors that hold
// deleted files show their nodes' ticks again. Nothing happens for an item
// whose node holds no deleted file.
void RefreshTickIcons(QTreeWidgetItem* item);

#endif  // UNDELEX_CONSOLE_LISTS_FOLDERTREE_H_
