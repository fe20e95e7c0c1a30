// The drive page (panMain2): the drive list, the three big scan buttons with
// the description area that follows the pointer over them, and the links
// "Refresh Disk List", "Open Disk Image…" and "Open Rescue Map…" (which
// names the map of the selected row's source once it has one).
#ifndef UNDELEX_CONSOLE_PAGES_DRIVEPAGE_H_
#define UNDELEX_CONSOLE_PAGES_DRIVEPAGE_H_

#include <QStringList>
#include <QWidget>

#include "console/support/RescueMaps.h"

class DriveList;
class LinkLabel;
class QAbstractButton;
class QLabel;
class QPushButton;

class DrivePage : public QWidget {
  Q_OBJECT
 public:
  // `quickText`, `fullText` and `unformatText` are the main window's hidden
  // labels that hold the three explanations; `dataRecoveryTab` gives the
  // page its title.
  DrivePage(QWidget* parent, QLabel* quickText, QLabel* fullText,
            QLabel* unformatText, QAbstractButton* dataRecoveryTab);

  // Fills the list from the engine's drives, then the images opened
  // before; selects and focuses the first row. When the engine cannot list
  // drives the program ends (exit code 1, the reason on standard error).
  bool RefreshDriver();
  // Adds a row for the disk image at `path` ("Open Disk Image…" after its
  // file dialog): one row when the image is a volume, one row per NTFS or
  // FAT partition ("disk.img, partition 2") when it is a whole disk with a
  // partition table. Refuses with a message when the engine finds neither.
  // The (first) row is selected. A ddrescue map beside the image
  // (RescueMaps::FindBeside) becomes the image's map when the engine takes
  // it; one it refuses is named in a message and left unused.
  bool AddImageRow(const QString& path);
  // Makes `map` the rescue map of the source of `volumePath` once the
  // engine has checked it; false (after a message that names the line)
  // when it refuses it.
  bool UseRescueMap(const QString& volumePath, const QString& map);
  // The rescue map of the source of `volumePath`; empty when it has none.
  QString RescueMapFor(const QString& volumePath) const {
    return rescueMaps_.For(volumePath);
  }

  // The caption of the selected row; empty when no row is selected.
  QString SelectedCaption() const;
  // The path the engine scans for the selected row: the caption of a drive
  // or image row, "disk.img/partition-2" for a partition row.
  QString SelectedVolumePath() const;
  DriveList* driveList() const { return LwVclListDriver_; }
  // Above the list while the drives cannot be read for lack of rights;
  // hidden otherwise.
  QLabel* rightsNotice() const { return LabNoRights_; }
  // "Restart as Administrator" beside the notice; hidden without pkexec.
  LinkLabel* restartAsAdministrator() const { return lnkRestartAdmin_; }
  QPushButton* btnQuickscan() const { return btnQuickscan_; }
  QPushButton* btnFullscan() const { return btnFullscan_; }
  QPushButton* btnUnformat() const { return btnUnformat_; }
  // 0 none, 1 Quick Scan, 2 Full Scan, 3 Unformatting Scan: the big button
  // under the pointer.
  int hoverState() const { return hoverState_; }

  // The texts the language refresh renews: the buttons' hints, the column
  // captions, the title and the description.
  void RefreshTexts();
  // The pictures come from the resource window, made after the main window.
  void ShowPictures();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the controls for the page's size; right- and bottom-anchored ones
  // keep their distance to that edge.
  void LayOut();
  void SetHoverState(int state);
  // Lays out the three links at the bottom right for their current texts.
  void PlaceLinks();
  // The header's description of the page or of a scan button, fitted to
  // its three lines.
  void ShowDescription(const QString& text);
  void LwvclUrllabel1Click();
  void lnkOpenImageClick();
  void lnkOpenMapClick();
  // The map link names the selected row's map, or offers to open one.
  void ShowSelectedMap();
  void AddImageRows();
  // Appends the rows of an image; false when it gives none.
  bool AppendImageRows(const QString& path);
  QPushButton* MakeScanButton(const char* name, const QString& caption);
  // Shows or hides the notice on rights as the engine finds them.
  void ShowRightsNotice();
  void lnkRestartAdminClick();

  QLabel* quickText_;
  QLabel* fullText_;
  QLabel* unformatText_;
  QAbstractButton* dataRecoveryTab_;

  QWidget* Panel6_;
  QLabel* Image6_;
  QLabel* LabTitle_;
  QLabel* LabInfo_;
  DriveList* LwVclListDriver_;
  QPushButton* btnQuickscan_;
  QPushButton* btnFullscan_;
  QPushButton* btnUnformat_;
  QLabel* Image7_;
  LinkLabel* LwvclUrllabel1_;
  QLabel* Image8_;
  LinkLabel* lnkOpenImage_;
  QLabel* Image9_;
  LinkLabel* lnkOpenMap_;
  QLabel* LabNoRights_;
  LinkLabel* lnkRestartAdmin_;

  int hoverState_ = 0;
  // Images opened by the user, kept across "Refresh Disk List".
  QStringList images_;
  RescueMaps rescueMaps_;
};

#endif  // UNDELEX_CONSOLE_PAGES_DRIVEPAGE_H_
