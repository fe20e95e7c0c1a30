// The fuzz input as a volume: an in-memory file (memfd) that the engine's
// volume reader opens by its /proc/self/fd path like any image file, so a
// whole scan reads the input through the same pread path as a real image,
// with no file on disk.
#ifndef UNDELEX_FUZZ_MEMORY_VOLUME_H_
#define UNDELEX_FUZZ_MEMORY_VOLUME_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace undel::fuzzing {

class MemoryVolume {
 public:
  MemoryVolume() : fd_(memfd_create("fuzz-volume", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryVolume() { close(fd_); }
  MemoryVolume(const MemoryVolume&) = delete;
  MemoryVolume& operator=(const MemoryVolume&) = delete;

  // Makes the volume exactly these bytes.
  void Fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 ||
        ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      std::abort();
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t n =
          pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace undel::fuzzing

#endif  // UNDELEX_FUZZ_MEMORY_VOLUME_H_
