// The name a recovered file is written under when its name is taken in the
// target folder.
#ifndef UNDELEX_ENGINE_SAVE_AUTO_RENAME_H_
#define UNDELEX_ENGINE_SAVE_AUTO_RENAME_H_

#include <functional>
#include <string>

namespace undel {

// The name to write `name` (a safe name) under in `folder`:
// - `name` itself when nothing of that name exists there (any kind of file,
//   a dangling symlink included), or when `autoRename` is 0 (the save then
//   replaces the existing file);
// - otherwise "1" is appended to the part before the last "." until the
//   name is free: report.doc -> report1.doc -> report11.doc, README ->
//   README1. A name that would pass kNameMaxBytes (255) loses the end of
//   the part before the "1"s instead, cut at a character boundary.
std::string ChooseOutputName(const std::string& folder, const std::string& name,
                             bool autoRename);

// The same choice among names that `taken` says are in use: `name` itself
// when it is free, else the first free one of the "1"-appended names.
std::string ChooseFreeName(
    const std::string& name,
    const std::function<bool(const std::string&)>& taken);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_AUTO_RENAME_H_
