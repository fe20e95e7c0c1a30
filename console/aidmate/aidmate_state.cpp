/*
 * Keeps the one AidmateState shared by every caller, built on first use, and opens the settings
 * store where choices persist between runs.
 */
#include "console/aidmate/aidmate_state.h"

namespace aidmate {

AidmateState& State() {
  static AidmateState state;
  return state;
}

std::unique_ptr<QSettings> OpenSettings() {
  return std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganisation),
                                     QString::fromLatin1(kSettingsApplication));
}

}  // namespace aidmate
