/*
 * Builds the Qt style sheet for one console window in one skin. A fixed table names each skinned
 * control by its window, widget type and object name, and gives it a Dress. SkinStyleSheet walks
 * that table and keeps the rows of the requested window. For each row it forms a "Type#name"
 * selector and appends the rules returned by that dress's builder. The builders take colours from
 * a Skin record, mix them with white, black or each other through Mix, and write them out with Css
 * and Gradient; nothing is cached, so each call rebuilds the whole sheet.
 */
#include "console/skin/SkinStyle.h"

#include <QWidget>

namespace {

// How a control is dressed.
enum class Dress {
  kWindow,         // the window itself: the window colour
  kAccentFill,     // a dialog's inner frame in the accent colour
  kLightFill,      // a dialog's inner frame in the light colour
  kCaptionButton,  // a glyph on the frame: minimize, maximize, close ...
  kSkinButton,     // a skin button: always in its own skin's colour
  kTabButton,      // the main window's tabs
  kScanButton,     // the three big scan buttons, captions in the accent
  kActionButton,   // Back, Find, Recover, Pause, Stop, OK, Cancel
  kProgressBar,
  kPanel,     // the band above the folder tree
  kItemView,  // a list or a tree, with its header and scroll bars
  kMenu,
  kComboBox,
  kEdit,
};

// One row of the table. A control gets its rules only in the sheet of the window named in
// `window`, so object names that repeat across windows (btnClose, Shape1, btnP) each get the rules
// of their own window's row.
struct SkinnedControl {
  const char* window;  // object name of the window it belongs to
  const char* type;    // style-sheet type selector
  const char* name;    // object name
  Dress dress;
};

// Every skinned control of the console.
constexpr SkinnedControl kSkinnedControls[] = {
    {"frmMain", "QWidget", "frmMain", Dress::kWindow},
    {"frmMain", "QPushButton", "btnMin", Dress::kCaptionButton},
    {"frmMain", "QPushButton", "btnMax", Dress::kCaptionButton},
    {"frmMain", "QPushButton", "btnRestore", Dress::kCaptionButton},
    {"frmMain", "QPushButton", "btnClose", Dress::kCaptionButton},
    {"frmMain", "QPushButton", "btnSkinBlue", Dress::kSkinButton},
    {"frmMain", "QPushButton", "btnSkinGreen", Dress::kSkinButton},
    {"frmMain", "QPushButton", "btnSkinBlack", Dress::kSkinButton},
    {"frmMain", "QPushButton", "btnSkinYellow", Dress::kSkinButton},
    {"frmMain", "QPushButton", "btnSkinRed", Dress::kSkinButton},
    {"frmMain", "QPushButton", "btnFunc1", Dress::kTabButton},
    {"frmMain", "QPushButton", "btnFunc3", Dress::kTabButton},
    {"frmMain", "QPushButton", "btnQuickscan", Dress::kScanButton},
    {"frmMain", "QPushButton", "btnFullscan", Dress::kScanButton},
    {"frmMain", "QPushButton", "btnUnformat", Dress::kScanButton},
    // The result page and the search page.
    {"frmMain", "QPushButton", "btnBack", Dress::kActionButton},
    {"frmMain", "QPushButton", "btnSearch", Dress::kActionButton},
    {"frmMain", "QPushButton", "btnRecovery", Dress::kActionButton},
    {"frmMain", "QPushButton", "btnBack1", Dress::kActionButton},
    {"frmMain", "QPushButton", "btnSearch1", Dress::kActionButton},
    {"frmMain", "QPushButton", "btnRecovery1", Dress::kActionButton},
    {"frmMain", "QLabel", "LwVclPanel4", Dress::kPanel},
    {"frmMain", "QAbstractItemView", "LwVclListDriver", Dress::kItemView},
    {"frmMain", "QAbstractItemView", "LwVclTreeView1", Dress::kItemView},
    {"frmMain", "QAbstractItemView", "LwVclListView1", Dress::kItemView},
    {"frmMain", "QAbstractItemView", "LwVclListView2", Dress::kItemView},
    {"frmMain", "QMenu", "LwVclPopupMenu1", Dress::kMenu},

    {"FrmScanProgress", "QDialog", "FrmScanProgress", Dress::kWindow},
    {"FrmScanProgress", "QWidget", "Shape1", Dress::kAccentFill},
    {"FrmScanProgress", "QPushButton", "btnP", Dress::kActionButton},
    {"FrmScanProgress", "QPushButton", "btnStop", Dress::kActionButton},
    {"FrmScanProgress", "QProgressBar", "XProcessBar1", Dress::kProgressBar},

    {"FrmRecoveryProgress", "QDialog", "FrmRecoveryProgress", Dress::kWindow},
    {"FrmRecoveryProgress", "QWidget", "Shape1", Dress::kAccentFill},
    {"FrmRecoveryProgress", "QPushButton", "btnP", Dress::kActionButton},
    {"FrmRecoveryProgress", "QPushButton", "btnStop", Dress::kActionButton},
    {"FrmRecoveryProgress", "QProgressBar", "XProcessBar1",
     Dress::kProgressBar},

    {"frmFindfile", "QDialog", "frmFindfile", Dress::kWindow},
    {"frmFindfile", "QPushButton", "btnClose", Dress::kCaptionButton},
    {"frmFindfile", "QPushButton", "Button1", Dress::kActionButton},
    {"frmFindfile", "QPushButton", "Button2", Dress::kActionButton},
    {"frmFindfile", "QComboBox", "LwVclComboBox1", Dress::kComboBox},
    {"frmFindfile", "QLineEdit", "EditFilter", Dress::kEdit},

    {"frmExplain", "QDialog", "frmExplain", Dress::kWindow},
    {"frmExplain", "QWidget", "Panel1", Dress::kLightFill},
    {"frmExplain", "QPushButton", "btnClose", Dress::kCaptionButton},
    {"frmExplain", "QPushButton", "Button1", Dress::kActionButton},
};

// Fixed greys shared by every skin: the dark body text, plus the text, face and border used by
// disabled scan buttons, menu items and edits.
const QColor kWhite(255, 255, 255);
const QColor kText(51, 51, 51);
const QColor kDisabledText(150, 150, 150);
const QColor kDisabledFace(242, 242, 242);
const QColor kDisabledBorder(205, 205, 205);

// `from` moved towards `to` by `share` (0..1).
QColor Mix(const QColor& from, const QColor& to, double share) {
  // Each channel moves in a straight line and rounds half up, by adding 0.5 before truncating.
  // Share 0 gives `from` and share 1 gives `to`. Example: Blue's window (58, 139, 213) moved .35
  // towards white gives a red of 58 + 197 × .35 = 126.95, which rounds to 127; the whole colour is
  // rgb(127, 180, 228), the Blue FrameColour.
  auto channel = [share](int a, int b) {
    return static_cast<int>(a + (b - a) * share + 0.5);
  };
  return QColor(channel(from.red(), to.red()),
                channel(from.green(), to.green()),
                channel(from.blue(), to.blue()));
}

QString Css(const QColor& colour) {
  return QStringLiteral("rgb(%1, %2, %3)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue());
}

// A vertical gradient across the control's full height, with `top` at its upper edge and `bottom`
// at its lower edge.
QString Gradient(const QColor& top, const QColor& bottom) {
  return QStringLiteral(
             "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, "
             "stop: 1 %2)")
      .arg(Css(top), Css(bottom));
}

// The border of lists, edits and the band in a style.
QColor FrameColour(const Skin& style) { return Mix(style.window, kWhite, .35); }

// One rule: the selector and its declarations.
QString Rule(const QString& selector, const QString& body) {
  return selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

// The button that Enter or Space would press is framed twice as thick in a
// dark form of the accent: styled buttons lose the platform's focus frame,
// and without one a keyboard user cannot tell where they are.
QString FocusRule(const QString& s, const Skin& skin) {
  // Example: Blue's accent (0, 69, 157) moved .45 towards black gives rgb(0, 38, 86).
  return Rule(s + ":focus",
              QStringLiteral("border: 2px solid %1;")
                  .arg(Css(Mix(skin.accent, QColor(0, 0, 0), .45))));
}

// White text on a face that runs from the window colour lightened .30 down to the plain window
// colour, inside an accent border. Hover lightens both stops. Pressing runs from the accent
// towards the window colour. Disabled mixes the face and border towards fixed greys, so they still
// keep a trace of the skin.
QString ActionButtonRules(const QString& s, const Skin& skin) {
  const QColor& w = skin.window;
  return Rule(s, QStringLiteral("color: white; background: %1;"
                                " border: 1px solid %2; border-radius: 3px;"
                                " padding: 3px 14px; min-width: 52px;"
                                " min-height: 18px;")
                     .arg(Gradient(Mix(w, kWhite, .30), w), Css(skin.accent))) +
         FocusRule(s, skin) +
         Rule(s + ":hover",
              QStringLiteral("background: %1;")
                  .arg(Gradient(Mix(w, kWhite, .45), Mix(w, kWhite, .15)))) +
         Rule(s + ":pressed",
              QStringLiteral("background: %1;")
                  .arg(Gradient(skin.accent, Mix(skin.accent, w, .5)))) +
         Rule(s + ":disabled",
              QStringLiteral("color: rgb(236, 236, 236); background: %1;"
                             " border-color: %2;")
                  .arg(Css(Mix(w, QColor(200, 200, 200), .65)),
                       Css(Mix(skin.accent, QColor(170, 170, 170), .6))));
}

// The caption is in the accent colour on a white-to-light face. Hover and press pull the lower
// stop towards the window colour. Disabled uses only the fixed greys, so a disabled scan button
// looks the same in every skin.
QString ScanButtonRules(const QString& s, const Skin& skin) {
  const QColor& w = skin.window;
  return Rule(s, QStringLiteral("color: %1; background: %2;"
                                " border: 1px solid %3; border-radius: 4px;")
                     .arg(Css(skin.accent), Gradient(kWhite, skin.light),
                          Css(Mix(w, kWhite, .45)))) +
         FocusRule(s, skin) +
         Rule(s + ":hover",
              QStringLiteral("background: %1; border-color: %2;")
                  .arg(Gradient(kWhite, Mix(skin.light, w, .22)), Css(w))) +
         Rule(s + ":pressed",
              QStringLiteral("background: %1; border-color: %2;")
                  .arg(Gradient(Mix(skin.light, w, .30), skin.light),
                       Css(skin.accent))) +
         Rule(s + ":disabled",
              QStringLiteral("color: %1; background: %2; border-color: %3;")
                  .arg(Css(kDisabledText), Css(kDisabledFace),
                       Css(kDisabledBorder)));
}

// Transparent, with no border or padding, so only the white glyph shows on the frame. The face
// appears only on hover (window colour lightened .35) or press (accent). These buttons get no
// focus rule.
QString CaptionButtonRules(const QString& s, const Skin& skin) {
  const QColor& w = skin.window;
  return Rule(s, QStringLiteral("color: white; background: transparent;"
                                " border: none; padding: 0px;")) +
         Rule(s + ":hover",
              QStringLiteral("background: %1;").arg(Css(Mix(w, kWhite, .35)))) +
         Rule(s + ":pressed",
              QStringLiteral("background: %1;").arg(Css(skin.accent))) +
         Rule(s + ":disabled",
              QStringLiteral("color: %1;").arg(Css(Mix(w, kWhite, .5))));
}

// Rounded top corners and no bottom border, so the tab meets its page. The face runs from the
// window colour lightened .30 to the window colour lightened .12.
QString TabButtonRules(const QString& s, const Skin& skin) {
  const QColor& w = skin.window;
  return Rule(s, QStringLiteral("color: white; font-weight: bold;"
                                " background: %1; border: 1px solid %2;"
                                " border-bottom: none;"
                                " border-top-left-radius: 5px;"
                                " border-top-right-radius: 5px;")
                     .arg(Gradient(Mix(w, kWhite, .30), Mix(w, kWhite, .12)),
                          Css(Mix(w, kWhite, .5)))) +
         Rule(s + ":hover",
              QStringLiteral("background: %1;")
                  .arg(Gradient(Mix(w, kWhite, .45), Mix(w, kWhite, .25)))) +
         Rule(s + ":pressed",
              QStringLiteral("background: %1;").arg(Css(skin.accent))) +
         // A disabled tab is the one shown: white like its page.
         Rule(s + ":disabled", QStringLiteral("color: %1; background: white;"
                                              " border-color: white;")
                                   .arg(Css(skin.accent)));
}

// A skin button shows its own skin, whichever skin is active.
QString SkinButtonRules(const QString& s, const QString& name) {
  // Starts from Blue, so an object name that matches no "btnSkin" + skin name keeps Blue. Example:
  // "btnSkinRed" matches state 5 and takes Red's window colour, rgb(204, 58, 58), whichever skin
  // is active; this is why no Skin is passed in.
  const Skin* own = &SkinOfState(1);
  for (int state = 1; state <= 5; ++state) {
    if (name == QStringLiteral("btnSkin") +
                    QString::fromLatin1(SkinOfState(state).name)) {
      own = &SkinOfState(state);
    }
  }
  return Rule(s, QStringLiteral("background: %1; border: 1px solid white;")
                     .arg(Css(own->window))) +
         Rule(s + ":hover",
              QStringLiteral("border-color: %1;").arg(Css(own->light))) +
         Rule(s + ":pressed",
              QStringLiteral("background: %1;").arg(Css(own->accent)));
}

// The frame is the accent colour and the text is centred in the dark grey. The filled chunk runs
// from the window colour lightened .35 down to the window colour.
QString ProgressBarRules(const QString& s, const Skin& skin) {
  return Rule(s, QStringLiteral("color: %1; background: white;"
                                " border: 1px solid %2; border-radius: 2px;"
                                " text-align: center;")
                     .arg(Css(kText), Css(skin.accent))) +
         Rule(s + "::chunk",
              QStringLiteral("background: %1;")
                  .arg(Gradient(Mix(skin.window, kWhite, .35), skin.window)));
}

// The band has no bottom border. Its other three edges use the same FrameColour as lists and
// edits.
QString PanelRules(const QString& s, const Skin& style) {
  return Rule(s, QStringLiteral("color: %1; background: %2;"
                                " border: 1px solid %3; border-bottom: none;")
                     .arg(Css(kText), Gradient(kWhite, style.light),
                          Css(FrameColour(style))));
}

// A descendant selector, "owner QScrollBar", limits these rules to the bars inside that control.
// The arrow buttons shrink to zero size and the page areas stay unpainted, leaving a 14-pixel
// track in the light colour. The rounded handle is the window colour lightened .25; it turns to
// the window colour on hover and to the accent while pressed.
QString ScrollBarRules(const QString& owner, const Skin& style) {
  const QString bar = owner + QStringLiteral(" QScrollBar");
  const QColor handle = Mix(style.window, kWhite, .25);
  return Rule(bar + ":vertical",
              QStringLiteral("background: %1; width: 14px; margin: 0px;"
                             " border: none;")
                  .arg(Css(style.light))) +
         Rule(bar + ":horizontal",
              QStringLiteral("background: %1; height: 14px; margin: 0px;"
                             " border: none;")
                  .arg(Css(style.light))) +
         Rule(bar + "::handle:vertical",
              QStringLiteral("background: %1; min-height: 24px;"
                             " border-radius: 4px; margin: 2px 3px;")
                  .arg(Css(handle))) +
         Rule(bar + "::handle:horizontal",
              QStringLiteral("background: %1; min-width: 24px;"
                             " border-radius: 4px; margin: 3px 2px;")
                  .arg(Css(handle))) +
         Rule(bar + "::handle:hover",
              QStringLiteral("background: %1;").arg(Css(style.window))) +
         Rule(bar + "::handle:pressed",
              QStringLiteral("background: %1;").arg(Css(style.accent))) +
         Rule(bar + "::add-line, " + bar + "::sub-line",
              QStringLiteral("width: 0px; height: 0px; border: none;"
                             " background: none;")) +
         Rule(bar + "::add-page, " + bar + "::sub-page",
              QStringLiteral("background: none;"));
}

// Header grid lines are the light colour moved .35 towards the window colour. The selection colour
// is the style skin's window colour.
QString ItemViewRules(const QString& s, const Skin& style) {
  const QColor line = Mix(style.light, style.window, .35);
  return Rule(s, QStringLiteral("background: white; border: 1px solid %1;"
                                " selection-background-color: %2;"
                                " selection-color: white;")
                     .arg(Css(FrameColour(style)),
                          Css(SelectionColourOfStyle(style.styleIndex)))) +
         Rule(s + " QHeaderView::section",
              QStringLiteral("color: %1; background: %2; border: none;"
                             " border-right: 1px solid %3;"
                             " border-bottom: 1px solid %3;"
                             " padding: 2px 2px;")
                  .arg(Css(kText), Gradient(kWhite, style.light), Css(line))) +
         ScrollBarRules(s, style);
}

// Selected items take the selection colour with white text. The separator uses the same
// light-to-window .35 mix as the item-view header lines.
QString MenuRules(const QString& s, const Skin& style) {
  return Rule(s, QStringLiteral("color: %1; background: white;"
                                " border: 1px solid %2; padding: 2px;")
                     .arg(Css(kText), Css(style.window))) +
         Rule(s + "::item", QStringLiteral("padding: 4px 24px 4px 22px;"
                                           " background: transparent;")) +
         Rule(s + "::item:selected",
              QStringLiteral("color: white; background: %1;")
                  .arg(Css(SelectionColourOfStyle(style.styleIndex)))) +
         Rule(s + "::item:disabled",
              QStringLiteral("color: %1;").arg(Css(kDisabledText))) +
         Rule(s + "::separator",
              QStringLiteral("height: 1px; background: %1; margin: 3px 6px;")
                  .arg(Css(Mix(style.light, style.window, .35))));
}

// The combo box keeps the platform's face and drop button, drawn in the
// style's light colour (a drop button of its own would need an arrow
// picture); its drop-down list and scroll bar are the style's.
QString ComboBoxRules(const QString& s, const Skin& style) {
  // Worked out once, because both the field and its drop-down list use it.
  const QString selection = Css(SelectionColourOfStyle(style.styleIndex));
  return Rule(s, QStringLiteral("color: %1; background-color: %2;"
                                " selection-background-color: %3;"
                                " selection-color: white;")
                     .arg(Css(kText), Css(style.light), selection)) +
         Rule(s + " QAbstractItemView",
              QStringLiteral("background: white; border: 1px solid %1;"
                             " selection-background-color: %2;"
                             " selection-color: white;")
                  .arg(Css(style.window), selection)) +
         ScrollBarRules(s, style);
}

QString EditRules(const QString& s, const Skin& style) {
  return Rule(s, QStringLiteral("color: %1; background: white;"
                                " border: 1px solid %2; border-radius: 2px;"
                                " padding: 1px 3px;"
                                " selection-background-color: %3;"
                                " selection-color: white;")
                     .arg(Css(kText), Css(FrameColour(style)),
                          Css(SelectionColourOfStyle(style.styleIndex)))) +
         Rule(s + ":disabled",
              QStringLiteral("color: %1; background: %2;")
                  .arg(Css(kDisabledText), Css(kDisabledFace)));
}

// Used for windows and for the dialogs' inner frames: a plain background with no border.
QString FillRule(const QString& s, const QColor& colour) {
  return Rule(s, QStringLiteral("background-color: %1;").arg(Css(colour)));
}

}  // namespace

// Example: skinCode 3 gives state 4, which is Yellow; −1 or 5 give state 1, which is Blue.
const Skin& SkinOfCode(int skinCode) {
  // skinState = skinCode + 1; SkinOfState answers Blue outside 1..5.
  return SkinOfState(skinCode >= 0 && skinCode <= 4 ? skinCode + 1 : 1);
}

// Searches the five states and returns the first skin whose styleIndex matches. The table uses
// each of 1..5 once, so an index such as 0 or 6 falls through to Blue.
const Skin& SkinOfStyle(int styleIndex) {
  for (int state = 1; state <= 5; ++state) {
    if (SkinOfState(state).styleIndex == styleIndex) return SkinOfState(state);
  }
  return SkinOfState(1);
}

// Example: style 2 is Red, so the selection colour is rgb(204, 58, 58).
QColor SelectionColourOfStyle(int styleIndex) {
  return SkinOfStyle(styleIndex).window;
}

// Built fresh on each call. For a window name that is not in the table, the loop appends nothing
// and the result is empty.
QString SkinStyleSheet(const QString& windowName, int skinCode,
                       const QColor& windowColour) {
  // An out-of-range skinCode falls back to Blue here, and the style is then found from that skin's
  // own code. Example: code 3 is Yellow; StyleIndexOfCode(3) gives 3, and the skin with styleIndex
  // 3 is Yellow again.
  const Skin& skin = SkinOfCode(skinCode);
  // The controls that follow the style index draw in its skin's colours.
  const Skin& style = SkinOfStyle(StyleIndexOfCode(skin.skinCode));
  QString sheet;
  for (const SkinnedControl& control : kSkinnedControls) {
    // Rows that belong to other windows are skipped.
    if (windowName != QLatin1String(control.window)) continue;
    const QString name = QString::fromLatin1(control.name);
    // For example "QPushButton#btnStop". Qt's type selector also matches subclasses of the named
    // type.
    const QString s =
        QString::fromLatin1(control.type) + QLatin1Char('#') + name;
    switch (control.dress) {
      // The window's fill comes from the caller's windowColour, not from the skin's window colour.
      case Dress::kWindow:
        sheet += FillRule(s, windowColour);
        break;
      case Dress::kAccentFill:
        sheet += FillRule(s, skin.accent);
        break;
      case Dress::kLightFill:
        sheet += FillRule(s, skin.light);
        break;
      case Dress::kCaptionButton:
        sheet += CaptionButtonRules(s, skin);
        break;
      // Needs only the object name, because a skin button shows its own skin.
      case Dress::kSkinButton:
        sheet += SkinButtonRules(s, name);
        break;
      case Dress::kTabButton:
        sheet += TabButtonRules(s, skin);
        break;
      case Dress::kScanButton:
        sheet += ScanButtonRules(s, skin);
        break;
      case Dress::kActionButton:
        sheet += ActionButtonRules(s, skin);
        break;
      case Dress::kProgressBar:
        sheet += ProgressBarRules(s, skin);
        break;
      // From this case on, the builders take `style`, the skin found through the style index,
      // instead of `skin`.
      case Dress::kPanel:
        sheet += PanelRules(s, style);
        break;
      case Dress::kItemView:
        sheet += ItemViewRules(s, style);
        break;
      case Dress::kMenu:
        sheet += MenuRules(s, style);
        break;
      case Dress::kComboBox:
        sheet += ComboBoxRules(s, style);
        break;
      case Dress::kEdit:
        sheet += EditRules(s, style);
        break;
    }
  }
  return sheet;
}

void ApplySkinStyleSheet(QWidget* window, int skinCode,
                         const QColor& windowColour) {
  if (window == nullptr) return;
  // The sheet is chosen by the window's object name. A window whose name is not in the table gets
  // an empty sheet, which replaces any sheet it had.
  window->setStyleSheet(
      SkinStyleSheet(window->objectName(), skinCode, windowColour));
}
