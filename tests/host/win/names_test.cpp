// The one rule for names without regard to case: the letters of Windows-1252 fold, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "host/win/files.h"
#include "host/win/names.h"

namespace {

using win::host::CompareNoCase;
using win::host::ContainsNoCase;
using win::host::Cp1252ToUtf8;
using win::host::EndsWithNoCase;
using win::host::EqualNoCase;
using win::host::LessNoCase;
using win::host::StartsWithNoCase;

// One character each, as its Windows-1252 byte (names reach memory as UTF-8 from that code page).
struct FoldCase {
  // The byte that the case is named for as the capital, in Windows-1252; it is turned into UTF-8
  // before any comparison.
  unsigned char upper;
  unsigned char lower;
  // Whether the pair must match without regard to case; the false cases sit where a case pair
  // could be expected (0x20 apart, or across the upper half) but are not a capital and small form
  // of one letter.
  bool equal;
  const char* what;
};

// Turns one Windows-1252 byte into the UTF-8 a name holds in memory, so 0xC4 becomes the two bytes
// C3 84 and plain ASCII stays one byte.
std::string Char1252(unsigned char byte) { return Cp1252ToUtf8(std::string(1, static_cast<char>(byte))); }

TEST(NamesTest, TheLettersOfWindows1252FoldAndNothingElse) {
  const FoldCase cases[] = {
      {'A', 'a', true, "ASCII letter"},
      {'Z', 'z', true, "ASCII letter"},
      {0xC4, 0xE4, true, "A with diaeresis"},
      {0xD6, 0xF6, true, "O with diaeresis"},
      {0xDC, 0xFC, true, "U with diaeresis"},
      {0xC0, 0xE0, true, "A with grave"},
      {0xDE, 0xFE, true, "thorn"},
      {0x8A, 0x9A, true, "S with caron"},
      {0x8C, 0x9C, true, "ligature OE"},
      {0x8E, 0x9E, true, "Z with caron"},
      {0x9F, 0xFF, true, "Y with diaeresis"},
      {'@', '`', false, "ASCII signs 0x20 apart"},
      {'[', '{', false, "ASCII brackets 0x20 apart"},
      {0xD7, 0xF7, false, "multiplication and division sign"},
      {0xDF, 0xFF, false, "sharp s has no capital"},
      {0xAA, 0xBA, false, "ordinal indicators"},
      {0x80, 0xA4, false, "euro and currency sign"},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pair is tried alone, inside a longer name whose ASCII letters also differ in case, and
    // through CompareNoCase, so every interface keeps the same rule.
    const std::string upper = Char1252(c.upper), lower = Char1252(c.lower);
    EXPECT_EQ(EqualNoCase(upper, lower), c.equal);
    EXPECT_EQ(EqualNoCase("Name" + upper + "x", "NAME" + lower + "X"), c.equal);
    EXPECT_EQ(CompareNoCase(upper, lower) == 0, c.equal);
    // A character matches itself even where it has no other case, as with the sharp s.
    EXPECT_TRUE(EqualNoCase(upper, upper));
  }
}

TEST(NamesTest, CharactersOutsideWindows1252AndStrayBytesMatchOnlyThemselves) {
  EXPECT_FALSE(EqualNoCase("\xCE\xA3", "\xCF\x83"));  // Greek capital and small sigma
  EXPECT_TRUE(EqualNoCase("\xCE\xA3", "\xCE\xA3"));
  // A lone 0xC4 is not valid UTF-8, so it is not read as the Windows-1252 letter and does not fold
  // to 0xE4.
  EXPECT_FALSE(EqualNoCase("\xC4", "\xE4"));  // raw bytes, no UTF-8: no letters either
  // The stray byte matches only itself, but the ASCII around it still folds.
  EXPECT_TRUE(EqualNoCase("a\xC4", "A\xC4"));
  // The UTF-8 form of a letter and the raw byte of the same letter are different names.
  EXPECT_FALSE(EqualNoCase("\xC3\x84", "\xC4"));
}

TEST(NamesTest, OrderIgnoresCaseAndBreaksTiesByTheBytes) {
  EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(CompareNoCase("Zelto", "apple"), 0);
  EXPECT_EQ(CompareNoCase("SYSTEM.INI", "system.ini"), 0);
  // A name that is a prefix of another sorts first.
  EXPECT_LT(CompareNoCase("Wave", "Wave1"), 0);
  EXPECT_TRUE(LessNoCase("apple", "Banana"));
  // Names equal but for case are ordered by their bytes, 'A' (0x41) before 'a' (0x61), so the
  // order never calls two different spellings equal.
  EXPECT_TRUE(LessNoCase("ABC", "abc"));  // equal but for case: a strict order all the same
  EXPECT_FALSE(LessNoCase("abc", "ABC"));
  EXPECT_FALSE(LessNoCase("abc", "abc"));
}

TEST(NamesTest, PartsOfANameFoldAlike) {
  const std::string upperUmlaut = Char1252(0xDC), lowerUmlaut = Char1252(0xFC);
  EXPECT_TRUE(StartsWithNoCase("System\\CurrentControlSet\\Services\\Class\\MEDIA\\0000",
                               "SYSTEM\\currentcontrolset\\services\\class\\"));
  // A prefix longer than the name never matches.
  EXPECT_FALSE(StartsWithNoCase("Sys", "System"));
  EXPECT_TRUE(EndsWithNoCase("ZELTO95.EXE", ".exe"));
  EXPECT_FALSE(EndsWithNoCase("exe", ".exe"));
  EXPECT_TRUE(ContainsNoCase("; Treiber f" + upperUmlaut + "r ZELTO Karten", "f" + lowerUmlaut + "r zelto"));
  // The empty string is found in any name.
  EXPECT_TRUE(ContainsNoCase("zelto", ""));
  EXPECT_FALSE(ContainsNoCase("Zelt", "zelto"));
  // A blank inside the name is compared like any other character, not skipped.
  EXPECT_FALSE(ContainsNoCase("Zelt o", "zelto"));
}

}  // namespace
