// Name labels of waypoints, routes and tracks, the Korean and Chinese preset
// names a name may begin with, and the alphabets the name editors step
// through.

#include <string.h>

#include "g_string.h"
#include "t_nav_edit_int.h"
#include "u_language.h"
#include "u_wstring.h"
#include "ui_texts.h"

namespace {

// Codes from here up to PRESET_END_MARK count as presets; in Japanese a name that begins with one
// has it skipped when drawn.
constexpr U16 PRESET_FIRST = 0xFDD0;
constexpr U16 PRESET_END_MARK = 0xFDFF;
// The longest name a label shows; longer ones are cut.
constexpr U32 LABEL_MAX = 64;

// Row i holds code 0xFDD0 + i; the last row without text ends every search.
const CHINESE_WPT_TYPE s_atPresets[NAV_EDIT_PRESET_ROWS] = {
    {Wypt_Airport, 0xFDD0},  {Wypt_Anchor, 0xFDD1},       {Wypt_Base_Marine_Culture, 0xFDD2},
    {Wypt_Beverage, 0xFDD3}, {Wypt_Boat_Ramp, 0xFDD4},    {Wypt_Buoy, 0xFDD5},
    {Wypt_Camp, 0xFDD6},     {Wypt_Circle, 0xFDD7},       {Wypt_Danger, 0xFDD8},
    {Wypt_Diamond, 0xFDD9},  {Wypt_Drilling_Platform, 0xFDDA}, {Wypt_Duck, 0xFDDB},
    {Wypt_Fish, 0xFDDC},     {Wypt_Flag, 0xFDDD},         {Wypt_Gas, 0xFDDE},
    {Wypt_Home, 0xFDDF},     {Wypt_Hydrologic_Station, 0xFDE0}, {Wypt_Medical, 0xFDE1},
    {Wypt_Moor, 0xFDE2},     {Wypt_Pattern, 0xFDE3},      {Wypt_Phone, 0xFDE4},
    {Wypt_Pier, 0xFDE5},     {Wypt_Restaurant, 0xFDE6},   {Wypt_Rocks, 0xFDE7},
    {Wypt_Shower, 0xFDE8},   {Wypt_Slip, 0xFDE9},         {Wypt_Timber, 0xFDEA},
    {Wypt_Water, 0xFDEB},    {Wypt_Weeds, 0xFDEC},        {Wypt_Wreck, 0xFDED},
    {nullptr, PRESET_END_MARK}};

// A linear search that stops at the end row, so that row is never returned, and a code that no row
// holds gives null.
const CHINESE_WPT_TYPE* NAME_pFind(U16 u16Code) {
  for (const CHINESE_WPT_TYPE& row : s_atPresets) {
    if (row.sName == nullptr) return nullptr;
    if (row.u16Id == u16Code) return &row;
  }
  return nullptr;
}

// Reads two bytes as one character, high byte first: bytes 0xFD, 0xD5 give 0xFDD5, the buoy row's
// code.
U16 NAME_u16Unit(const char* p) { return (U16)(((U8)p[0] << 8) | (U8)p[1]); }

BOOLEAN NAME_bPresetLanguage(void) {
  const unsigned lang = nCurrentLanguage();
  return lang >= LANGUAGE_KOREAN && lang <= LANGUAGE_KOREAN + 2;
}

// The alphabet an editor of language nLang steps through.
const char* NAME_pAlphabet(U32 nLang, BOOLEAN bWide) {
  // A wide editor in the English interface always steps row 24 whatever nLang is; a language
  // beyond the table falls back to row 0.
  if (bWide && nCurrentLanguage() == LANGUAGE_ENGLISH) nLang = 24;
  return Alphabet[nLang < UI_TEXT_LANGUAGES ? nLang : 0];
}

}  // namespace

const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 index) {
  return index < NAV_EDIT_PRESET_ROWS ? &s_atPresets[index] : nullptr;
}

// The 2-pixel step for an unknown code matches the width T_NAV_EDIT_u32GetWidthChineseWypt gives
// it, so measuring and drawing agree.
void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, U16 u16Code) {
  const CHINESE_WPT_TYPE* pRow = NAME_pFind(u16Code);
  if (pRow == nullptr) {
    pAnchor->x += 2;
    return;
  }
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, (const BYTE*)pRow->sName[nCurrentLanguage()]);
}

U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16Code) {
  const CHINESE_WPT_TYPE* pRow = NAME_pFind(u16Code);
  return pRow == nullptr ? 2 : G_STRING_u32GetWidth(pFont, (const BYTE*)pRow->sName[nCurrentLanguage()]);
}

// In a preset language the first character always counts as a preset code: its text's width, or 2
// when no row holds it, plus the width of the rest from byte 2. An empty name is 0 wide.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pString) {
  if (pString == nullptr) return 0;
  if (!NAME_bPresetLanguage()) return G_STRING_u32GetWidth(pFont, pString);
  if (pString[0] == 0 && pString[1] == 0) return 0;
  const U16 code = NAME_u16Unit((const char*)pString);
  return T_NAV_EDIT_u32GetWidthChineseWypt(pFont, code) + G_STRING_u32GetWidth(pFont, pString + 2);
}

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pString, U32 u32Size, S32 nWidth) {
  pAnchor->y += 3;
  if (pString == nullptr) return;
  // A stored name may fill its field without a terminator; it is widened
  // here, in room for twice its length, and never where it is stored.
  char name[2 * LABEL_MAX + 2] = {};
  // At most 128 bytes are copied into 130 zeroed ones, so at least two zero bytes end the copy
  // whatever the stored name holds.
  memcpy(name, pString, u32Size < 2 * LABEL_MAX ? u32Size : 2 * LABEL_MAX);
  U_WSTRING_vReplaceNarrowWithWide(name, sizeof name);
  // y grows upward here: the anchor must lie between ClipBottom and ClipTop, and between the
  // clip's left and right edges.
  if (pAnchor->x < pDest->s32ClipLeft || pAnchor->x > pDest->s32ClipRight || pAnchor->y < pDest->s32ClipBottom ||
      pAnchor->y > pDest->s32ClipTop) {
    return;
  }
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    // A narrow language has no presets: the caller's width is the copy's
    // where the copy holds the whole name.
    const S32 w = nWidth >= 0 && u32Size < 2 * LABEL_MAX ? nWidth : (S32)G_STRING_u32GetWidth(pFont, (const BYTE*)name);
    if (pAnchor->x + w > pDest->s32ClipRight) return;
    char narrow[20] = {};
    U_WSTRING_vUnicode2Ascii(narrow, name, sizeof narrow, TRUE);
    G_STRING_vPut(pDest, colorFont, pAnchor, pFont, (const BYTE*)narrow);
    return;
  }
  const char* pDraw = name;
  U16 c = NAME_u16Unit(name);
  // Only in Japanese is a leading preset code skipped; drawing and the clip test then start at the
  // next character.
  if (nCurrentLanguage() == LANGUAGE_JAPANESE && c >= PRESET_FIRST && c <= PRESET_END_MARK) {
    pDraw += 2;
    c = NAME_u16Unit(pDraw);
  }
  // The right-edge test measures one character: the preset text of c, or 2 pixels for any other
  // character, rather than the whole label.
  if (pAnchor->x + (S32)T_NAV_EDIT_u32GetWidthChineseWypt(pFont, c) > pDest->s32ClipRight) return;
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, (const BYTE*)pDraw);
}

// ---------------------------------------------------------------------------
// Alphabets

U16 T_NAV_u16NextWCharInAlphabet(U32 nLang, U16 cThis) {
  // The alphabet is two-byte characters ended by a zero one. The last character wraps to the
  // first, as does an unknown cThis; with A, B, C, C gives A.
  const char* p = NAME_pAlphabet(nLang, TRUE);
  const U16 first = NAME_u16Unit(p);
  for (; NAME_u16Unit(p) != 0; p += 2) {
    if (NAME_u16Unit(p) == cThis) {
      const U16 next = NAME_u16Unit(p + 2);
      return next != 0 ? next : first;
    }
  }
  return first;
}

// One pass remembers the character seen last, and the first match past the start takes the one
// before it. A match at the start, or none, wraps to the last: with A, B, C, A gives C.
U16 T_NAV_u16PrevWCharInAlphabet(U32 nLang, U16 cThis) {
  const char* p = NAME_pAlphabet(nLang, TRUE);
  U16 last = 0, before = 0;
  BOOLEAN bFound = FALSE;
  for (const char* q = p; NAME_u16Unit(q) != 0; q += 2) {
    if (NAME_u16Unit(q) == cThis && !bFound && q != p) {
      before = last;
      bFound = TRUE;
    }
    last = NAME_u16Unit(q);
  }
  return bFound ? before : last;
}

char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis) {
  const char* p = NAME_pAlphabet(nLang, FALSE);
  // cThis 0 counts as absent, since strchr would otherwise find the terminator and step past it.
  const char* pAt = cThis != 0 ? strchr(p, cThis) : nullptr;
  return pAt != nullptr && pAt[1] != 0 ? pAt[1] : p[0];
}

char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis) {
  const char* p = NAME_pAlphabet(nLang, FALSE);
  const size_t n = strlen(p);
  if (n == 0) return 0;
  const char* pAt = cThis != 0 ? strchr(p, cThis) : nullptr;
  return pAt != nullptr && pAt != p ? pAt[-1] : p[n - 1];
}

// ---------------------------------------------------------------------------
// Case-insensitive compares

S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length) {
  // Only ASCII A-Z fold, by adding 32; other bytes compare unsigned. Only the sign is returned:
  // "Abc" against "abD" meets 'c' and 'd' and gives -1. A shared terminator, or u32Length equal
  // bytes, gives 0.
  for (U32 i = 0; i < u32Length; i++) {
    U8 a = (U8)s1[i], b = (U8)s2[i];
    if (a >= 'A' && a <= 'Z') a = (U8)(a + 32);
    if (b >= 'A' && b <= 'Z') b = (U8)(b + 32);
    if (a != b) return a > b ? 1 : -1;
    if (a == 0) return 0;
  }
  return 0;
}

S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2) {
  return T_NAV_EDIT_s32StrncmpIgnoreCase(s1, s2, 0xFFFFFFFFu);
}
