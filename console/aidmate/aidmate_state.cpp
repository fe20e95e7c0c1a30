#include "console/aidmate/aidmate_state.h"

namespace aidmate {

AidmateState& State() {
  static AidmateState state;
  return state;
}

}  // namespace aidmate
