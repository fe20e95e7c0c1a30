// The step of `recover` between choosing and saving: whether the target's
// volume has room for what is to be written, as the engine estimates it.
#ifndef UNDELEX_CLI_RECOVER_ROOM_H_
#define UNDELEX_CLI_RECOVER_ROOM_H_

#include <string>

#include "cli/recover_selection.h"

namespace undel::cli {

// True when the volume holding `folder` (the checked target, named `target`
// in messages) has room for the files of `selection`, and can hold a file
// of each one's size; otherwise prints why not and answers false.
bool TargetHasRoom(const std::string& target, const std::u16string& folder,
                   const RecoverSelection& selection);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RECOVER_ROOM_H_
