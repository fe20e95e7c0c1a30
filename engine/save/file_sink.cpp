/*
 * Saves one file: FileSink writes each piece and moves the scanner's save position, and
 * SaveFileData keeps the file only when the saver handed over every byte the sink wanted.
 */
#include "engine/save/file_sink.h"

namespace undel {

int FileSink::Take(std::span<const std::byte> bytes) {
  if (const int error = out_.Write(bytes); error != 0) return error;
  written_ += bytes.size();
  scanner_.SetSavePosition(written_);
  return 0;
}

bool SaveFileData(FileSaver& saver, Scanner& scanner, ErrorRecord& errors,
                  const ResultNode& file, const std::string& outputPath,
                  std::u16string_view shownName) {
  OutputFile out;
  if (const int error = out.Create(outputPath); error != 0) {
    errors.RecordSystemError(error);
    return false;
  }
  const uint64_t size = saver.FileSize(file);
  scanner.SetSaveRange(0, size);
  scanner.SetSaveItemName(shownName);
  FileSink sink(out, scanner);
  const DataEnd end = saver.WriteFileData(file, sink);
  // Only kWritten counts as whole: a stopped, failed or damaged production removes the file.
  const bool saved = KeepIfWhole(out, end == DataEnd::kWritten, errors);
  // The save range is closed at the full size whether or not the file was kept.
  scanner.SetSaveRange(size, size);
  if (saved) scanner.CountFileSaved();
  return saved;
}

}  // namespace undel
