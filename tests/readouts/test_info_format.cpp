// The readout formatters and choice lists, fed through the database as the
// owners of readouts write them; expected texts are worked by hand beside
// each row.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "g_fonts.h"
#include "g_string.h"
#include "h_database.h"
#include "h_memory.h"
#include "readouts_test.h"
#include "t_info.h"
#include "text_util.h"
#include "u_info.h"
#include "u_language.h"
#include "u_nav.h"
#include "ui_texts.h"
#include "test_keys.h"

namespace {

// Copies the first four characters byte for byte in host memory order, so the key must hold at
// least four bytes. Nothing past the fourth byte is read.
FOURCHARID FCID_FromText(const char* key) {
  FOURCHARID id = 0;
  memcpy(&id, key, 4);
  return id;
}

// Reads the four bytes of the id back as characters for failure messages. The length is given, so
// no terminator is needed.
std::string FCID_ToText(FOURCHARID id) { return std::string((const char*)&id, 4); }

// When bValid is false, the item is written with 1 in place of DB_NEVER_STALE. The heading test
// then waits until the database itself reports that item invalid.
void PutFloat(const char* key, float value, DATA_TYPE type, bool bValid = true) {
  FOURCHARID id = FCID_FromText(key);
  H_DATABASE_bUpdateEverythingFloat(id, value, P_NORMAL, type, nullptr, bValid ? DB_NEVER_STALE : 1);
}

// A value word, whatever the key's type.
void PutU32(FOURCHARID id, U32 value, DATA_TYPE type = D_UNKNOWN, const char* const* title = nullptr) {
  // The word is zero-initialised, so any part not set through u32Val is zero. A null title leaves
  // the key untitled, and choice lists skip such keys.
  DB_DATA_TYPE word = {};
  word.u32Val = value;
  H_DATABASE_bUpdateEverything(id, word, P_NORMAL, type, title, DB_NEVER_STALE);
}

// Formats one item into a 40-byte buffer. Both width outputs are passed null, so nothing is
// measured. bValid starts FALSE, so a formatter that never writes it reads as invalid.
std::string Text(FOURCHARID id, DIGITS_FORMAT format = SMALL_TENTHS, std::string* units = nullptr,
                 BOOLEAN* pbValid = nullptr) {
  char value[40] = {};
  const char* u = nullptr;
  BOOLEAN bValid = FALSE;
  // The fonts are passed in the order value, units, small tenths; the width test checks units
  // against font 14.
  const FONT_DEF* f = T_INFO_pFont(62);
  T_INFO_nInfoStrings(value, &u, &bValid, 158, id, f, T_INFO_pFont(14), T_INFO_pFont(32), format, 0, 40, nullptr,
                      nullptr);
  // A null units pointer becomes "(none)", which keeps it apart from the empty units the time rows
  // expect.
  if (units != nullptr) *units = u != nullptr ? u : "(none)";
  if (pbValid != nullptr) *pbValid = bValid;
  return value;
}

// Each test gets a fresh fixture, and m_ownKeys lives exactly as long as the test body's fixture.
class Formatters : public rt::ReadoutsTest {
  TEST_OWN_KEYS m_ownKeys;  // readouts bound to live items of the test's own
};

// Each row starts with the asked unit, which T_INFO_vFormatDistance may rewrite to the unit
// actually shown. For example, 9995 m in km is 9.995, which rounds to 10.0 and keeps three
// figures. Likewise 99950 m is 99.95 km, which rounds to 100. And 500 m in km falls below 1 km, so
// it switches to metres.
TEST_F(Formatters, DistancesSwitchToSmallUnitsAndKeepThreeFigures) {
  const struct {
    double metres;
    UNIT_TYPE unit;
    const char* text;
    UNIT_TYPE shown;
  } rows[] = {
      {0.05 * 1852, U_NAUT_MILES_FT, "304", U_FEET},  // 0.05 x 6076.1 = 303.8
      {0.05 * 1852, U_NAUT_MILES_M, "93", U_METRES},  // 92.6 m
      {0.05 * 1852, U_NAUT_MILES, "304", U_FEET},     // nautical feet, not statute ones
      {9994, U_KM, "9.99", U_KM},
      {9995, U_KM, "10.0", U_KM},
      {99950, U_KM, "100", U_KM},
      {500, U_KM, "500.00", U_METRES},            // two decimals kept below 1 km
      {-0.05 * 1609.344, U_STAT_MILES, "264", U_FEET},  // 0.05 x 5280, sign dropped
  };
  // unit goes in by pointer, and the formatter leaves in it the unit it chose.
  for (const auto& r : rows) {
    UNIT_TYPE unit = r.unit;
    char text[40] = {};
    T_INFO_vFormatDistance(r.metres, &unit, text);
    EXPECT_STREQ(r.text, text) << r.metres;
    EXPECT_EQ(r.shown, unit) << r.metres;
  }
  // 30.48 m is 100 ft, and 3.048 m is 10 ft. With the last argument TRUE, the same 10 ft reads
  // without tenths.
  char depth[40] = {};
  T_INFO_vFormatDepth(30.48, U_FEET, depth, FALSE);
  EXPECT_STREQ("100", depth);  // 100 ft: no tenths from 99.95
  T_INFO_vFormatDepth(3.048, U_FEET, depth, FALSE);
  EXPECT_STREQ("10.0", depth);
  T_INFO_vFormatDepth(3.048, U_FEET, depth, TRUE);
  EXPECT_STREQ("10", depth);
}

TEST_F(Formatters, EachDataTypeHasItsTextAndUnits) {
  // The unit settings are written before the items so that every row formats in these units. For
  // example, 20 C x 9/5 + 32 = 68 F.
  PutU32(FCID("SUHD"), U_DEG_TRUE);
  PutU32(FCID("SUTE"), U_FAHRENHEIT);
  PutU32(FCID("SUSP"), U_KNOTS);
  PutU32(FCID("SUDP"), U_FEET);
  PutFloat("IHDG", 359.6f, D_HEADING);
  PutFloat("ITMP", 20.0f, D_TEMPERATURE);  // 68.0 F
  // 5.144456 m/s x 1.94384 = 10.0 kts, and 2.5722 m/s = 5.0 kts.
  PutFloat("ISPD", 5.144456f, D_SPEED);     // 10.0 kts: no tenths from 9.95
  PutFloat("ISTW", 2.5722f, D_SPEED);       // 5.0 kts
  PutFloat("IDEP", 3.048f, D_DEPTH);        // 10.0 ft
  PutFloat("IVLT", 12.04f, D_VOLTAGE);
  // D_TIME reads 3599 s as minutes:seconds (59:59). From 3600 s it reads as hours:minutes (1:00).
  // A negative time reads as dashes.
  H_DATABASE_bUpdateEverythingS32(FCID("ITAW"), 3599, P_NORMAL, D_TIME, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingS32(FCID("ITTG"), 3600, P_NORMAL, D_TIME, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingS32(FCID("ITTF"), -1, P_NORMAL, D_TIME, nullptr, DB_NEVER_STALE);
  // 3723 s is 1 h 2 min 3 s, shown zero padded in full.
  H_DATABASE_bUpdateEverythingS32(FCID("IELT"), 3723, P_NORMAL, D_LONG_TIME, nullptr, DB_NEVER_STALE);
  // -98304 / 65536 = -1.5, read as a 16.16 value and shown with two decimals.
  H_DATABASE_bUpdateEverythingS32(FCID("IFXP"), -98304, P_NORMAL, D_FIXED_POINT, nullptr, DB_NEVER_STALE);
  // Arrival times: -1 while the time to go is unknown, else a clock time
  // (2024-03-20 01:00 UTC, no zone set).
  PutU32(FCID("SITF"), F_24HOUR);
  H_DATABASE_bUpdateEverythingS32(FCID("IETA"), -1, P_NORMAL, D_DATETIME, nullptr, DB_NEVER_STALE);
  PutU32(FCID("IETF"), 1710896400u, D_DATETIME);
  PutU32(FCID("IBAT"), 56, D_PERCENT);
  // The raw word is shown as eight zero-padded lower-case hex digits with no units.
  PutU32(FCID("IRAW"), 0xBEEF, D_SAT_DATA);
  // These symbols come from the unit table itself, so the rows compare against whatever it holds.
  const std::string degrees = H_DATABASE_pcUnitsString(U_DEG_TRUE, 0);
  const std::string fahrenheit = H_DATABASE_pcUnitsString(U_FAHRENHEIT, 0);
  const struct {
    FOURCHARID id;
    DIGITS_FORMAT format;
    const char* text;
    std::string units;
  } rows[] = {
      {FCID("IHDG"), SMALL_TENTHS, "000", degrees},  // 359.6 rounds to 360, shown as 0
      {FCID("ITMP"), SMALL_TENTHS, "68.0", fahrenheit},
      {FCID("ITMP"), NO_TENTHS, "68", fahrenheit},
      {FCID("ISPD"), SMALL_TENTHS, "10", "kts"},
      {FCID("ISTW"), SMALL_TENTHS, "5.0", "kts"},
      {FCID("IDEP"), SMALL_TENTHS, "10.0", "ft"},
      {FCID("IVLT"), SMALL_TENTHS, "12.0", "V"},
      {FCID("ITAW"), SMALL_TENTHS, "59:59", ""},
      {FCID("ITTG"), SMALL_TENTHS, "1:00", ""},
      {FCID("ITTF"), SMALL_TENTHS, "---", ""},
      {FCID("IETA"), SMALL_TENTHS, "---", ""},
      {FCID("IETF"), SMALL_TENTHS, "01:00", ""},
      {FCID("IELT"), SMALL_TENTHS, "01:02:03", ""},
      {FCID("IFXP"), SMALL_TENTHS, "-1.50", ""},
      {FCID("IBAT"), SMALL_TENTHS, "56", "%"},
      {FCID("IRAW"), SMALL_TENTHS, "0000beef", ""},
  };
  // Time, fixed point and raw rows expect empty units, not a null pointer.
  for (const auto& r : rows) {
    std::string units;
    EXPECT_EQ(r.text, Text(r.id, r.format, &units)) << FCID_ToText(r.id);
    EXPECT_EQ(r.units, units) << FCID_ToText(r.id);
  }
  // Magnetic without a variation to apply is no heading at all.
  PutU32(FCID("SUHD"), U_DEG_MAGNETIC);
  std::string units;
  EXPECT_EQ("---", Text(FCID("IHDG"), SMALL_TENTHS, &units));
  EXPECT_EQ("", units);
  // The magnetic heading is the true heading less the variation: 359.6 - 10 = 349.6, which rounds
  // to 350.
  PutFloat("IMGV", 10.0f, D_HEADING);
  EXPECT_EQ("350", Text(FCID("IHDG")));
  // A missing item leaves the outputs alone and measures nothing.
  char value[40] = "untouched";
  const char* u = "kept";
  // The zero return is the measured width. pbValid is null here, and the outputs keep their old
  // contents.
  EXPECT_EQ(0, T_INFO_nInfoStrings(value, &u, nullptr, 0, FCID("INON"), T_INFO_pFont(62), T_INFO_pFont(14),
                                   T_INFO_pFont(62), SMALL_TENTHS, 0, 40, nullptr, nullptr));
  EXPECT_STREQ("untouched", value);
  EXPECT_STREQ("kept", u);
}

TEST_F(Formatters, AnInvalidHeadingSensorShowsDashesWhileOtherItemsKeepTheirLastValue) {
  PutU32(FCID("SUHD"), U_DEG_TRUE);
  // Both headings go stale. Only IHDC is expected to show dashes once invalid data is sent.
  PutFloat("IHDC", 45.0f, D_HEADING, false);
  PutFloat("IHDG", 45.0f, D_HEADING, false);
  // The wait ensures the staleness has taken effect before invalid data is sent out.
  ASSERT_TRUE(rt::WaitFor([] {
    BOOLEAN bValid = TRUE;
    return H_DATABASE_bFetch(FCID("IHDG"), nullptr, &bValid, nullptr) && !bValid;
  }));
  // After this call, IHDC reads dashes, while IHDG keeps its last value zero padded to three
  // digits and still reports invalid.
  H_DATABASE_vSendAllInvalidData();
  BOOLEAN bValid = TRUE;
  EXPECT_EQ("---", Text(FCID("IHDC"), SMALL_TENTHS, nullptr, &bValid));
  EXPECT_FALSE(bValid);
  EXPECT_EQ("045", Text(FCID("IHDG"), SMALL_TENTHS, nullptr, &bValid));
  EXPECT_FALSE(bValid);
}

// The small-tenths width counts the digit '4', not the real tenth '3', plus 8 pixels. A value's
// measured width therefore does not depend on its tenth digit.
TEST_F(Formatters, SmallTenthsMeasureTheWholePartPlusAFourAndEightPixels) {
  PutU32(FCID("SUTE"), U_CELSIUS);
  PutFloat("ITMP", 12.3f, D_TEMPERATURE);
  const FONT_DEF* big = T_INFO_pFont(62);
  const FONT_DEF* small = T_INFO_pFont(32);
  char value[40] = {};
  const char* units = nullptr;
  S32 W = 0, U = 0;
  const S32 total = T_INFO_nInfoStrings(value, &units, nullptr, 0, FCID("ITMP"), big, T_INFO_pFont(14), small,
                                        SMALL_TENTHS, 0, 40, &W, &U);
  EXPECT_EQ((S32)(G_STRING_u32GetWidth(big, (const BYTE*)"12") + G_FONTS_u32GetWidth(small, '4') + 8), W);
  EXPECT_EQ((S32)G_STRING_u32GetWidth(T_INFO_pFont(14), (const BYTE*)units), U);
  // The return value is the value width plus the units width.
  EXPECT_EQ(W + U, total);
  // Large tenths, or one font for both, measure the whole text.
  T_INFO_nInfoStrings(value, &units, nullptr, 0, FCID("ITMP"), big, T_INFO_pFont(14), small, LARGE_TENTHS, 0, 40, &W,
                      &U);
  // LARGE_TENTHS measures the whole "12.3" in the big font.
  EXPECT_EQ((S32)G_STRING_u32GetWidth(big, (const BYTE*)"12.3"), W);
}

TEST_F(Formatters, ClockTimesFollowTheSettingsAndNeverTheHostTimeZone) {
  const time_t midnight = 1710892800;  // 2024-03-20 00:00:00 UTC
  PutU32(FCID("SITF"), F_12HOUR);
  PutU32(FCID("SIDF"), F_MMDDYY);
  const struct {
    time_t t;
    BOOLEAN bSeconds;
    const char* time;
  } rows[] = {
      {midnight + 5 * 60, FALSE, "12:05 AM"},
      {midnight + 13 * 3600 + 5 * 60, FALSE, "1:05 PM"},
      {midnight + 12 * 3600 + 5 * 60 + 9, TRUE, "12:05:09 PM"},
  };
  // The same expectations must hold under both host zones. This shows that T_INFO_vFormatTimeAscii
  // ignores the host TZ.
  const char* zones[] = {"UTC", "Asia/Kolkata"};
  const char* saved = getenv("TZ");
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    for (const auto& r : rows) {
      char time[40] = {}, date[40] = {};
      T_INFO_vFormatTimeAscii(r.t, r.bSeconds, TRUE, time, date, nullptr, FALSE);
      EXPECT_STREQ(r.time, time) << zone;
      EXPECT_STREQ("03/20/24", date) << zone;
    }
  }
  // The host zone is restored so later tests see the environment they started with.
  if (saved != nullptr) setenv("TZ", saved, 1); else unsetenv("TZ");
  tzset();
  // A language writes its own marks: Turkish afternoons are "ÖS" (öğleden sonra).
  SetLanguage(LANGUAGE_TURKISH);
  char turkish[40] = {};
  T_INFO_vFormatTimeAscii(midnight + 13 * 3600 + 5 * 60, FALSE, TRUE, turkish, nullptr, nullptr, FALSE);
  EXPECT_EQ(u"1:05 ÖS", FromPage(turkish, LANGUAGE_TURKISH));
  SetLanguage(LANGUAGE_ENGLISH);
  // The user's zone and summer time move the clock, and the 24-hour form.
  H_DATABASE_bUpdateEverythingS32(FCID("SLTZ"), -300, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDST"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  PutU32(FCID("SITF"), F_24HOUR);
  PutU32(FCID("SIDF"), F_DDMMYY);
  char time[40] = {}, date[40] = {};
  T_INFO_vFormatTime(midnight + 5 * 60, TRUE, FALSE, time, date, nullptr);
  EXPECT_STREQ("20:05:00", time);  // 00:05 less 5 h plus 1 h
  EXPECT_STREQ("19.03.24", date);
  // A time of zero means there is no clock yet, and it formats as an empty string.
  T_INFO_vFormatTime(0, TRUE, FALSE, time, date, nullptr);
  EXPECT_STREQ("", time);
  // With the time format setting deleted, the formatter has no form to use and shows dashes.
  H_DATABASE_vDeleteEntry(FCID("SITF"));
  T_INFO_vFormatTime(midnight, TRUE, FALSE, time, nullptr, nullptr);
  EXPECT_STREQ("---", time);
}

// A date and a time side by side read as two numbers only with a word space
// between them, and the clock keeps one before its am/pm mark, wide or not.
TEST_F(Formatters, ADateAndATimeJoinWithAWordSpaceInEveryScript) {
  const time_t afternoon = 1710892800 + 13 * 3600 + 5 * 60 + 9;  // 2024-03-20 13:05:09 UTC
  PutU32(FCID("SITF"), F_12HOUR);
  PutU32(FCID("SIDF"), F_MMDDYY);
  // The buffer is sized by INFO_DATE_TIME_SIZE, which holds the date, the space and the time with
  // its mark.
  char text[INFO_DATE_TIME_SIZE] = {};
  SetLanguage(LANGUAGE_GREEK);
  T_INFO_vFormatDateAndTime(afternoon, TRUE, text);
  EXPECT_EQ(u"03/20/24 1:05:09 μ.μ.", FromPage(text, LANGUAGE_GREEK));
  SetLanguage(LANGUAGE_JAPANESE);
  T_INFO_vFormatDateAndTime(afternoon, FALSE, text);
  // In Japanese the mark is still written as PM, with one space before it.
  EXPECT_EQ(u"03/20/24 1:05 PM", Units(text));
  T_INFO_vFormatDateAndTime(afternoon, TRUE, text);
  EXPECT_EQ(u"03/20/24 1:05:09 PM", Units(text));
  char time[INFO_VALUE_SIZE] = {};
  T_INFO_vFormatTime(afternoon, FALSE, TRUE, time, nullptr, nullptr);
  EXPECT_EQ(u"1:05 PM", Units(time));
  // With the third argument FALSE, no am/pm mark is written and no trailing space is added.
  T_INFO_vFormatTime(afternoon, FALSE, FALSE, time, nullptr, nullptr);
  EXPECT_EQ(u"1:05", Units(time)) << "no mark, no space";
  T_INFO_vFormatDateAndTime(0, FALSE, text);
  EXPECT_EQ(u"", Units(text)) << "no clock yet";
  SetLanguage(LANGUAGE_ENGLISH);
}

// The cut is made at '.'. tenths points into source at ".3", and whole receives the digits before
// the point.
TEST_F(Formatters, SplitTenthsCutsAtThePoint) {
  char source[] = "12.3";
  char whole[8] = {};
  char* tenths = nullptr;
  EXPECT_TRUE(T_INFO_pSplitTenths(source, whole, &tenths, FALSE));
  EXPECT_STREQ("12", whole);
  EXPECT_STREQ(".3", tenths);
  // With the last argument TRUE, the point stays on the whole part.
  EXPECT_TRUE(T_INFO_pSplitTenths(source, whole, &tenths, TRUE));
  EXPECT_STREQ("12.", whole);
  char plain[] = "123";
  // With no point, the call returns FALSE and sets tenths to null. A null whole buffer also makes
  // it fail.
  EXPECT_FALSE(T_INFO_pSplitTenths(plain, whole, &tenths, FALSE));
  EXPECT_EQ(nullptr, tenths);
  EXPECT_FALSE(T_INFO_pSplitTenths(source, nullptr, &tenths, FALSE));
}

// ---------------------------------------------------------------------------
// Choice lists

// A title in every language.
struct TITLE {
  std::string text;
  const char* entries[27];
  explicit TITLE(const std::string& t) : text(t) {
    for (auto& e : entries) e = text.c_str();
  }
};

class ChoiceLists : public rt::ReadoutsTest {
  TEST_OWN_KEYS m_ownKeys;  // boxes of the test's own making
};

TEST_F(ChoiceLists, AreSortedOnTenCharactersWithOffAndAtMostFifty) {
  std::vector<std::unique_ptr<TITLE>> titles;
  // The titles are held by unique_ptr so that each TITLE keeps its address while the vector grows.
  auto add = [&](const char* key, const std::string& title) {
    titles.push_back(std::make_unique<TITLE>(title));
    PutU32(FCID_FromText(key), FCID("IDEP"), D_FCID, titles.back()->entries);
  };
  add("BZZZ", "Zulu");
  add("BAAA", "Alpha");
  add("BNOT", "Nothing");    // after "Off"? "No" < "Of": before it
  add("BLG1", "Longtitle-one");
  add("BLG2", "Longtitle-two");  // equal on 10 characters: walk order
  PutU32(FCID("BUNT"), FCID("IDEP"), D_FCID, nullptr);  // untitled: never offered
  const char* const* choices[INFO_CHOICES_MAX] = {};
  U32 values[INFO_CHOICES_MAX] = {};
  // The list holds the titled B keys plus an "Off" choice with value 0, sorted by title.
  const U32 n = vFetchAllBeginningWith('B', choices, values, 0);
  std::vector<std::string> got;
  for (U32 i = 0; i < n; i++) got.push_back(choices[i][0]);
  // The two long titles in the order the database walk gives them.
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'B';
  std::vector<std::string> longOnes;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    // "Longtitle-" is ten characters, so the two long titles tie in the sort. The database walk
    // fixes their expected order.
    if (walk.extras.ppcText != nullptr && std::string(walk.extras.ppcText[0]).rfind("Longtitle", 0) == 0) {
      longOnes.push_back(walk.extras.ppcText[0]);
    }
  }
  ASSERT_EQ(2u, longOnes.size());
  EXPECT_EQ((std::vector<std::string>{"Alpha", longOnes[0], longOnes[1], "Nothing", "Off", "Zulu"}), got);
  // Index 4 is "Off", after Alpha, the two long titles and Nothing.
  EXPECT_EQ(0u, values[4]);

  // 6 titles plus 60 more exceeds the cap, so the list stops at INFO_CHOICES_MAX. The keys run
  // from Bx00 to Bx59.
  for (int i = 0; i < 60; i++) {
    const char key[5] = {'B', 'x', (char)('0' + i / 10), (char)('0' + i % 10), 0};
    add(key, "Extra " + std::to_string(i));
  }
  EXPECT_EQ(INFO_CHOICES_MAX, vFetchAllBeginningWith('B', choices, values, 0));
}

TEST_F(ChoiceLists, TheNavigatingListMergesWithoutRepeats) {
  TITLE depth("Depth"), bearing("Bearing"), speed("Speed");
  PutU32(FCID("BDEP"), FCID("IDEP"), D_FCID, depth.entries);
  PutU32(FCID("BSPD"), FCID("ISPD"), D_FCID, speed.entries);
  PutU32(FCID("QBRG"), FCID("IBRG"), D_FCID, bearing.entries);
  const char* const* b[INFO_CHOICES_MAX] = {};
  const char* const* q[INFO_CHOICES_MAX] = {};
  const char* const* merged[INFO_CHOICES_MAX] = {};
  U32 bv[INFO_CHOICES_MAX] = {}, qv[INFO_CHOICES_MAX] = {}, mv[INFO_CHOICES_MAX] = {};
  // The second time as while the language turns wide: the English lists are
  // still built and compared as English (a wide reading of "Off" ran past it).
  for (const LANGUAGE eSetting : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
    // The language is set through SLNG, and then the wide-string layer is told to pick it up.
    PutU32(FCID("SLNG"), eSetting, D_UNKNOWN, nullptr);
    U_WSTRING_vUpdateCurrentLanguage();
    const U32 nb = vFetchAllBeginningWith('B', b, bv, 0);
    const U32 nq = vFetchAllBeginningWith('Q', q, qv, 0);
    // "Off" is in both lists but appears once, and the merged list stays sorted by title.
    const U32 n = vCombineChoices(q, qv, nq, b, bv, nb, merged, mv, 0);
    std::vector<std::string> got;
    for (U32 i = 0; i < n; i++) got.push_back(merged[i][0]);
    EXPECT_EQ((std::vector<std::string>{"Bearing", "Depth", "Off", "Speed"}), got);
    EXPECT_EQ((std::vector<U32>{FCID("QBRG"), FCID("BDEP"), 0, FCID("BSPD")}), std::vector<U32>(mv, mv + n));
  }
  // English is restored for the tests that follow.
  PutU32(FCID("SLNG"), LANGUAGE_ENGLISH, D_UNKNOWN, nullptr);
  U_WSTRING_vUpdateCurrentLanguage();
}

// ---------------------------------------------------------------------------
// Slots

class Slots : public rt::ReadoutsTest {};

// A failed fetch returns all ones, which differs from the 0 of a free slot.
U32 Slot(const char* key) {
  U32 value = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID_FromText(key), &value, nullptr, nullptr);
  return value;
}

TEST_F(Slots, IceModeRewritesTheDefaultsOverTheUsersChoice) {
  // With the INFO task started, the five slots hold their defaults.
  Start(rt::INFO);
  EXPECT_EQ((std::vector<U32>{FCID("BDEP"), FCID("BTMP"), FCID("BPOS"), FCID("BTMO"), FCID("BSPD")}),
            (std::vector<U32>{Slot("SIS1"), Slot("SIS2"), Slot("SIS3"), Slot("SIS4"), Slot("SIS5")}));
  GENERIC_MESSAGE* run = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  *run = {};
  run->Cmd = CMD_ID_RUN_SYSTEM;
  // The message runs the system. Sync then waits until the task has handled it.
  ASSERT_EQ(0, L_MBOX_Send(M_INFO, run, 3, 0));
  rt::Sync(M_INFO);
  // The user choice in slot 2 is made first. Ice mode then rewrites all five slots, so BSPD is
  // gone.
  H_DATABASE_bUpdateValueU32(FCID("SIS2"), FCID("BSPD"), P_NORMAL);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SICE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  rt::Sync(M_INFO);
  EXPECT_EQ((std::vector<U32>{FCID("BDEP"), FCID("BTMO"), FCID("BBAT"), FCID("BVLT"), FCID("BPOS")}),
            (std::vector<U32>{Slot("SIS1"), Slot("SIS2"), Slot("SIS3"), Slot("SIS4"), Slot("SIS5")}));
  // The battery readout is offered only now.
  const U32* values = nullptr;
  U32 n = 0;
  const char* const* const* choices = T_INFO_ppChoices('B', &values, &n);
  (void)choices;
  EXPECT_NE(values + n, std::find(values, values + n, FCID("BBAT")));
  // Leaving ice mode restores slot 2 to its default BTMP, not to the user's BSPD, and BBAT is no
  // longer offered.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SICE"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  rt::Sync(M_INFO);
  EXPECT_EQ(FCID("BTMP"), Slot("SIS2"));
  T_INFO_ppChoices('B', &values, &n);
  EXPECT_EQ(values + n, std::find(values, values + n, FCID("BBAT")));
}

// Writes the five slot keys as four-character ids, where 0 marks a free slot.
void SetSlots(U32 s1, U32 s2, U32 s3, U32 s4, U32 s5) {
  const U32 v[] = {s1, s2, s3, s4, s5};
  const char* keys[] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5"};
  for (int i = 0; i < 5; i++) PutU32(FCID_FromText(keys[i]), v[i], D_FCID);
}

TEST_F(Slots, ARequestedReadoutTakesTheNextFreeSlotFromItsWindowRound) {
  SetSlots(0, FCID("BTMP"), FCID("BPOS"), FCID("BTMO"), FCID("BDEP"));
  // Slot 1 is the only free slot, so the first request takes it.
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 4));
  EXPECT_EQ(FCID("BSPD"), Slot("SIS1"));
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 4));  // already shown: nothing moves
  EXPECT_EQ((std::vector<U32>{FCID("BSPD"), FCID("BTMP"), FCID("BPOS"), FCID("BTMO"), FCID("BDEP")}),
            (std::vector<U32>{Slot("SIS1"), Slot("SIS2"), Slot("SIS3"), Slot("SIS4"), Slot("SIS5")}));
  // With every slot taken, the request fails. Window 0 and window 6 also return false.
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BSTW"), 2));  // no free slot
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BSTW"), 0));
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BSTW"), 6));
}

TEST_F(Slots, ASixthRequestIsRefusedWithoutLookingAtTheSlots) {
  SetSlots(0, 0, 0, 0, 0);
  const FOURCHARID asked[] = {FCID("BR01"), FCID("BR02"), FCID("BR03"), FCID("BR04"), FCID("BR05")};
  // Each of the five requests takes a slot and is recorded.
  for (FOURCHARID id : asked) EXPECT_TRUE(U_INFO_bDisplayInInfoBox(id, 1));
  SetSlots(0, 0, 0, 0, 0);
  // SIS1 is free again, yet the sixth request fails. The refusal rests on the five recorded
  // requests, not on the slots.
  EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BR06"), 1));
  EXPECT_EQ(0u, Slot("SIS1"));
  // The five recorded ones come back in order.
  U_INFO_vReinitializeInfoBoxes();
  EXPECT_EQ((std::vector<U32>{asked[0], asked[1], asked[2], asked[3], asked[4]}),
            (std::vector<U32>{Slot("SIS1"), Slot("SIS2"), Slot("SIS3"), Slot("SIS4"), Slot("SIS5")}));
}

// The speed and the temperature tasks ask from their own threads.
TEST_F(Slots, RequestsFromTwoTasksAtOnceEachLandOnce) {
  // The test runs for a quarter of the stress time and for at least 20 rounds.
  const U64 ms = rt::StressMs(1) / 4;
  const U64 end = L_CLOCK_qwGetTimeInMicros() / 1000 + ms;
  U32 rounds = 0;
  while (L_CLOCK_qwGetTimeInMicros() / 1000 < end || rounds < 20) {
    SetSlots(0, 0, 0, 0, 0);
    // Without forgetting, two requests per round would reach the sixth request in round 3, and it
    // would be refused.
    U_INFO_vForgetRequests();
    std::thread speed([] { U_INFO_bDisplayInInfoBox(FCID("BSPD"), 4); });
    std::thread temp([] { U_INFO_bDisplayInInfoBox(FCID("BTMP"), 4); });
    speed.join();
    temp.join();
    const std::vector<U32> slots = {Slot("SIS1"), Slot("SIS2"), Slot("SIS3"), Slot("SIS4"), Slot("SIS5")};
    // Each readout must land exactly once, with the other three slots left free.
    ASSERT_EQ(1, std::count(slots.begin(), slots.end(), FCID("BSPD")));
    ASSERT_EQ(1, std::count(slots.begin(), slots.end(), FCID("BTMP")));
    ASSERT_EQ(3, std::count(slots.begin(), slots.end(), 0u));
    rounds++;
  }
}

}  // namespace
