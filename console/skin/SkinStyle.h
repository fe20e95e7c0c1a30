// How a skin dresses the console's windows and controls, kept in one place:
// which control of which window is skinned how (by window and object name),
// and the Qt style sheet a window gets for a skin.
//
// Picture buttons and progress bars take the colour set of the skin code
// (normal, under the pointer, pressed, disabled); the scan buttons'
// captions take the accent colour; lists, trees, the "Folders" band, scroll
// bars, the pop-up menu, the combo box and the name field take the colours
// of the style index; windows take the window colour and the dialogs' inner
// frames the accent or the light colour.
//
// Colours live in the style sheet rather than in palettes on purpose: a
// style sheet that is replaced puts back the palettes its widgets had when
// it was applied, so a palette set between two skin changes would be lost.
#ifndef UNDELEX_CONSOLE_SKIN_SKINSTYLE_H_
#define UNDELEX_CONSOLE_SKIN_SKINSTYLE_H_

#include <QColor>
#include <QString>

#include "console/skin/SkinTable.h"

class QWidget;

// The skin of `skinCode` (0..4); Blue, the design look, for any other code.
const Skin& SkinOfCode(int skinCode);
// The skin whose colours style `styleIndex` (1..5) draws in; Blue for any
// other index.
const Skin& SkinOfStyle(int styleIndex);

// The colour of the selected rows of the lists and trees in `styleIndex`.
QColor SelectionColourOfStyle(int styleIndex);

// The style sheet of the window whose object name is `windowName`
// ("frmMain", "FrmScanProgress", "FrmRecoveryProgress", "frmFindfile",
// "frmExplain") in the skin of `skinCode`, with `windowColour` behind the
// window. Empty for a window the skins do not know.
QString SkinStyleSheet(const QString& windowName, int skinCode,
                       const QColor& windowColour);
// Gives `window` the style sheet of its object name.
void ApplySkinStyleSheet(QWidget* window, int skinCode,
                         const QColor& windowColour);

#endif  // UNDELEX_CONSOLE_SKIN_SKINSTYLE_H_
