// The command line's listing writers: JSON values written in place must be
// the bytes the JSON library would write, text in place the same as the
// allocating helpers give, and buffered lines must all reach their stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "cli/json_text.h"
#include "cli/output_buffer.h"
#include "cli/scan_output.h"
#include "cli/text.h"

namespace {

// Copies exactly size() bytes from the buffer into a string, so EXPECT_EQ can compare and print
// it; the buffer's bytes need not end in a zero byte.
std::string Text(const fmt::memory_buffer& buffer) {
  return std::string(buffer.data(), buffer.size());
}

std::string LibraryDump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// label names the case in failure messages; text is a view, so a case holding a zero byte must
// give its length, as the five-byte control case does.
struct StringCase {
  const char* label;
  std::string_view text;
};

// Each case goes through the escaping writer and, when the check calls it plain, through the
// copying writer too. Both results must equal the library's dump, across quotes, short escapes,
// other control bytes, DEL and broken UTF-8.
TEST(CliJsonText, StringsMatchTheJsonLibrary) {
  const StringCase cases[] = {
      {"empty", ""},
      {"plain ASCII", "Documents/Reports/q1.doc"},
      {"quote and backslash", "a\"b\\c"},
      {"short escapes", "\b\t\n\f\r"},
      {"other control characters", std::string_view("\x01\x1b\x1f\0x", 5)},
      {"DEL stays as it is", "a\x7f"},
      {"non-ASCII", "Отчёт 文件 \U0001F600"},
      {"non-ASCII beside an escape", "caf\xc3\xa9\n\"x\""},
      {"a stray continuation byte", "a\x80z"},
      {"a cut sequence", "caf\xc3"},
      {"an overlong form", "\xc0\xaf"},
      {"an encoded surrogate", "\xed\xa0\x80"},
  };
  for (const StringCase& c : cases) {
    fmt::memory_buffer out;
    undel::cli::AppendJsonString(c.text, out);
    // std::string(c.text) keeps the embedded zero byte, because the view carries its own length.
    EXPECT_EQ(Text(out), LibraryDump(std::string(c.text))) << c.label;
    // Texts taken as plain are copied unlooked-at: only those the library
    // writes unchanged may be.
    if (undel::cli::IsPlainJsonText(c.text)) {
      fmt::memory_buffer plain;
      undel::cli::AppendPlainJsonString(c.text, plain);
      EXPECT_EQ(Text(plain), LibraryDump(std::string(c.text))) << c.label;
    }
  }
  // Letters, a slash and a dot are plain. A quote, a backslash or a control byte is not, and
  // neither is any byte of 0x80 or above, so even valid UTF-8 such as é takes the escaping path.
  EXPECT_TRUE(undel::cli::IsPlainJsonText("Documents/Reports/q1.doc"));
  EXPECT_FALSE(undel::cli::IsPlainJsonText("a\"b"));
  EXPECT_FALSE(undel::cli::IsPlainJsonText("a\\b"));
  EXPECT_FALSE(undel::cli::IsPlainJsonText("a\x1fb"));
  EXPECT_FALSE(undel::cli::IsPlainJsonText("caf\xc3\xa9"));
}

// The plain-text check reads eight bytes at a time: every byte value at
// every place of a word and of the tail, among plain neighbours, answers
// as the JSON library's own escaping says.
TEST(CliJsonText, EveryByteAtEveryPlaceIsJudgedAsTheLibraryWrites) {
  for (unsigned value = 0; value < 256; ++value) {
    // 19 bytes are two eight-byte words plus a three-byte tail, so each of the 256 values is tried
    // at every word place and every tail place.
    for (size_t place = 0; place < 19; ++place) {
      std::string text(19, 'a');
      text[place] = static_cast<char>(value);
      // Plain means 0x20 through 0x7f other than the quote and the backslash; DEL (0x7f) counts as
      // plain.
      const bool plain =
          value >= 0x20 && value < 0x80 && value != '"' && value != '\\';
      ASSERT_EQ(undel::cli::IsPlainJsonText(text), plain)
          << "byte " << value << " at " << place;
      if (plain) {
        // Checks the expected rule itself against the library: a byte called plain must come back
        // between quotes, unchanged.
        EXPECT_EQ("\"" + text + "\"", LibraryDump(text));
      }
    }
  }
}

// The edges of the number writers: zero, the largest uint64 (20 digits) and the smallest 32-bit
// value passed as int64. The values are separated by spaces, matching how the expected string is
// joined.
TEST(CliJsonText, NumbersAndBooleansMatchTheJsonLibrary) {
  fmt::memory_buffer out;
  undel::cli::AppendJsonNumber(uint64_t{0}, out);
  out.push_back(' ');
  undel::cli::AppendJsonNumber(~uint64_t{0}, out);
  out.push_back(' ');
  undel::cli::AppendJsonNumber(int64_t{-2147483648}, out);
  out.push_back(' ');
  undel::cli::AppendJsonBool(true, out);
  out.push_back(' ');
  undel::cli::AppendJsonBool(false, out);
  // The expected side dumps the minimum as int32_t; the digits are the same whichever width holds
  // the value.
  EXPECT_EQ(Text(out), LibraryDump(0u) + " " + LibraryDump(~uint64_t{0}) + " " +
                           LibraryDump(int32_t{-2147483648}) + " " +
                           LibraryDump(true) + " " + LibraryDump(false));
}

// The appending form must give what the copying WithoutControlCharacters gives, placed after what
// the buffer already holds. The leading '>' shows that earlier content is left as it was.
TEST(CliText, AppendingKeepsControlCharactersOffLikeTheCopy) {
  const StringCase cases[] = {
      {"plain ASCII", "Documents/q1.doc"},
      {"escape sequence and line break", "a\x1b[2Jb\nc"},
      {"DEL and a C1 control", "c\x7f\u0085d"},
      {"non-ASCII", "Отчёт 文件"},
      {"invalid UTF-8", "caf\xe9"},
  };
  for (const StringCase& c : cases) {
    fmt::memory_buffer out;
    out.push_back('>');
    undel::cli::AppendWithoutControlCharacters(c.text, out);
    EXPECT_EQ(Text(out), ">" + undel::cli::WithoutControlCharacters(c.text))
        << c.label;
  }
}

TEST(CliText, AppendsUtf8ToWhatIsThere) {
  std::string path = "Documents/";
  // The é becomes two UTF-8 bytes and the lone high surrogate 0xD800 becomes U+FFFD, both added
  // after "Documents/".
  undel::cli::AppendUtf8(std::u16string(u"R\u00e9sum\xD800"), path);
  EXPECT_EQ(path, "Documents/R\u00e9sum\uFFFD");
}

// A temporary file read back whole.
class ScratchFile {
 public:
  // tmpfile can return null; the test checks get() before use, and the destructor closes only a
  // file that opened.
  ScratchFile() : file_(std::tmpfile()) {}
  ~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }
  // Rewinds first, so the whole file comes back whatever the position was; reading to the end
  // leaves the position at the end.
  std::string Contents() const {
    std::rewind(file_);
    std::string text;
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file_)) > 0) {
      text.append(chunk, count);
    }
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(CliOutputBuffer, EveryLineReachesTheStreamInOrder) {
  ScratchFile file;
  ASSERT_NE(file.get(), nullptr);
  std::string expected;
  {
    undel::cli::OutputBuffer buffer(file.get());
    // Enough lines for several blocks, the last one partly filled.
    for (int i = 0; i < 20000; ++i) {
      const std::string line = fmt::format("line {}\n", i);
      expected += line;
      // Every line but the last is closed with LineDone; the text appended after the loop has none
      // and must still reach the file through Flush.
      buffer.Append(line);
      buffer.LineDone();
    }
    buffer.Append("after the last block\n");
    expected += "after the last block\n";
    buffer.Flush();
    EXPECT_EQ(file.Contents(), expected) << "Flush writes everything";
    // C requires a positioning call between reading and writing on one stream; this one also puts
    // the next write after everything already read.
    std::fseek(file.get(), 0, SEEK_END);
    // Never flushed explicitly, so only the buffer's destructor at the close of this block can
    // write it; the final check shows that it did.
    buffer.Append("left for the destructor\n");
    expected += "left for the destructor\n";
  }
  EXPECT_EQ(file.Contents(), expected);
}

// The sentence at the end of a scan, with the corrupt records by the field
// that refused them.
TEST(CliDamageNote, SaysWhatTheScanReadAndWhatWasDamaged) {
  using undel::cli::FileSystem;
  using undel::cli::RecordDamageNote;
  using undel::cli::ScanDamage;
  struct Case {
    const char* label;
    FileSystem fileSystem;
    ScanDamage damage;
    std::string note;
  };
  // An empty ScanDamage gives an empty note. NTFS counts file records with thousands separators
  // and lists corrupt fields in parentheses, exFAT counts directory entries and broken chains, and
  // nouns follow their counts (1 folder loop, 0 loops).
  const Case cases[] = {
      {"nothing read", FileSystem::kNtfs, ScanDamage{}, ""},
      {"NTFS whole", FileSystem::kNtfs, ScanDamage{.recordsRead = 203136},
       "203,136 file records read, 0 unreadable, 0 corrupt"},
      {"NTFS corrupt by field", FileSystem::kNtfs,
       ScanDamage{.recordsRead = 924,
                  .unreadableRecords = 12,
                  .corruptRecords = 3,
                  .corruptFields = {{"bytes in use", 2}, {"signature", 1}},
                  .loopsCut = 1},
       "924 file records read, 12 unreadable, 3 corrupt (bytes in use: 2, "
       "signature: 1), 1 folder loop cut"},
      {"exFAT", FileSystem::kExfat,
       ScanDamage{.recordsRead = 1152, .brokenChains = 1},
       "1,152 directory entries read, 1 broken chain, 0 loops cut"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordDamageNote(c.fileSystem, c.damage), c.note) << c.label;
  }
}

}  // namespace
