// The exported functions of librankwell.so: the registry of lists by
// handle, behind the library's one lock. No exception leaves an export.
#include "interfaces/rankwell.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rankwell/record_list.h"
#include "rankwell/sort_keys.h"

namespace {

using rankwell::Cell;
using rankwell::RecordList;

// Every list of the process. The console fills and sorts lists on its
// thread while the engine's save worker may read one: each call holds the
// lock from the handle look-up to its last touch of the list.
struct Registry {
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<RecordList>> lists;
  uint32_t lastHandle = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Runs `body` on the list of `handle` under the lock; `refused` when there
// is no such list or something threw.
template <typename Result, typename Body>
Result OnList(uint32_t handle, Result refused, Body&& body) noexcept {
  try {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const auto found = registry.lists.find(handle);
    if (found == registry.lists.end()) return refused;
    return body(*found->second);
  } catch (...) {
    return refused;
  }
}

uint8_t Done(bool done) { return done ? 1 : 0; }

// Stores a caller's value into `cell`, keeping the cell's kind.
bool Store(Cell* cell, const void* value) {
  if (cell == nullptr || value == nullptr) return false;
  *cell = rankwell::ReadCallerValue(value, *cell);
  return true;
}

std::u16string_view FromCaller(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

extern "C" {

uint32_t AddList(void) {
  try {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    // Handles are not reused, so that a handle kept past DeleteAll never
    // reaches a newer list; 0 is never one.
    uint32_t handle = registry.lastHandle;
    do {
      ++handle;
    } while (handle == 0 || registry.lists.count(handle) != 0);
    registry.lists.emplace(handle, std::make_unique<RecordList>());
    registry.lastHandle = handle;
    return handle;
  } catch (...) {
    return 0;
  }
}

uint8_t FieldRemoveall(uint32_t list) {
  return OnList(list, uint8_t{0}, [](RecordList& records) {
    records.RemoveAllFields();
    return uint8_t{1};
  });
}

uint8_t FieldAdd(const char16_t* name, int32_t typeCode, uint32_t list) {
  return OnList(list, uint8_t{0}, [&](RecordList& records) {
    return Done(records.AddField(std::u16string(FromCaller(name)), typeCode));
  });
}

uint8_t ClearList(uint32_t list) {
  return OnList(list, uint8_t{0}, [](RecordList& records) {
    records.RemoveAllRows();
    return uint8_t{1};
  });
}

uint8_t Add(uint32_t list) {
  return OnList(list, uint8_t{0},
                [](RecordList& records) { return Done(records.AddRow()); });
}

uint8_t SetValue(const void* value, int32_t field, uint32_t list) {
  return OnList(list, uint8_t{0}, [&](RecordList& records) {
    return Done(Store(records.CurrentCell(field), value));
  });
}

uint8_t UpdateList(uint32_t list) {
  return OnList(list, uint8_t{0}, [](RecordList&) { return uint8_t{1}; });
}

int32_t GetListCount(uint32_t list) {
  return OnList(list, int32_t{0}, [](RecordList& records) {
    return static_cast<int32_t>(records.rowCount());
  });
}

uint32_t GetSortValueN(void* destination, uint32_t capacityBytes, int32_t row,
                       int32_t field, uint32_t list) {
  if (destination == nullptr) return 0;
  return OnList(list, uint32_t{0}, [&](RecordList& records) {
    const Cell* cell = records.CellAt(row, field);
    if (cell == nullptr) return uint32_t{0};
    return rankwell::WriteCell(*cell, destination, capacityBytes);
  });
}

uint8_t GetSortValue(void* destination, int32_t row, int32_t field,
                     uint32_t list) {
  // The console's buffer: kRankwellSortValueUnits wide characters.
  return Done(GetSortValueN(destination,
                            kRankwellSortValueUnits * sizeof(char16_t), row,
                            field, list) != 0);
}

uint8_t SetSortValue(const void* value, int32_t row, int32_t field,
                     uint32_t list) {
  return OnList(list, uint8_t{0}, [&](RecordList& records) {
    return Done(Store(records.CellAt(row, field), value));
  });
}

uint8_t Sort(const char16_t* keys, int32_t keyCount, uint32_t list) {
  return OnList(list, uint8_t{0}, [&](RecordList& records) {
    const auto parsed = rankwell::ParseSortKeys(FromCaller(keys), keyCount);
    return Done(parsed && records.Sort(*parsed));
  });
}

uint8_t DeleteAll(void) {
  std::map<uint32_t, std::unique_ptr<RecordList>> freed;
  try {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    freed.swap(registry.lists);
  } catch (...) {
  }
  return 1;  // the lists are freed here, outside the lock
}

}  // extern "C"
