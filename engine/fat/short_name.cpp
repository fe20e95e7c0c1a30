#include "engine/fat/short_name.h"

#include <iconv.h>

#include <array>
#include <string_view>

namespace undel::fat {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionOffset = 8;
constexpr size_t kExtensionLength = 3;

using CodePageTable = std::array<char16_t, 256>;

// Short names are in the volume's OEM code page; code page 437 is what
// FAT volumes made by DOS, Windows (US) and mkfs.fat use. A single-byte code
// page converts byte by byte, so glibc's iconv is asked once for all 256
// bytes. Without the converter (a system without gconv modules) bytes keep
// their values, which is right for ASCII.
CodePageTable BuildCodePage437() {
  CodePageTable table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char16_t>(i);
  iconv_t converter = ::iconv_open("UTF-16LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return table;
  for (size_t i = 0; i < table.size(); ++i) {
    char in = static_cast<char>(i);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof(out);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) !=
            static_cast<size_t>(-1) &&
        sizeof(out) - outLeft == 2) {
      table[i] = static_cast<char16_t>(out[0] | (out[1] << 8));
    }
  }
  ::iconv_close(converter);
  return table;
}

bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string Converted(std::span<const std::byte> bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (std::byte b : bytes) text.push_back(FromCodePage437(b));
  return text;
}

// Case byte of a directory entry: bit 3 lower-case base, bit 4 lower-case
// extension. Only ASCII letters are stored folded this way.
constexpr size_t kCaseFlagsOffset = 0x0C;
constexpr uint8_t kLowerCaseBase = 0x08;
constexpr uint8_t kLowerCaseExtension = 0x10;

void LowerAscii(std::u16string& text) {
  for (char16_t& unit : text) {
    if (unit >= u'A' && unit <= u'Z') unit = unit - u'A' + u'a';
  }
}

}  // namespace

char16_t FromCodePage437(std::byte byte) {
  static const CodePageTable table = BuildCodePage437();
  return table[std::to_integer<uint8_t>(byte)];
}

std::u16string ShortNameOf(std::span<const std::byte, kDirEntrySize> entry) {
  std::u16string base = Converted(entry.first(kBaseLength));
  std::u16string extension =
      Converted(entry.subspan(kExtensionOffset, kExtensionLength));
  // Windows and Linux store a name such as "notes.txt" that fits 8.3 in
  // lower case as "NOTES   TXT" with no long name, and mark the lower-case
  // parts in the case byte; they show it as written, and so does the scan.
  const uint8_t caseFlags = std::to_integer<uint8_t>(entry[kCaseFlagsOffset]);
  if (caseFlags & kLowerCaseBase) LowerAscii(base);
  if (caseFlags & kLowerCaseExtension) LowerAscii(extension);
  // The first byte of a deleted entry is lost; it shows as "x". (0x05, an
  // escaped 0xE5, gets no special treatment.)
  if (entry[0] == std::byte{kDeletedMark}) base[0] = u'x';

  std::u16string name(Trimmed(base));
  const std::u16string_view trimmedExtension = Trimmed(extension);
  if (!trimmedExtension.empty()) {
    name += u'.';
    name += trimmedExtension;
  }
  return name;
}

}  // namespace undel::fat
