// What a decoder of on-disk bytes made of them: the structure, bytes that
// are not this structure at all, or bytes that are this structure but
// damaged, with the field that failed.
//
// Decoders check the size first, then the signature, then the fields, and
// name the first check that failed; a caller counts the refusal by its kind
// and goes on. The field names are static strings, never owned.
#ifndef UNDELEX_ENGINE_DECODE_RESULT_H_
#define UNDELEX_ENGINE_DECODE_RESULT_H_

#include <cstdint>
#include <optional>
#include <utility>

namespace undel {

enum class DecodeOutcome : uint8_t { kParsed, kNotThisStructure, kCorrupt };

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::kParsed;
  // The field whose check failed ("signature", "bytes in use"); null when
  // the bytes were parsed.
  const char* field = nullptr;

  static constexpr DecodeResult Parsed() { return {}; }
  static constexpr DecodeResult NotThisStructure(const char* field) {
    return {DecodeOutcome::kNotThisStructure, field};
  }
  static constexpr DecodeResult Corrupt(const char* field) {
    return {DecodeOutcome::kCorrupt, field};
  }

  constexpr bool parsed() const { return outcome == DecodeOutcome::kParsed; }
  constexpr explicit operator bool() const { return parsed(); }
};

// A decoded value, or the refusal that stands in its place. Reads like an
// optional where only the value matters.
template <typename T>
class Decoded {
 public:
  // Parsed.
  Decoded(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  // Refused; `refusal` is never kParsed.
  Decoded(DecodeResult refusal) : result_(refusal) {}  // NOLINT

  const DecodeResult& result() const { return result_; }
  DecodeOutcome outcome() const { return result_.outcome; }
  const char* field() const { return result_.field; }

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  std::optional<T> AsOptional() const { return value_; }

 private:
  DecodeResult result_;
  std::optional<T> value_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_DECODE_RESULT_H_
