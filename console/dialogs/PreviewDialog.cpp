/*
 * Builds the preview of a found file from bytes read through ReadFoundFile. The first kHexBytes
 * are always read; when Qt names a picture format from the file's extension or its first bytes,
 * and the file is no larger than kPictureBytes, the rest of it is read too. One of four outcomes
 * is then chosen in order: a read error shows the first bytes as hex with a warning; a picture Qt
 * can decode goes to the picture page and is rescaled on every resize; bytes that pass
 * LooksLikeText go to the text page with an encoding chooser; anything else is shown as hex in a
 * fixed font. Warnings about reused clusters, a failed read and unreadable bytes are stacked in
 * one red label above the page. ShowPreview runs the dialog modally.
 */
#include "console/dialogs/PreviewDialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>

#include "console/lists/ListRows.h"
#include "console/support/TextTable.h"
#include "interfaces/undelcore.h"

namespace {

// The order matches the items of the encoding_ combo box, so a combo index is also an Encoding and
// DetectEncoding's result can be set directly as the index.
enum Encoding { kUtf8, kUtf16Le, kUtf16Be, kLatin1 };

// unreadable adds up over every chunk read, while error holds only the last call's result.
struct ReadResult {
  QByteArray bytes;
  int32_t error = 0;
  uint64_t unreadable = 0;
};

// The bytes of `file` from `from` up to `limit`, read in place.
ReadResult ReadStart(const ResultNode& file, qint64 limit, qint64 from = 0) {
  ReadResult result;
  // The buffer is sized for the whole range up front and each chunk lands at offset done - from.
  // The final resize trims it to what was really read, so a read that stops early keeps only the
  // bytes it got.
  result.bytes.resize(static_cast<qsizetype>(limit - from));
  qint64 done = from;
  while (done < limit) {
    // Chunks are capped at 1 MiB so every request fits the uint32_t length. For example, reading
    // 3,000,000 bytes from 0 takes 1,048,576, then 1,048,576, then 902,848.
    const auto want =
        static_cast<uint32_t>(std::min<qint64>(limit - done, 1 << 20));
    uint32_t got = 0;
    uint64_t unreadable = 0;
    result.error = ReadFoundFile(&file, static_cast<uint64_t>(done),
                                 result.bytes.data() + (done - from), want,
                                 &got, &unreadable);
    result.unreadable += unreadable;
    // A zero-byte read ends the loop as well as an error does; without that, a read that makes no
    // progress would repeat forever.
    if (result.error != 0 || got == 0) break;
    done += got;
  }
  result.bytes.resize(static_cast<qsizetype>(done - from));
  return result;
}

// Whether `bytes` look like text: no NUL outside UTF-16, few control bytes.
bool LooksLikeText(const QByteArray& bytes) {
  if (bytes.isEmpty()) return true;
  // A byte order mark counts as text before the NUL test, because UTF-16 text is full of zero
  // bytes.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    return true;
  }
  qsizetype control = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return false;
    if (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t' &&
        byte != '\f') {
      ++control;
    }
  }
  // At most one control byte per hundred is allowed. With 1,000 bytes, 10 control bytes pass
  // (1,000 <= 1,000) and 11 fail.
  return control * 100 <= bytes.size();
}

// A byte order mark decides first. Otherwise the whole buffer is decoded as UTF-8, and any invalid
// sequence makes the text Latin-1.
Encoding DetectEncoding(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) return kUtf16Le;
  if (bytes.startsWith("\xFE\xFF")) return kUtf16Be;
  QStringDecoder utf8(QStringDecoder::Utf8);
  (void)utf8.decode(bytes);
  // The last character may be cut by the preview's end: not an error.
  return utf8.hasError() ? kLatin1 : kUtf8;
}

// Each line holds an 8-digit hex offset (offset 32 is "00000020"), up to 16 bytes as two hex
// digits each, then the bytes from 0x20 to 0x7E as characters and all others as '.'. A short last
// line is padded with three spaces per missing byte so the character column stays aligned.
QString HexLines(const QByteArray& bytes) {
  QString text;
  for (qsizetype line = 0; line < bytes.size(); line += 16) {
    text += QStringLiteral("%1  ").arg(line, 8, 16, QLatin1Char('0'));
    QString shown;
    for (qsizetype i = line; i < line + 16; ++i) {
      if (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
        shown += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar(u'.');
      } else {
        text += QStringLiteral("   ");
      }
    }
    text += QLatin1Char(' ') + shown + QLatin1Char('\n');
  }
  return text;
}

// The picture format of a file by its name's extension, else by its first
// bytes; empty when Qt reads no such picture.
QByteArray PictureFormat(const QString& name, const QByteArray& start) {
  // section(-1) returns the text after the last dot, but a name with no dot returns the whole
  // name, which the contains check below rules out.
  const QByteArray suffix =
      name.section(QLatin1Char('.'), -1).toLower().toLatin1();
  if (name.contains(QLatin1Char('.')) &&
      QImageReader::supportedImageFormats().contains(suffix)) {
    return suffix;
  }
  // With no usable extension, Qt sniffs the format from the bytes already read.
  QBuffer buffer;
  buffer.setData(start);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader::imageFormat(&buffer);
}

}  // namespace

PreviewDialog::PreviewDialog(QWidget* parent, const ResultNode& file,
                             bool scanNtfs)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewDialog"));
  const FoundItem item = ReadFoundItem(file, scanNtfs);
  setWindowTitle(Caption("LabPreview") + QStringLiteral(": ") + item.name);
  resize(640, 480);

  warning_ = new QLabel(this);
  warning_->setObjectName(QStringLiteral("previewWarning"));
  warning_->setWordWrap(true);
  warning_->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
  pages_ = new QStackedWidget(this);
  pictureView_ = new QLabel(pages_);
  pictureView_->setObjectName(QStringLiteral("previewPicture"));
  pictureView_->setAlignment(Qt::AlignCenter);
  auto* textPage = new QWidget(pages_);
  encoding_ = new QComboBox(textPage);
  encoding_->setObjectName(QStringLiteral("previewEncoding"));
  encoding_->addItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-16 LE"),
                       QStringLiteral("UTF-16 BE"),
                       QStringLiteral("Latin-1 (ISO 8859-1)")});
  textView_ = new QPlainTextEdit(textPage);
  textView_->setObjectName(QStringLiteral("previewText"));
  textView_->setReadOnly(true);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->setContentsMargins(0, 0, 0, 0);
  textLayout->addWidget(encoding_, 0, Qt::AlignLeft);
  textLayout->addWidget(textView_);
  pages_->addWidget(pictureView_);
  pages_->addWidget(textPage);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warning_);
  layout->addWidget(pages_);

  QStringList warnings;
  if (FoundFileReused(&file) != 0) warnings << Caption("LabReportReused");
  const qint64 size = static_cast<qint64>(item.metadata.size);
  // A picture is read whole when Qt knows its format from the name or the
  // first bytes; anything else only as far as it is shown.
  const ReadResult start = ReadStart(file, std::min<qint64>(size, kHexBytes));
  ReadResult whole = start;
  const QByteArray format = PictureFormat(item.name, start.bytes);
  // The rest is read only after a clean first read, with a known format, a size within
  // kPictureBytes and bytes still left. A 200 KiB JPEG reads 0..65,536 first and then
  // 65,536..204,800.
  if (start.error == 0 && !format.isEmpty() && size <= kPictureBytes &&
      size > start.bytes.size()) {
    // The rest of the picture, after the bytes already read.
    const ReadResult rest = ReadStart(file, size, start.bytes.size());
    whole.bytes += rest.bytes;
    whole.error = rest.error;
    whole.unreadable += rest.unreadable;
  }
  // An error from either read wins over every other outcome.
  if (whole.error != 0) {
    kind_ = Kind::kUnreadable;
    warnings << Caption("LabPreviewFailed").arg(whole.error);
    textView_->setPlainText(HexLines(start.bytes));
    encoding_->hide();
    pages_->setCurrentIndex(1);
  } else if (!format.isEmpty() &&
             picture_.loadFromData(whole.bytes, format.constData())) {
    kind_ = Kind::kPicture;
    bytes_ = whole.bytes;
    pages_->setCurrentIndex(0);
    ShowScaledPicture();
  } else if (LooksLikeText(start.bytes.left(kTextBytes))) {
    kind_ = Kind::kText;
    bytes_ = start.bytes.left(kTextBytes);
    pages_->setCurrentIndex(1);
    // The signal is connected only after the index is set, so the first text is shown once, by the
    // explicit call below.
    encoding_->setCurrentIndex(DetectEncoding(bytes_));
    ShowText(encoding_->currentIndex());
    connect(encoding_, &QComboBox::currentIndexChanged, this,
            &PreviewDialog::ShowText);
  } else {
    kind_ = Kind::kHex;
    bytes_ = start.bytes;
    encoding_->hide();
    textView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView_->setPlainText(HexLines(bytes_));
    pages_->setCurrentIndex(1);
  }
  // The count covers both reads.
  if (whole.unreadable != 0) {
    warnings << Caption("LabReportUnreadable").arg(whole.unreadable);
  }
  warning_->setText(warnings.join(QLatin1Char('\n')));
  // The label is hidden when there is nothing to say, so no empty red row takes space.
  warning_->setVisible(!warnings.isEmpty());
}

void PreviewDialog::ShowText(int encoding) {
  QString text;
  switch (encoding) {
    case kUtf16Le:
      text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes_);
      break;
    case kUtf16Be:
      text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes_);
      break;
    case kLatin1:
      text = QString::fromLatin1(bytes_);
      break;
    // kUtf8 and any other index fall through to UTF-8.
    default:
      text = QString::fromUtf8(bytes_);
      break;
  }
  textView_->setPlainText(text);
}

void PreviewDialog::ShowScaledPicture() {
  if (picture_.isNull()) return;
  // boundedTo lets the picture shrink but never grow. A 1200×300 picture on a 600×400 page gets
  // room 600×300 and is scaled to 600×150.
  const QSize room = pages_->size().boundedTo(picture_.size());
  pictureView_->setPixmap(QPixmap::fromImage(
      picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PreviewDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Each resize scales again from the full picture_, not from the pixmap shown, so repeated
  // resizing does not blur it.
  if (kind_ == Kind::kPicture) ShowScaledPicture();
}

void ShowPreview(QWidget* parent, const ResultNode& file, bool scanNtfs) {
  PreviewDialog dialog(parent, file, scanNtfs);
  dialog.exec();
}
