// The FUSE file system of a mount: the MountTree's folders and files, file
// contents read in place through ReadFoundFile (the bytes a recovery
// writes), and every change refused with EROFS.
//
// FUSE serves requests on several threads; everything here is safe for that.
#ifndef UNDELEX_CLI_FOUND_FILES_FS_H_
#define UNDELEX_CLI_FOUND_FILES_FS_H_

#include <time.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cli/mount_tree.h"

namespace undel::cli {

// The extended attribute that holds the count of a file's bytes that could
// not be read (zeros stand for them); present only when there are some.
inline constexpr char kUnreadableAttribute[] = "user.undelex.unreadable";

// What is known of one file's reads as a whole.
struct FileReadState {
  bool checked = false;  // a pass over the whole file was made
  int32_t error = 0;     // the code that pass ended with (0: none)
  bool countKnown = false;
  uint64_t unreadableBytes = 0;
  // Sequential reads from the start add their counts up to here.
  uint64_t countedUpTo = 0;
};

// A file opened on the mount (defined with the file system's operations).
struct OpenFile;

class FoundFilesFs {
 public:
  FoundFilesFs(MountTree tree, FileSystem fileSystem);
  ~FoundFilesFs();
  FoundFilesFs(const FoundFilesFs&) = delete;
  FoundFilesFs& operator=(const FoundFilesFs&) = delete;

  const MountTree& tree() const { return tree_; }
  FileSystem fileSystem() const { return fileSystem_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  const timespec& mountTime() const { return mountTime_; }

  // Reads the whole file once when nothing is known of it yet (a file whose
  // recovery would fail is told by that pass), and answers its state.
  FileReadState CheckWhole(const MountEntry& file);
  // Adds what a read of `length` bytes at `offset` found unreadable, when
  // it continues the reads from the file's start.
  void NoteRead(const MountEntry& file, uint64_t offset, uint64_t length,
                uint64_t unreadableBytes, bool reachedEnd);
  FileReadState StateOf(const MountEntry& file);

  // The files open on the mount: kept here, so that those still open when
  // the mount goes (an unmount with a file open) are freed with it.
  OpenFile* AddOpenFile(std::unique_ptr<OpenFile> file);
  void RemoveOpenFile(OpenFile* file);

  // Runs the FUSE loop at `mountPoint` until it is unmounted; answers the
  // exit status.
  int Serve(const std::string& mountPoint, const std::string& fsName);

 private:
  MountTree tree_;
  FileSystem fileSystem_;
  uid_t uid_;
  gid_t gid_;
  timespec mountTime_{};
  std::mutex statesLock_;
  std::unordered_map<const MountEntry*, FileReadState> states_;
  std::mutex openFilesLock_;
  std::unordered_map<OpenFile*, std::unique_ptr<OpenFile>> openFiles_;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_FOUND_FILES_FS_H_
