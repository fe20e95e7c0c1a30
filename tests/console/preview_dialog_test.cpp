// The preview of a found file, read in place: a picture scaled, a text in
// its encoding, anything else as hex, a warning above a file whose clusters
// now belong to other files; and the ways to it.
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "console/dialogs/PreviewDialog.h"
#include "console/lists/ListRows.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"

using undel::testing::FixturePath;
using undel::testing::ScanThroughEngine;

namespace {

// The node at `path` ("Pictures/Deleted photo.jpg") below the tree's root.
const ResultNode* NodeAt(const QString& path) {
  ResultNode* node = nullptr;
  if (GetTreeFirst(&node) == 0 || node == nullptr) return nullptr;
  for (const QString& part : path.split('/')) {
    ResultNode* child = node->firstChild;
    while (child != nullptr && FoundItemName(*child) != part) {
      child = child->nextSibling;
    }
    if (child == nullptr) return nullptr;
    node = child;
  }
  return node;
}

QByteArray ReadWhole(const ResultNode& node, uint32_t size) {
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  uint32_t got = 0;
  uint64_t unreadable = 0;
  if (ReadFoundFile(&node, 0, bytes.data(), size, &got, &unreadable) != 0) {
    return {};
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

class PreviewDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { undel::testing::ShowFreshConsole(); }
  void cleanup() { DestroyConsole(); }

  // The fixture's photo holds a JPEG header over random bytes: a real
  // picture is put in its clusters, and the preview shows it.
  void aPictureIsShown() {
    QTemporaryDir folder;
    const QString image = folder.filePath("card.img");
    QVERIFY(QFile::copy(FixturePath("fat16"), image));
    QVERIFY(QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(ScanThroughEngine(image, false));
    const ResultNode* photo = NodeAt("Pictures/Deleted photo.jpg");
    QVERIFY(photo != nullptr);
    const QByteArray before = ReadWhole(*photo, 20000);
    QCOMPARE(before.size(), 20000);

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "JPG"));
    QVERIFY(png.size() < before.size());
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qsizetype at = file.readAll().indexOf(before.left(512));
    QVERIFY(at > 0);
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(png), png.size());
    file.close();
    QVERIFY(ScanThroughEngine(image, false));

    PreviewDialog dialog(nullptr, *NodeAt("Pictures/Deleted photo.jpg"), false);
    QCOMPARE(dialog.kind(), PreviewDialog::Kind::kPicture);
    const QPixmap shown = dialog.findChild<QLabel*>("previewPicture")->pixmap();
    QVERIFY(!shown.isNull());
    QVERIFY(dialog.windowTitle().endsWith("Deleted photo.jpg"));
    QVERIFY(dialog.findChild<QLabel*>("previewWarning")->isHidden());
  }

  void aTextIsShownInItsEncoding() {
    QVERIFY(ScanThroughEngine(FixturePath("fat16"), false));
    const ResultNode* text = NodeAt("Documents/Reports/old report.txt");
    QVERIFY(text != nullptr);
    PreviewDialog dialog(nullptr, *text, false);
    QCOMPARE(dialog.kind(), PreviewDialog::Kind::kText);
    QCOMPARE(dialog.findChild<QPlainTextEdit*>("previewText")->toPlainText(),
             QString::fromUtf8(ReadWhole(*text, 4106)));
  }

  void anythingElseIsShownAsHex() {
    QVERIFY(ScanThroughEngine(FixturePath("fat16"), false));
    const ResultNode* data = NodeAt("Old Stuff/Sub Folder/Data file.bin");
    QVERIFY(data != nullptr);
    PreviewDialog dialog(nullptr, *data, false);
    QCOMPARE(dialog.kind(), PreviewDialog::Kind::kHex);
    const QString hex =
        dialog.findChild<QPlainTextEdit*>("previewText")->toPlainText();
    const QByteArray bytes = ReadWhole(*data, 16);
    QString first = "00000000  ";
    for (const char c : bytes) {
      first += QString("%1 ").arg(static_cast<unsigned char>(c), 2, 16,
                                  QLatin1Char('0'));
    }
    QVERIFY2(hex.startsWith(first), qPrintable(hex.left(80)));
    // 6,144 bytes: 384 lines of 16.
    QCOMPARE(hex.count('\n'), 384);
  }

  // A file whose clusters now hold other files says so above its preview.
  void aReusedFileIsMarked() {
    QVERIFY(ScanThroughEngine(FixturePath("fat16"), false));
    // A deleted short name has lost its first letter; the scan shows an x.
    const ResultNode* reused = NodeAt("Fill/xILL01.BIN");
    QVERIFY(reused != nullptr);
    PreviewDialog dialog(nullptr, *reused, false);
    auto* warning = dialog.findChild<QLabel*>("previewWarning");
    QVERIFY(!warning->isHidden());
    QVERIFY(warning->text().contains(Caption("LabReportReused")));
  }
};

CONSOLE_TEST_MAIN(PreviewDialogTest)
#include "preview_dialog_test.moc"
