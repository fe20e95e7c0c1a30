// The sorted record list library through its exports, as the console fills
// and sorts its lists and as the engine reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "interfaces/rankwell.h"

namespace {

// The fields of the test lists, in the console's way: a text, and integers
// of both type codes.
constexpr int32_t kName = 0;   // text
constexpr int32_t kGroup = 1;  // integer, type 11
constexpr int32_t kSize = 2;   // integer, type 31
constexpr int32_t kId = 3;     // integer, type 11: the order rows were added

struct Row {
  std::u16string name;
  int64_t group = 0;
  int64_t size = 0;
};

// A list made in the console's call order.
class TestList {
 public:
  explicit TestList(const std::vector<Row>& rows) : handle_(AddList()) {
    EXPECT_NE(handle_, 0u);
    EXPECT_EQ(ClearList(handle_), 1);
    EXPECT_EQ(FieldRemoveall(handle_), 1);
    EXPECT_EQ(FieldAdd(u"Name", kRankwellText, handle_), 1);
    EXPECT_EQ(FieldAdd(u"Group", kRankwellInteger, handle_), 1);
    EXPECT_EQ(FieldAdd(u"Size", kRankwellInteger31, handle_), 1);
    EXPECT_EQ(FieldAdd(u"Id", kRankwellInteger, handle_), 1);
    for (const Row& row : rows) Append(row);
    EXPECT_EQ(UpdateList(handle_), 1);
    EXPECT_EQ(GetListCount(handle_), int32_t(rows.size()));
  }

  uint32_t handle() const { return handle_; }

  void Append(const Row& row) {
    const int64_t id = GetListCount(handle_);
    ASSERT_EQ(Add(handle_), 1);
    EXPECT_EQ(SetValue(row.name.c_str(), kName, handle_), 1);
    EXPECT_EQ(SetValue(&row.group, kGroup, handle_), 1);
    EXPECT_EQ(SetValue(&row.size, kSize, handle_), 1);
    EXPECT_EQ(SetValue(&id, kId, handle_), 1);
  }

  std::u16string Text(int32_t row, int32_t field = kName) const {
    std::vector<char16_t> buffer(kRankwellSortValueUnits, u'#');
    EXPECT_EQ(GetSortValue(buffer.data(), row, field, handle_), 1);
    return std::u16string(buffer.data());
  }

  int64_t Integer(int32_t row, int32_t field) const {
    int64_t value = -12345;
    EXPECT_EQ(GetSortValue(&value, row, field, handle_), 1);
    return value;
  }

  // The ids of the rows in their current order.
  std::vector<int64_t> Ids() const {
    std::vector<int64_t> ids;
    for (int32_t row = 0; row < GetListCount(handle_); ++row) {
      ids.push_back(Integer(row, kId));
    }
    return ids;
  }

 private:
  uint32_t handle_;
};

TEST(Rankwell, FilledListReadsBackEveryValue) {
  const int64_t pointerLike = 0x00007F12345678A0;
  TestList list({{u"C:\\docs\\old\\", 3, pointerLike},
                 {u"", -1, INT64_MIN},
                 {u"b", INT64_MAX, 0}});
  const uint32_t handle = list.handle();
  EXPECT_EQ(list.Text(0), u"C:\\docs\\old\\");
  EXPECT_EQ(list.Text(1), u"");
  EXPECT_EQ(list.Integer(0, kGroup), 3);
  EXPECT_EQ(list.Integer(0, kSize), pointerLike);
  EXPECT_EQ(list.Integer(1, kGroup), -1);
  EXPECT_EQ(list.Integer(1, kSize), INT64_MIN);
  EXPECT_EQ(list.Integer(2, kGroup), INT64_MAX);

  // The engine's read: a zeroed buffer of 1000 bytes, the integer at its
  // start and nothing else touched.
  unsigned char buffer[1000] = {};
  EXPECT_EQ(GetSortValueN(buffer, sizeof(buffer), 0, kSize, handle), 8u);
  uint32_t low = 0;
  std::memcpy(&low, buffer, sizeof(low));
  EXPECT_EQ(low, uint32_t(pointerLike));
  for (size_t i = 8; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], 0) << i;
  // A text cell into the engine's 2000-byte buffer.
  char16_t path[1000];
  EXPECT_EQ(GetSortValueN(path, sizeof(path), 0, kName, handle),
            2 * (std::u16string(u"C:\\docs\\old\\").size() + 1));
  EXPECT_EQ(std::u16string(path), u"C:\\docs\\old\\");
}

TEST(Rankwell, TextComesBackExactlyAsStored) {
  const std::vector<std::u16string> texts = {
      u"",
      u"Résumé café.txt",
      u"Отчёт за 2023 год",
      u"文件 \U0001F600 end",                        // a surrogate pair
      std::u16string{u'a', char16_t(0xD800), u'b'},  // an unpaired one
      u"MiXeD CaSe",
      std::u16string(kRankwellSortValueUnits - 1, u'x'),  // fills the buffer
  };
  std::vector<Row> rows;
  for (const std::u16string& text : texts) rows.push_back({text});
  TestList list(rows);
  for (size_t row = 0; row < texts.size(); ++row) {
    EXPECT_EQ(list.Text(int32_t(row)), texts[row]) << row;
    // And through the sized read with a buffer of exactly the right size.
    std::vector<char16_t> exact(texts[row].size() + 1, u'#');
    EXPECT_EQ(GetSortValueN(exact.data(), uint32_t(exact.size() * 2),
                            int32_t(row), kName, list.handle()),
              exact.size() * 2);
    EXPECT_EQ(std::u16string(exact.data(), texts[row].size()), texts[row]);
    EXPECT_EQ(exact.back(), 0);
  }
}

struct SortCase {
  const char16_t* keys;
  int32_t keyCount;
  std::vector<int64_t> ids;  // the rows' ids in the expected order
};

TEST(Rankwell, SortsBySeveralKeysInBothDirectionsKeepingTies) {
  const std::vector<Row> rows = {
      {u"banana", 2, 300},  // id 0
      {u"Apple", 1, 100},   // id 1
      {u"cherry", 2, 300},  // id 2
      {u"apple", 1, 200},   // id 3
      {u"Cherry", 3, 50},   // id 4
      {u"Éclair", 1, 100},  // id 5
  };
  const std::vector<SortCase> cases = {
      // Case-insensitive first, then upper before lower; É after the ASCII
      // letters.
      {u"0|1", 1, {1, 3, 0, 4, 2, 5}},
      {u"0|2", 1, {5, 2, 4, 0, 3, 1}},
      // Ties keep the order they had (ids rising here).
      {u"1|1", 1, {1, 3, 5, 0, 2, 4}},
      {u"1|2", 1, {4, 0, 2, 1, 3, 5}},
      {u"1|1,2|2", 2, {3, 1, 5, 0, 2, 4}},
      {u"2|1,0|2", 2, {4, 5, 1, 3, 2, 0}},
      {u"1|2,2|1,0|1", 3, {4, 0, 2, 1, 5, 3}},
  };
  for (const SortCase& c : cases) {
    TestList list(rows);
    EXPECT_EQ(Sort(c.keys, c.keyCount, list.handle()), 1);
    EXPECT_EQ(list.Ids(), c.ids) << std::string(
        c.keys, c.keys + std::char_traits<char16_t>::length(c.keys));
  }
}

TEST(Rankwell, SortIsStableAcrossRepeatedSorts) {
  // Sorting by size after sorting by name leaves equal sizes in name order.
  TestList list({{u"d", 0, 1}, {u"c", 0, 2}, {u"b", 0, 1}, {u"a", 0, 2}});
  ASSERT_EQ(Sort(u"0|1", 1, list.handle()), 1);
  ASSERT_EQ(Sort(u"2|2", 1, list.handle()), 1);
  EXPECT_EQ(list.Text(0), u"a");
  EXPECT_EQ(list.Text(1), u"c");
  EXPECT_EQ(list.Text(2), u"b");
  EXPECT_EQ(list.Text(3), u"d");

  // Enough rows that a sort without the guarantee would mix ties.
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({u"x", (i * 7) % 3, i});
  TestList many(rows);
  ASSERT_EQ(Sort(u"1|2", 1, many.handle()), 1);
  for (int32_t row = 1; row < 300; ++row) {
    const int64_t group = many.Integer(row, kGroup);
    const int64_t previousGroup = many.Integer(row - 1, kGroup);
    ASSERT_LE(group, previousGroup) << row;
    if (group == previousGroup) {
      ASSERT_GT(many.Integer(row, kId), many.Integer(row - 1, kId)) << row;
    }
  }
}

TEST(Rankwell, RowsAfterSortAreAddressedInTheNewOrder) {
  TestList list({{u"c", 0, 30}, {u"a", 0, 10}, {u"b", 0, 20}});
  const uint32_t handle = list.handle();
  ASSERT_EQ(Sort(u"0|1", 1, handle), 1);
  EXPECT_EQ(list.Text(0), u"a");
  EXPECT_EQ(list.Integer(0, kSize), 10);

  // A tick set on row 0 lands on "a", wherever it moves next.
  const int64_t ticked = 3;
  ASSERT_EQ(SetSortValue(&ticked, 0, kGroup, handle), 1);
  ASSERT_EQ(SetSortValue(u"a renamed", 0, kName, handle), 1);
  ASSERT_EQ(Sort(u"2|2", 1, handle), 1);
  EXPECT_EQ(list.Ids(), (std::vector<int64_t>{0, 2, 1}));
  EXPECT_EQ(list.Text(2), u"a renamed");
  EXPECT_EQ(list.Integer(2, kGroup), 3);
  EXPECT_EQ(list.Integer(0, kGroup), 0);

  // The current row is still the one added last ("b"), now at row 1.
  const int64_t size = 99;
  ASSERT_EQ(SetValue(&size, kSize, handle), 1);
  EXPECT_EQ(list.Text(1), u"b");
  EXPECT_EQ(list.Integer(1, kSize), 99);
}

TEST(Rankwell, BadHandlesRowsFieldsAndValuesAreRefused) {
  TestList list({{u"b", 1, 1}, {u"a", 2, 2}});
  const uint32_t handle = list.handle();
  const uint32_t unknown = handle + 1000;
  char16_t buffer[kRankwellSortValueUnits] = u"untouched";
  const int64_t value = 7;

  for (const uint32_t bad : {uint32_t{0}, unknown}) {
    EXPECT_EQ(FieldRemoveall(bad), 0);
    EXPECT_EQ(FieldAdd(u"x", kRankwellText, bad), 0);
    EXPECT_EQ(ClearList(bad), 0);
    EXPECT_EQ(Add(bad), 0);
    EXPECT_EQ(SetValue(&value, 0, bad), 0);
    EXPECT_EQ(UpdateList(bad), 0);
    EXPECT_EQ(GetListCount(bad), 0);
    EXPECT_EQ(GetSortValue(buffer, 0, 0, bad), 0);
    EXPECT_EQ(GetSortValueN(buffer, sizeof(buffer), 0, 0, bad), 0u);
    EXPECT_EQ(SetSortValue(&value, 0, 0, bad), 0);
    EXPECT_EQ(Sort(u"0|1", 1, bad), 0);
  }
  struct Cell {
    int32_t row, field;
  };
  for (const Cell cell :
       {Cell{-1, 0}, Cell{2, 0}, Cell{INT32_MAX, 0}, Cell{0, -1}, Cell{0, 4},
        Cell{INT32_MIN, INT32_MIN}}) {
    EXPECT_EQ(GetSortValue(buffer, cell.row, cell.field, handle), 0);
    EXPECT_EQ(
        GetSortValueN(buffer, sizeof(buffer), cell.row, cell.field, handle),
        0u);
    EXPECT_EQ(SetSortValue(&value, cell.row, cell.field, handle), 0);
  }
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  EXPECT_EQ(SetValue(&value, 4, handle), 0);
  EXPECT_EQ(SetValue(nullptr, kGroup, handle), 0);
  EXPECT_EQ(SetSortValue(nullptr, 0, kGroup, handle), 0);
  EXPECT_EQ(GetSortValue(nullptr, 0, kGroup, handle), 0);
  EXPECT_EQ(GetSortValueN(nullptr, 8, 0, kGroup, handle), 0u);
  EXPECT_EQ(FieldAdd(u"x", 2, handle), 0);  // not a type code
  EXPECT_EQ(FieldAdd(u"x", 0, handle), 0);

  const std::vector<std::pair<const char16_t*, int32_t>> badSorts = {
      {nullptr, 1},    {u"", 1},     {u"0", 1},     {u"0|3", 1},
      {u"0|0", 1},     {u"4|1", 1},  {u"0|1,", 1},  {u" 0|1", 1},
      {u"x|1", 1},     {u"-1|1", 1}, {u"0|1|1", 1}, {u"99999999999|1", 1},
      {u"0|1,1|1", 1}, {u"0|1", 2},  {u"0|1", 0},   {u"0|1", -1},
  };
  for (const auto& [keys, count] : badSorts) {
    EXPECT_EQ(Sort(keys, count, handle), 0) << count;
  }
  EXPECT_EQ(list.Ids(), (std::vector<int64_t>{0, 1}));  // nothing moved
  EXPECT_EQ(GetListCount(handle), 2);
}

TEST(Rankwell, SetValueNeedsACurrentRow) {
  const uint32_t handle = AddList();
  ASSERT_EQ(FieldAdd(u"Name", kRankwellText, handle), 1);
  EXPECT_EQ(SetValue(u"x", 0, handle), 0);
  ASSERT_EQ(Add(handle), 1);
  EXPECT_EQ(SetValue(u"x", 0, handle), 1);
  ASSERT_EQ(ClearList(handle), 1);
  EXPECT_EQ(SetValue(u"y", 0, handle), 0);
  EXPECT_EQ(GetListCount(handle), 0);
}

TEST(Rankwell, LongTextIsCutSafelyBySizedRead) {
  const std::u16string longText(3000, u'p');
  std::u16string pairAtEdge(998, u'q');
  pairAtEdge += u"\U0001F600tail";  // units 998 and 999 are the pair
  TestList list({{longText}, {pairAtEdge}});
  const uint32_t handle = list.handle();

  struct Case {
    int32_t row;
    uint32_t capacityBytes;
    size_t unitsKept;
  };
  const std::vector<Case> cases = {
      {0, 2000, 999},                   // the engine's save buffer
      {0, 2001, 999},                   // an odd byte is left alone
      {0, 2, 0},                        // room for the NUL only
      {0, 1, 0},                        // not even that: nothing written
      {0, 0, 0},       {1, 2000, 998},  // the pair does not fit whole: dropped
      {1, 2002, 1000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(c.capacityBytes + 64, 0xAB);
    EXPECT_EQ(
        GetSortValueN(buffer.data(), c.capacityBytes, c.row, kName, handle),
        2 * ((c.row == 0 ? longText : pairAtEdge).size() + 1));
    for (size_t i = c.capacityBytes < 2 ? 0 : c.capacityBytes;
         i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " of " << c.capacityBytes;
    }
    if (c.capacityBytes < 2) continue;
    std::u16string kept(c.unitsKept, u'\0');
    std::memcpy(kept.data(), buffer.data(), 2 * c.unitsKept);
    EXPECT_EQ(kept,
              (c.row == 0 ? longText : pairAtEdge).substr(0, c.unitsKept));
    char16_t terminator = 1;
    std::memcpy(&terminator, buffer.data() + 2 * c.unitsKept, 2);
    EXPECT_EQ(terminator, 0);
  }

  // An integer is written whole or not at all.
  std::vector<uint8_t> small(16, 0xAB);
  EXPECT_EQ(GetSortValueN(small.data(), 7, 0, kSize, handle), 8u);
  EXPECT_EQ(small, std::vector<uint8_t>(16, 0xAB));

  // GetSortValue stops at the console's 5001 units.
  TestList huge({{std::u16string(6000, u'h')}});
  std::vector<char16_t> buffer(kRankwellSortValueUnits + 16, u'#');
  EXPECT_EQ(GetSortValue(buffer.data(), 0, kName, huge.handle()), 1);
  EXPECT_EQ(std::u16string(buffer.data()),
            std::u16string(kRankwellSortValueUnits - 1, u'h'));
  for (size_t i = kRankwellSortValueUnits; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], u'#') << i;
  }
}

TEST(Rankwell, FieldsChangeWithRowsPresent) {
  TestList list({{u"a", 1, 1}, {u"b", 2, 2}});
  const uint32_t handle = list.handle();
  ASSERT_EQ(FieldAdd(u"Late text", kRankwellText, handle), 1);
  ASSERT_EQ(FieldAdd(u"Late number", kRankwellInteger, handle), 1);
  EXPECT_EQ(list.Text(1, 4), u"");
  EXPECT_EQ(list.Integer(1, 5), 0);
  ASSERT_EQ(FieldRemoveall(handle), 1);
  EXPECT_EQ(GetListCount(handle), 2);  // the rows stay, without values
  char16_t buffer[8];
  EXPECT_EQ(GetSortValue(buffer, 0, kName, handle), 0);
  EXPECT_EQ(Sort(u"0|1", 1, handle), 0);
}

TEST(Rankwell, ListsAreSeparate) {
  TestList first({{u"one"}});
  TestList second({{u"two"}, {u"three"}});
  EXPECT_NE(first.handle(), second.handle());
  EXPECT_EQ(GetListCount(first.handle()), 1);
  EXPECT_EQ(GetListCount(second.handle()), 2);
  ASSERT_EQ(ClearList(second.handle()), 1);
  EXPECT_EQ(first.Text(0), u"one");
}

TEST(Rankwell, ReaderOnAnotherThreadSeesWholeValuesWhileTheListChanges) {
  // The console sorts and edits while the engine's save worker reads.
  std::vector<Row> rows;
  for (int i = 0; i < 200; ++i) {
    rows.push_back({i % 2 ? u"odd name" : u"even name", i % 7, i});
  }
  TestList list(rows);
  const uint32_t handle = list.handle();
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char16_t path[1000];
    while (!done.load()) {
      const int32_t count = GetListCount(handle);
      for (int32_t row = 0; row < count; ++row) {
        ASSERT_GT(GetSortValueN(path, sizeof(path), row, kName, handle), 0u);
        const std::u16string text(path);
        ASSERT_TRUE(text == u"odd name" || text == u"even name" ||
                    text == u"renamed")
            << row;
      }
    }
  });
  const int64_t ticked = 3;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(Sort(round % 2 ? u"1|1,2|2" : u"0|2", round % 2 ? 2 : 1, handle),
              1);
    ASSERT_EQ(SetSortValue(u"renamed", round % 200, kName, handle), 1);
    ASSERT_EQ(SetSortValue(&ticked, round % 200, kGroup, handle), 1);
  }
  done = true;
  reader.join();
  EXPECT_EQ(GetListCount(handle), 200);
}

// Last in this file: it frees the lists of every test before it.
TEST(Rankwell, DeleteAllFreesEveryListAndHandlesAreNotReused) {
  TestList kept({{u"a"}});
  const uint32_t before = kept.handle();
  EXPECT_EQ(DeleteAll(), 1);
  EXPECT_EQ(GetListCount(before), 0);
  EXPECT_EQ(Add(before), 0);
  const uint32_t after = AddList();
  EXPECT_NE(after, 0u);
  EXPECT_NE(after, before);
  EXPECT_EQ(GetListCount(after), 0);
  EXPECT_EQ(DeleteAll(), 1);
}

}  // namespace
