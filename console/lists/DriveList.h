// The drive list of the drive page (LwVclListDriver): one row per drive or
// opened image with its capacity, free space and file system, every row
// drawn by the list itself (alternate shades, the skin's selection colour,
// the drive picture, texts cut to their columns).
#ifndef UNDELEX_CONSOLE_LISTS_DRIVELIST_H_
#define UNDELEX_CONSOLE_LISTS_DRIVELIST_H_

#include <QTreeWidget>
#include <cstdint>

class DriveList : public QTreeWidget {
 public:
  // Columns: Disk, Capacity, Free Space, Format.
  enum Column { kDisk = 0, kCapacity, kFree, kFormat, kColumnCount };
  // Room left of the caption for the drive picture.
  static constexpr int kSmallIconWidth = 36;
  static constexpr int kRowHeight = 42;
  // Where the drive picture sits in its row.
  static constexpr int kPictureLeft = 12;
  static constexpr int kPictureTop = 13;

  explicit DriveList(QWidget* parent);

  // Appends a row; `position` is the engine's enumeration position of the
  // drive (kept, never read again), 0 for an image. `volumePath` is what the
  // engine is given for the row: the caption itself for a drive or an
  // image, "disk.img/partition-2" for the row "disk.img, partition 2".
  void AddDriveRow(const QString& caption, uint64_t totalBytes,
                   uint64_t freeBytes, const QString& fileSystem,
                   quintptr position, const QString& volumePath);
  // The caption of the selected row; empty when none is selected.
  QString SelectedCaption() const;
  // The volume path of the selected row; empty when none is selected.
  QString SelectedVolumePath() const;
  // The volume path of a row.
  QString VolumePathOf(int row) const;
  // The text the row shows in `column`, cut with FitText to the column's
  // current width.
  QString DisplayedText(int row, int column) const;
  // The pixels a text of `column` may take.
  int TextWidth(int column) const;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

#endif  // UNDELEX_CONSOLE_LISTS_DRIVELIST_H_
