// A listing's bytes gathered in memory and written to their stream in large
// blocks: one write per few hundred items instead of one per item.
#ifndef UNDELEX_CLI_OUTPUT_BUFFER_H_
#define UNDELEX_CLI_OUTPUT_BUFFER_H_

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

namespace undel::cli {

class OutputBuffer {
 public:
  // With `out` null the bytes are only held, for the caller to take
  // (a part of a listing made on several threads).
  explicit OutputBuffer(std::FILE* out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  // Writes what is left; a failure shows in the stream's error flag.
  ~OutputBuffer() { Flush(); }

  // Where a line is formatted (fmt::format_to(std::back_inserter(bytes()),
  // …) or append()). Call LineDone() after each line.
  fmt::memory_buffer& bytes() { return bytes_; }
  void Append(std::string_view text) {
    bytes_.append(text.data(), text.data() + text.size());
  }
  // Writes the gathered bytes once they fill a block.
  void LineDone() {
    if (out_ != nullptr && bytes_.size() >= kBlockBytes) Flush();
  }
  // Writes what is gathered, then `block` (formatted elsewhere) straight
  // after it, without copying it in first. Held when there is no stream.
  void WriteBlock(std::string_view block);
  // Writes everything gathered and flushes the stream. Write errors are
  // left in the stream's error flag for the caller to check.
  void Flush();

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;

  // Writes the gathered bytes to the stream and forgets them.
  void WriteGathered();

  std::FILE* out_;
  fmt::memory_buffer bytes_;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_OUTPUT_BUFFER_H_
