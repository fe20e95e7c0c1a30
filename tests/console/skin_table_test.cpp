// The five skins with their three numberings and colours, and the pictures
// the windows draw from the resource window.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "console/skin/Pictures.h"
#include "console/skin/SkinTable.h"
#include "tests/console/console_harness.h"

class SkinTableTest : public QObject {
  Q_OBJECT

 private slots:
  // One resource window serves every test: it is built before the first test and deleted after the
  // last. That lets PicturesHaveTheirSizes check that FrmResource() answers with this same object.
  void initTestCase() { resources_ = new TfrmResource(); }
  void cleanupTestCase() { delete resources_; }

  // Each row ties one skin state, 1 to 5, to its name, its skin code, its style index and its
  // three colours. The skin code is always the state minus one. The style index does not follow
  // the state: Blue, state 1, has index 4, while Green, state 2, has index 1.
  void Skins_data() {
    QTest::addColumn<int>("skinState");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("skinCode");
    QTest::addColumn<int>("styleIndex");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("light");
    QTest::newRow("Blue") << 1 << "Blue" << 0 << 4 << QColor(58, 139, 213)
                          << QColor(0, 69, 157) << QColor(233, 245, 255);
    QTest::newRow("Green") << 2 << "Green" << 1 << 1 << QColor(58, 170, 63)
                           << QColor(13, 110, 15) << QColor(221, 237, 221);
    QTest::newRow("Black") << 3 << "Black" << 2 << 5 << QColor(37, 37, 37)
                           << QColor(51, 51, 51) << QColor(217, 217, 217);
    QTest::newRow("Yellow") << 4 << "Yellow" << 3 << 3 << QColor(231, 137, 58)
                            << QColor(127, 45, 0) << QColor(243, 235, 218);
    QTest::newRow("Red") << 5 << "Red" << 4 << 2 << QColor(204, 58, 58)
                         << QColor(180, 0, 1) << QColor(241, 230, 230);
  }
  void Skins() {
    QFETCH(int, skinState);
    QFETCH(QString, name);
    QFETCH(int, skinCode);
    QFETCH(int, styleIndex);
    QFETCH(QColor, window);
    QFETCH(QColor, accent);
    QFETCH(QColor, light);
    // The row is checked through both numberings: by state through SkinOfState, and by code
    // through StyleIndexOfCode. The two lookups must agree for every row.
    const Skin& skin = SkinOfState(skinState);
    QCOMPARE(QString::fromLatin1(skin.name), name);
    QCOMPARE(int(skin.skinState), skinState);
    QCOMPARE(skin.skinCode, skinCode);
    QCOMPARE(skin.styleIndex, styleIndex);
    QCOMPARE(StyleIndexOfCode(skinCode), styleIndex);
    QCOMPARE(skin.window, window);
    QCOMPARE(skin.accent, accent);
    QCOMPARE(skin.light, light);
  }

  // States 0 and 6 lie just outside 1..5, and codes 7 and -1 lie outside 0..4. Each of them falls
  // back to Blue, whose style index is 4.
  void StatesOutsideTheTableAreBlue() {
    QCOMPARE(QString::fromLatin1(SkinOfState(0).name), QStringLiteral("Blue"));
    QCOMPARE(QString::fromLatin1(SkinOfState(6).name), QStringLiteral("Blue"));
    QCOMPARE(StyleIndexOfCode(7), 4);
    QCOMPARE(StyleIndexOfCode(-1), 4);
  }

  void PicturesHaveTheirSizes() {
    QCOMPARE(FrmResource(), resources_);
    // Each of the four page kinds gives a 70 by 71 picture.
    for (char kind : {'N', 'Q', 'F', 'U'}) {
      QCOMPARE(resources_->PagePicture(kind).size(), QSize(70, 71));
    }
    for (int frame = 0; frame < 8; ++frame) {
      QCOMPARE(resources_->AnimationFrame(frame).size(), QSize(64, 64));
    }
    // Frames run round: frame 8 is frame 0 again.
    QCOMPARE(resources_->AnimationFrame(8).toImage(),
             resources_->AnimationFrame(0).toImage());
    for (int skinState = 1; skinState <= 5; ++skinState) {
      QCOMPARE(resources_->FramePicture(skinState).size(), QSize(20, 20));
      QCOMPARE(resources_->HeaderPicture(skinState).size(), QSize(230, 150));
    }
    // Item icons exist for indices 0 through 5, and index 6 gives a null icon. State icons exist
    // for 1 through 4, and state 0 gives a null icon.
    for (int index = 0; index <= 5; ++index) {
      QVERIFY(!resources_->ItemIcon(index).isNull());
    }
    QVERIFY(resources_->ItemIcon(6).isNull());
    for (int state = 1; state <= 4; ++state) {
      QVERIFY(!resources_->StateIcon(state).isNull());
    }
    QVERIFY(resources_->StateIcon(0).isNull());
  }

  // The frame covers a 15-pixel band at the top and 5-pixel edges, in the
  // skin's colours, and leaves the inside alone.
  void FrameIsDrawnAroundTheWindow_data() {
    QTest::addColumn<int>("skinState");
    QTest::newRow("Blue") << 1;
    QTest::newRow("Red") << 5;
    QTest::newRow("unknown is Blue") << 9;
  }
  void FrameIsDrawnAroundTheWindow() {
    QFETCH(int, skinState);
    // A 431 by 201 white image stands for the window, so any pixel the frame leaves unpainted
    // stays white.
    QImage window(431, 201, QImage::Format_ARGB32);
    window.fill(Qt::white);
    {
      // The painter lives in its own scope, so it ends before the pixels are read.
      QPainter painter(&window);
      DrawSkinFrame(painter, window.rect(), skinState);
    }
    // State 9 has no row, so SkinOfState falls back to Blue. The expected colours come from the
    // same lookup the drawing uses.
    const Skin& skin = SkinOfState(skinState);
    const QColor edge = skin.window;
    // x=2 and x=428 lie inside the side edges, which cover columns 0..4 and 426..430. y=198 lies
    // inside the bottom edge, rows 196..200, and y=7 lies inside the top band, rows 0..14. Column
    // 0 is the outermost one, drawn in the accent colour. x=5, y=15 and (425,195) are the first
    // pixels past each edge.
    QCOMPARE(window.pixelColor(2, 100), edge);                // left edge
    QCOMPARE(window.pixelColor(428, 100), edge);              // right edge
    QCOMPARE(window.pixelColor(200, 198), edge);              // bottom edge
    QVERIFY(window.pixelColor(200, 7) != QColor(Qt::white));  // top band
    QCOMPARE(window.pixelColor(0, 100), skin.accent);         // the rim
    QCOMPARE(window.pixelColor(200, 15), QColor(Qt::white));
    QCOMPARE(window.pixelColor(5, 100), QColor(Qt::white));
    QCOMPARE(window.pixelColor(425, 195), QColor(Qt::white));
  }

 private:
  // Owned by the test object from initTestCase until cleanupTestCase.
  TfrmResource* resources_ = nullptr;
};

CONSOLE_TEST_MAIN(SkinTableTest)
#include "skin_table_test.moc"
