// The save worker's walk: which items of a scan's result tree a request
// saves, the folders it reproduces below the target, and the names it
// writes under. The copy of each file's data is the file system's
// (FileSaver).
//
// Runs on the save worker alone; it reads the tree and the ticks, which the
// caller leaves alone while a save runs, and writes the progress fields
// through the scanner.
#ifndef UNDELEX_ENGINE_SAVE_SAVE_SESSION_H_
#define UNDELEX_ENGINE_SAVE_SAVE_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/error_record.h"
#include "engine/save/file_saver.h"
#include "engine/save/folder_maker.h"
#include "engine/save/output_path.h"
#include "engine/scanner.h"

namespace undel {

// SaveDeleteFile (node null: every ticked deleted file) and SaveMenuFile
// (one node and what lies below it).
struct TreeSaveRequest {
  std::u16string target;
  ResultNode* node = nullptr;
  bool liveFiles = false;  // single-node request: live files too
};

// SaveDeleteFile1: the ticked rows of a search list.
struct ListSaveRequest {
  std::u16string target;
  uint32_t list = 0;
  int32_t tickColumn = 0;
  int32_t pathColumn = 0;
  int32_t spareColumn = 0;  // stored, not read
  int32_t nodeColumn = 0;
  int32_t tickValue = 0;
};

// The folder path cells of a list are read through a buffer of this size.
inline constexpr uint32_t kListPathBytes = 2000;

class SaveSession {
 public:
  SaveSession(Scanner& scanner, FileSaver& saver, ErrorRecord& errors);

  // Worker body of a tree request. False when the tree is empty, the target
  // is empty, a stop ended the walk, or the start node's branch failed.
  bool SaveSelection(const TreeSaveRequest& request);
  // Worker body of a list request. False when the list library cannot be
  // used (recorded; nothing is counted or saved) or a stop ended the rows.
  bool SaveListed(const ListSaveRequest& request);

 private:
  bool SaveBranch(const ResultNode& node, const OutputFolder& folder);
  // The folder for the contents of folder node `node`: `folder` itself, or
  // a new level named after the node (`ownLevel` then true). False when that
  // level cannot be made.
  bool EnterFolder(const ResultNode& node, const OutputFolder& folder,
                   OutputFolder& contents, bool& ownLevel);
  // Gives the item written at `path` for `node` the times its volume
  // recorded, when times are kept; one that cannot be set is counted, the
  // item stays saved. A folder's times are set once everything inside it
  // is written, since each write into it changes them.
  void RestoreTimes(const ResultNode& node, const std::string& path);
  // Writes `file` into `folder`, making the folder first when it is
  // missing; `countMadeFolder` counts a folder made so as created (the tree
  // save counts each level it enters instead).
  bool SaveFileTo(const OutputFolder& folder, const ResultNode& file,
                  bool countMadeFolder = false);
  // Notes `file` as failed with the error record's text; false.
  bool NoteFailed(const ResultNode& file);
  // A folder that cannot be made takes its files with it: each that the
  // save would have written below `folder` is noted failed with the
  // reason, so that none goes missing from the save's report.
  void NoteBranchFailed(const ResultNode& folder);
  bool FileQualifies(const ResultNode& file) const;
  bool FolderQualifies(const ResultNode& folder) const;

  Scanner& scanner_;
  FileSaver& saver_;
  ErrorRecord& errors_;
  FolderMaker folders_;
  int32_t entryKind_;
  bool autoRename_ = true;
  bool keepTimes_ = true;
  const ResultNode* startNode_ = nullptr;  // null: all ticked items
  bool liveFiles_ = false;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_SAVE_SESSION_H_
