// The console's pictures, drawn once: item and tick icons, the drive and
// page pictures, the animation frames and the skin frame pictures. The
// window itself is never shown.
#ifndef UNDELEX_CONSOLE_SKIN_PICTURES_H_
#define UNDELEX_CONSOLE_SKIN_PICTURES_H_

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRect;

class TfrmResource : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmResource(QWidget* parent = nullptr);

  // Item pictures by IconIndex: 0 deleted file, 1 file, 2 selected deleted
  // folder, 3 selected folder, 4 deleted folder, 5 folder.
  QIcon ItemIcon(int index) const;
  // Tick pictures: 1 unticked, 2 partly ticked, 3 ticked, 4 cannot be
  // ticked.
  QIcon StateIcon(int state) const;
  QPixmap DrivePicture() const;
  // Page pictures of the drive page: 'N' (start), 'Q', 'F', 'U'.
  QPixmap PagePicture(char kind) const;
  // Frames 0..7 of the progress dialogs' animation.
  QPixmap AnimationFrame(int frame) const;
  QIcon PauseIcon() const;
  QIcon ContinueIcon() const;
  // The white glyphs of the caption buttons: 'N' minimize, 'X' maximize,
  // 'R' restore, 'C' close.
  QIcon CaptionIcon(char kind) const;
  // The skin's 20 × 20 frame picture and 230 × 150 header picture.
  QPixmap FramePicture(int skinState) const;
  QPixmap HeaderPicture(int skinState) const;

  ~TfrmResource() override;

 private:
  QList<QIcon> itemIcons_;   // by IconIndex 0..5
  QList<QIcon> stateIcons_;  // by state 1..4 at 0..3
  QPixmap drive_;
  QHash<char, QPixmap> pages_;
  QList<QPixmap> animation_;
  QIcon pause_;
  QIcon continue_;
  QHash<char, QIcon> captionIcons_;
  QList<QPixmap> frames_;   // by skinState 1..5 at 0..4
  QList<QPixmap> headers_;  // likewise
};

// The one resource window, made at start-up (null before); the first one
// made is the one, until it goes.
TfrmResource* FrmResource();

// Draws the borderless frame of a window of `size` from the frame picture of
// `skinState`: its corners copied, its edge pieces stretched, so that the
// window gets a 15-pixel band at the top and 5-pixel edges at the left, the
// right and the bottom. Draws nothing while there is no resource window.
void DrawSkinFrame(QPainter& painter, const QRect& window, int skinState);

#endif  // UNDELEX_CONSOLE_SKIN_PICTURES_H_
