// Which result nodes the result page lets the user tick, and how ticks are
// drawn. Which nodes it shows is display/shown_nodes.h, shared with the
// command line.
//
// The nodes are the engine's byte-packed records: every field is read by
// value, never through a reference.
#ifndef UNDELEX_CONSOLE_LISTS_NODERULES_H_
#define UNDELEX_CONSOLE_LISTS_NODERULES_H_

#include <cstdint>

#include "interfaces/records.h"

// State icon of an item that cannot be ticked; 1..3 are the tick values.
inline constexpr int kNotTickableIcon = 4;

// States of the folder list's header check box.
inline constexpr int kHeaderTicked = 1;
inline constexpr int kHeaderPartlyTicked = 2;
inline constexpr int kHeaderUnticked = 3;

// Folders that hold deleted files and deleted files carry a tick the user
// can change.
inline bool IsTickable(const ResultNode& node) {
  return node.isDirectory != 0 ? node.holdsDeleted != 0 : node.isDeleted != 0;
}

// The state icon of a node: its tick, or kNotTickableIcon.
inline int StateIconOf(const ResultNode& node) {
  return IsTickable(node) ? static_cast<int>(node.tick) : kNotTickableIcon;
}

// The header check box state that shows a folder's tick.
inline int HeaderStateOfTick(uint8_t tick) {
  if (tick == kTicked) return kHeaderTicked;
  if (tick == kPartlyTicked) return kHeaderPartlyTicked;
  return kHeaderUnticked;
}

#endif  // UNDELEX_CONSOLE_LISTS_NODERULES_H_
