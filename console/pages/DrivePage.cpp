/*
 * Builds the drive page: a header whose title, description and picture follow the scan button
 * under the mouse, the drive list, three scan buttons, links to refresh the list, open a disk
 * image or choose a ddrescue map, and a notice when reading drives needs more rights.
 * RefreshDriver fills the list from the engine's drive cursor and then adds again the images
 * opened so far, which images_ remembers. rescueMaps_ holds a map per source, and the map link
 * names the one for the selected row. Placement is done by hand in LayOut: controls keep their
 * design offsets, and right- or bottom-anchored ones move by however much the page exceeds its
 * design size. LayOut therefore runs again on every resize, text change and change of the notice.
 */
#include "console/pages/DrivePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "console/controls/LinkLabel.h"
#include "console/lists/DriveList.h"
#include "console/skin/Pictures.h"
#include "console/support/AdminRestart.h"
#include "console/support/DriverInfo.h"
#include "console/support/RememberedFolders.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

// The page's design size; controls anchored right or bottom keep their
// distance to that edge.
constexpr int kDesignWidth = 659;
constexpr int kDesignHeight = 421;
const QColor kInfoColour(102, 102, 102);
// Room left of a link for its picture, and right of the longest link.
constexpr int kLinkIconSpace = 24;
constexpr int kLinkEdgeMargin = 8;
constexpr double kSmallestDescriptionPoints = 7.0;
const QColor kLinkColour(Qt::blue);
const QColor kLinkHoverColour(255, 119, 0);
const QColor kNoticeColour(170, 0, 0);
// The room the notice on rights takes above the list.
constexpr int kNoticeHeight = 40;

// Shows the hourglass for the life of the object.
class WaitCursor {
 public:
  // The destructor restores the cursor, so every way out of a scope that holds one ends the
  // hourglass, including RefreshDriver's early return.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Whether a row's volume path is the image or one of its partitions.
bool IsRowOfImage(const QString& volumePath, const QString& image) {
  // Example: for the image "/x/disk.img", both "/x/disk.img" and "/x/disk.img/partition-2" count
  // as its rows, while "/x/disk.img2" does not.
  return volumePath == image ||
         volumePath.startsWith(image + QStringLiteral("/partition-"));
}

}  // namespace

// The three caption labels and the tab button belong to the caller. SetHoverState reads their
// texts whenever the header changes, so they must outlive the page.
DrivePage::DrivePage(QWidget* parent, QLabel* quickText, QLabel* fullText,
                     QLabel* unformatText, QAbstractButton* dataRecoveryTab)
    : QWidget(parent),
      quickText_(quickText),
      fullText_(fullText),
      unformatText_(unformatText),
      dataRecoveryTab_(dataRecoveryTab) {
  setObjectName(QStringLiteral("panMain2"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  Panel6_ = new QWidget(this);
  Panel6_->setObjectName(QStringLiteral("Panel6"));
  Panel6_->setGeometry(6, 4, 642, 80);
  Image6_ = new QLabel(Panel6_);
  Image6_->setObjectName(QStringLiteral("Image6"));
  Image6_->setGeometry(4, -1, 70, 71);
  LabTitle_ = new QLabel(Panel6_);
  LabTitle_->setObjectName(QStringLiteral("LabTitle"));
  QFont titleFont = LabTitle_->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(19);
  LabTitle_->setFont(titleFont);
  LabTitle_->setGeometry(84, -2, 538, 24);
  LabInfo_ = new QLabel(Panel6_);
  LabInfo_->setObjectName(QStringLiteral("LabInfo"));
  LabInfo_->setGeometry(87, 20, 538, 52);
  LabInfo_->setWordWrap(true);
  LabInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette grey = LabInfo_->palette();
  grey.setColor(QPalette::WindowText, kInfoColour);
  LabInfo_->setPalette(grey);

  LwVclListDriver_ = new DriveList(this);
  LwVclListDriver_->setGeometry(6, 88, 427, 315);

  // The buttons are only sized here; LayOut places them.
  btnQuickscan_ = MakeScanButton("btnQuickscan", QStringLiteral("Quick Scan"));
  btnFullscan_ = MakeScanButton("btnFullscan", QStringLiteral("Full Scan"));
  btnUnformat_ =
      MakeScanButton("btnUnformat", QStringLiteral("Unformatting Scan"));

  Image7_ = new QLabel(this);
  Image7_->setObjectName(QStringLiteral("Image7"));
  Image7_->setPixmap(
      style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16));
  LwvclUrllabel1_ = new LinkLabel(QStringLiteral("Refresh Disk List"), this,
                                  kLinkColour, true, kLinkHoverColour);
  LwvclUrllabel1_->setObjectName(QStringLiteral("LwvclUrllabel1"));
  LwvclUrllabel1_->SetOnClick([this] { LwvclUrllabel1Click(); });

  // Beyond the drives: an image of a failing disk is scanned like a drive.
  Image8_ = new QLabel(this);
  Image8_->setObjectName(QStringLiteral("Image8"));
  Image8_->setPixmap(
      style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(16));
  lnkOpenImage_ = new LinkLabel(QStringLiteral("Open Disk Image…"), this,
                                kLinkColour, true, kLinkHoverColour);
  lnkOpenImage_->setObjectName(QStringLiteral("lnkOpenImage"));
  lnkOpenImage_->SetOnClick([this] { lnkOpenImageClick(); });
  lnkOpenImage_->setToolTip(
      QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
  // Ctrl+O opens an image while the drive page shows.
  auto* openImage = new QShortcut(QKeySequence::Open, this);
  openImage->setObjectName(QStringLiteral("openImageShortcut"));
  connect(openImage, &QShortcut::activated, this,
          [this] { lnkOpenImageClick(); });

  // The ddrescue map of an image says which of its bytes were never read.
  Image9_ = new QLabel(this);
  Image9_->setObjectName(QStringLiteral("Image9"));
  Image9_->setPixmap(
      style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16));
  lnkOpenMap_ =
      new LinkLabel(QString(), this, kLinkColour, true, kLinkHoverColour);
  lnkOpenMap_->setObjectName(QStringLiteral("lnkOpenMap"));
  lnkOpenMap_->SetOnClick([this] { lnkOpenMapClick(); });
  // The map link names the map of whichever row is current, so it is re-read each time the
  // selection moves.
  connect(LwVclListDriver_, &QTreeWidget::currentItemChanged, this,
          [this] { ShowSelectedMap(); });
  ShowSelectedMap();

  // As a normal user the drives cannot be read: the notice says why they
  // cannot be scanned and offers to start again as administrator.
  LabNoRights_ = new QLabel(this);
  LabNoRights_->setObjectName(QStringLiteral("LabNoRights"));
  LabNoRights_->setWordWrap(true);
  LabNoRights_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette red = LabNoRights_->palette();
  red.setColor(QPalette::WindowText, kNoticeColour);
  LabNoRights_->setPalette(red);
  // While hidden, the notice takes no room, and LayOut gives the list its full height until
  // ShowRightsNotice decides otherwise.
  LabNoRights_->hide();
  lnkRestartAdmin_ =
      new LinkLabel(QString(), this, kLinkColour, true, kLinkHoverColour);
  lnkRestartAdmin_->setObjectName(QStringLiteral("lnkRestartAdmin"));
  lnkRestartAdmin_->SetOnClick([this] { lnkRestartAdminClick(); });
  lnkRestartAdmin_->hide();

  // The page starts at its design size, where the offsets `right` and `down` in LayOut are both
  // zero.
  resize(kDesignWidth, kDesignHeight);
}

QPushButton* DrivePage::MakeScanButton(const char* name,
                                       const QString& caption) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  button->resize(204, 55);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  // Mouse tracking and the event filter let eventFilter see moves over the button, which drive the
  // header's hover state.
  button->setMouseTracking(true);
  button->installEventFilter(this);
  return button;
}

void DrivePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void DrivePage::LayOut() {
  const int w = width();
  const int h = height();
  // Example: a page 759 by 521 gives right = 100 and down = 100, so the header panel is 742 wide
  // and the scan buttons sit at x = 545.
  const int right = w - kDesignWidth;  // how far right-anchored ones move
  const int down = h - kDesignHeight;  // how far bottom-anchored ones move
  Panel6_->setGeometry(6, 4, 642 + right, 80);
  LabInfo_->setGeometry(87, 20, Panel6_->width() - 104, 52);
  ShowDescription(LabInfo_->text());
  LabTitle_->setGeometry(84, -2, Panel6_->width() - 104, 24);
  // The notice, when shown, takes kNoticeHeight above the list. The list moves down by that much
  // and shrinks by the same amount, so its bottom edge stays put.
  const int notice = LabNoRights_->isHidden() ? 0 : kNoticeHeight;
  lnkRestartAdmin_->adjustSize();
  const int linkWidth =
      lnkRestartAdmin_->isHidden() ? 0 : lnkRestartAdmin_->width() + 8;
  LabNoRights_->setGeometry(6, 88, 427 + right - linkWidth, kNoticeHeight - 4);
  lnkRestartAdmin_->move(
      6 + 427 + right - lnkRestartAdmin_->width(),
      88 + (kNoticeHeight - 4 - lnkRestartAdmin_->height()) / 2);
  LwVclListDriver_->setGeometry(6, 88 + notice, 427 + right,
                                315 + down - notice);
  btnQuickscan_->move(445 + right, 88);
  btnFullscan_->move(445 + right, 153);
  btnUnformat_->move(445 + right, 218);
  PlaceLinks();
}

void DrivePage::PlaceLinks() {
  // Each link as wide as its text now (a language change or a chosen map
  // changes it); all start further left when the longest would run past
  // the page's edge.
  int widest = 0;
  for (QLabel* link : {LwvclUrllabel1_, lnkOpenImage_, lnkOpenMap_}) {
    link->adjustSize();
    widest = std::max(widest, link->width());
  }
  const int right = width() - kDesignWidth;
  const int down = height() - kDesignHeight;
  // Example at design width 659: with the widest link 150 wide, min(465, 659 - 8 - 150 = 501)
  // keeps 465. With a link 220 wide, 659 - 8 - 220 = 431 moves every link left to 431. The outer
  // max never lets them start left of 24, where the pictures go.
  const int linkLeft =
      std::max(kLinkIconSpace,
               std::min(465 + right, width() - kLinkEdgeMargin - widest));
  const int linkTop = 388 + down;
  LwvclUrllabel1_->move(linkLeft, linkTop);
  // Each picture sits 20 pixels left of its link, and the three rows are 24 pixels apart, with the
  // refresh link at the bottom.
  Image7_->setGeometry(linkLeft - 20, linkTop, 16, 16);
  lnkOpenImage_->move(linkLeft, linkTop - 24);
  Image8_->setGeometry(linkLeft - 20, linkTop - 24, 16, 16);
  lnkOpenMap_->move(linkLeft, linkTop - 48);
  Image9_->setGeometry(linkLeft - 20, linkTop - 48, 16, 16);
}

void DrivePage::ShowDescription(const QString& text) {
  // The descriptions of the scans are longer than the three lines the
  // header holds in some languages: the text gets a smaller font until it
  // fits, never below a readable size, and its whole text is the tooltip.
  QFont font = LabInfo_->parentWidget()->font();
  // The room is far taller than the label, so the measured height is the text's full wrapped
  // height and not a cut-off one.
  const QRect room(0, 0, LabInfo_->width(), 10000);
  while (font.pointSizeF() > kSmallestDescriptionPoints &&
         QFontMetrics(font)
                 .boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text)
                 .height() > LabInfo_->height()) {
    // Example: a 9-point font can step down to 8.5, 8 and 7.5, and then stops at 7.0 at most, even
    // when the text still overflows.
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  LabInfo_->setFont(font);
  LabInfo_->setText(text);
  LabInfo_->setToolTip(text);
}

// Returns false only when the engine gives no drive list. In that case the application has already
// been told to exit with code 1 and the list is left untouched.
bool DrivePage::RefreshDriver() {
  WaitCursor hourglass;
  void* cursor = nullptr;
  if (!GetDriverList(&cursor)) {
    // Without the engine's drive list the console has nothing to offer.
    std::fprintf(stderr,
                 "undelex: the engine cannot list the drives; the program "
                 "ends.\n");
    QCoreApplication::exit(1);
    return false;
  }
  DriveList* list = LwVclListDriver_;
  // Updates stay off while the rows are added, so the list is painted once, after the fill.
  list->setUpdatesEnabled(false);
  list->clear();
  while (cursor != nullptr) {
    // The cursor value from before GetDriverName advances it is what the row keeps as its handle.
    // Image rows keep 0 instead.
    const void* position = cursor;
    char16_t nameBuffer[kUndelTextBuffer] = {};
    char16_t* name = nameBuffer;
    // A failed read ends the walk, and the rows added so far stay.
    if (!GetDriverName(&cursor, &name)) break;
    const QString item = QString::fromUtf16(nameBuffer);
    const std::optional<DriverInfo> info = QueryDriverInfo(item);
    // A drive whose details cannot be queried gets no row.
    if (!info) continue;
    list->AddDriveRow(DriveCaption(item), info->totalBytes, info->freeToCaller,
                      info->fileSystem, reinterpret_cast<quintptr>(position),
                      item);
  }
  // Images come after the drives, so rows of images opened earlier return after each refresh.
  AddImageRows();
  list->setUpdatesEnabled(true);
  ShowRightsNotice();
  if (list->topLevelItemCount() > 0) {
    list->setCurrentItem(list->topLevelItem(0));
  }
  list->setFocus();
  return true;
}

// Keeps images_ to those that still yield at least one row, so an image that went away is neither
// shown nor tried again.
void DrivePage::AddImageRows() {
  QStringList kept;
  for (const QString& path : std::as_const(images_)) {
    // An image that went away since it was opened is left out.
    if (AppendImageRows(path)) kept << path;
  }
  images_ = kept;
}

// Returns true if at least one row was added. A path that queries as a volume gives a single row.
// Otherwise each partition that ScannablePartitions returns and that answers the query becomes a
// row, captioned with its number.
bool DrivePage::AppendImageRows(const QString& path) {
  if (const std::optional<DriverInfo> info = QueryDriverInfo(path)) {
    LwVclListDriver_->AddDriveRow(path, info->totalBytes, info->freeToCaller,
                                  info->fileSystem, 0, path);
    return true;
  }
  // A whole disk: each NTFS or FAT partition of its table is a row.
  bool added = false;
  for (const DiskPartition& partition : ScannablePartitions(path)) {
    const std::optional<DriverInfo> info =
        QueryDriverInfo(partition.volumePath);
    if (!info) continue;
    LwVclListDriver_->AddDriveRow(PartitionCaption(path, partition.number),
                                  info->totalBytes, info->freeToCaller,
                                  info->fileSystem, 0, partition.volumePath);
    added = true;
  }
  return added;
}

bool DrivePage::AddImageRow(const QString& chosen) {
  // Relative and absolute names of one file become the same entry, so the duplicate check below
  // compares like with like.
  const QString path = QFileInfo(chosen).absoluteFilePath();
  DriveList* list = LwVclListDriver_;
  // An image that is already open is not added twice. The first of its rows, either the image
  // itself or a partition, becomes current, and the call still counts as success.
  if (images_.contains(path)) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      if (IsRowOfImage(list->VolumePathOf(row), path)) {
        list->setCurrentItem(list->topLevelItem(row));
        break;
      }
    }
    return true;
  }
  const int firstNewRow = list->topLevelItemCount();
  // Nothing usable in the file: a warning is shown and the image is not remembered.
  if (!AppendImageRows(path)) {
    g_AidmateDLL_MessageBox(window(),
                            Caption("LabUnknowtype") + "#13#10" + path,
                            Caption("LabMessagetitle"), kMbOk | kMbIconWarning);
    return false;
  }
  images_ << path;
  // A ddrescue map found beside the image is applied at once, as if the user had chosen it.
  const QString besideMap = RescueMaps::FindBeside(path);
  if (!besideMap.isEmpty()) UseRescueMap(path, besideMap);
  // firstNewRow, read before the append, is the image's first row, so that row becomes current.
  list->setCurrentItem(list->topLevelItem(firstNewRow));
  list->setFocus();
  return true;
}

// Returns false, and keeps no map, when RescueMaps::Apply gives a refusal text, which is shown as
// the warning. On success the map is stored under the volume's source and the link is updated.
bool DrivePage::UseRescueMap(const QString& volumePath, const QString& map) {
  // The engine reads the map now only to check it against the source the
  // scan reads (a mounted volume's device); the scan hands it over again
  // when it starts.
  QString scanned = volumePath;
  if (const std::optional<DriverInfo> info = QueryDriverInfo(volumePath)) {
    scanned = info->volumeName;
    // A trailing "/" is dropped, except when the name is "/" alone.
    if (scanned.size() > 1 && scanned.endsWith(QLatin1Char('/'))) {
      scanned.chop(1);
    }
  }
  const std::optional<QString> refused = RescueMaps::Apply(scanned, map);
  SetSourceMap(nullptr, nullptr);
  if (refused) {
    g_AidmateDLL_MessageBox(window(), *refused, Caption("LabMessagetitle"),
                            kMbOk | kMbIconWarning);
    return false;
  }
  rescueMaps_.Set(RescueMaps::SourceOf(volumePath), map);
  ShowSelectedMap();
  return true;
}

// The link either offers to open a map or names the chosen map's file, with the map's full path as
// its tooltip. Its width changes with the text, so the links are placed again.
void DrivePage::ShowSelectedMap() {
  const QString map = rescueMaps_.For(SelectedVolumePath());
  lnkOpenMap_->setText(
      map.isEmpty() ? Caption("LabOpenMap")
                    : Caption("LabRescueMap").arg(QFileInfo(map).fileName()));
  lnkOpenMap_->setToolTip(map);
  PlaceLinks();
}

QString DrivePage::SelectedCaption() const {
  return LwVclListDriver_->SelectedCaption();
}

QString DrivePage::SelectedVolumePath() const {
  return LwVclListDriver_->SelectedVolumePath();
}

// Also called from RefreshDriver after each fill. The restart link shows only when a restart
// command exists.
void DrivePage::ShowRightsNotice() {
  const bool lacking = DrivesNeedAdministratorRights();
  LabNoRights_->setVisible(lacking);
  lnkRestartAdmin_->setVisible(lacking &&
                               AdministratorRestartCommand().has_value());
  // The list makes room for the notice.
  LayOut();
}

// When the restart cannot be started, the rights notice text is shown in a message box instead.
void DrivePage::lnkRestartAdminClick() {
  if (RestartAsAdministrator(window())) return;
  g_AidmateDLL_MessageBox(window(), Caption("LabNoRights"),
                          Caption("LabMessagetitle"), kMbOk | kMbIconWarning);
}

void DrivePage::LwvclUrllabel1Click() { RefreshDriver(); }

// A cancelled dialog returns an empty path and changes nothing. A chosen file's folder is
// remembered before the image is added, even if the file turns out to be unusable.
void DrivePage::lnkOpenImageClick() {
  // The dialog opens where the last image came from.
  const QString path = QFileDialog::getOpenFileName(
      window(), lnkOpenImage_->text().remove(QChar(u'…')), LastImageFolder());
  if (path.isEmpty()) return;
  RememberImageFolder(QFileInfo(path).absolutePath());
  AddImageRow(path);
}

// A map belongs to a selected volume, so with no row selected the user is asked to choose a drive
// first. The dialog opens in the folder of the source that the volume reads.
void DrivePage::lnkOpenMapClick() {
  const QString volumePath = SelectedVolumePath();
  if (volumePath.isEmpty()) {
    g_AidmateDLL_MessageBox(window(), Caption("LabSelectdriver"),
                            Caption("LabMessagetitle"),
                            kMbOk | kMbIconInformation);
    return;
  }
  const QString map = QFileDialog::getOpenFileName(
      window(), Caption("LabOpenMap").remove(QChar(u'…')),
      QFileInfo(RescueMaps::SourceOf(volumePath)).absolutePath(),
      QStringLiteral("ddrescue maps (*.map *.mapfile *.log);;All files (*)"));
  if (map.isEmpty()) return;
  UseRescueMap(volumePath, map);
}

// Re-reads every caption, for example after a language change. It then lays the page out again,
// because the link and notice widths follow their texts.
void DrivePage::RefreshTexts() {
  btnQuickscan_->setToolTip(WithLineBreaks(Caption("LabQuickhit")));
  btnFullscan_->setToolTip(WithLineBreaks(Caption("LabFullhit")));
  btnUnformat_->setToolTip(WithLineBreaks(Caption("LabUnformathit")));
  LwVclListDriver_->setHeaderLabels({Caption("LabPartition"),
                                     Caption("LabCapacity"), Caption("LabFree"),
                                     Caption("LabFormat")});
  LabTitle_->setText(dataRecoveryTab_->text());
  ShowDescription(Caption("LabDescript"));
  LabNoRights_->setText(Caption("LabNoRights"));
  lnkRestartAdmin_->setText(Caption("LabRestartAdmin"));
  ShowSelectedMap();
  LayOut();
}

void DrivePage::ShowPictures() {
  if (FrmResource() == nullptr) return;
  // hoverState_ is 0 to 3, since SetHoverState only ever receives the values eventFilter passes,
  // and it picks one of the four page pictures. The list's viewport is repainted along with it.
  const char kinds[] = {'N', 'Q', 'F', 'U'};
  Image6_->setPixmap(FrmResource()->PagePicture(kinds[hoverState_]));
  LwVclListDriver_->viewport()->update();
}

bool DrivePage::eventFilter(QObject* watched, QEvent* event) {
  int buttonState = 0;
  if (watched == btnQuickscan_) buttonState = 1;
  if (watched == btnFullscan_) buttonState = 2;
  if (watched == btnUnformat_) buttonState = 3;
  // Entering or moving over a button selects that button's state, and leaving any of them returns
  // the header to state 0.
  if (buttonState != 0) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
      case QEvent::HoverMove:
        SetHoverState(buttonState);
        break;
      case QEvent::Leave:
        SetHoverState(0);
        break;
      default:
        break;
    }
  }
  // The event always goes on to the base filter's result, so the buttons still receive their own
  // events.
  return QWidget::eventFilter(watched, event);
}

void DrivePage::SetHoverState(int state) {
  // An unchanged state returns early, so the stream of mouse moves over one button does not refit
  // the description each time.
  if (state == hoverState_) return;
  hoverState_ = state;
  switch (state) {
    case 1:
      LabTitle_->setText(btnQuickscan_->text());
      ShowDescription(quickText_->text());
      break;
    case 2:
      LabTitle_->setText(btnFullscan_->text());
      ShowDescription(fullText_->text());
      break;
    case 3:
      LabTitle_->setText(btnUnformat_->text());
      ShowDescription(unformatText_->text());
      break;
    default:
      LabTitle_->setText(dataRecoveryTab_->text());
      ShowDescription(Caption("LabDescript"));
      break;
  }
  ShowPictures();
}
