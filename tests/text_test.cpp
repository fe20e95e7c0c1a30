#include "engine/text.h"

#include <gtest/gtest.h>

#include <array>

namespace undel {
namespace {

TEST(Text, CopyCutsAtBufferAndTerminates) {
  std::array<char16_t, 6> buffer{};
  char16_t* target = buffer.data();
  CopyToCaller(u"abcdefgh", &target, buffer.size());
  EXPECT_EQ(std::u16string(buffer.data()), u"abcde");
}

TEST(Text, CopyNeverSplitsSurrogatePair) {
  std::array<char16_t, 4> buffer{};
  char16_t* target = buffer.data();
  CopyToCaller(u"ab\U0001F600", &target, buffer.size());  // a b D83D DE00
  EXPECT_EQ(std::u16string(buffer.data()), u"ab");
}

// A caller that passes no buffer gets nothing written, and its pointer is
// not changed; a buffer of no capacity is not touched.
TEST(Text, CopyToNullTargetsIsHarmless) {
  CopyToCaller(u"text", nullptr);
  char16_t* none = nullptr;
  CopyToCaller(u"text", &none);
  EXPECT_EQ(none, nullptr);
  char16_t untouched[2] = {u'x', u'y'};
  CopyToCallerBuffer(u"text", untouched, 0);
  EXPECT_EQ(untouched[0], u'x');
  EXPECT_EQ(untouched[1], u'y');
}

TEST(Text, NullCallerTextIsEmpty) { EXPECT_TRUE(FromCaller(nullptr).empty()); }

TEST(Text, Utf8RoundTripAndUnpairedSurrogates) {
  EXPECT_EQ(ToUtf8(u"Résumé Отчёт 文件"), "Résumé Отчёт 文件");
  EXPECT_EQ(FromUtf8("Résumé Отчёт 文件"), u"Résumé Отчёт 文件");
  const char16_t broken[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(ToUtf8(broken), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(FromUtf8("a\xFF"), u"a\uFFFD");
}

}  // namespace
}  // namespace undel
