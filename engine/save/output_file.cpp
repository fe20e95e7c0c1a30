/*
 * Wraps the descriptor of one recovered file: Create opens it, Write pushes every byte, and
 * KeepIfWhole either closes it for good or has Discard remove it.
 */
#include "engine/save/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace undel {

OutputFile::~OutputFile() { Close(); }

int OutputFile::Create(const std::string& path) {
  Close();
  const int fd =
      ::open(path.c_str(),
             O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  return 0;
}

int OutputFile::Write(std::span<const std::byte> bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      // A write interrupted by a signal is retried, a short write loops on the rest, and a write
      // of 0 bytes ends as EIO rather than spinning.
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

int OutputFile::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

void OutputFile::Discard() {
  Close();
  // path_ is still set after Close, so a file whose close failed in KeepIfWhole is still unlinked
  // here.
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool KeepIfWhole(OutputFile& out, bool whole, ErrorRecord& errors) {
  if (!whole) {
    out.Discard();
    return false;
  }
  if (const int error = out.Close(); error != 0) {
    errors.RecordSystemError(error);
    out.Discard();
    return false;
  }
  return true;
}

}  // namespace undel
