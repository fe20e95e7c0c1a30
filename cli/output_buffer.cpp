#include "cli/output_buffer.h"

namespace undel::cli {

void OutputBuffer::WriteBlock(std::string_view block) {
  if (out_ == nullptr) {
    Append(block);
    return;
  }
  if (bytes_.size() != 0) {
    std::fwrite(bytes_.data(), 1, bytes_.size(), out_);
    bytes_.clear();
  }
  std::fwrite(block.data(), 1, block.size(), out_);
}

void OutputBuffer::Flush() {
  if (out_ == nullptr) return;
  if (bytes_.size() != 0) {
    std::fwrite(bytes_.data(), 1, bytes_.size(), out_);
    bytes_.clear();
  }
  std::fflush(out_);
}

}  // namespace undel::cli
