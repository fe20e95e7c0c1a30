/*
 * Reads a volume, never writing it, through one file descriptor: a whole device or image, or a
 * partition inside one (region_) named by the path. Every read goes through ReadAt, which maps
 * volume offsets to source offsets. A read overlapping the rescue map's unfinished ranges fails
 * with EIO, and other reads loop on pread. Failures go into errors_, and once
 * StartNotingUnreadable sets a limit they are also noted in failedReads_. A map handed over with
 * UseSourceMap takes effect only at the next Open, and only when the opened source is the one it
 * describes.
 */
#include "engine/volume_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "engine/drives/partition_path.h"
#include "engine/text.h"

namespace undel {

VolumeReader::~VolumeReader() { Close(); }

bool VolumeReader::Open(std::u16string_view path) {
  // An open reader returns true without reopening, so a new path or map applies only after Close.
  if (fd_ >= 0) return true;
  const std::string utf8Path = ToUtf8(path);
  const std::optional<drives::InnerVolumePath> inner =
      drives::ParseInnerVolumePath(utf8Path);
  // A partition path opens the whole source, and PlaceInnerVolume then narrows reads to the
  // partition.
  const std::string& sourcePath = inner ? inner->sourcePath : utf8Path;
  // Read-only, always: the volume under recovery must never be written.
  int fd;
  do {
    fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    errors_.RecordSystemError(errno);
    return false;
  }
  fd_ = fd;
  // The size at open lets NoteFailedRead tell that the source has since shrunk.
  openedSourceBytes_ = SourceSizeInBytes();
  sourceGone_ = false;
  if (inner && !PlaceInnerVolume(*inner)) {
    Close();
    return false;
  }
  // This runs after the region is placed. Map offsets are of the whole source, and
  // CountUnreadableUnits and ReadAt add region_->start themselves.
  ApplySourceMap();
  return true;
}

void VolumeReader::UseSourceMap(std::shared_ptr<const SourceMap> map) {
  std::lock_guard lock(sourceMapLock_);
  sourceMap_ = std::move(map);
}

void VolumeReader::ApplySourceMap() {
  {
    std::lock_guard lock(sourceMapLock_);
    // openMap_ keeps the map alive while unrescued_ points into it, even if UseSourceMap replaces
    // sourceMap_ meanwhile.
    openMap_ = sourceMap_;
  }
  if (openMap_ == nullptr) return;
  const std::optional<SourceIdentity> opened = IdentifyOpenSource(fd_);
  if (!opened || !opened->SameSourceAs(openMap_->source)) {
    // A map describes one source; another one reads as it is.
    openMap_.reset();
    return;
  }
  // An empty map leaves unrescued_ null, so reads and counts skip the range check.
  if (!openMap_->unfinished.empty()) unrescued_ = &openMap_->unfinished;
}

uint64_t VolumeReader::CountUnreadableUnits(uint64_t offset, uint64_t unitBytes,
                                            uint64_t unitCount) const {
  if (unrescued_ == nullptr) return 0;
  // For a partition starting at 1048576, volume offset 4096 is checked as source byte 1052672.
  const uint64_t start = region_ ? region_->start : 0;
  if (offset > UINT64_MAX - start) return 0;  // no such byte of the source
  return unrescued_->CountTouchedUnits(start + offset, unitBytes, unitCount);
}

bool VolumeReader::PlaceInnerVolume(const drives::InnerVolumePath& inner) {
  const drives::RegionOrError located =
      drives::LocateInnerVolume(inner, SourceSizeInBytes());
  if (!located.region) {
    errors_.RecordSystemError(located.errorNumber);
    return false;
  }
  // On failure region_ stays unset and Open closes the descriptor.
  region_ = Region{located.region->startBytes, located.region->lengthBytes};
  return true;
}

void VolumeReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  // The region and the applied map are dropped, but sourceMap_ stays for the next Open.
  fd_ = -1;
  region_.reset();
  unrescued_ = nullptr;
  openMap_.reset();
}

bool VolumeReader::ReadAt(uint64_t offset, std::span<std::byte> buffer,
                          IfUnreadable ifUnreadable) {
  if (fd_ < 0) {
    errors_.RecordSystemError(EBADF);
    return false;
  }
  if (region_) {
    // Reads stay inside the partition: past its end they fail as they fail
    // past the end of an image.
    if (offset > region_->length || buffer.size() > region_->length - offset) {
      errors_.RecordSystemError(ENODATA);
      NoteFailedRead(ENODATA, offset, buffer.size(), ifUnreadable);
      return false;
    }
    // start + length lies inside the source, so this cannot wrap.
    offset += region_->start;
  }
  // pread takes an off_t, so a read ending beyond its maximum fails with EOVERFLOW.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
      buffer.size() >
          static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - offset) {
    errors_.RecordSystemError(EOVERFLOW);
    return false;
  }
  // Failures are noted in the volume's own offsets.
  const uint64_t volumeOffset = region_ ? offset - region_->start : offset;
  // What the rescue never copied fails as it did on the disk.
  if (unrescued_ != nullptr && unrescued_->Overlaps(offset, buffer.size())) {
    errors_.RecordSystemError(EIO);
    NoteFailedRead(EIO, volumeOffset, buffer.size(), ifUnreadable);
    return false;
  }
  size_t done = 0;
  // pread may return fewer bytes than asked, so the loop continues until the buffer is full.
  while (done < buffer.size()) {
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      errors_.RecordSystemError(readError);
      NoteFailedRead(readError, volumeOffset, buffer.size(), ifUnreadable);
      return false;
    }
    // Zero bytes means the source ended, reported as ENODATA like a read past a partition's end.
    if (got == 0) {
      errors_.RecordSystemError(ENODATA);
      NoteFailedRead(ENODATA, volumeOffset, buffer.size(), ifUnreadable);
      return false;
    }
    done += static_cast<size_t>(got);
  }
  bytesRead_ = static_cast<uint32_t>(
      std::min<size_t>(done, std::numeric_limits<uint32_t>::max()));
  return true;
}

bool VolumeReader::ReadSectors(uint64_t sector, std::span<std::byte> buffer,
                               IfUnreadable ifUnreadable) {
  uint64_t offset = 0;
  // A sector number whose byte offset overflows 64 bits fails with EOVERFLOW before any read.
  if (__builtin_mul_overflow(sector, uint64_t{bytesPerSector_}, &offset)) {
    errors_.RecordSystemError(EOVERFLOW);
    return false;
  }
  return ReadAt(offset, buffer, ifUnreadable);
}

void VolumeReader::StartNotingUnreadable(uint64_t volumeBytes) {
  noteLimit_ = volumeBytes;
}

void VolumeReader::NoteFailedRead(int errorNumber, uint64_t offset,
                                  uint64_t length, IfUnreadable ifUnreadable) {
  // These errors, or a source smaller than at open, mark the source gone whatever ifUnreadable
  // asks.
  if (errorNumber == ENODEV || errorNumber == ENXIO ||
      errorNumber == ENOMEDIUM || SourceSizeInBytes() < openedSourceBytes_) {
    sourceGone_ = true;
  }
  const uint64_t limit = noteLimit_.load();
  // A limit of 0 means StartNotingUnreadable has not been called, so nothing is noted yet.
  if (ifUnreadable == IfUnreadable::kNote && limit != 0) {
    failedReads_.Add(offset, length, bytesPerSector_, limit);
  }
}

uint64_t VolumeReader::SizeInBytes() const {
  // An open partition reports its own length; otherwise this is the whole source's size.
  if (fd_ >= 0 && region_) return region_->length;
  return SourceSizeInBytes();
}

uint64_t VolumeReader::SourceSizeInBytes() const {
  if (fd_ < 0) return 0;
  // This is asked anew on each call, and gives 0 when closed or when the size cannot be told.
  const std::optional<SourceIdentity> source = IdentifyOpenSource(fd_);
  return source ? source->sizeBytes : 0;
}

}  // namespace undel
