// The console's pictures, drawn once with QPainter when the resource window
// is made: plain vector-style shapes in the skins' colours.
#include "console/skin/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include "console/skin/SkinTable.h"

namespace {

TfrmResource*& TheResource() {
  static TfrmResource* resource = nullptr;
  return resource;
}

constexpr int kItemSize = 16;
constexpr int kStateSize = 12;
constexpr int kPageWidth = 70;
constexpr int kPageHeight = 71;
constexpr int kAnimationSize = 64;
constexpr int kFrameSize = 20;
constexpr int kFrameBand = 15;  // the top band of a window frame
constexpr int kFrameEdge = 5;   // the left, right and bottom edges
constexpr int kHeaderWidth = 230;
constexpr int kHeaderHeight = 150;
constexpr int kAnimationFrames = 8;

const QColor kOutline(102, 102, 102);
const QColor kPaper(255, 255, 255);
const QColor kFolderBack(224, 170, 40);
const QColor kFolderFront(250, 204, 82);
const QColor kDeletedRed(214, 38, 38);
const QColor kDesignBlue(58, 139, 213);
const QColor kDarkBlue(0, 69, 157);

QPixmap Blank(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(Qt::transparent);
  return picture;
}

void Smooth(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
}

// A page with its top-right corner folded over.
void DrawFile(QPainter& painter) {
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(9.5, 1.5);
  page.lineTo(13.5, 5.5);
  page.lineTo(13.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(kPaper);
  painter.drawPath(page);
  painter.drawPolyline(
      QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 5.5), QPointF(13.5, 5.5)}));
  painter.setPen(QPen(QColor(170, 170, 170), 1));
  for (double y : {7.5, 9.5, 11.5})
    painter.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

// A folder, closed or (for the selected tree item) open.
void DrawFolder(QPainter& painter, bool open) {
  painter.setPen(QPen(kFolderBack.darker(140), 1));
  painter.setBrush(kFolderBack);
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6.5, 3.5);
  back.lineTo(8.0, 5.0);
  back.lineTo(14.5, 5.0);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  painter.drawPath(back);
  painter.setBrush(kFolderFront);
  if (open) {
    painter.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5),
                                   QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
  } else {
    painter.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
}

// The red cross in the bottom-right corner of deleted items.
void DrawDeletedMark(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(8.5, 8.5, 7, 7));
  painter.setPen(QPen(kDeletedRed, 1.8, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(10.2, 10.2), QPointF(13.8, 13.8));
  painter.drawLine(QPointF(13.8, 10.2), QPointF(10.2, 13.8));
}

QIcon ItemPicture(bool folder, bool open, bool deleted) {
  QPixmap picture = Blank(kItemSize, kItemSize);
  QPainter painter(&picture);
  Smooth(painter);
  if (folder) {
    DrawFolder(painter, open);
  } else {
    DrawFile(painter);
  }
  if (deleted) DrawDeletedMark(painter);
  return QIcon(picture);
}

// 1 unticked, 2 partly ticked, 3 ticked, 4 cannot be ticked.
QIcon StatePicture(int state) {
  QPixmap picture = Blank(kStateSize, kStateSize);
  QPainter painter(&picture);
  const QRectF box(0.5, 0.5, kStateSize - 1, kStateSize - 1);
  const bool disabled = state == 4;
  painter.setPen(QPen(disabled ? QColor(170, 170, 170) : kOutline, 1));
  painter.setBrush(disabled ? QColor(214, 214, 214) : kPaper);
  painter.drawRect(box);
  Smooth(painter);
  if (state == 2) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDesignBlue);
    painter.drawRect(QRectF(3, 3, kStateSize - 6, kStateSize - 6));
  } else if (state == 3) {
    painter.setPen(
        QPen(kDarkBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(
        QPolygonF({QPointF(2.5, 6.0), QPointF(5.0, 8.8), QPointF(9.5, 3.0)}));
  }
  return QIcon(picture);
}

// A hard disk seen from the front: a grey box with a green light.
void DrawDisk(QPainter& painter, const QRectF& body) {
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, QColor(236, 236, 236));
  shade.setColorAt(1, QColor(178, 178, 178));
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(shade);
  painter.drawRoundedRect(body, body.height() / 6, body.height() / 6);
  const double light = std::max(2.0, body.height() / 5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(60, 190, 70));
  painter.drawEllipse(QRectF(body.right() - light * 2,
                             body.center().y() - light / 2, light, light));
}

QPixmap DrivePictureDrawn() {
  QPixmap picture = Blank(kItemSize, kItemSize);
  QPainter painter(&picture);
  Smooth(painter);
  DrawDisk(painter, QRectF(1.5, 4.5, 13, 8));
  return picture;
}

// A magnifying glass with its lens centred at `centre`, handle towards
// `angle` degrees (0 = right, counted clockwise).
void DrawMagnifier(QPainter& painter, QPointF centre, double radius,
                   double angle, const QColor& rim) {
  const double radians = qDegreesToRadians(angle);
  const QPointF along(std::cos(radians), std::sin(radians));
  painter.setPen(
      QPen(rim.darker(130), radius * 0.45, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre + along * radius * 1.05,
                   centre + along * radius * 2.1);
  painter.setPen(QPen(rim, radius * 0.28));
  painter.setBrush(QColor(255, 255, 255, 170));
  painter.drawEllipse(centre, radius, radius);
}

// The drive page's pictures: the disk with a sign of the scan kind.
QPixmap PagePictureDrawn(char kind) {
  QPixmap picture = Blank(kPageWidth, kPageHeight);
  QPainter painter(&picture);
  Smooth(painter);
  DrawDisk(painter, QRectF(6.5, 30.5, 52, 26));
  switch (kind) {
    case 'Q': {  // quick: a lightning bolt
      painter.setPen(QPen(QColor(160, 90, 0), 1));
      painter.setBrush(QColor(255, 190, 40));
      painter.drawPolygon(QPolygonF(
          {QPointF(40, 3), QPointF(26, 26), QPointF(35, 26), QPointF(29, 44),
           QPointF(48, 18), QPointF(38, 18), QPointF(46, 3)}));
      break;
    }
    case 'F':  // full: a magnifier over the whole disk
      DrawMagnifier(painter, QPointF(40, 22), 13, 45, kDarkBlue);
      break;
    case 'U': {  // unformat: an arrow turning back
      painter.setPen(QPen(QColor(40, 150, 60), 5, Qt::SolidLine, Qt::RoundCap));
      painter.setBrush(Qt::NoBrush);
      painter.drawArc(QRectF(20, 4, 32, 32), 30 * 16, 250 * 16);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(40, 150, 60));
      painter.drawPolygon(
          QPolygonF({QPointF(44, 2), QPointF(56, 12), QPointF(42, 16)}));
      break;
    }
    default:  // the start picture: a disk and a document rising from it
      painter.save();
      painter.translate(26, 2);
      painter.scale(1.7, 1.7);
      DrawFile(painter);
      painter.restore();
      break;
  }
  return picture;
}

// Frame `frame` of 8: a magnifier circling over a disk, one eighth of a
// turn further each frame.
QPixmap AnimationFrameDrawn(int frame) {
  QPixmap picture = Blank(kAnimationSize, kAnimationSize);
  QPainter painter(&picture);
  Smooth(painter);
  DrawDisk(painter, QRectF(6.5, 36.5, 51, 22));
  const double turn = frame * 360.0 / kAnimationFrames;
  const double radians = qDegreesToRadians(turn - 90);
  const QPointF centre(32 + 12 * std::cos(radians), 24 + 8 * std::sin(radians));
  DrawMagnifier(painter, centre, 10, 45, kDarkBlue);
  return picture;
}

QIcon PauseDrawn() {
  QPixmap picture = Blank(kItemSize, kItemSize);
  QPainter painter(&picture);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(3, 2, 4, 12);
  painter.drawRect(9, 2, 4, 12);
  return QIcon(picture);
}

QIcon ContinueDrawn() {
  QPixmap picture = Blank(kItemSize, kItemSize);
  QPainter painter(&picture);
  Smooth(painter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPolygon(
      QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
  return QIcon(picture);
}

// A caption button's glyph, white on the frame: 'N' minimize, 'X'
// maximize, 'R' restore, 'C' close.
QIcon CaptionGlyph(char kind) {
  QPixmap picture = Blank(kItemSize, kItemSize);
  QPainter painter(&picture);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(Qt::NoBrush);
  switch (kind) {
    case 'N':
      painter.fillRect(QRect(4, 11, 8, 2), Qt::white);
      break;
    case 'X':
      painter.drawRect(QRect(3, 3, 9, 9));
      painter.fillRect(QRect(3, 3, 10, 2), Qt::white);
      break;
    case 'R':
      painter.drawRect(QRect(5, 2, 8, 7));
      painter.fillRect(QRect(5, 2, 9, 2), Qt::white);
      // The front window hides the back one where they overlap.
      painter.setCompositionMode(QPainter::CompositionMode_Clear);
      painter.fillRect(QRect(2, 6, 9, 8), Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.drawRect(QRect(2, 6, 8, 7));
      painter.fillRect(QRect(2, 6, 9, 2), Qt::white);
      break;
    default:  // 'C'
      Smooth(painter);
      painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
      painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
      break;
  }
  return QIcon(picture);
}

// The 20 × 20 frame picture: a band of 15 rows shading into the window
// colour, 5 rows of edge below it, and a one-pixel accent rim.
QPixmap FrameDrawn(const Skin& skin) {
  QPixmap picture(kFrameSize, kFrameSize);
  picture.fill(skin.window);
  QPainter painter(&picture);
  QLinearGradient band(0, 0, 0, kFrameBand);
  band.setColorAt(0, skin.window.lighter(125));
  band.setColorAt(1, skin.window);
  painter.fillRect(QRect(0, 0, kFrameSize, kFrameBand), band);
  painter.setPen(skin.accent);
  painter.drawRect(QRect(0, 0, kFrameSize - 1, kFrameSize - 1));
  return picture;
}

// The 230 × 150 header picture for the main window's top-right corner:
// light rings fading into the window colour towards the left and bottom.
QPixmap HeaderDrawn(const Skin& skin) {
  QPixmap picture(kHeaderWidth, kHeaderHeight);
  picture.fill(skin.window);
  QPainter painter(&picture);
  Smooth(painter);
  QRadialGradient glow(QPointF(kHeaderWidth, 0), kHeaderWidth);
  glow.setColorAt(0, skin.window.lighter(135));
  glow.setColorAt(1, skin.window);
  painter.fillRect(picture.rect(), glow);
  QColor ring = skin.light;
  ring.setAlpha(60);
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    painter.setPen(QPen(ring, 10 - 2 * i));
    const double radius = 50 + 38 * i;
    painter.drawEllipse(QPointF(kHeaderWidth - 20, 10), radius, radius);
  }
  return picture;
}

}  // namespace

TfrmResource::TfrmResource(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmResource"));
  // By IconIndex: deleted file, file, selected deleted folder, selected
  // folder, deleted folder, folder.
  itemIcons_ = {
      ItemPicture(false, false, true), ItemPicture(false, false, false),
      ItemPicture(true, true, true),   ItemPicture(true, true, false),
      ItemPicture(true, false, true),  ItemPicture(true, false, false)};
  for (int state = 1; state <= 4; ++state) {
    stateIcons_.append(StatePicture(state));
  }
  drive_ = DrivePictureDrawn();
  for (char kind : {'N', 'Q', 'F', 'U'})
    pages_.insert(kind, PagePictureDrawn(kind));
  for (int frame = 0; frame < kAnimationFrames; ++frame) {
    animation_.append(AnimationFrameDrawn(frame));
  }
  pause_ = PauseDrawn();
  continue_ = ContinueDrawn();
  for (char kind : {'N', 'X', 'R', 'C'})
    captionIcons_.insert(kind, CaptionGlyph(kind));
  for (int skinState = 1; skinState <= 5; ++skinState) {
    frames_.append(FrameDrawn(SkinOfState(skinState)));
    headers_.append(HeaderDrawn(SkinOfState(skinState)));
  }
  if (TheResource() == nullptr) TheResource() = this;
}

TfrmResource::~TfrmResource() {
  if (TheResource() == this) TheResource() = nullptr;
}

QIcon TfrmResource::ItemIcon(int index) const {
  if (index < 0 || index >= itemIcons_.size()) return QIcon();
  return itemIcons_[index];
}

QIcon TfrmResource::StateIcon(int state) const {
  if (state < 1 || state > stateIcons_.size()) return QIcon();
  return stateIcons_[state - 1];
}

QPixmap TfrmResource::DrivePicture() const { return drive_; }

QPixmap TfrmResource::PagePicture(char kind) const {
  return pages_.value(kind, pages_.value('N'));
}

QPixmap TfrmResource::AnimationFrame(int frame) const {
  if (animation_.isEmpty()) return QPixmap();
  // Any frame number runs round the eight.
  const int count = static_cast<int>(animation_.size());
  return animation_[((frame % count) + count) % count];
}

QIcon TfrmResource::PauseIcon() const { return pause_; }
QIcon TfrmResource::ContinueIcon() const { return continue_; }
QIcon TfrmResource::CaptionIcon(char kind) const {
  return captionIcons_.value(kind);
}

QPixmap TfrmResource::FramePicture(int skinState) const {
  // Blue unless the state names another skin.
  return frames_[SkinOfState(skinState).skinState - 1];
}

QPixmap TfrmResource::HeaderPicture(int skinState) const {
  return headers_[SkinOfState(skinState).skinState - 1];
}

TfrmResource* FrmResource() { return TheResource(); }

void DrawSkinFrame(QPainter& painter, const QRect& window, int skinState) {
  const TfrmResource* resource = FrmResource();
  if (resource == nullptr) return;
  const QPixmap picture = resource->FramePicture(skinState);
  const int w = window.width();
  const int h = window.height();
  const int x = window.x();
  const int y = window.y();
  const int middle = kFrameSize - 2 * kFrameEdge;  // the stretched columns
  const int bottomRow = kFrameSize - kFrameEdge;   // where the bottom begins
  // Corners.
  painter.drawPixmap(QRect(x, y, kFrameEdge, kFrameBand), picture,
                     QRect(0, 0, kFrameEdge, kFrameBand));
  painter.drawPixmap(QRect(x + w - kFrameEdge, y, kFrameEdge, kFrameBand),
                     picture,
                     QRect(kFrameSize - kFrameEdge, 0, kFrameEdge, kFrameBand));
  painter.drawPixmap(QRect(x, y + h - kFrameEdge, kFrameEdge, kFrameEdge),
                     picture, QRect(0, bottomRow, kFrameEdge, kFrameEdge));
  painter.drawPixmap(
      QRect(x + w - kFrameEdge, y + h - kFrameEdge, kFrameEdge, kFrameEdge),
      picture, QRect(bottomRow, bottomRow, kFrameEdge, kFrameEdge));
  // Edges: the top band and the bottom stretched across, the sides down.
  const int across = std::max(0, w - 2 * kFrameEdge);
  const int down = std::max(0, h - kFrameBand - kFrameEdge);
  painter.drawPixmap(QRect(x + kFrameEdge, y, across, kFrameBand), picture,
                     QRect(kFrameEdge, 0, middle, kFrameBand));
  painter.drawPixmap(
      QRect(x + kFrameEdge, y + h - kFrameEdge, across, kFrameEdge), picture,
      QRect(kFrameEdge, bottomRow, middle, kFrameEdge));
  painter.drawPixmap(QRect(x, y + kFrameBand, kFrameEdge, down), picture,
                     QRect(0, bottomRow, kFrameEdge, 1));
  painter.drawPixmap(
      QRect(x + w - kFrameEdge, y + kFrameBand, kFrameEdge, down), picture,
      QRect(bottomRow, bottomRow, kFrameEdge, 1));
}
