/*
 * Loads the list library from the folder of the binary that holds this code and resolves its two
 * entry points. Any failure leaves a text in problem_ and both pointers null, so every read then
 * answers nothing. Reads pass caller-sized buffers to GetSortValueN and accept an answer only when
 * its size fits.
 */
#include "engine/save/rankwell_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace undel {
namespace {

// The folder of the file (library or program) that holds this code.
std::optional<std::string> OwnFolder() {
  Dl_info info{};
  // dladdr on a function of this file names the library or program that contains it.
  if (::dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::nullopt;
  }
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  // A file name without a folder would send dlopen to the search path.
  if (slash == std::string::npos) return std::nullopt;
  return file.substr(0, slash + 1);
}

}  // namespace

RankwellLibrary::RankwellLibrary() {
  const std::optional<std::string> folder = OwnFolder();
  if (!folder) {
    problem_ = "the engine's own folder is unknown";
    return;
  }
  const std::string path = *folder + RANKWELL_LIBRARY_NAME;
  // RTLD_NOW fails the load here when a symbol cannot be resolved, rather than at a later call.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = ::dlerror();
    problem_ = text != nullptr ? text : path + ": cannot be loaded";
    return;
  }
  auto* count = reinterpret_cast<RankwellGetListCountFn>(
      ::dlsym(handle_, "GetListCount"));
  auto* read = reinterpret_cast<RankwellGetSortValueNFn>(
      ::dlsym(handle_, "GetSortValueN"));
  if (count == nullptr || read == nullptr) {
    problem_ = path + ": GetListCount or GetSortValueN is missing";
    ::dlclose(handle_);
    handle_ = nullptr;
    return;
  }
  getListCount_ = count;
  getSortValueN_ = read;
}

RankwellLibrary::~RankwellLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

int32_t RankwellLibrary::RowCount(uint32_t list) const {
  return loaded() ? getListCount_(list) : 0;
}

std::optional<int64_t> RankwellLibrary::ReadInteger(uint32_t list, int32_t row,
                                                    int32_t field) const {
  if (!loaded()) return std::nullopt;
  unsigned char bytes[8] = {};
  const uint32_t size = getSortValueN_(bytes, sizeof bytes, row, field, list);
  // Any answer other than exactly eight bytes is treated as refused.
  if (size != sizeof bytes) return std::nullopt;
  int64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::optional<std::u16string> RankwellLibrary::ReadText(
    uint32_t list, int32_t row, int32_t field, uint32_t capacityBytes) const {
  if (!loaded() || capacityBytes < 2) return std::nullopt;
  // The odd byte of an odd capacity is dropped: 2000 bytes give 1000 UTF-16 units.
  std::vector<char16_t> units(capacityBytes / 2, u'\0');
  const uint32_t size = getSortValueN_(
      units.data(), static_cast<uint32_t>(units.size() * 2), row, field, list);
  // 0: refused; more than the buffer: the text came back cut, and a cut
  // folder path would name another folder.
  if (size == 0 || size > units.size() * 2) return std::nullopt;
  // Forcing the last unit to NUL bounds the string constructor's scan to the buffer.
  units.back() = u'\0';
  return std::u16string(units.data());
}

}  // namespace undel
