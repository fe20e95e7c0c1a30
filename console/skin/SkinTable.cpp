/*
 * Holds the five skins' colours and numberings and converts between them. SkinOfState indexes the
 * table by skinState; StyleIndexOfCode finds a skinCode's place in a fixed order.
 */
#include "console/skin/SkinTable.h"

#include <array>

namespace {

// In skinState order; skinState = skinCode + 1.
const std::array<Skin, 5>& Skins() {
  // Built on first use. The fields are, in order: name, skinState, skinCode, styleIndex, window,
  // accent, light.
  static const std::array<Skin, 5> skins = {{
      {"Blue", 1, 0, 4, QColor(58, 139, 213), QColor(0, 69, 157),
       QColor(233, 245, 255)},
      {"Green", 2, 1, 1, QColor(58, 170, 63), QColor(13, 110, 15),
       QColor(221, 237, 221)},
      {"Black", 3, 2, 5, QColor(37, 37, 37), QColor(51, 51, 51),
       QColor(217, 217, 217)},
      {"Yellow", 4, 3, 3, QColor(231, 137, 58), QColor(127, 45, 0),
       QColor(243, 235, 218)},
      {"Red", 5, 4, 2, QColor(204, 58, 58), QColor(180, 0, 1),
       QColor(241, 230, 230)},
  }};
  return skins;
}

// The skinned controls number their styles by where the skin code stands
// in this list.
constexpr std::array<int, 5> kCodeOfStyle = {1, 4, 3, 0, 2};
// Equals Blue's styleIndex and the position of code 0 in kCodeOfStyle.
constexpr int kBlueStyleIndex = 4;

}  // namespace

const Skin& SkinOfState(int skinState) {
  if (skinState < 1 || skinState > 5) return Skins()[0];
  return Skins()[static_cast<size_t>(skinState - 1)];
}

int StyleIndexOfCode(int skinCode) {
  for (size_t i = 0; i < kCodeOfStyle.size(); ++i) {
    if (kCodeOfStyle[i] == skinCode) return static_cast<int>(i) + 1;
  }
  return kBlueStyleIndex;
}
