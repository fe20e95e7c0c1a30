/*
 * Loads a rescue map for a scan source. It opens the source, or for an inner-volume path the
 * source that holds it, and identifies it by device, inode and size. It then reads the map file
 * whole, parses it and checks that the map covers the source's size. Each failure is recorded in
 * the ErrorRecord and yields nullptr; success yields a shared SourceMap with the source identity
 * and the map's unfinished ranges. FileCloser closes the descriptors on every return path.
 */
#include "engine/source_map.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/drives/partition_path.h"
#include "engine/drives/rescue_map.h"

namespace undel {
namespace {

// Opens read-only, retrying an interrupted open; -1 with errno set.
int OpenForReading(const std::string& path) {
  int fd;
  // An open interrupted by a signal is retried; any other failure returns -1 with errno from open.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    // A negative descriptor is never closed, so a failed open needs no special path.
    if (fd_ >= 0) ::close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

// The whole text of a map file; nullopt with errno set when it cannot be
// read, is not a regular file (EINVAL) or is larger than any map (EFBIG).
std::optional<std::string> ReadMapText(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return std::nullopt;
  const FileCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  // The size is checked before the buffer is allocated, so an oversized file never causes the
  // allocation.
  if (static_cast<uint64_t>(info.st_size) > kMaxRescueMapBytes) {
    errno = EFBIG;
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;  // the file shrank meanwhile: take what is there
    done += static_cast<size_t>(got);
  }
  // Trimming to the bytes read covers a file that shrank after fstat.
  text.resize(done);
  return text;
}

}  // namespace

std::optional<SourceIdentity> IdentifyOpenSource(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  SourceIdentity identity;
  if (S_ISBLK(info.st_mode)) {
    // Every node of one device names the same disk.
    identity.device = info.st_rdev;
    identity.isDeviceOrFile = true;
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) identity.sizeBytes = bytes;
  } else {
    // Anything else is known by st_dev and st_ino. Only a regular file is marked isDeviceOrFile,
    // so a directory or pipe is later refused with EINVAL.
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
      identity.sizeBytes = static_cast<uint64_t>(info.st_size);
      identity.isDeviceOrFile = true;
    }
  }
  return identity;
}

std::shared_ptr<const SourceMap> LoadSourceMap(std::string_view volumePath,
                                               std::string_view mapPath,
                                               ErrorRecord& errors) {
  const std::string volume(volumePath);
  const std::optional<drives::InnerVolumePath> inner =
      drives::ParseInnerVolumePath(volume);
  // An inner-volume path is opened as its outer source, since the map describes that source.
  const int fd = OpenForReading(inner ? inner->sourcePath : volume);
  if (fd < 0) {
    errors.RecordSystemError(errno);
    return nullptr;
  }
  const FileCloser closer(fd);
  const std::optional<SourceIdentity> source = IdentifyOpenSource(fd);
  if (!source) {
    errors.RecordSystemError(errno);
    return nullptr;
  }
  if (!source->isDeviceOrFile) {
    errors.RecordSystemError(EINVAL);
    return nullptr;
  }

  const std::optional<std::string> text = ReadMapText(std::string(mapPath));
  if (!text) {
    errors.RecordSystemError(errno);
    return nullptr;
  }
  drives::RescueMapParse parsed = drives::ParseRescueMap(*text);
  if (!parsed.map) {
    errors.RecordEngineError(EngineError::kRescueMapBad,
                             parsed.error.Describe());
    return nullptr;
  }
  // A device whose size cannot be told is taken as the map describes it.
  if (source->sizeBytes != 0) {
    // Fails when the map's ranges fall short of the source's size in bytes.
    if (const std::optional<drives::RescueMapError> shortOfSource =
            drives::CheckMapCoversSource(*parsed.map, source->sizeBytes)) {
      errors.RecordEngineError(EngineError::kRescueMapBad,
                               shortOfSource->Describe());
      return nullptr;
    }
  }
  auto map = std::make_shared<SourceMap>();
  map->source = *source;
  // The unfinished ranges are moved out of the parse result rather than copied.
  map->unfinished = std::move(parsed.map->unfinished);
  return map;
}

}  // namespace undel
