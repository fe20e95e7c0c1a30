/*
 * Builds and paints the drive list. The constructor fixes four columns with set widths and allows
 * one selected row at a time. AddDriveRow appends one row whose Disk cell also keeps the
 * enumeration position under Qt::UserRole and the volume path under its own role, and the getters
 * read them back. drawRow replaces the default painting: it fills the whole row width, then draws
 * the drive picture, a bottom line and each cell's text. DisplayedText cuts that text with FitText
 * to the width TextWidth leaves.
 */
#include "console/lists/DriveList.h"

#include <QHeaderView>
#include <QPainter>

#include "console/skin/Pictures.h"
#include "console/support/ConsoleHelpers.h"

namespace {

// Row shades alternate by row index, odd rows grey and even rows white; a selected row takes the
// palette highlight instead.
const QColor kOddRowColour(239, 239, 239);
const QColor kEvenRowColour(Qt::white);
const QColor kLineColour(196, 196, 196);
const QColor kTextColour(102, 102, 102);
const QColor kSelectedTextColour(Qt::white);

// Where a row keeps the path the engine is given for it.
constexpr int kVolumePathRole = Qt::UserRole + 1;

// Pixel widths of Disk, Capacity, Free Space and Format, indexed by the Column enum; the Disk
// width also goes into each row's size hint.
constexpr int kColumnWidths[DriveList::kColumnCount] = {130, 90, 90, 70};

}  // namespace

DriveList::DriveList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("LwVclListDriver"));
  setColumnCount(kColumnCount);
  setHeaderLabels({QStringLiteral("Disk"), QStringLiteral("Capacity"),
                   QStringLiteral("Free Space"), QStringLiteral("Format")});
  // Only the Disk header stays left-aligned; the three number headers are right-aligned, matching
  // how drawRow places their texts.
  for (int column = 0; column < kColumnCount; ++column) {
    setColumnWidth(column, kColumnWidths[column]);
    if (column != kDisk) {
      headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // drawRow reads section positions and widths itself, so the sections keep their fixed widths and
  // cannot be moved.
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  setFrameShape(QFrame::StyledPanel);
}

void DriveList::AddDriveRow(const QString& caption, uint64_t totalBytes,
                            uint64_t freeBytes, const QString& fileSystem,
                            quintptr position, const QString& volumePath) {
  // Constructing the item with the list as parent appends it as the last top-level row.
  auto* row = new QTreeWidgetItem(this);
  row->setText(kDisk, caption);
  row->setText(kCapacity, FormatSize(totalBytes, true));
  row->setText(kFree, FormatSize(freeBytes, true));
  row->setText(kFormat, fileSystem);
  // Both the position and the volume path sit on the Disk column, the only column the getters read
  // them from.
  row->setData(kDisk, Qt::UserRole, QVariant::fromValue(position));
  row->setData(kDisk, kVolumePathRole, volumePath);
  // The size hint gives the row its height of kRowHeight, 42 pixels.
  row->setSizeHint(kDisk, QSize(kColumnWidths[kDisk], kRowHeight));
}

QString DriveList::SelectedCaption() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // With single selection at most one row is selected, and front() is that row.
  if (selected.isEmpty()) return QString();
  return selected.front()->text(kDisk);
}

QString DriveList::SelectedVolumePath() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return QString();
  return selected.front()->data(kDisk, kVolumePathRole).toString();
}

QString DriveList::VolumePathOf(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  // A row index out of range gives a null item and so an empty path.
  return item == nullptr ? QString()
                         : item->data(kDisk, kVolumePathRole).toString();
}

int DriveList::TextWidth(int column) const {
  // The Disk text starts after the picture's room: at the default width that leaves 130 − 36 − 4 =
  // 90 pixels. The other columns lose only the 4-pixel margin, for example 90 − 4 = 86.
  if (column == kDisk) return columnWidth(kDisk) - kSmallIconWidth - 4;
  return columnWidth(column) - 4;
}

QString DriveList::DisplayedText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return QString();
  // The text is measured with the viewport's font metrics against the column's current width, so
  // widening a column shows more of the text.
  return FitText(viewport()->fontMetrics(), item->text(column),
                 TextWidth(column));
}

void DriveList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  const int row = index.row();
  const bool selected = selectionModel()->isSelected(index);
  // The row reaches to the list's right edge, beyond the last column.
  QRect rowRect = option.rect;
  rowRect.setRight(viewport()->width() - 1);
  // The skin's selection colour, which the skin's style sheet gives the
  // list as its highlight.
  const QColor selection =
      palette().color(QPalette::Active, QPalette::Highlight);

  // save and restore keep the pen and font set here from carrying over into the view's further
  // painting.
  painter->save();
  painter->fillRect(rowRect, selected       ? selection
                             : row % 2 == 1 ? kOddRowColour
                                            : kEvenRowColour);

  // Section positions are in viewport coordinates, so they already follow horizontal scrolling.
  const int diskLeft = header()->sectionViewportPosition(kDisk);
  const int diskWidth = columnWidth(kDisk);
  // The picture is drawn only when the Disk column is at least 13 pixels wide, which is
  // kPictureLeft plus one, and a resource window exists.
  if (diskWidth >= 13 && FrmResource() != nullptr) {
    const QPixmap picture = FrmResource()->DrivePicture();
    // The picture's width in device-independent pixels is clipped to what fits right of
    // kPictureLeft; for example, a 32-pixel picture in a 30-pixel column shows 18 pixels. The
    // source rectangle is then scaled back to device pixels.
    const int shownWidth =
        std::min(static_cast<int>(picture.width() / picture.devicePixelRatio()),
                 diskWidth - kPictureLeft);
    painter->drawPixmap(
        QPoint(diskLeft + kPictureLeft, rowRect.top() + kPictureTop), picture,
        QRect(0, 0, static_cast<int>(shownWidth * picture.devicePixelRatio()),
              picture.height()));
  }

  // A selected row's bottom line takes the selection colour, so it merges with the fill.
  painter->setPen(selected ? selection : kLineColour);
  painter->drawLine(rowRect.left(), rowRect.bottom(), rowRect.right(),
                    rowRect.bottom());

  painter->setPen(selected ? kSelectedTextColour : kTextColour);
  painter->setFont(font());
  // The caption box starts 4 pixels after the picture's room and keeps 2 pixels clear at the
  // column's right edge.
  const QRect caption(diskLeft + kSmallIconWidth + 4, rowRect.top(),
                      diskWidth - kSmallIconWidth - 4 - 2, rowRect.height());
  painter->drawText(caption,
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    DisplayedText(row, kDisk));
  // The number columns from Capacity on are drawn right-aligned, each with a 4-pixel left margin
  // and a 2-pixel right margin.
  for (int column = kCapacity; column < kColumnCount; ++column) {
    const int left = header()->sectionViewportPosition(column);
    const QRect cell(left + 4, rowRect.top(), columnWidth(column) - 4 - 2,
                     rowRect.height());
    painter->drawText(cell,
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      DisplayedText(row, column));
  }
  painter->restore();
}
