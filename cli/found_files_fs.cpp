#define FUSE_USE_VERSION 31
#include "cli/found_files_fs.h"

#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "interfaces/undelcore.h"

namespace undel::cli {

// An open file: its entry and the block of it read last.
struct OpenFile {
  const MountEntry* entry = nullptr;
  std::mutex lock;
  std::vector<uint8_t> block;
  uint64_t blockStart = 0;
  uint32_t blockBytes = 0;
  bool blockValid = false;
};

namespace {

// Bytes one read of the engine fetches into an open file's cache: the
// kernel asks for 128 KiB at most, so sequential reads mostly hit it.
constexpr uint32_t kCacheBlockBytes = 256 * 1024;
// Bytes a pass over a whole file asks for at once.
constexpr uint32_t kPassPieceBytes = 1 << 20;
// The tree never changes while mounted: the kernel may keep names and
// attributes for long.
constexpr double kAttributeSeconds = 3600;

FoundFilesFs& Fs() {
  return *static_cast<FoundFilesFs*>(fuse_get_context()->private_data);
}

OpenFile& Handle(const fuse_file_info* info) {
  return *reinterpret_cast<OpenFile*>(static_cast<uintptr_t>(info->fh));
}

// A read error code of the engine as an errno for the caller: what a
// recovery would fail the file for is an I/O error.
int AsErrno(int32_t code) {
  if (code > 0 && code < 1000) return code == ESTALE ? EIO : code;
  return EIO;
}

void FillTime(timespec& out, const std::optional<timespec>& recorded,
              const timespec& fallback) {
  out = recorded ? *recorded : fallback;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
  FoundFilesFs& fs = Fs();
  const MountEntry* entry = fs.tree().Find(path);
  if (entry == nullptr) return -ENOENT;
  *status = {};
  status->st_uid = fs.uid();
  status->st_gid = fs.gid();
  if (entry->isDirectory) {
    status->st_mode = S_IFDIR | 0555;
    status->st_nlink = 2;
  } else {
    status->st_mode = S_IFREG | 0444;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(entry->size);
    status->st_blocks = static_cast<blkcnt_t>((entry->size + 511) / 512);
  }
  status->st_blksize = 4096;
  FillTime(status->st_mtim, entry->modified, fs.mountTime());
  FillTime(status->st_atim, entry->accessed, status->st_mtim);
  status->st_ctim = status->st_mtim;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t,
            fuse_file_info*, fuse_readdir_flags) {
  const MountEntry* entry = Fs().tree().Find(path);
  if (entry == nullptr) return -ENOENT;
  if (!entry->isDirectory) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const auto& [name, index] : entry->children) {
    if (fill(buffer, name.c_str(), nullptr, 0,
             static_cast<fuse_fill_dir_flags>(0)) != 0) {
      break;
    }
  }
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  const MountEntry* entry = Fs().tree().Find(path);
  if (entry == nullptr) return -ENOENT;
  if (entry->isDirectory) return -EISDIR;
  if ((info->flags & O_ACCMODE) != O_RDONLY ||
      (info->flags & (O_TRUNC | O_APPEND | O_CREAT)) != 0) {
    return -EROFS;
  }
  // Compressed data is told good or bad only unit by unit: the file is
  // read through once, so that one its recovery would fail reads as an
  // I/O error from its first byte, not from the damaged unit on.
  FoundFilesFs& fs = Fs();
  if (fs.fileSystem() == FileSystem::kNtfs && entry->node != nullptr &&
      static_cast<const NtfsEntry*>(entry->node->entry) != nullptr &&
      static_cast<const NtfsEntry*>(entry->node->entry)->compressionUnitShift !=
          0) {
    fs.CheckWhole(*entry);
  }
  auto file = std::make_unique<OpenFile>();
  file->entry = entry;
  info->fh = reinterpret_cast<uintptr_t>(fs.AddOpenFile(std::move(file)));
  // The contents never change: the kernel keeps what it read.
  info->keep_cache = 1;
  return 0;
}

int Release(const char*, fuse_file_info* info) {
  Fs().RemoveOpenFile(&Handle(info));
  return 0;
}

int Read(const char*, char* out, size_t size, off_t offset,
         fuse_file_info* info) {
  if (offset < 0) return -EINVAL;
  OpenFile& file = Handle(info);
  const MountEntry& entry = *file.entry;
  FoundFilesFs& fs = Fs();
  // A file whose recovery would fail reads as an I/O error throughout.
  if (const FileReadState state = fs.StateOf(entry);
      state.checked && state.error != 0) {
    return -AsErrno(state.error);
  }
  std::lock_guard lock(file.lock);
  size = std::min<size_t>(size, INT32_MAX);
  size_t copied = 0;
  while (copied < size) {
    const uint64_t position = static_cast<uint64_t>(offset) + copied;
    if (position >= entry.size) break;
    const uint64_t blockStart = position / kCacheBlockBytes * kCacheBlockBytes;
    if (!file.blockValid || file.blockStart != blockStart) {
      // Most found files are small: the block holds no more than the file.
      const uint32_t blockBytes = static_cast<uint32_t>(
          std::min<uint64_t>(kCacheBlockBytes, entry.size - blockStart));
      if (file.block.size() < blockBytes) file.block.resize(blockBytes);
      uint32_t got = 0;
      uint64_t unreadable = 0;
      const int32_t code =
          ReadFoundFile(entry.node, blockStart, file.block.data(), blockBytes,
                        &got, &unreadable);
      if (code != 0) {
        file.blockValid = false;
        return -AsErrno(code);
      }
      file.blockStart = blockStart;
      file.blockBytes = got;
      file.blockValid = true;
      fs.NoteRead(entry, blockStart, got, unreadable,
                  got < kCacheBlockBytes || blockStart + got >= entry.size);
    }
    const uint64_t inBlock = position - blockStart;
    // A recovery leaves out what lies past the end of an image cut short.
    if (inBlock >= file.blockBytes) break;
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>(size - copied, file.blockBytes - inBlock));
    std::memcpy(out + copied, file.block.data() + inBlock, piece);
    copied += piece;
  }
  return static_cast<int>(copied);
}

int GetXattr(const char* path, const char* name, char* value, size_t size) {
  FoundFilesFs& fs = Fs();
  const MountEntry* entry = fs.tree().Find(path);
  if (entry == nullptr) return -ENOENT;
  if (std::string_view(name) != kUnreadableAttribute || entry->isDirectory) {
    return -ENODATA;
  }
  const FileReadState state = fs.CheckWhole(*entry);
  if (state.error != 0) return -AsErrno(state.error);
  if (state.unreadableBytes == 0) return -ENODATA;
  const std::string text = std::to_string(state.unreadableBytes);
  if (size == 0) return static_cast<int>(text.size());
  if (size < text.size()) return -ERANGE;
  std::memcpy(value, text.data(), text.size());
  return static_cast<int>(text.size());
}

int ListXattr(const char* path, char* list, size_t size) {
  FoundFilesFs& fs = Fs();
  const MountEntry* entry = fs.tree().Find(path);
  if (entry == nullptr) return -ENOENT;
  if (entry->isDirectory) return 0;
  const FileReadState state = fs.CheckWhole(*entry);
  if (state.error != 0 || state.unreadableBytes == 0) return 0;
  const size_t length = sizeof(kUnreadableAttribute);  // with its NUL
  if (size == 0) return static_cast<int>(length);
  if (size < length) return -ERANGE;
  std::memcpy(list, kUnreadableAttribute, length);
  return static_cast<int>(length);
}

int StatFs(const char*, struct statvfs* status) {
  FoundFilesFs& fs = Fs();
  *status = {};
  status->f_bsize = 4096;
  status->f_frsize = 4096;
  status->f_files = fs.tree().fileCount() + fs.tree().folderCount() + 1;
  status->f_namemax = 255;
  status->f_flag = ST_RDONLY;
  return 0;
}

// Every change: the found files are only ever looked at.
int RefusePath(const char*) { return -EROFS; }
int RefuseTwoPaths(const char*, const char*) { return -EROFS; }
int RefuseRename(const char*, const char*, unsigned int) { return -EROFS; }
int RefuseMode(const char*, mode_t) { return -EROFS; }
int RefuseMknod(const char*, mode_t, dev_t) { return -EROFS; }
int RefuseChmod(const char*, mode_t, fuse_file_info*) { return -EROFS; }
int RefuseChown(const char*, uid_t, gid_t, fuse_file_info*) { return -EROFS; }
int RefuseTruncate(const char*, off_t, fuse_file_info*) { return -EROFS; }
int RefuseWrite(const char*, const char*, size_t, off_t, fuse_file_info*) {
  return -EROFS;
}
int RefuseCreate(const char*, mode_t, fuse_file_info*) { return -EROFS; }
int RefuseTimes(const char*, const timespec*, fuse_file_info*) {
  return -EROFS;
}
int RefuseSetXattr(const char*, const char*, const char*, size_t, int) {
  return -EROFS;
}
int RefuseRemoveXattr(const char*, const char*) { return -EROFS; }

void* Init(fuse_conn_info*, fuse_config* config) {
  config->kernel_cache = 1;
  config->entry_timeout = kAttributeSeconds;
  config->attr_timeout = kAttributeSeconds;
  config->negative_timeout = kAttributeSeconds;
  return fuse_get_context()->private_data;
}

fuse_operations Operations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.getxattr = GetXattr;
  ops.listxattr = ListXattr;
  ops.statfs = StatFs;
  ops.mknod = RefuseMknod;
  ops.mkdir = RefuseMode;
  ops.unlink = RefusePath;
  ops.rmdir = RefusePath;
  ops.symlink = RefuseTwoPaths;
  ops.rename = RefuseRename;
  ops.link = RefuseTwoPaths;
  ops.chmod = RefuseChmod;
  ops.chown = RefuseChown;
  ops.truncate = RefuseTruncate;
  ops.write = RefuseWrite;
  ops.create = RefuseCreate;
  ops.utimens = RefuseTimes;
  ops.setxattr = RefuseSetXattr;
  ops.removexattr = RefuseRemoveXattr;
  return ops;
}

}  // namespace

FoundFilesFs::FoundFilesFs(MountTree tree, FileSystem fileSystem)
    : tree_(std::move(tree)),
      fileSystem_(fileSystem),
      uid_(::getuid()),
      gid_(::getgid()) {
  ::clock_gettime(CLOCK_REALTIME, &mountTime_);
}

FoundFilesFs::~FoundFilesFs() = default;

OpenFile* FoundFilesFs::AddOpenFile(std::unique_ptr<OpenFile> file) {
  OpenFile* const handle = file.get();
  std::lock_guard lock(openFilesLock_);
  openFiles_.emplace(handle, std::move(file));
  return handle;
}

void FoundFilesFs::RemoveOpenFile(OpenFile* file) {
  std::lock_guard lock(openFilesLock_);
  openFiles_.erase(file);
}

FileReadState FoundFilesFs::StateOf(const MountEntry& file) {
  std::lock_guard lock(statesLock_);
  return states_[&file];
}

void FoundFilesFs::NoteRead(const MountEntry& file, uint64_t offset,
                            uint64_t length, uint64_t unreadableBytes,
                            bool reachedEnd) {
  std::lock_guard lock(statesLock_);
  FileReadState& state = states_[&file];
  if (state.countKnown || offset != state.countedUpTo) return;
  state.unreadableBytes += unreadableBytes;
  state.countedUpTo += length;
  if (reachedEnd) state.countKnown = true;
}

FileReadState FoundFilesFs::CheckWhole(const MountEntry& file) {
  {
    std::lock_guard lock(statesLock_);
    const FileReadState& state = states_[&file];
    if (state.checked || state.countKnown) return state;
  }
  // The pass runs without the lock: other files go on being served.
  std::vector<uint8_t> piece(kPassPieceBytes);
  uint64_t unreadableBytes = 0;
  int32_t error = 0;
  for (uint64_t offset = 0; offset < file.size;) {
    uint32_t got = 0;
    uint64_t unreadable = 0;
    error = ReadFoundFile(file.node, offset, piece.data(), kPassPieceBytes,
                          &got, &unreadable);
    if (error != 0) break;
    unreadableBytes += unreadable;
    if (got < kPassPieceBytes) break;
    offset += got;
  }
  std::lock_guard lock(statesLock_);
  FileReadState& state = states_[&file];
  state.checked = true;
  state.error = error;
  if (error == 0) {
    state.countKnown = true;
    state.unreadableBytes = unreadableBytes;
  }
  return state;
}

int FoundFilesFs::Serve(const std::string& mountPoint,
                        const std::string& fsName) {
  const fuse_operations ops = Operations();
  const std::string options = "ro,fsname=" + fsName + ",subtype=undelex";
  std::vector<std::string> words{"undelex-cli", "-o", options};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  fuse* session = fuse_new(&args, &ops, sizeof(ops), this);
  // The parsing may have copied the arguments.
  fuse_opt_free_args(&args);
  if (session == nullptr) return 1;
  int status = 1;
  if (fuse_mount(session, mountPoint.c_str()) == 0) {
    if (fuse_set_signal_handlers(fuse_get_session(session)) == 0) {
      // A signal (Ctrl-C) or an unmount ends the loop; only an error of
      // the loop itself is a failure.
      status = fuse_loop_mt(session, 0) < 0 ? 1 : 0;
      fuse_remove_signal_handlers(fuse_get_session(session));
    }
    fuse_unmount(session);
  }
  fuse_destroy(session);
  return status;
}

}  // namespace undel::cli
