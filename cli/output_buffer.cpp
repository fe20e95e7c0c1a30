/*
 * Bytes already gathered always go to the stream before a block written straight to it, which
 * keeps the order; without a stream everything is appended and held.
 */
#include "cli/output_buffer.h"

namespace undel::cli {

void OutputBuffer::WriteGathered() {
  if (bytes_.size() != 0) {
    std::fwrite(bytes_.data(), 1, bytes_.size(), out_);
    bytes_.clear();
  }
}

void OutputBuffer::WriteBlock(std::string_view block) {
  if (out_ == nullptr) {
    Append(block);
    return;
  }
  WriteGathered();
  std::fwrite(block.data(), 1, block.size(), out_);
}

void OutputBuffer::Flush() {
  if (out_ == nullptr) return;
  WriteGathered();
  std::fflush(out_);
}

}  // namespace undel::cli
