// The filter exports: size and date limits, the mask list and the node
// test. No exception leaves an export.
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/exports/export_guard.h"
#include "engine/filters.h"
#include "engine/text.h"
#include "interfaces/undelcore.h"

using undel::FilterSettings;
using undel::NameFilter;
using undel::Guarded;
using undel::TheEngine;

namespace {

FilterSettings& Filters() { return TheEngine().filters(); }

// The callers hand 64-bit values over as their low and high 32-bit halves.
uint64_t Join(uint32_t low, uint32_t high) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

uint8_t WriteValue(int64_t* out, int64_t value) {
  if (out != nullptr) *out = value;
  return 1;
}

}  // namespace

extern "C" {

// Refused below -1; the stored value then stays.
uint8_t SetMinFilesize(uint32_t low, uint32_t high) {
  return Guarded([&] {
    return Filters().SetMinSize(static_cast<int64_t>(Join(low, high)));
  });
}

uint8_t SetMaxFilesize(uint32_t low, uint32_t high) {
  return Guarded([&] {
    return Filters().SetMaxSize(static_cast<int64_t>(Join(low, high)));
  });
}

uint8_t SetMinCreatefile(uint32_t low, uint32_t high) {
  Filters().SetCreatedFrom(Join(low, high));
  return 1;
}

uint8_t SetMaxCreatefile(uint32_t low, uint32_t high) {
  Filters().SetCreatedTo(Join(low, high));
  return 1;
}

uint8_t SetMinModifyfile(uint32_t low, uint32_t high) {
  Filters().SetModifiedFrom(Join(low, high));
  return 1;
}

uint8_t SetMaxModifyfile(uint32_t low, uint32_t high) {
  Filters().SetModifiedTo(Join(low, high));
  return 1;
}

uint8_t GetMinFile(int64_t* value) {
  return WriteValue(value, Filters().minSize());
}

uint8_t GetMaxFile(int64_t* value) {
  return WriteValue(value, Filters().maxSize());
}

uint8_t GetMinCreatefile(int64_t* value) {
  return WriteValue(value, static_cast<int64_t>(Filters().createdFrom()));
}

uint8_t GetMaxCreatefile(int64_t* value) {
  return WriteValue(value, static_cast<int64_t>(Filters().createdTo()));
}

uint8_t GetMinModifyfile(int64_t* value) {
  return WriteValue(value, static_cast<int64_t>(Filters().modifiedFrom()));
}

uint8_t GetMaxModifyfile(int64_t* value) {
  return WriteValue(value, static_cast<int64_t>(Filters().modifiedTo()));
}

uint8_t SetFilterList(const char16_t* masks) {
  // Only a failed allocation refuses; the previous list then stays.
  return Guarded([&] {
    Filters().SetNameFilters(undel::FromCaller(masks));
    return true;
  });
}

uint8_t GetFilterHeader(void** cursor) {
  const NameFilter* first = Filters().FirstFilter();
  if (cursor != nullptr) *cursor = const_cast<NameFilter*>(first);
  return first != nullptr ? 1 : 0;
}

uint8_t GetFilterList(void** cursor, char16_t* buffer) {
  return Guarded([&] {
    std::u16string maskText;
    const NameFilter* next = nullptr;
    const bool known =
        cursor != nullptr && Filters().ReadFilter(*cursor, maskText, next);
    // An unknown cursor reads as an empty mask and ends the walk.
    undel::CopyToCallerBuffer(maskText, buffer);
    if (cursor != nullptr) *cursor = const_cast<NameFilter*>(next);
    return known && next != nullptr;
  });
}

uint8_t FilterNtfsTreeNode(ResultNode* node) {
  return Guarded([&] {
    const int32_t entryKind = TheEngine().Active().results().entryKind();
    return Filters().Passes(node, entryKind);
  });
}

uint8_t isFilterOK(ResultNode* node) {
  return Guarded([&] { return Filters().Passes(node, kNtfsEntryKind); });
}

}  // extern "C"
