// A look at a found file before it is recovered: a picture (any format Qt
// reads, scaled to the window), the start of a text (its encoding detected
// or chosen), or the bytes of anything else as hex. The bytes are read in
// place through the engine (ReadFoundFile), exactly as a recovery would
// write them, and are written nowhere. A file whose clusters now belong to
// other files says so above the preview.
#ifndef UNDELEX_CONSOLE_DIALOGS_PREVIEWDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_PREVIEWDIALOG_H_

#include <QByteArray>
#include <QDialog>
#include <QImage>

#include "interfaces/records.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  // What the preview shows.
  enum class Kind { kPicture, kText, kHex, kUnreadable };

  // The first bytes of a text shown, and of anything else as hex.
  static constexpr int kTextBytes = 64 * 1024;
  static constexpr int kHexBytes = 64 * 1024;
  // A picture larger than this is shown as hex instead of being read whole.
  static constexpr qint64 kPictureBytes = 64LL * 1024 * 1024;

  PreviewDialog(QWidget* parent, const ResultNode& file, bool scanNtfs);

  Kind kind() const { return kind_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowText(int encoding);
  void ShowScaledPicture();

  Kind kind_ = Kind::kHex;
  QByteArray bytes_;
  QImage picture_;
  QLabel* warning_;
  QStackedWidget* pages_;
  QLabel* pictureView_;
  QPlainTextEdit* textView_;
  QComboBox* encoding_;
};

// Opens the preview of `file` modally over `parent`.
void ShowPreview(QWidget* parent, const ResultNode& file, bool scanNtfs);

#endif  // UNDELEX_CONSOLE_DIALOGS_PREVIEWDIALOG_H_
