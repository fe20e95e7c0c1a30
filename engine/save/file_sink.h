// The sink of a save: the recovered file being written, with the save
// worker's polling point and progress between pieces; and the save of one
// file through it.
#ifndef UNDELEX_ENGINE_SAVE_FILE_SINK_H_
#define UNDELEX_ENGINE_SAVE_FILE_SINK_H_

#include <string>
#include <string_view>

#include "engine/error_record.h"
#include "engine/save/byte_sink.h"
#include "engine/save/file_saver.h"
#include "engine/save/output_file.h"
#include "engine/scanner.h"

namespace undel {

class FileSink final : public ByteSink {
 public:
  FileSink(OutputFile& out, Scanner& scanner) : out_(out), scanner_(scanner) {}

  // Writes `bytes` and moves the save position on.
  int Take(std::span<const std::byte> bytes) override;
  // Waits while the save is paused; true when a stop was asked for.
  bool StopRequested() override { return scanner_.SavePollPoint(); }

 private:
  OutputFile& out_;
  Scanner& scanner_;
  uint64_t written_ = 0;
};

// Writes the data of `file` to a new file at `outputPath`, reporting the
// progress of the copy under `shownName`. Counts the file as saved and
// answers true when it was written in full; a failure is recorded in
// `errors` and leaves no file behind. Runs on the save worker.
bool SaveFileData(FileSaver& saver, Scanner& scanner, ErrorRecord& errors,
                  const ResultNode& file, const std::string& outputPath,
                  std::u16string_view shownName);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_FILE_SINK_H_
