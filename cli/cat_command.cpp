/*
 * Scans a source, finds one item by its path and streams the bytes a recovery would write to
 * standard output, in pieces of one mebibyte. RunCatCommand does the work. AddCatCommand registers
 * the subcommand, and its callback calls RunCatCommand with the parsed options.
 */
#include "cli/cat_command.h"

#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/exit_status.h"
#include "cli/read_error.h"
#include "cli/rescue_map_option.h"
#include "cli/scanned_source.h"
#include "cli/stop_signal.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

// Bytes asked of the engine at once.
constexpr uint32_t kCatPieceBytes = 1 << 20;

// Writes all of `bytes` to standard output; 0 or the errno.
int WriteOut(const uint8_t* bytes, size_t length) {
  // Loops until every byte is out, because write may take only part of the buffer; an interrupted
  // call is retried and any other failure returns its errno.
  while (length != 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

int RunCatCommand(const CatOptions& options) {
  ResultNode* file = nullptr;
  {
    StopSignal stop;
    const ScannedSource scanned = ScanSource(
        options.source, options.selection, options.mapFile, options.kind, stop);
    if (scanned.exitStatus != kExitDone) return scanned.exitStatus;
    file = FindItem(scanned.root, options.path);
  }
  if (file == nullptr) {
    PrintError(options.path, "no such item in the scan results");
    return kExitUsage;
  }
  if (file->isDirectory) {
    PrintError(options.path, "a folder, not a file");
    return kExitUsage;
  }
  // A reader that went away (`| head`) ends the copy quietly, as for any
  // other program in a pipe.
  std::signal(SIGPIPE, SIG_DFL);
  std::vector<uint8_t> buffer(kCatPieceBytes);
  uint64_t unreadableBytes = 0;
  for (uint64_t offset = 0;;) {
    uint32_t got = 0;
    uint64_t unreadable = 0;
    const int32_t code = ReadFoundFile(file, offset, buffer.data(),
                                       kCatPieceBytes, &got, &unreadable);
    if (code != 0) {
      PrintError(options.path, ReadErrorText(code));
      return kExitFailed;
    }
    unreadableBytes += unreadable;
    if (const int error = WriteOut(buffer.data(), got); error != 0) {
      PrintError("standard output", std::strerror(error));
      return kExitFailed;
    }
    offset += got;
    // A short read marks the end. A 2.5 MiB file is read as 1, 1 and 0.5 MiB; a file of exactly 2
    // MiB needs a third read that returns 0.
    if (got < kCatPieceBytes) break;
  }
  if (unreadableBytes != 0) {
    PrintError(options.path,
               fmt::format("{} could not be read and were written as zeros",
                           display::FormatSize(unreadableBytes, false)));
  }
  return kExitDone;
}

void AddCatCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    CatOptions options;
    ScanKindFlags kinds;
  };
  // The flags live in a shared object that the callback holds, since CLI11 fills these fields
  // during parsing, after this function has returned.
  auto flags = std::make_shared<Flags>();
  CLI::App* cat = app.add_subcommand(
      "cat",
      "Scan a volume and write one file it found to standard output, as a "
      "recovery would write it");
  cat->add_option("SOURCE", flags->options.source,
                  "Block device or disk image file")
      ->required();
  cat->add_option("PATH", flags->options.path,
                  "The file, as the scan shows its path (as recover --path "
                  "takes it)")
      ->required();
  AddSourceSelectionOptions(*cat, flags->options.selection);
  AddRescueMapOption(*cat, flags->options.mapFile);
  AddScanKindFlags(*cat, flags->kinds);
  cat->callback([flags, &exitStatus] {
    CatOptions options = flags->options;
    // The scan kind is resolved from the flags only in the callback, once all options are parsed.
    options.kind = flags->kinds.kind();
    exitStatus = RunCatCommand(options);
  });
}

}  // namespace undel::cli
