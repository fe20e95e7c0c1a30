// A recovered file being written: created for writing only, never through
// a symlink, and written in full or not at all piece by piece.
#ifndef UNDELEX_ENGINE_SAVE_OUTPUT_FILE_H_
#define UNDELEX_ENGINE_SAVE_OUTPUT_FILE_H_

#include <cstddef>
#include <span>
#include <string>

#include "engine/error_record.h"

namespace undel {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates `path`, replacing an existing regular file (mode 0644 before
  // the umask). A symlink at `path` is refused (ELOOP) rather than
  // followed. Returns 0 or the errno.
  int Create(const std::string& path);
  // Writes all of `bytes`; returns 0 or the errno (ENOSPC, EIO...).
  int Write(std::span<const std::byte> bytes);
  // Closes the file; returns 0 or the errno of a failed close (a delayed
  // write error).
  int Close();
  // Closes the file and removes it: a file that could not be written in
  // full does not pass for a recovered one, and its space goes back to the
  // files still to come.
  void Discard();

 private:
  int fd_ = -1;
  std::string path_;
};

// Ends a recovered file. One cut short (`whole` false: a failed write, a
// stop, damaged data) is removed: only whole files stay in the target, as a
// truncated copy under the file's own name would pass for the real thing.
// A whole one is closed; a failed close (a delayed write error) is recorded
// and removes it too. True when the file stays.
bool KeepIfWhole(OutputFile& out, bool whole, ErrorRecord& errors);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_OUTPUT_FILE_H_
