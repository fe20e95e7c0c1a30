// The five colour skins and their three numberings: skinState (1..5, the
// console's), skinCode (skinState − 1, for the helper layer, picture
// buttons and progress bars) and styleIndex (for the other skinned
// controls).
#ifndef UNDELEX_CONSOLE_SKIN_SKINTABLE_H_
#define UNDELEX_CONSOLE_SKIN_SKINTABLE_H_

#include <QColor>
#include <QString>
#include <cstdint>

struct Skin {
  const char* name;  // the button's hint: "Blue", "Green", ...
  uint8_t skinState;
  int skinCode;
  int styleIndex;
  QColor window;
  QColor accent;
  QColor light;
};

// The skin of `skinState`; Blue (the design look) for anything outside 1..5.
const Skin& SkinOfState(int skinState);
// The position (from 1) of `skinCode` in (1, 4, 3, 0, 2); 4 (Blue) for an
// unknown code.
int StyleIndexOfCode(int skinCode);

#endif  // UNDELEX_CONSOLE_SKIN_SKINTABLE_H_
