/*
 * Builds and maintains the result page's folder tree from the engine's ResultNode chains. MakeItem
 * turns one folder node into an item carrying its name, picture, state icon and node pointer.
 * BuildFolderTree walks sibling chains with an explicit stack and assembles items before handing
 * them to the tree, and NodeOf reads the pointer back. RefreshTickIcons re-reads ticks through
 * GetnSelect after a tick change, going down through qualifying descendants and up through
 * qualifying ancestors.
 */
#include "console/lists/FolderTree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <array>
#include <vector>

#include "console/controls/StateIconDelegate.h"
#include "console/lists/NodeRules.h"
#include "console/skin/Pictures.h"
#include "console/support/ConsoleHelpers.h"
#include "display/shown_nodes.h"
#include "interfaces/undelcore.h"

namespace {

// Item data role of the node pointer.
constexpr int kNodeRole = Qt::UserRole;

// Pictures of the selected folder items.
constexpr int kSelectedDeletedFolderIcon = 2;
constexpr int kSelectedFolderIcon = 3;

constexpr int kIconSize = 16;

// Combines two resource pictures into one icon that Qt switches to the second picture while the
// item is selected; both pictures are rendered at 16×16.
QIcon WithSelectedPicture(const QIcon& normal, const QIcon& selected) {
  QIcon icon;
  icon.addPixmap(normal.pixmap(kIconSize, kIconSize), QIcon::Normal);
  icon.addPixmap(selected.pixmap(kIconSize, kIconSize), QIcon::Selected);
  return icon;
}

// kUnticked is what this returns if GetnSelect writes nothing.
int TickOf(ResultNode* node) {
  uint8_t tick = kUnticked;
  GetnSelect(node, &tick);
  return tick;
}

QTreeWidgetItem* MakeItem(ResultNode* node, const FolderIcons& icons,
                          std::array<char16_t, kUndelTextBuffer>& name) {
  // The name buffer belongs to BuildFolderTree and is reused for every item it makes.
  char16_t* nameSlot = name.data();
  GetDictionaryName(node->entry, &nameSlot);
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromUtf16(name.data()));
  // A long name is cut by the tree's width: it can be read whole.
  item->setToolTip(0, item->text(0));
  item->setIcon(0, node->isDeleted != 0 ? icons.deletedFolder : icons.folder);
  // A folder that holds no deleted file gets kNotTickableIcon instead of its tick, the same rule
  // IsTickable applies to folders.
  item->setData(0, kStateIconRole,
                node->holdsDeleted != 0 ? static_cast<int>(node->tick)
                                        : kNotTickableIcon);
  // The raw pointer is stored as void* under kNodeRole, and NodeOf casts it back.
  item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  return item;
}

}  // namespace

ResultNode* NodeOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return static_cast<ResultNode*>(item->data(0, kNodeRole).value<void*>());
}

FolderIcons MakeFolderIcons() {
  FolderIcons icons;
  const TfrmResource* resource = FrmResource();
  // Without a resource window both icons stay null QIcons.
  if (resource == nullptr) return icons;
  icons.folder = WithSelectedPicture(resource->ItemIcon(IconIndex(true, false)),
                                     resource->ItemIcon(kSelectedFolderIcon));
  icons.deletedFolder =
      WithSelectedPicture(resource->ItemIcon(IconIndex(true, true)),
                          resource->ItemIcon(kSelectedDeletedFolderIcon));
  return icons;
}

void BuildFolderTree(QTreeWidget* tree, ResultNode* first,
                     QTreeWidgetItem* parent, bool onlyDeleted,
                     const FolderIcons& icons) {
  // A single name buffer serves every MakeItem call of this build.
  std::array<char16_t, kUndelTextBuffer> name{};
  // Items are put together outside the tree and handed to it once: one
  // insertion instead of one per folder.
  QTreeWidgetItem* newRoot = nullptr;
  // Top-level folders after the root, added as the root's last children.
  std::vector<QTreeWidgetItem*> laterTopLevel;

  // One open sibling chain: the next node to look at and the item its
  // folders go below (null: top level).
  struct Chain {
    ResultNode* next;
    QTreeWidgetItem* parent;
  };
  // An explicit stack of chains replaces recursion. The back entry is the innermost chain being
  // walked. A folder's children are pushed as a new chain right after its item is made, so they
  // are finished before its later siblings, in depth-first order.
  std::vector<Chain> chains{{first, parent}};
  while (!chains.empty()) {
    ResultNode* node = chains.back().next;
    if (node == nullptr) {
      chains.pop_back();
      continue;
    }
    // The chain advances before any skip, so files and hidden folders are passed over without
    // stalling the walk.
    chains.back().next = node->nextSibling;
    if (node->isDirectory == 0 ||
        !undel::display::IsShownNode(*node, onlyDeleted))
      continue;
    QTreeWidgetItem* below = chains.back().parent;
    QTreeWidgetItem* item = MakeItem(node, icons, name);
    if (below != nullptr) {
      below->addChild(item);
    } else if (tree->topLevelItemCount() == 0 && newRoot == nullptr) {
      newRoot = item;
    } else {
      laterTopLevel.push_back(item);
    }
    // The childCount check keeps folders without children from pushing an empty chain.
    if (node->childCount != 0) chains.push_back({node->firstChild, item});
  }

  // The root is added only after its whole subtree is built, so the tree receives it in one
  // insertion.
  if (newRoot != nullptr) tree->addTopLevelItem(newRoot);
  if (!laterTopLevel.empty()) {
    // topLevelItem(0) is either the new root or the tree's existing first item.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (QTreeWidgetItem* item : laterTopLevel) root->addChild(item);
  }
}

void RefreshTickIcons(QTreeWidgetItem* item) {
  ResultNode* node = NodeOf(item);
  // The downward walk enters only descendants whose nodes hold deleted files; branches without any
  // are neither refreshed nor entered.
  if (node == nullptr || node->holdsDeleted == 0) return;
  std::vector<QTreeWidgetItem*> pending{item};
  while (!pending.empty()) {
    QTreeWidgetItem* at = pending.back();
    pending.pop_back();
    at->setData(0, kStateIconRole, TickOf(NodeOf(at)));
    for (int i = 0; i < at->childCount(); ++i) {
      QTreeWidgetItem* child = at->child(i);
      const ResultNode* childNode = NodeOf(child);
      if (childNode != nullptr && childNode->holdsDeleted != 0) {
        pending.push_back(child);
      }
    }
  }
  // The ancestors are re-read as well, each only if its node holds deleted files.
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    ResultNode* upNode = NodeOf(up);
    if (upNode != nullptr && upNode->holdsDeleted != 0) {
      up->setData(0, kStateIconRole, TickOf(upNode));
    }
  }
}
