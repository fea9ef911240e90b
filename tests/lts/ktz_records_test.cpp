/*
 * Checks the ktz byte encoders against bytes worked out by hand, from the bottom up: integers and
 * strings, then item sets, then state records, then the two tables that number sets and labels
 * already met. An item carries reference -1 when its pairs are written in full, and a number from
 * 0 when it points back to an earlier one. KtzRecordEncoder keeps a running value between records,
 * so the tests feed it preceding records to reach a known value before comparing bytes.
 */
#include "lts/ktz_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lts/ktz_bytes.hpp"
#include "lts/lts_error.hpp"

namespace vesk::lts {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes of(const KtzBytes& b) { return Bytes(b.bytes().begin(), b.bytes().end()); }

TEST(KtzBytes, VarintsZigzagsAndFixedWidths) {
  // Seven bits per byte, lowest group first, the high bit set while more follow: 300 is 2 * 128 +
  // 44, so 0x2c | 0x80 = 0xac, then 0x02.
  const std::pair<std::uint64_t, Bytes> varints[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7f}},
      {128, {0x80, 0x01}},
      {300, {0xac, 0x02}},
      {16384, {0x80, 0x80, 0x01}},
      {524288, {0x80, 0x80, 0x20}},
  };
  for (const auto& [v, want] : varints) {
    KtzBytes b;
    b.varint(v);
    EXPECT_EQ(of(b), want) << v;
  }
  // n becomes 2n, and a negative n becomes -2n - 1, before the varint: -100 gives 199, written
  // 0xc7 0x01.
  const std::pair<std::int64_t, Bytes> zigzags[] = {
      {0, {0x00}},         {1, {0x02}},          {-1, {0x01}},        {2, {0x04}},
      {-2, {0x03}},        {63, {0x7e}},         {-64, {0x7f}},       {64, {0x80, 0x01}},
      {100, {0xc8, 0x01}}, {-100, {0xc7, 0x01}}, {300, {0xd8, 0x04}}, {8192, {0x80, 0x80, 0x01}},
  };
  for (const auto& [v, want] : zigzags) {
    KtzBytes b;
    b.zigzag(v);
    EXPECT_EQ(of(b), want) << v;
  }
  KtzBytes b;
  b.int32(258);
  b.int32(-1);  // two's complement
  b.int64(5);
  EXPECT_EQ(of(b), (Bytes{0, 0, 1, 2, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 5}));
  KtzBytes s;
  s.string(std::string(200, 'n'));
  // The length 200 takes a two-byte varint ahead of the 200 characters.
  EXPECT_EQ(s.bytes().size(), 202u);
  EXPECT_EQ(s.bytes()[0], 0xc8);
  EXPECT_EQ(s.bytes()[1], 0x01);
  KtzBytes negative;
  EXPECT_THROW(negative.count(-1), InternalError);
}

TEST(KtzItems, SetsAndReferencesUnderTheSectionFlags) {
  const std::vector<IndexEntry> one{{1, 0}};
  const std::vector<IndexEntry> two{{1, 0}, {3, 5}};
  const std::vector<IndexEntry> far{{1, 200}};
  const std::vector<IndexEntry> shifted{{2, 0}, {1, 4}};
  const std::vector<IndexEntry> negative{{-2, 4}};
  const std::vector<IndexEntry> zero{{0, 1}};
  struct Case {
    const char* what;
    KtzItem item;
    KtzSectionFlags flags;
    Bytes want;
  };
  // A set of n pairs opens with 2n + 1 and a reference r is 2r, so the low bit tells them apart. A
  // pair with the default value is just its column + 1; another value is written as 0, the value,
  // then column + 1: {3, 5} gives 0, 3, 6. The first flag moves the default from 1 to 2, the
  // second writes values as zigzags, so -2 becomes 3.
  const Case cases[] = {
      {"empty set", {}, {}, {0x01}},
      {"one default pair", {-1, one}, {}, {0x03, 0x01}},
      {"an explicit value", {-1, two}, {}, {0x05, 0x01, 0x00, 0x03, 0x06}},
      {"a column above 127", {-1, far}, {}, {0x03, 0xc9, 0x01}},
      {"counts from one", {-1, shifted}, {true, false}, {0x05, 0x01, 0x00, 0x01, 0x05}},
      {"signed values", {-1, negative}, {false, true}, {0x03, 0x00, 0x03, 0x05}},
      {"a zero value is explicit", {-1, zero}, {}, {0x03, 0x00, 0x00, 0x02}},
      {"reference", {5, {}}, {}, {0x0a}},
  };
  for (const Case& c : cases) {
    KtzBytes b;
    write_ktz_item(b, c.item, c.flags);
    EXPECT_EQ(of(b), c.want) << c.what;
  }
}

// The format's values are 32-bit: the widest counts are written, one more is
// refused, in a set written in full as in a numbered one.
TEST(KtzItems, ValuesBeyondThirtyTwoBitsAreRefused) {
  const std::int64_t top = 2147483647;
  const std::vector<IndexEntry> widest{{top, 0}};
  KtzBytes b;
  write_ktz_item(b, {-1, widest}, {});
  EXPECT_EQ(of(b), (Bytes{0x03, 0x00, 0xff, 0xff, 0xff, 0xff, 0x07, 0x01}));
  const std::vector<IndexEntry> lowest{{-top - 1, 0}};
  KtzBytes signed_bytes;
  write_ktz_item(signed_bytes, {-1, lowest}, {false, true});
  EXPECT_EQ(of(signed_bytes), (Bytes{0x03, 0x00, 0xff, 0xff, 0xff, 0xff, 0x0f, 0x01}));
  // One past each end of the 32-bit range, and one far beyond; the valid pair ahead of the value
  // does not save the set.
  for (const std::int64_t value : {top + 1, -top - 2, std::int64_t{3000000000}}) {
    const std::vector<IndexEntry> pairs{{1, 0}, {value, 1}};
    const std::string want = "ktz write error: value " + std::to_string(value) + " does not fit in 32 bits";
    try {
      KtzBytes out;
      write_ktz_item(out, {-1, pairs}, {true, value < 0});
      ADD_FAILURE() << value << " written";
    } catch (const LtsWriteError& e) {
      EXPECT_EQ(e.message, want);
    }
    try {
      KtzSetTable table;
      bool added = false;
      table.number(pairs, added);
      ADD_FAILURE() << value << " numbered";
    } catch (const LtsWriteError& e) {
      EXPECT_EQ(e.message, want);
    }
  }
}

// Records without items or labels; `targets` ascending.
Bytes record(KtzRecordEncoder& encoder, std::vector<std::int64_t> targets, std::int64_t state = 0) {
  std::vector<KtzEdge> edges;
  for (std::int64_t t : targets) edges.push_back({t, {}});
  KtzBytes b;
  // The encoder is the caller's, so its running value carries over to the next call, while the
  // bytes returned are this record's alone.
  encoder.write(b, state, {}, {}, edges, false);
  return of(b);
}

TEST(KtzRecords, EachFormatWritesTheTargets) {
  // Targets 0, 2, 3 and 5; formats 1 and 2 after records that set the
  // running value to 1 and to 3.
  struct Case {
    std::int32_t format;
    std::vector<std::vector<std::int64_t>> before;
    Bytes want;
    std::int64_t running_after;
  };
  // Format 0 writes zigzagged targets; 4 and 5 write plain gaps, 5 from the last. Format 1 raises
  // the value to 2 and orders the targets 2, 0, 3, 5, zigzagging 0, -2, 1, 2. Format 2 with value
  // 3 takes 3 + 1 - target, giving 4, 2, 1, -1; as 5 is not the next state 4, the value stays 3.
  // Last first, the differences are -1, 2, 1, 2, hence 01 04 02 04.
  const Case cases[] = {
      {0, {}, {0x04, 0x00, 0x04, 0x06, 0x0a}, 0},          {1, {{}}, {0x04, 0x00, 0x03, 0x02, 0x04}, 2},
      {2, {{1, 2, 3}}, {0x04, 0x01, 0x04, 0x02, 0x04}, 3}, {4, {}, {0x04, 0x00, 0x02, 0x01, 0x02}, 0},
      {5, {}, {0x04, 0x02, 0x01, 0x02, 0x00}, 0},
  };
  for (const Case& c : cases) {
    KtzRecordEncoder encoder(c.format);
    for (const auto& targets : c.before) record(encoder, targets);
    EXPECT_EQ(record(encoder, {0, 2, 3, 5}), c.want) << "format " << c.format;
    EXPECT_EQ(encoder.running_value(), c.running_after) << "format " << c.format;
  }
}

TEST(KtzRecords, RunningValuesAcrossRecords) {
  // Format 1, the running value becoming 5: edges to 2, 5, 5, 7, 9 are
  // written 5, 5, 2 (first run) then 7, 9.
  KtzRecordEncoder one(1);
  // Each format 1 record raises the value by one even without edges, so the fifth runs with 5.
  for (int i = 0; i < 4; ++i) record(one, {});
  EXPECT_EQ(record(one, {2, 5, 5, 7, 9}), (Bytes{0x05, 0x00, 0x00, 0x05, 0x04, 0x04}));

  // Format 2 with the running value 3: edges to 1, 4, 5 give v = 3, 0, 0
  // (the value becomes 5), written 5, 4, 1 as differences.
  KtzRecordEncoder two(2);
  record(two, {1, 2, 3});
  EXPECT_EQ(record(two, {1, 4, 5}), (Bytes{0x03, 0x00, 0x00, 0x06}));
  EXPECT_EQ(two.running_value(), 5);
  // The states first reached from this one, in order: every value is 0.
  EXPECT_EQ(record(two, {6, 7}), (Bytes{0x02, 0x00, 0x00}));
  EXPECT_EQ(two.running_value(), 7);

  // Format 3: the state number against the running value, then format 2.
  KtzRecordEncoder three(3);
  // State 0 against 0 gives 0, then target 1 raises the running value to 1; the next record writes
  // 4 - 1 = 3 as 0x06.
  EXPECT_EQ(record(three, {1}, 0), (Bytes{0x00, 0x01, 0x00}));
  EXPECT_EQ(record(three, {}, 4), (Bytes{0x06, 0x00}));

  // Format 5, edges to 3, 3, 8: gaps 3, 0, 5 written last first.
  KtzRecordEncoder five(5);
  EXPECT_EQ(record(five, {3, 3, 8}), (Bytes{0x03, 0x05, 0x00, 0x03}));
}

TEST(KtzRecords, ItemsLabelsAndUnknownFormats) {
  const std::vector<IndexEntry> marking{{1, 0}, {3, 5}};
  const std::vector<IndexEntry> label{{1, 2}};
  const KtzItem items[] = {{-1, {}}, {-1, marking}};
  const KtzSectionFlags flags[] = {{}, {}};
  const KtzEdge edges[] = {{4, {-1, label}}, {4, {0, {}}}};
  KtzRecordEncoder zero(0);
  KtzBytes b;
  zero.write(b, 0, items, flags, edges, true);
  // Two items, the edge count, then label before target for each edge: 03 03 08 is label column 2
  // and target 4, 00 08 is reference 0 and the same target.
  EXPECT_EQ(of(b), (Bytes{0x01, 0x05, 0x01, 0x00, 0x03, 0x06, 0x02, 0x03, 0x03, 0x08, 0x00, 0x08}));

  KtzRecordEncoder six(6);
  KtzBytes none;
  try {
    six.write(none, 0, items, flags, edges, true);
    ADD_FAILURE() << "format 6 accepted";
  } catch (const LtsWriteError& e) {
    EXPECT_EQ(e.message, "ktz write error: unknown format, please report it");
  }
  // The format is refused before a byte reaches the buffer.
  EXPECT_TRUE(none.bytes().empty());
}

TEST(KtzSetTable, NumbersSetsInTheOrderTheyAreMet) {
  KtzSetTable table;
  const std::vector<IndexEntry> a{{1, 0}, {2, 3}};
  const std::vector<IndexEntry> prefix{{1, 0}};
  const std::vector<IndexEntry> other_value{{1, 0}, {3, 3}};
  bool added = false;
  EXPECT_EQ(table.number(a, added), 0u);
  EXPECT_TRUE(added);
  EXPECT_EQ(table.number(prefix, added), 1u);
  EXPECT_TRUE(added);
  EXPECT_EQ(table.number({}, added), 2u);
  EXPECT_EQ(table.number(other_value, added), 3u);
  EXPECT_EQ(table.number(a, added), 0u);
  EXPECT_FALSE(added);
  EXPECT_EQ(table.number({}, added), 2u);
  EXPECT_FALSE(added);
  // Many sets: the table grows and keeps every number.
  for (std::int32_t i = 0; i < 5000; ++i) {
    const std::vector<IndexEntry> key{{i, 7}};
    table.number(key, added);
  }
  for (std::int32_t i = 0; i < 5000; i += 499) {
    const std::vector<IndexEntry> key{{i, 7}};
    // Numbers 0 to 3 went to the sets above, so the i-th set of the loop holds 4 + i.
    EXPECT_EQ(table.number(key, added), 4u + static_cast<std::uint32_t>(i));
    EXPECT_FALSE(added);
  }
}

TEST(KtzLabelCache, ColumnsNumberedWhenFirstWritten) {
  KtzLabelCache cache(4);
  const IndexEntry three{1, 3};
  const IndexEntry one{1, 1};
  const KtzItem first = cache.item(3, {&three, 1});
  EXPECT_EQ(first.reference, -1);
  EXPECT_EQ(first.pairs.size(), 1u);
  EXPECT_EQ(cache.item(1, {&one, 1}).reference, -1);
  // Numbers follow the order of first use, not the column: column 3 came first and has 0, column 1
  // has 1.
  EXPECT_EQ(cache.item(3, {&three, 1}).reference, 0);
  EXPECT_EQ(cache.item(1, {&one, 1}).reference, 1);
  // The empty label is the number of columns, never a written set.
  EXPECT_EQ(cache.item(-1, {}).reference, 4);
  EXPECT_THROW(cache.item(4, {}), InternalError);
}

}  // namespace
}  // namespace vesk::lts
