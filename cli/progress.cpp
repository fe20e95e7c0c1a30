#include "cli/progress.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

namespace undel::cli {
namespace {

// The console's texts for the phases of a scan.
std::string_view PhaseText(int32_t phase, ScanKind kind) {
  const bool unformat = kind == ScanKind::kUnformat;
  if (phase == 2) return unformat ? "Building index…" : "Full-scanning…";
  if (phase == 1 && unformat) return "Analyzing drive…";
  return "Scanning…";
}

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters of UTF-8 text (one column each, near enough for a status line).
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (char byte : text) count += IsContinuationByte(byte) ? 0 : 1;
  return count;
}

// The first `characters` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, size_t characters) {
  size_t end = 0;
  size_t seen = 0;
  while (end < text.size()) {
    if (!IsContinuationByte(text[end])) {
      if (seen == characters) break;
      ++seen;
    }
    ++end;
  }
  return text.substr(0, end);
}

size_t TerminalColumns(std::FILE* terminal) {
  winsize size{};
  if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

}  // namespace

std::string FormatProgressLine(const ScanProgressReading& reading,
                               ScanKind kind, size_t columns) {
  const unsigned percent =
      reading.end == 0
          ? 0
          : static_cast<unsigned>(static_cast<double>(reading.position) /
                                  static_cast<double>(reading.end) * 100.0);
  std::string line = fmt::format("{} {:3}%  {} files  {} folders  ",
                                 PhaseText(reading.phase, kind), percent,
                                 reading.filesFound, reading.foldersFound);
  line += reading.lastFoundName;
  // Stay off the last column: a full line would wrap on some terminals.
  const size_t width = columns > 1 ? columns - 1 : 1;
  if (CharacterCount(line) > width) line = FirstCharacters(line, width);
  return line;
}

ProgressLine::ProgressLine(std::FILE* terminal)
    : terminal_(::isatty(::fileno(terminal)) ? terminal : nullptr) {}

void ProgressLine::Show(const ScanProgressReading& reading, ScanKind kind) {
  if (terminal_ == nullptr) return;
  const std::string line =
      FormatProgressLine(reading, kind, TerminalColumns(terminal_));
  // Back to the start of the line, the new text, erase what is left over.
  fmt::print(terminal_, "\r{}\x1b[K", line);
  std::fflush(terminal_);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (terminal_ == nullptr || !drawn_) return;
  fmt::print(terminal_, "\r\x1b[K");
  std::fflush(terminal_);
  drawn_ = false;
}

}  // namespace undel::cli
