#include "engine/save/folder_maker.h"

#include <sys/stat.h>

namespace undel {

FolderMaker::Outcome FolderMaker::Make(const OutputFolder& folder) {
  const std::string path = folder.Path();
  struct stat status {};
  if (!lastPath_.empty() && path == lastPath_ &&
      ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
      status.st_dev == device_ && status.st_ino == inode_) {
    return {};
  }
  lastPath_.clear();
  bool made = false;
  if (const int error = CreateFolderPath(folder, &made); error != 0) {
    return {.error = error};
  }
  // Checked level by level just now: what the path leads to is remembered.
  if (::stat(path.c_str(), &status) == 0) {
    lastPath_ = path;
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
  return {.made = made};
}

}  // namespace undel
