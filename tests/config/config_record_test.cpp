/*
 * Checks the byte layout of a card entry and of the whole configuration record. Each named field
 * is a 32-bit little-endian word at a fixed offset, and flags are words that read as true when
 * non-zero. The record holds consecutive card entries, with card 2 starting at byte 320, reached
 * through Entry and SetEntry; both throw out_of_range for indices 4 and -1.
 */
#include "config/config_record.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace config {
namespace {

TEST(ConfigRecord, NamedWordsAreLittleEndianAtTheirOffsets) {
  struct Case {
    TConfigField field;
    int offset;
  } cases[] = {
      {TConfigField::RemovalFlag, 0},         {TConfigField::CardSync, 4},
      {TConfigField::MsgRate, 28},            {TConfigField::MsgDevConflict, 32},
      {TConfigField::PlaySync, 36},           {TConfigField::RecSync, 40},
      {TConfigField::GroupSync, 44},          {TConfigField::RemoveDc, 64},
      {TConfigField::WriteIsPlayCursor, 124}, {TConfigField::Latency, 128},
      {TConfigField::RestrictedRate, 132},    {TConfigField::RestrictedRes, 136},
      {TConfigField::RestrictedDev, 140},     {TConfigField::RestrictedDevIndex, 144},
  };
  for (const Case& c : cases) {
    TCardEntry entry;
    // 0x12345678 has four distinct bytes, so a wrong offset or byte order cannot match an entry in
    // which only those four bytes are set.
    entry.SetValue(c.field, 0x12345678);
    TCardEntry expected;
    expected.bytes[c.offset] = 0x78;
    expected.bytes[c.offset + 1] = 0x56;
    expected.bytes[c.offset + 2] = 0x34;
    expected.bytes[c.offset + 3] = 0x12;
    EXPECT_EQ(entry, expected) << c.offset;
    EXPECT_EQ(entry.Value(c.field), 0x12345678) << c.offset;
  }
}

TEST(ConfigRecord, FlagsAreWrittenAsMinusOneAndReadAsNonZero) {
  TCardEntry entry;
  entry.SetFlag(TConfigField::RemoveDc, true);
  // True is written as -1, with all four bytes 0xFF, not as 1.
  EXPECT_EQ(entry.Value(TConfigField::RemoveDc), -1);
  for (int byte = 64; byte < 68; ++byte) EXPECT_EQ(entry.bytes[byte], 0xFF);
  entry.SetFlag(TConfigField::RemoveDc, false);
  EXPECT_EQ(entry.Value(TConfigField::RemoveDc), 0);

  // With byte 67 alone set to 0x80, the word at 64 is 0x80000000, which is non-zero and so reads
  // as set.
  entry.bytes[67] = 0x80;  // only the highest byte set: still true
  EXPECT_TRUE(entry.Flag(TConfigField::RemoveDc));
  // Value is signed, so -7 round-trips unchanged.
  entry.SetValue(TConfigField::Latency, -7);
  EXPECT_EQ(entry.Value(TConfigField::Latency), -7);
}

TEST(ConfigRecord, AnEntryIsWrittenAtItsCardAndNothingElseMoves) {
  TConfigRecord record;
  for (std::size_t i = 0; i < record.bytes.size(); ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const TConfigRecord before = record;

  TCardEntry entry = record.Entry(2);
  // Card 2 starts at 2 * 160 = 320, so entry byte 159 is record byte 479.
  EXPECT_EQ(entry.bytes[0], before.bytes[320]);
  EXPECT_EQ(entry.bytes[159], before.bytes[479]);
  entry.SetFlag(TConfigField::CardSync, true);
  record.SetEntry(2, entry);

  for (std::size_t i = 0; i < record.bytes.size(); ++i) {
    // CardSync sits at entry offset 4, so in card 2 it covers record bytes 324 to 327, and only
    // those bytes may become 0xFF.
    const bool cardSync = i >= 324 && i < 328;
    EXPECT_EQ(record.bytes[i], cardSync ? 0xFF : before.bytes[i]) << i;
  }
  EXPECT_THROW(record.Entry(4), std::out_of_range);
  EXPECT_THROW(record.SetEntry(-1, entry), std::out_of_range);
}

}  // namespace
}  // namespace config
