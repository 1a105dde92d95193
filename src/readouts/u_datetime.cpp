// The date and time screen. The edited fields are UTC (the clock the unit
// keeps); a date with month or day 0, as the screen opens, is refused rather
// than saved as some other day. Years run 2000 to 2038, as far as the
// board's 32-bit clock goes.

#include "u_datetime.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>

#include "color.h"
#include "g_box.h"
#include "g_icon.h"
#include "g_string.h"
#include "g_iconset.h"
#include "layer_id.h"
#include "linux_fs.h"
#include "linuxsvc.h"
#include "t_info.h"
#include "u_language.h"
#include "u_view.h"
#include "u_wstring.h"
#include "ui_texts.h"

constexpr U32 DATETIME_KEYS = 0xFFEF;
// Years are kept as offsets from 2000, so 38 is the year 2038; the save step adds 100 to make the
// struct tm year.
constexpr U32 DATETIME_LAST_YEAR = 38;

// eMenuState is the focused row or value; bConfirm is set while the save question is showing;
// bDateTimeChanged is set by any value step and cleared on save or discard.
typedef struct tag_DATE_TIME_MENU_CTRL {
  DATE_TIME_MENU_STATE eMenuState;
  BOOLEAN bConfirm;
  BOOLEAN bDateTimeChanged;
} DATE_TIME_MENU_CTRL;

static DATE_TIME_MENU_CTRL s_DateTimeMenuCtrl = {EDIT_TIME, FALSE, FALSE};
// The edited UTC fields; setup zeroes them all, so a new screen reads 00:00:00 00/00/00 until the
// user steps month and day up from 0.
static U32 s_u32Hours, s_u32Minutes, s_u32Seconds, s_u32Month, s_u32Day, s_u32Year;
// When set, a saved time goes to this callback instead of the system date call; nullptr (the start
// value) means the system date is set directly.
static void (*s_pfnClockSink)(S32) = nullptr;

void U_DATETIME_vSetClockSink(void (*pfnSink)(S32 s32Seconds)) { s_pfnClockSink = pfnSink; }

// Each value: where it is kept, and its range.
typedef struct tag_DATETIME_FIELD {
  DATE_TIME_MENU_STATE eState;
  U32* pu32Value;
  U32 u32Low;
  U32 u32High;
  const char* const* pName;
} DATETIME_FIELD;

// Low and high bounds are inclusive and stepping wraps between them; day allows 31 for every
// month.
static const DATETIME_FIELD s_aFields[] = {
    {EDIT_HOURS, &s_u32Hours, 0, 23, Hours},     {EDIT_MINUTES, &s_u32Minutes, 0, 59, Minutes},
    {EDIT_SECONDS, &s_u32Seconds, 0, 59, Seconds}, {EDIT_MONTH, &s_u32Month, 1, 12, Month},
    {EDIT_DAY, &s_u32Day, 1, 31, Day},            {EDIT_YEAR, &s_u32Year, 0, DATETIME_LAST_YEAR, Year},
};

// Returns nullptr for any state not in the table (the Time, Date and Save rows), which callers use
// to tell a row from a value.
static const DATETIME_FIELD* DATETIME_pField(DATE_TIME_MENU_STATE eState) {
  for (const DATETIME_FIELD& f : s_aFields) {
    if (f.eState == eState) return &f;
  }
  return nullptr;
}

// Both click helpers return TRUE, as every key path in this file does; good and bad outcomes
// differ only in which click semaphore is signalled.
static BOOLEAN DATETIME_bGood(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  return TRUE;
}

static BOOLEAN DATETIME_bBad(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return TRUE;
}

// Opens the screen on the Time row with a zeroed date, then registers the draw layer and the key
// sets that DATETIME_vClose later unregisters.
void U_DATETIME_vDateTimeSetup(void) {
  s_DateTimeMenuCtrl.bConfirm = FALSE;
  s_DateTimeMenuCtrl.eMenuState = EDIT_TIME;
  s_u32Hours = s_u32Minutes = s_u32Seconds = s_u32Month = s_u32Day = s_u32Year = 0;
  U_VIEW_bRegisterLayer(U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, DATETIME_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, HKEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

static void DATETIME_vClose(void) {
  U_VIEW_bUnRegisterLayer(DATETIME_MENU_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, DATETIME_KEYS);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, HKEY_MASK_CURSOR);
}

// FALSE, saving nothing, for a date that does not exist in the fields.
static BOOLEAN DATETIME_bSave(void) {
  // Refuses the zero month or day the screen opens with, so an unedited date cannot reach timegm.
  if (s_u32Month == 0 || s_u32Day == 0) return FALSE;
  struct tm tm = {};
  tm.tm_sec = (int)s_u32Seconds;
  tm.tm_min = (int)s_u32Minutes;
  tm.tm_hour = (int)s_u32Hours;
  tm.tm_mday = (int)s_u32Day;
  tm.tm_mon = (int)s_u32Month - 1;
  tm.tm_year = 100 + (int)s_u32Year;
  // Most of 2038 is beyond the board's 32-bit clock.
  const time_t t = timegm(&tm);
  if (t < 0 || t > 0x7FFFFFFF) return FALSE;
  const S32 s32Seconds = (S32)t;
  if (s_pfnClockSink != nullptr) {
    s_pfnClockSink(s32Seconds);
  } else {
    L_UTILS_vSetSysDate(s32Seconds);
  }
  return TRUE;
}

// Wraps at either end, e.g. hours 23 up gives 0, month 1 down gives 12, year 0 down gives 38; any
// step, even one that wraps back, marks the date as changed.
static BOOLEAN DATETIME_bStep(const DATETIME_FIELD* f, BOOLEAN bUp) {
  U32& v = *f->pu32Value;
  if (bUp) {
    v = v >= f->u32High ? f->u32Low : v + 1;
  } else {
    v = v <= f->u32Low ? f->u32High : v - 1;
  }
  s_DateTimeMenuCtrl.bDateTimeChanged = TRUE;
  return DATETIME_bGood();
}

static BOOLEAN DATETIME_bMove(DATE_TIME_MENU_STATE eState) {
  s_DateTimeMenuCtrl.eMenuState = eState;
  return DATETIME_bGood();
}

// North and south step a focused value or move between the Time, Date and Save rows; east and west
// move along a row or into and out of it, and east also saves while the question shows or Save is
// focused.
static BOOLEAN DATETIME_bCursor(CURSOR_POSITION eCursor) {
  DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
  const DATE_TIME_MENU_STATE s = c.eMenuState;
  const DATETIME_FIELD* f = DATETIME_pField(s);
  switch (eCursor) {
    case CURSOR_NORTH:
      if (f != nullptr) return DATETIME_bStep(f, TRUE);
      if (s == EDIT_SAVE) return DATETIME_bMove(EDIT_DATE);
      if (s == EDIT_DATE) return DATETIME_bMove(EDIT_TIME);
      return DATETIME_bBad();
    case CURSOR_SOUTH:
      if (f != nullptr) return DATETIME_bStep(f, FALSE);
      if (s == EDIT_TIME) return DATETIME_bMove(EDIT_DATE);
      if (s == EDIT_DATE) return DATETIME_bMove(EDIT_SAVE);
      return DATETIME_bBad();
    case CURSOR_EAST:
      // Saving needs an edit and a date that DATETIME_bSave accepts; otherwise a bad click leaves
      // the screen open with the confirm state as it was.
      if (c.bConfirm || s == EDIT_SAVE) {
        if (!c.bDateTimeChanged || !DATETIME_bSave()) return DATETIME_bBad();
        c.bConfirm = FALSE;
        c.bDateTimeChanged = FALSE;
        // Resets focus to the Time row before closing so the control state does not carry a Save
        // focus into the next use.
        c.eMenuState = EDIT_TIME;
        DATETIME_vClose();
        return DATETIME_bGood();
      }
      // The last value of each row jumps on: seconds to the Date row, year to Save; the Date row
      // enters its month.
      if (s == EDIT_SECONDS) return DATETIME_bMove(EDIT_DATE);
      if (s == EDIT_YEAR) return DATETIME_bMove(EDIT_SAVE);
      if (s == EDIT_DATE) return DATETIME_bMove(EDIT_MONTH);
      // Any other state moves to the next enum value, so this relies on the enum ordering each row
      // before its values.
      return DATETIME_bMove((DATE_TIME_MENU_STATE)(s + 1));
    case CURSOR_WEST:
      // West while the question shows discards the edit and closes without saving.
      if (c.bConfirm) {
        c.bConfirm = FALSE;
        c.bDateTimeChanged = FALSE;
        DATETIME_vClose();
        return DATETIME_bGood();
      }
      // The first value of each row returns to its row; other values step back by enum value, and
      // rows themselves give a bad click.
      if (s == EDIT_HOURS) return DATETIME_bMove(EDIT_TIME);
      if (s == EDIT_MONTH) return DATETIME_bMove(EDIT_DATE);
      if (f != nullptr) return DATETIME_bMove((DATE_TIME_MENU_STATE)(s - 1));
      return DATETIME_bBad();
    default:
      return DATETIME_bBad();
  }
}

BOOLEAN U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
  // Exit with no edit closes at once; with an edit it raises the save question instead of closing,
  // and a second exit on Save while asking gives a bad click.
  if (pMsg->key == HKEY_MASK_EXIT) {
    if (c.eMenuState == EDIT_SAVE && c.bConfirm) return DATETIME_bBad();
    // States after EDIT_YEAR in enum order swallow exit without closing or asking.
    if (c.eMenuState > EDIT_YEAR) return TRUE;
    if (!c.bDateTimeChanged) {
      DATETIME_vClose();
      return TRUE;
    }
    c.bConfirm = TRUE;
    return DATETIME_bGood();
  }
  if (pMsg->key != HKEY_MASK_CURSOR) return DATETIME_bBad();
  // Cursor key releases are consumed silently; only presses act.
  if (pMsg->state != KEY_DOWN) return TRUE;
  return DATETIME_bCursor(pMsg->cursor);
}

// ---------------------------------------------------------------------------
// Drawing

constexpr S32 DATETIME_X = 288;
constexpr S32 DATETIME_Y = 105;
constexpr U32 DATETIME_W = 384;
constexpr U32 DATETIME_H = 269;
constexpr S32 DATETIME_MARGIN = 8;
constexpr S32 DATETIME_TITLE_X = 12;
constexpr S32 DATETIME_INSET = 6;
constexpr U32 DATETIME_ROW_H = 35;
// The value boxes hold the widest two digits with a few pixels either side;
// the gaps hold a separator. The label boxes take what is left of the row.
constexpr S32 DATETIME_VALUE_W = 66;
constexpr U32 DATETIME_VALUE_H = 65;
constexpr S32 DATETIME_VALUE_GAP = 16;
// 3 * 66 + 2 * 16 = 230 pixels for the three values; they start at 384 - 8 - 230 = 146, leaving a
// 146 - 16 = 130 pixel label box.
constexpr S32 DATETIME_VALUES_W = 3 * DATETIME_VALUE_W + 2 * DATETIME_VALUE_GAP;
constexpr S32 DATETIME_VALUES_X = (S32)DATETIME_W - DATETIME_MARGIN - DATETIME_VALUES_W;
constexpr U32 DATETIME_LABEL_W = DATETIME_VALUES_X - 2 * DATETIME_MARGIN;
// A value's name goes under its box, where it may be wider than the box.
constexpr S32 DATETIME_NAME_DROP = 17;
constexpr S32 DATETIME_TEXT_X = 60;
constexpr S32 DATETIME_ANSWER_GAP = 16;

// Widths a text may take before falling back to the smaller font: title 360, row label 118, Save
// label 356, value names 230, question 316.
U32 U_DATETIME_u32TitleRoom(void) { return DATETIME_W - 2 * DATETIME_TITLE_X; }
U32 U_DATETIME_u32LabelRoom(void) { return DATETIME_LABEL_W - 2 * DATETIME_INSET; }
U32 U_DATETIME_u32SaveRoom(void) { return DATETIME_W - 2 * DATETIME_MARGIN - 2 * DATETIME_INSET; }
U32 U_DATETIME_u32NameRoom(void) { return DATETIME_VALUES_W; }
U32 U_DATETIME_u32QuestionRoom(void) { return DATETIME_W - DATETIME_MARGIN - DATETIME_TEXT_X; }

static U32 DATETIME_u32Width(const FONT_DEF* pFont, const char* pcText) {
  return G_STRING_u32GetWidth(pFont, (const BYTE*)pcText);
}

// The answers end the question panel's first line, right-aligned; where the
// first of them starts, from the panel's left edge.
static S32 DATETIME_s32AnswersX(U32 nLang) {
  const FONT_DEF* pFont = T_INFO_pFont(17);
  // The first line ends 8 pixels from the right edge as "No", a 16-pixel gap, then "Yes", so the
  // start moves left as the translations get wider.
  return (S32)DATETIME_W - DATETIME_MARGIN - (S32)DATETIME_u32Width(pFont, Yes[nLang]) - DATETIME_ANSWER_GAP -
         (S32)DATETIME_u32Width(pFont, No[nLang]);
}

U32 U_DATETIME_u32ConfirmRoom(void) {
  // Room for "Confirm:" between the text column and the answers; clamped at 0 so very wide answers
  // cannot give a negative, wrapped width.
  return (U32)std::max(0, DATETIME_s32AnswersX(nCurrentLanguage()) - DATETIME_ANSWER_GAP - DATETIME_TEXT_X);
}

// The 17-point font, or the 14-point one for a text too wide for the room.
static const FONT_DEF* DATETIME_pFont(const char* pcText, U32 u32Room) {
  const FONT_DEF* pFont = T_INFO_pFont(17);
  // Only falls back by one size; a text still too wide for the room at 14 points is drawn anyway.
  return DATETIME_u32Width(pFont, pcText) <= u32Room ? pFont : T_INFO_pFont(14);
}

static void DATETIME_vText(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  POINT pt = {x, y};
  G_STRING_vPut(pBitmap, COLOR_colEntry(35), &pt, pFont, (const BYTE*)pcText);
}

// An ASCII text, widened in a wide language, centred on x.
static void DATETIME_vAscii(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pcAscii) {
  char text[16];
  // Converts through a fixed 16-byte buffer, so only short texts such as the two digits and
  // separators pass through here.
  U_WSTRING_vAscii2Unicode(text, pcAscii, sizeof text - 2, FALSE);
  DATETIME_vText(pBitmap, x - (S32)DATETIME_u32Width(pFont, text) / 2, y, pFont, text);
}

static void DATETIME_vFrame(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h, BOOLEAN bFilled) {
  const POINT pt = {x, y};
  // The focused box is filled before its outline is drawn so the outline stays on top of the fill.
  if (bFilled) G_BOX_vDrawFilled(pBitmap, COLOR_colEntry(64), &pt, w, h);
  G_BOX_vDraw(pBitmap, COLOR_colEntry(67), &pt, w, h);
}

// A row: its label box, and its three value boxes with separators. The
// focused value's name is centred under its box, kept within the three.
static void DATETIME_vRow(BITMAP* pBitmap, S32 y, const char* const* pLabel, DATE_TIME_MENU_STATE eRow,
                          const DATE_TIME_MENU_STATE* pValues, char cSeparator, U32 nLang) {
  const DATE_TIME_MENU_STATE s = s_DateTimeMenuCtrl.eMenuState;
  const char* pcLabel = pLabel[nLang];
  // A row with no values (Save) spans the whole width, so it gets the wider room.
  const U32 u32Room = pValues != nullptr ? U_DATETIME_u32LabelRoom() : U_DATETIME_u32SaveRoom();
  const FONT_DEF* pLabelFont = DATETIME_pFont(pcLabel, u32Room);
  // The label box grows to fit a label that is still wider than the room at 14 points, rather than
  // letting the text spill past the frame.
  const U32 u32LabelW = std::max(DATETIME_LABEL_W, DATETIME_u32Width(pLabelFont, pcLabel) + 2 * DATETIME_INSET);
  DATETIME_vFrame(pBitmap, DATETIME_X + DATETIME_MARGIN, y, u32LabelW, DATETIME_ROW_H, s == eRow);
  DATETIME_vText(pBitmap, DATETIME_X + DATETIME_MARGIN + DATETIME_INSET, y + 8, pLabelFont, pcLabel);
  if (pValues == nullptr) return;
  const S32 left = DATETIME_X + DATETIME_VALUES_X;
  for (int i = 0; i < 3; i++) {
    const DATETIME_FIELD* f = DATETIME_pField(pValues[i]);
    const S32 x = left + i * (DATETIME_VALUE_W + DATETIME_VALUE_GAP);
    DATETIME_vFrame(pBitmap, x, y - 15, DATETIME_VALUE_W, DATETIME_VALUE_H, s == pValues[i]);
    char digits[4];
    // The modulo keeps the text to two digits, which with the terminator fits the four-byte
    // buffer.
    snprintf(digits, sizeof digits, "%02u", (unsigned)(*f->pu32Value % 100));
    DATETIME_vAscii(pBitmap, x + DATETIME_VALUE_W / 2, y + 8, T_INFO_pFont(38), digits);
    if (s == pValues[i]) {
      const FONT_DEF* pSmall = T_INFO_pFont(14);
      const S32 w = (S32)DATETIME_u32Width(pSmall, f->pName[nLang]);
      // Keeps a wide name within the three boxes, e.g. a 100-pixel name under the first box would
      // start at left - 17 and is moved to left.
      const S32 nameX = std::clamp(x + (DATETIME_VALUE_W - w) / 2, left, left + DATETIME_VALUES_W - w);
      DATETIME_vText(pBitmap, nameX, y - 15 - DATETIME_NAME_DROP, pSmall, f->pName[nLang]);
    }
    if (i < 2) {
      const char separator[2] = {cSeparator, 0};
      DATETIME_vAscii(pBitmap, x + DATETIME_VALUE_W + DATETIME_VALUE_GAP / 2, y + 8, T_INFO_pFont(21), separator);
    }
  }
}

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  const U32 nLang = nCurrentLanguage();
  const POINT corner = {DATETIME_X, DATETIME_Y};
  // The fill is drawn first and then two outlines, one pixel apart, for a double border.
  G_BOX_vDrawRoundedFilled(pBitmap, COLOR_colEntry(129), &corner, DATETIME_W, DATETIME_H, 2);
  const POINT inner = {DATETIME_X + 1, DATETIME_Y + 1};
  G_BOX_vDrawRounded(pBitmap, COLOR_colEntry(67), &corner, DATETIME_W, DATETIME_H, 2);
  G_BOX_vDrawRounded(pBitmap, COLOR_colEntry(67), &inner, DATETIME_W - 2, DATETIME_H - 2, 2);
  DATETIME_vText(pBitmap, DATETIME_X + DATETIME_TITLE_X, DATETIME_Y + (S32)DATETIME_H - 32, T_INFO_pFont(21),
                 Enter_Time_and_Date[nLang]);
  static const DATE_TIME_MENU_STATE s_aTime[] = {EDIT_HOURS, EDIT_MINUTES, EDIT_SECONDS};
  static const DATE_TIME_MENU_STATE s_aDate[] = {EDIT_MONTH, EDIT_DAY, EDIT_YEAR};
  // The drawing's y grows upwards: Time on top, Save at the bottom, each
  // value row with room for a name below it.
  DATETIME_vRow(pBitmap, DATETIME_Y + 178, Time, EDIT_TIME, s_aTime, ':', nLang);
  DATETIME_vRow(pBitmap, DATETIME_Y + 88, Date, EDIT_DATE, s_aDate, '/', nLang);
  DATETIME_vRow(pBitmap, DATETIME_Y + 12, Save, EDIT_SAVE, nullptr, 0, nLang);
  if (!s_DateTimeMenuCtrl.bConfirm) return;
  // The question has the second line to itself; the answers follow
  // "Confirm:" on the first.
  const S32 y = DATETIME_Y - 71;
  const POINT panel = {DATETIME_X, y};
  G_BOX_vDrawFilled(pBitmap, COLOR_colEntry(129), &panel, DATETIME_W, 69);
  G_BOX_vDraw(pBitmap, COLOR_colEntry(67), &panel, DATETIME_W, 69);
  const POINT icon = {DATETIME_X + DATETIME_MARGIN, y + 12};
  G_ICON_vPut(pBitmap, &confirm_icon, &icon);
  const FONT_DEF* pFont = T_INFO_pFont(17);
  DATETIME_vText(pBitmap, DATETIME_X + DATETIME_TEXT_X, y + 40, pFont, Confirm_Colon[nLang]);
  // The question may drop to 14 points to fit; "Confirm:" and the answers stay at 17 points,
  // matching the font used to place the answers.
  DATETIME_vText(pBitmap, DATETIME_X + DATETIME_TEXT_X, y + 12,
                 DATETIME_pFont(Save_Changes[nLang], U_DATETIME_u32QuestionRoom()), Save_Changes[nLang]);
  const S32 answers = DATETIME_X + DATETIME_s32AnswersX(nLang);
  DATETIME_vText(pBitmap, answers, y + 40, pFont, No[nLang]);
  // "Yes" follows "No" after the same gap that DATETIME_s32AnswersX assumes, so the pair ends at
  // the right margin.
  DATETIME_vText(pBitmap, answers + (S32)DATETIME_u32Width(pFont, No[nLang]) + DATETIME_ANSWER_GAP, y + 40, pFont,
                 Yes[nLang]);
}
