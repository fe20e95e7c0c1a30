// The sorted record list library (librankwell.so) as the engine uses it:
// loaded at run time from the engine's own folder, never from the working
// directory or a search path, for the two reads the list requests need.
#ifndef UNDELEX_ENGINE_SAVE_RANKWELL_LOADER_H_
#define UNDELEX_ENGINE_SAVE_RANKWELL_LOADER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/rankwell.h"

namespace undel {

class RankwellLibrary {
 public:
  // Loads the library from the folder of the file that holds the engine's
  // code, and looks up GetListCount and GetSortValueN by name.
  RankwellLibrary();
  // Releases the library.
  ~RankwellLibrary();
  RankwellLibrary(const RankwellLibrary&) = delete;
  RankwellLibrary& operator=(const RankwellLibrary&) = delete;

  bool loaded() const { return getListCount_ != nullptr; }
  // Why it could not be loaded (dlerror's text), when not loaded.
  const std::string& problem() const { return problem_; }

  // The number of rows of `list` (0 for an unknown list).
  int32_t RowCount(uint32_t list) const;
  // An integer cell; nullopt when the library refuses the read.
  std::optional<int64_t> ReadInteger(uint32_t list, int32_t row,
                                     int32_t field) const;
  // A text cell of at most `capacityBytes` bytes with its NUL; nullopt when
  // refused, or when the text did not fit and came back cut.
  std::optional<std::u16string> ReadText(uint32_t list, int32_t row,
                                         int32_t field,
                                         uint32_t capacityBytes) const;

 private:
  void* handle_ = nullptr;
  RankwellGetListCountFn getListCount_ = nullptr;
  RankwellGetSortValueNFn getSortValueN_ = nullptr;
  std::string problem_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_RANKWELL_LOADER_H_
