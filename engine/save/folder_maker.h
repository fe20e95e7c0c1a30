// Makes the folders a save writes into, remembering the last one it made
// and checked. A save writes the files of one folder one after another;
// making and checking every level of the path again for each file was most
// of a recovery's system calls. The memory is trusted only while the path
// still leads to the same folder (device and inode), so a level swapped
// for a symlink since is noticed, and then every level is made and checked
// again.
#ifndef UNDELEX_ENGINE_SAVE_FOLDER_MAKER_H_
#define UNDELEX_ENGINE_SAVE_FOLDER_MAKER_H_

#include <sys/types.h>

#include <string>

#include "engine/save/output_path.h"

namespace undel {

class FolderMaker {
 public:
  // What Make did: 0 or the errno of the failure, and whether the folder
  // was missing and has been made (a folder that existed already is not).
  struct Outcome {
    int error = 0;
    bool made = false;
  };

  // CreateFolderPath(folder), unless `folder` is the last one made and its
  // path still leads to that folder.
  Outcome Make(const OutputFolder& folder);

 private:
  std::string lastPath_;  // empty: none made yet
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_FOLDER_MAKER_H_
