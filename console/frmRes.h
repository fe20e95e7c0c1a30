// The console's pictures, drawn once: item and tick icons, the drive and
// page pictures, the animation frames and the skin frame pictures. The
// window itself is never shown.
#ifndef UNDELEX_CONSOLE_FRMRES_H_
#define UNDELEX_CONSOLE_FRMRES_H_

#include <QIcon>
#include <QPixmap>
#include <QWidget>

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
  // The skin's 20 × 20 frame picture and 230 × 150 header picture.
  QPixmap FramePicture(int skinState) const;
  QPixmap HeaderPicture(int skinState) const;
};

// The one resource window, made at start-up (null before).
TfrmResource* FrmResource();

#endif  // UNDELEX_CONSOLE_FRMRES_H_
