// The instrumentation layers: what the readouts look like on each view. By
// SDBO a view gets the data-box column at its left edge or light overlays of
// outlined text over its picture, and in either case the cursor bar and,
// while navigating, the man-overboard or waypoint bar. All of it runs in the
// view task and reads its values from the database on every draw.

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "astro.h"
#include "color.h"
#include "g_box.h"
#include "g_circle.h"
#include "g_fonts.h"
#include "g_icon.h"
#include "g_iconset.h"
#include "g_line.h"
#include "g_string.h"
#include "g_truetype.h"
#include "l_hook.h"
#include "t_info.h"
#include "t_nav_twr.h"
#include "u_convert.h"
#include "u_infobox_text.h"
#include "u_language.h"
#include "u_view.h"
#include "u_viewarea.h"
#include "u_wstring.h"
#include "ui_texts.h"

// Screen geometry: 800 columns, boxes 96 rows apart, a 160-wide column. The top box sits at row
// 385 and slot k at 385 - 96k, which for five slots gives 385, 289, 193, 97 and 1. The cursor bar
// is at row 421.
constexpr S32 INFO_SCREEN_WIDTH = 800;
constexpr S32 INFO_BOX_PITCH = 96;
constexpr S32 INFO_COLUMN_BOX_WIDTH = 160;
constexpr S32 INFO_TOP_BOX_Y = 385;
constexpr S32 INFO_CURSOR_BAR_Y = 421;
// Rows the sonar view's frequency label takes at the bottom left.
constexpr S32 INFO_CHIRP_LABEL_ROWS = 24;


static void INFO_vFill(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  // Empty or negative sizes draw nothing. The colour is a palette entry number.
  if (w <= 0 || h <= 0) return;
  const POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, COLOR_colEntry(u32Entry), &pt, (U32)w, (U32)h);
}

static void INFO_vHLine(BITMAP* pBitmap, U32 u32Entry, S32 x0, S32 x1, S32 y) {
  POINT a = {x0, y};
  POINT b = {x1, y};
  G_LINE_vDraw(pBitmap, COLOR_colEntry(u32Entry), &a, &b);
}

static void INFO_vVLine(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y0, S32 y1) {
  POINT a = {x, y0};
  POINT b = {x, y1};
  G_LINE_vDraw(pBitmap, COLOR_colEntry(u32Entry), &a, &b);
}

static BOOLEAN INFO_bFetchValid(FOURCHARID id, DB_DATA_TYPE* pValue) {
  BOOLEAN bValid = FALSE;
  // TRUE only when the item is fetched and marked valid.
  return H_DATABASE_bFetch(id, pValue, &bValid, nullptr) && bValid;
}


static BOOLEAN INFO_bIce(void) {
  BOOLEAN bIce = FALSE;
  // Ice mode is off when SICE cannot be fetched.
  return H_DATABASE_bFetchBoolean(FCID("SICE"), &bIce, nullptr, nullptr) && bIce;
}

static BOOLEAN INFO_bInList(S32 view, const S32* list, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (list[i] == view) return TRUE;
  }
  return FALSE;
}

// View numbers that take the sonar overlay; the next list holds the chart overlay views.
static const S32 s_anSonarOverlayViews[] = {21, 22, 24, 28, 29, 30, 32, 33, 38, 39, 40,
                                            48, 49, 50, 57, 61, 62, 63, 64, 67};
static const S32 s_anChartOverlayViews[] = {47, 51, 52, 53, 54, 55, 56, 65, 160};
// Views whose overlay shows no clock.
static const S32 s_anNoClockViews[] = {36, 38, 39};

static BOOLEAN INFO_bSonarOverlayView(S32 view) {
  return INFO_bInList(view, s_anSonarOverlayViews, sizeof s_anSonarOverlayViews / sizeof s_anSonarOverlayViews[0]);
}
static BOOLEAN INFO_bChartOverlayView(S32 view) {
  return INFO_bInList(view, s_anChartOverlayViews, sizeof s_anChartOverlayViews / sizeof s_anChartOverlayViews[0]);
}

// The live item a readout names, 0 when there is none.
static FOURCHARID INFO_fcidLiveItem(FOURCHARID readout) {
  // A readout item holds the FCID of the live item it shows. 0 means the readout cannot be read.
  U32 live = 0;
  if (!H_DATABASE_bFetchU32(readout, &live, nullptr, nullptr)) return 0;
  return live;
}

// ---------------------------------------------------------------------------
// Overlay lines: outlined text, a value's whole part large, its tenths by
// SFMT, then its units

struct INFO_OVERLAY {
  // Target bitmap of every text and icon on the overlay.
  BITMAP* pBitmap;
  // Fill of the text, from the view's overlay colour.
  COLOR colorText;
  // Outline colour, also used as the rim of the moon.
  COLOR colorOutline;
  // Pen position of the current line. Callers move y between lines.
  S32 x;
  S32 y;
};

static void INFO_vOverlayBegin(INFO_OVERLAY* o, BITMAP* pBitmap, LAYER_ID eView, S32 y) {
  U32 outline = 0;
  // The text colour is returned and the outline colour comes back through outline, both as palette
  // entries.
  const U32 text = T_INFO_u32GetDataBoxOverlayColor(eView, &outline);
  o->pBitmap = pBitmap;
  o->colorText = COLOR_colEntry(text);
  o->colorOutline = COLOR_colEntry(outline);
  o->x = 10;
  // The chirp label takes the first rows. The radar layout below takes them back because it stacks
  // its lines the other way.
  o->y = y + (T_INFO_bChirpLabelOn() ? INFO_CHIRP_LABEL_ROWS : 0);
}

static void INFO_vOverlayText(INFO_OVERLAY* o, POINT* pt, const FONT_DEF* pFont, const char* sText) {
  G_STRING_vPutWithOutline(o->pBitmap, o->colorText, pt, pFont, (const BYTE*)sText, o->colorOutline);
}

// One text of an overlay line, drawn dx pixels after the one before.
struct INFO_PART {
  // Font the text is drawn in.
  const FONT_DEF* pFont;
  const char* pText;
  // Pixels between the end of the previous text and this one.
  S32 dx;
};

// Asked before an overlay line is drawn, with the box of anything it draws
// beside its texts (an icon; w 0 for none): FALSE when a window would cut
// the line, which is then not drawn at all.
static BOOLEAN INFO_bOverlayLineShown(const INFO_OVERLAY* o, S32 x, const INFO_PART* aParts, U32 u32Parts,
                                      VIEWAREA_BOX extra) {
  // Bounds start from the extra box. bAny tells whether they hold anything yet.
  S32 left = extra.x, right = extra.x + extra.w, bottom = extra.y, top = extra.y + extra.h;
  BOOLEAN bAny = extra.w > 0;
  for (U32 i = 0; i < u32Parts; i++) {
    // Each text starts dx after the end of the one before. The end is found by adding the text's
    // width further down.
    x += aParts[i].dx;
    G_TEXT_BOX ink;
    if (G_TRUETYPE_M_bInkBox(aParts[i].pText, aParts[i].pFont, &ink)) {
      // The outline reaches a pixel further each way.
      const S32 l = x + ink.left - 1, r = x + ink.right + 2, b = o->y + ink.bottom - 1, t = o->y + ink.top + 2;
      // The first ink box replaces the bounds when nothing is held yet; later ones widen them.
      left = bAny && left < l ? left : l;
      right = bAny && right > r ? right : r;
      bottom = bAny && bottom < b ? bottom : b;
      top = bAny && top > t ? top : t;
      bAny = TRUE;
    }
    x += (S32)G_STRING_u32GetWidth(aParts[i].pFont, (const BYTE*)aParts[i].pText);
  }
  // A line with no ink and no extra box is not stopped by any window.
  if (!bAny) return TRUE;
  // The box is given as left, bottom, width and height.
  const VIEWAREA_BOX box = {left, bottom, right - left, top - bottom};
  return U_VIEWAREA_bReadout(&box);
}

static void INFO_vOverlayParts(INFO_OVERLAY* o, S32 x, const INFO_PART* aParts, U32 u32Parts) {
  POINT pt = {x, o->y};
  for (U32 i = 0; i < u32Parts; i++) {
    pt.x += aParts[i].dx;
    INFO_vOverlayText(o, &pt, aParts[i].pFont, aParts[i].pText);
  }
}

// An overlay line of texts, whole or not at all.
static void INFO_vOverlayLine(INFO_OVERLAY* o, const INFO_PART* aParts, U32 u32Parts) {
  // A zero box with width 0 means no extra drawing beside the texts.
  if (INFO_bOverlayLineShown(o, o->x, aParts, u32Parts, {0, 0, 0, 0})) INFO_vOverlayParts(o, o->x, aParts, u32Parts);
}

// An ASCII text in the current language's form.
static void INFO_vWide(char* s) { U_WSTRING_vReplaceNarrowWithWide(s, INFO_VALUE_SIZE); }

// A number's text as an overlay line draws it: its whole part, the point and
// tenths by SFMT, then the units. ASCII in; drawn in the language's form.
static void INFO_vOverlayNumber(INFO_OVERLAY* o, char* text, const FONT_DEF* pWhole, const char* sUnits) {
  // The tenths keep their point, so "12.3" splits into "12" and ".3".
  char* point = strchr(text, '.');
  char tenths[INFO_VALUE_SIZE] = {};
  if (point != nullptr) {
    strcpy(tenths, point);
    *point = 0;
  }
  // SFMT falls back to small tenths when it is unset.
  const DIGITS_FORMAT eFormat = (DIGITS_FORMAT)T_INFO_u32Setting(FCID("SFMT"), SMALL_TENTHS);
  INFO_vWide(text);
  INFO_vWide(tenths);
  // Large tenths use the whole-part font and small ones size 32. The units use size 21, two pixels
  // after the number.
  const INFO_PART parts[] = {{pWhole, text, 0},
                             {eFormat == LARGE_TENTHS ? pWhole : T_INFO_pFont(32), tenths, 0},
                             {T_INFO_pFont(21), sUnits, 2}};
  // With no tenths the line is the whole part and units. The text was already rounded to a tenth,
  // so 12.96 shows "13" but 12.94 shows "12".
  if (eFormat == NO_TENTHS) {
    const INFO_PART whole[] = {parts[0], parts[2]};
    INFO_vOverlayLine(o, whole, 2);
  } else {
    INFO_vOverlayLine(o, parts, 3);
  }
}

static void INFO_vOverlayValue(INFO_OVERLAY* o, double dValue, const FONT_DEF* pWhole, const char* sUnits) {
  char text[INFO_VALUE_SIZE] = {};
  // Every overlay value is rounded to one decimal before it is split.
  snprintf(text, sizeof text, "%0.1f", dValue);
  INFO_vOverlayNumber(o, text, pWhole, sUnits);
}

static BOOLEAN INFO_bReadoutValue(FOURCHARID readout, double* pd) {
  DB_DATA_TYPE value = {};
  const FOURCHARID live = INFO_fcidLiveItem(readout);
  if (live == 0 || !INFO_bFetchValid(live, &value)) return FALSE;
  *pd = value.fVal;
  return TRUE;
}

static BOOLEAN INFO_bOverlayClock(INFO_OVERLAY* o) {
  DB_DATA_TYPE now = {};
  // No clock is drawn unless IDTM is valid. The line then shows hours, minutes and the AM/PM mark
  // as SITF sets.
  if (!INFO_bFetchValid(FCID("IDTM"), &now)) return FALSE;
  char text[INFO_VALUE_SIZE] = {};
  T_INFO_vFormatTime((time_t)now.u32Val, FALSE, TRUE, text, nullptr, nullptr);
  const INFO_PART part = {T_INFO_pFont(32), text, 0};
  INFO_vOverlayLine(o, &part, 1);
  return TRUE;
}

// The outlined lines of a readout in the unit its setting picks: the first
// listed unit equal to the setting, else the last one.
struct INFO_OVERLAY_LINE {
  // Readout item whose live item is shown.
  FOURCHARID readout;
  // Setting that picks the unit.
  FOURCHARID unitSetting;
  DATA_TYPE type;
  // Font size of the number.
  U32 u32Points;
  // How many entries of aeUnits and apText are in use.
  U32 u32Units;
  UNIT_TYPE aeUnits[3];
  // Units texts by language, paired with aeUnits.
  const char* const* apText[3];
};
static const INFO_OVERLAY_LINE s_sTemperatureLine = {
    FCID("BTMP"), FCID("SUTE"), D_TEMPERATURE, 44, 2, {U_FAHRENHEIT, U_CELSIUS}, {Degrees_F, Degrees_C}};
static const INFO_OVERLAY_LINE s_sSpeedLine = {
    FCID("BSPD"), FCID("SUSP"), D_SPEED, 44, 3, {U_KNOTS, U_KPH, U_MPH}, {kts_LC, kph_LC, mph_LC}};
static const INFO_OVERLAY_LINE s_sDepthLine = {
    FCID("BDEP"), FCID("SUDP"), D_DEPTH, 62, 3, {U_FEET, U_FATHOMS, U_METRES}, {ft, fthm, m}};

static BOOLEAN INFO_bOverlayLine(INFO_OVERLAY* o, const INFO_OVERLAY_LINE& line, U32 nLang) {
  double d = 0;
  const BOOLEAN bValue = INFO_bReadoutValue(line.readout, &d);
  // Only the depth readout can qualify, because T_INFO_bNoDepth answers only for IDEP. It is then
  // drawn as dashes rather than skipped.
  const BOOLEAN bNoDepth = !bValue && T_INFO_bNoDepth(INFO_fcidLiveItem(line.readout));
  if (!bValue && !bNoDepth) return FALSE;
  const U32 setting = T_INFO_u32Setting(line.unitSetting, U_NONE);
  U32 i = 0;
  while (i + 1 < line.u32Units && line.aeUnits[i] != setting) i++;
  if (bNoDepth) {
    // The dashes have no point, so the tenths part is an empty text.
    char dashes[INFO_VALUE_SIZE] = "--";
    INFO_vOverlayNumber(o, dashes, T_INFO_pFont(line.u32Points), line.apText[i][nLang]);
  } else {
    INFO_vOverlayValue(o, dConvertFromInternal(d, line.type, line.aeUnits[i]), T_INFO_pFont(line.u32Points),
                       line.apText[i][nLang]);
  }
  return TRUE;
}

static BOOLEAN INFO_bOverlayTemperature(INFO_OVERLAY* o, U32 nLang) { return INFO_bOverlayLine(o, s_sTemperatureLine, nLang); }
static BOOLEAN INFO_bOverlaySpeed(INFO_OVERLAY* o, U32 nLang) { return INFO_bOverlayLine(o, s_sSpeedLine, nLang); }
static BOOLEAN INFO_bOverlayDepth(INFO_OVERLAY* o, U32 nLang) { return INFO_bOverlayLine(o, s_sDepthLine, nLang); }

static BOOLEAN INFO_bOverlayHeading(INFO_OVERLAY* o, U32 nLang) {
  double d = 0;
  if (!INFO_bReadoutValue(FCID("BHDG"), &d)) return FALSE;
  if (T_INFO_u32Setting(FCID("SUHD"), U_DEG_TRUE) == U_DEG_MAGNETIC) {
    float variation = 0;
    // An unreadable variation leaves the true heading in place. The units text is always that of
    // U_DEG_TRUE.
    if (H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, nullptr, nullptr)) d = fmod(d + 360.0 - variation, 360.0);
  }
  if (d >= 359.5) d = 0;
  char text[INFO_VALUE_SIZE] = {};
  snprintf(text, sizeof text, "%0.0f", d);
  INFO_vWide(text);
  const INFO_PART parts[] = {{T_INFO_pFont(44), text, 0},
                             {T_INFO_pFont(21), H_DATABASE_pcUnitsString(U_DEG_TRUE, nLang), 2}};
  INFO_vOverlayLine(o, parts, 2);
  return TRUE;
}

static BOOLEAN INFO_bOverlayDistanceToGo(INFO_OVERLAY* o, U32 nLang) {
  DB_DATA_TYPE value = {};
  // Distance to go is drawn only while navigating and while IDTG is valid.
  if (!T_INFO_bNavigating() || !INFO_bFetchValid(FCID("IDTG"), &value)) return FALSE;
  // The menu offers nautical miles as nautical miles with feet or with
  // metres for short distances: both are nautical miles here, named "nm",
  // where they fell to statute miles.
  const U32 unit = T_INFO_u32Setting(FCID("SUDS"), U_STAT_MILES);
  const BOOLEAN bNautical = unit == U_NAUT_MILES || unit == U_NAUT_MILES_FT || unit == U_NAUT_MILES_M;
  // For example, U_NAUT_MILES_FT is converted as U_NAUT_MILES and labelled with U_NAUT_MILES_M's
  // text. Km stays km, and any other setting becomes statute miles.
  const UNIT_TYPE u = bNautical ? U_NAUT_MILES : unit == U_KM ? U_KM : U_STAT_MILES;
  INFO_vOverlayValue(o, dConvertFromInternal(value.fVal, D_DISTANCE, u), T_INFO_pFont(44),
                     H_DATABASE_pcUnitsString(bNautical ? U_NAUT_MILES_M : u, nLang));
  return TRUE;
}

void T_INFO_vDrawSonarDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  // Each shown line moves the next by its pitch, 39 after the clock and 51 after the others. A
  // line not drawn leaves no gap.
  if (T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  const U32 nLang = nCurrentLanguage();
  INFO_OVERLAY o;
  INFO_vOverlayBegin(&o, pBitmap, eView, 12);
  // The clock is left out on chart overlay views while navigating, and on the no-clock views
  // always.
  const BOOLEAN bClockHidden =
      (T_INFO_bNavigating() && INFO_bChartOverlayView(eView)) ||
      INFO_bInList(eView, s_anNoClockViews, sizeof s_anNoClockViews / sizeof s_anNoClockViews[0]);
  if (!bClockHidden && INFO_bOverlayClock(&o)) o.y += 39;
  if (INFO_bOverlayTemperature(&o, nLang)) o.y += 51;
  if (INFO_bOverlaySpeed(&o, nLang)) o.y += 51;
  INFO_bOverlayDepth(&o, nLang);
}

void T_INFO_vDrawChartDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  if (T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  const U32 nLang = nCurrentLanguage();
  INFO_OVERLAY o;
  if (eView == RADAR_VIEW_PRIORITY) {
    // The radar view stacks lines the other way from row 408. With ICAC on it starts at 363,
    // leaving 45 rows for the cursor bar.
    INFO_vOverlayBegin(&o, pBitmap, eView, 408 - (T_INFO_bFCIDNonZero(FCID("ICAC")) ? 45 : 0));
    o.y -= T_INFO_bChirpLabelOn() ? INFO_CHIRP_LABEL_ROWS : 0;
    if (INFO_bOverlayDepth(&o, nLang)) o.y -= 52;
    if (INFO_bOverlaySpeed(&o, nLang)) o.y -= 52;
    if (INFO_bOverlayHeading(&o, nLang)) o.y -= 52;
    // The last radar line is the distance to go while navigating and the clock otherwise.
    if (T_INFO_bNavigating()) {
      INFO_bOverlayDistanceToGo(&o, nLang);
    } else {
      INFO_bOverlayClock(&o);
    }
    return;
  }
  // Instrument views start at row 99 and others at 13. The clock is shown only when not
  // navigating.
  INFO_vOverlayBegin(&o, pBitmap, eView, U_VIEW_bIsInstrumentView(eView) ? 99 : 13);
  if (!T_INFO_bNavigating() && INFO_bOverlayClock(&o)) o.y += 40;
  if (INFO_bOverlayDistanceToGo(&o, nLang)) o.y += 52;
  if (INFO_bOverlayHeading(&o, nLang)) o.y += 52;
  if (INFO_bOverlaySpeed(&o, nLang)) o.y += 52;
  INFO_bOverlayDepth(&o, nLang);
}

// The local calendar date and minutes of the day of a POSIX time, by SLTZ
// and SDST; the zone in hours in *pdZone.
static void INFO_vLocalDate(time_t now, U32* py, U32* pm, U32* pd, S32* pnMinutes, double* pdZone) {
  S32 zone = 0;
  BOOLEAN bDst = FALSE;
  // An unreadable zone or DST setting counts as 0 or off. For example, SLTZ -300 gives an offset
  // of -18000 s and a zone of -5.0.
  H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("SDST"), &bDst, nullptr, nullptr);
  const S32 offset = zone * 60 + (bDst ? 3600 : 0);
  const time_t local = now + offset;
  struct tm t = {};
  gmtime_r(&local, &t);
  *py = (U32)t.tm_year + 1900;
  *pm = (U32)t.tm_mon + 1;
  *pd = (U32)t.tm_mday;
  *pnMinutes = t.tm_hour * 60 + t.tm_min;
  *pdZone = offset / 3600.0;
}

// A moon of the phase: dark for new, lit for full, half for the quarters.
static void INFO_vMoonIcon(INFO_OVERLAY* o, POINT centre, U32 u32Phase) {
  const U32 diameter = 26;
  // A disc two pixels wider in the outline colour gives the moon a rim.
  G_CIRCLE_vDrawFilled(o->pBitmap, o->colorOutline, &centre, diameter + 2);
  if (u32Phase == AstroQuadrumFullMoon) {
    G_CIRCLE_vDrawFilled(o->pBitmap, o->colorText, &centre, diameter);
  } else if (u32Phase != AstroQuadrumNewMoon) {
    // The quarters paint half the disc with palette entry 0. The first quarter paints toward +x,
    // and any other phase that is neither new nor full paints toward -x.
    const S32 sign = u32Phase == AstroQuadrumFirstQuarter ? 1 : -1;
    for (S32 dy = -(S32)diameter / 2; dy <= (S32)diameter / 2; dy++) {
      // The half chord of a 13-pixel radius: dy = 5 gives sqrt(169 - 25) = 12.
      const S32 half = (S32)sqrt((double)(diameter * diameter / 4 - dy * dy));
      INFO_vHLine(o->pBitmap, 0, centre.x, centre.x + sign * half, centre.y + dy);
    }
  }
  G_CIRCLE_vDraw(o->pBitmap, o->colorText, &centre, diameter);
}

// Half a sun over the horizon, with an arrow up for a rise, down for a set.
static void INFO_vSunIcon(INFO_OVERLAY* o, POINT centre, BOOLEAN bRise) {
  // A disc of radius 9, one row at a time. The row at dy 0 is 2*9+3 = 21 pixels wide.
  for (S32 dy = 0; dy <= 9; dy++) {
    const S32 half = (S32)sqrt((double)(81 - dy * dy));
    const POINT a = {centre.x - half - 1, centre.y + dy};
    G_BOX_vDrawFilled(o->pBitmap, o->colorText, &a, (U32)(2 * half + 3), 1);
  }
  const POINT horizon = {centre.x - 13, centre.y - 2};
  G_BOX_vDrawFilled(o->pBitmap, o->colorText, &horizon, 27, 2);
  // The arrow is nine lines from a base to one tip, 14 pixels right of centre. For a rise the tip
  // is at +20 and the base at +12; a set swaps them.
  const S32 tipY = bRise ? centre.y + 20 : centre.y + 12;
  const S32 baseY = bRise ? centre.y + 12 : centre.y + 20;
  for (S32 dx = -4; dx <= 4; dx++) {
    POINT a = {centre.x + 14 + dx, baseY};
    POINT b = {centre.x + 14, tipY};
    G_LINE_vDraw(o->pBitmap, o->colorText, &a, &b);
  }
}

static void INFO_vIceMoonLine(INFO_OVERLAY* o, double lat, double lon, U32 y, U32 m, U32 d, double zone) {
  U32 newM = 0, newD = 0, fullM = 0, fullD = 0, firstM = 0, firstD = 0, lastM = 0, lastD = 0, phase = 0, pm = 0,
      pd = 0;
  ASTRO_bGetNextMoonPhase(lat, lon, y, m, d, zone, &phase, &pm, &pd);
  ASTRO_bGetMoonPhaseDates(lat, lon, y, m, d, zone, &newM, &newD, &fullM, &fullD, &firstM, &firstD, &lastM, &lastD);
  char text[INFO_VALUE_SIZE] = {};
  // The month/day of the new moon, then the full moon.
  snprintf(text, sizeof text, "%02u/%02u  %02u/%02u", newM, newD, fullM, fullD);
  INFO_vWide(text);
  const INFO_PART part = {T_INFO_pFont(21), text, 0};
  // The 30x30 icon box counts as part of the line, so a window over the icon also hides the text.
  if (!INFO_bOverlayLineShown(o, o->x + 34, &part, 1, {o->x, o->y, 30, 30})) return;
  INFO_vMoonIcon(o, {o->x + 14, o->y + 14}, phase);
  INFO_vOverlayParts(o, o->x + 34, &part, 1);
}

static void INFO_vIceSunLine(INFO_OVERLAY* o, double lat, double lon, U32 y, U32 m, U32 d, S32 minutes,
                             double zone) {
  U32 riseH = 0, riseM = 0, setH = 0, setM = 0, tomorrowH = 0, tomorrowM = 0;
  char text[INFO_VALUE_SIZE] = {};
  char suffix[IBRF_AMPM_SIZE] = {};
  BOOLEAN bRise = TRUE;
  if (!ASTRO_bGetSunriseSunsetTimes(lat, lon, y, m, d, zone, &riseH, &riseM, &setH, &setM, &tomorrowH,
                                    &tomorrowM)) {
    strcpy(text, "---");
  } else {
    U32 h = riseH, mi = riseM;
    // Before sunrise the line shows the rise, and between rise and set it shows the set with the
    // arrow down. After the set it shows tomorrow's rise, from tomorrow's almanac or else the
    // tomorrow times already fetched.
    if (minutes >= (S32)(riseH * 60 + riseM) && minutes < (S32)(setH * 60 + setM)) {
      h = setH;
      mi = setM;
      bRise = FALSE;
    } else if (minutes >= (S32)(setH * 60 + setM)) {
      U32 td = 0, tm = 0, ty = 0;
      ASTRO_bGetDateTomorrow(&td, &tm, &ty);
      U32 rh = 0, rm = 0, sh = 0, sm = 0, th = 0, tmi = 0;
      if (ASTRO_bGetSunriseSunsetTimes(lat, lon, ty, tm, td, zone, &rh, &rm, &sh, &sm, &th, &tmi)) {
        h = rh;
        mi = rm;
      } else {
        h = tomorrowH;
        mi = tomorrowM;
      }
    }
    // The almanac's times are local already; the 12-hour clock shows the
    // hour from 1 to 12 and the suffix after it.
    struct tm local = {};
    local.tm_hour = (int)h;
    local.tm_min = (int)mi;
    IBRF_vAddAmPm(suffix, &local);
    // A suffix with either of its first two bytes set, narrow or wide, means a 12-hour clock. For
    // example, 18:05 shows "6:05" and then the mark.
    if (suffix[0] != 0 || suffix[1] != 0) {
      // Hours 0 and 12 both show as 12.
      snprintf(text, sizeof text, "%u:%02u", h % 12 == 0 ? 12 : h % 12, mi);
    } else {
      snprintf(text, sizeof text, "%02u:%02u", h, mi);
    }
  }
  INFO_vWide(text);
  const INFO_PART parts[] = {{T_INFO_pFont(32), text, 0}, {T_INFO_pFont(21), suffix, 0}};
  if (!INFO_bOverlayLineShown(o, o->x + 34, parts, 2, {o->x, o->y + 10, 34, 24})) return;
  INFO_vSunIcon(o, {o->x + 14, o->y + 12}, bRise);
  INFO_vOverlayParts(o, o->x + 34, parts, 2);
}

void T_INFO_vDrawIceDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  const U32 nLang = nCurrentLanguage();
  INFO_OVERLAY o;
  // The ice overlay does not look at the data-box option.
  INFO_vOverlayBegin(&o, pBitmap, eView, 13);
  DB_DATA_TYPE now = {};
  if (INFO_bOverlayClock(&o)) o.y += 40;
  if (INFO_bFetchValid(FCID("IDTM"), &now)) {
    U32 y = 0, m = 0, d = 0;
    S32 minutes = 0;
    double zone = 0;
    INFO_vLocalDate((time_t)now.u32Val, &y, &m, &d, &minutes, &zone);
    DB_DATA_TYPE lat = {}, lon = {};
    BOOLEAN bPosition = FALSE;
    H_DATABASE_bFetchPair(FCID("ILTD"), FCID("ILND"), &lat, &lon, &bPosition);
    // Without a position the moon line is worked out at 0,0, and the sun line is left out.
    INFO_vIceMoonLine(&o, bPosition ? lat.fVal : 0.0, bPosition ? lon.fVal : 0.0, y, m, d, zone);
    // The moon line's 34 rows are taken even when a window hid it.
    o.y += 34;
    if (bPosition) {
      INFO_vIceSunLine(&o, lat.fVal, lon.fVal, y, m, d, minutes, zone);
      o.y += 40;
    }
  }
  DB_DATA_TYPE battery = {};
  const FOURCHARID live = INFO_fcidLiveItem(FCID("BBAT"));
  if (live != 0 && INFO_bFetchValid(live, &battery)) {
    char text[INFO_VALUE_SIZE] = {};
    // The battery is read as a signed whole number and shown with a percent sign.
    snprintf(text, sizeof text, "%d", battery.s32Val);
    INFO_vWide(text);
    char percent[INFO_VALUE_SIZE] = "%";
    INFO_vWide(percent);
    const INFO_PART parts[] = {{T_INFO_pFont(44), text, 0}, {T_INFO_pFont(21), percent, 2}};
    INFO_vOverlayLine(&o, parts, 2);
  }
  (void)nLang;
}

// ---------------------------------------------------------------------------
// The box column

static const S32 s_anSideImagingViews[] = {SONAR_SIDEVIEW, SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY,
                                           SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY,
                                           CHART_PLUS_SIDESCAN_VIEW_PRIORITY};
static const S32 s_anWaypointManagerChartViews[] = {52, 53, 54, 56, 65};
// Readouts whose tenths are drawn smaller in the column.
static const FOURCHARID s_afcidSmallTenths[] = {FCID("ISPD"), FCID("ISOG"), FCID("ISTW"), FCID("ITMP"),
                                                FCID("ITMS"), FCID("ITMT"), FCID("IRTP"), FCID("IRTS"),
                                                FCID("IVLT"), FCID("IVMG"), FCID("IDEP")};

// Atomic so the view task reads the hook whole. It is set once through L_HOOK_bSetOnce.
static std::atomic<BOOLEAN (*)(void)> s_pfnWaypointManagerOpen{nullptr};

BOOLEAN T_INFO_bRegisterWaypointManagerOpen(BOOLEAN (*pfn)(void)) {
  return L_HOOK_bSetOnce(&s_pfnWaypointManagerOpen, pfn, "waypoint manager open");
}

static BOOLEAN INFO_bWaypointManagerOpen(void) {
  BOOLEAN (*pfn)(void) = s_pfnWaypointManagerOpen.load();
  // An unregistered hook counts as the manager being closed.
  return pfn != nullptr && pfn();
}

// Draws the box of one slot at y; FALSE when it draws nothing.
static BOOLEAN INFO_bDrawSlot(BITMAP* pBitmap, FOURCHARID slot, S32 y, S32 view, U32 nLang) {
  U32 readout = 0;
  // A slot holding 0, or one that cannot be read, leaves its box out.
  if (!H_DATABASE_bFetchU32(slot, &readout, nullptr, nullptr) || readout == 0) return FALSE;
  DB_DATA_TYPE value = {};
  DB_ATTRIBUTES attributes = {};
  if (!H_DATABASE_bFetch(readout, &value, nullptr, &attributes)) return FALSE;
  // A D_POINTER readout draws itself through the stored function.
  if (attributes.DataType == D_POINTER) {
    INFO_BOX_RENDERING_FUNCTION* pRender = (INFO_BOX_RENDERING_FUNCTION*)value.vpPointer;
    if (pRender == nullptr) return FALSE;
    const VIEWAREA_BOX box = {0, y - 1, INFO_COLUMN_BOX_WIDTH, INFO_BOX_PITCH};
    // A window over the box still counts as drawn, so the frame around it stays.
    if (!U_VIEWAREA_bReadout(&box)) return TRUE;
    POINT pt = {0, y};
    pRender(pBitmap, &pt, VIBD_DOWN, nLang);
    return TRUE;
  }
  // Any type other than D_POINTER or D_FCID draws nothing.
  if (attributes.DataType != D_FCID) return FALSE;
  const FOURCHARID live = value.u32Val;
  BOOLEAN bSmall = FALSE;
  // The listed readouts get size-32 tenths. The others draw their tenths as large as the digits.
  for (FOURCHARID f : s_afcidSmallTenths) bSmall = bSmall || f == live;
  const INFO_BOX_STYLE style =
      view == SONAR_PPI_DISPLAY_VIEW_PRIORITY ? IBS_VORNE_DARK_GRAY_BAR : IBS_SEMITRANSPARENT_VORNE_DARK_GRAY_BAR;
  // A box is counted as drawn when it reports a width above zero.
  return T_INFO_nDrawDigitsInfoBox(pBitmap, 158, 94, 0, y, live, T_INFO_pFont(62), T_INFO_pFont(17),
                                   T_INFO_pFont(bSmall ? 32 : 62), DONT_FORCE, style, INSTRUMENTATION_JUSTIFY_RIGHT,
                                   nLang) > 0;
}

// The column of five boxes; returns the lowest row the column reached (481
// when it drew nothing).
static S32 INFO_nDrawColumn(BITMAP* pBitmap, const FOURCHARID* slots, S32 view, U32 nLang) {
  const BOOLEAN bBackground =
      INFO_bInList(view, s_anSideImagingViews, sizeof s_anSideImagingViews / sizeof s_anSideImagingViews[0]) ||
      (INFO_bWaypointManagerOpen() &&
       INFO_bInList(view, s_anWaypointManagerChartViews,
                    sizeof s_anWaypointManagerChartViews / sizeof s_anWaypointManagerChartViews[0]));
  // The dark backing is drawn only when the view's X origin is nonzero.
  if (bBackground && T_INFO_u32XOrigin() != 0) INFO_vFill(pBitmap, 238, 0, 0, 160, 480);
  BOOLEAN abDrawn[INFO_SLOTS] = {};
  // 481 is above every box. Slots run from the top box down, so the last drawn one leaves reached
  // at its own y - 1. With five slots, a drawn slot 4 gives 0.
  S32 reached = 481;
  for (U32 k = 0; k < INFO_SLOTS; k++) {
    const S32 y = INFO_TOP_BOX_Y - (S32)k * INFO_BOX_PITCH;
    abDrawn[k] = INFO_bDrawSlot(pBitmap, slots[k], y, view, nLang);
    if (abDrawn[k]) reached = y - 1;
  }
  // The frame is drawn in a second pass, after every box, so its lines lie over the boxes. Each
  // drawn box's neighbours decide its edges.
  for (U32 k = 0; k < INFO_SLOTS; k++) {
    if (!abDrawn[k]) continue;
    const S32 y = INFO_TOP_BOX_Y - (S32)k * INFO_BOX_PITCH;
    // A box at row 0 gets no row under it, so its edges start at 0 rather than -1.
    const S32 bottom = y > 0 ? y - 1 : y;
    // The right edge is two pixels at x 158, running from bottom up to y + 94.
    INFO_vFill(pBitmap, 239, 158, bottom, 2, y + 95 - bottom);
    // A top edge is drawn only where no drawn box lies above.
    if (k == 0 || !abDrawn[k - 1]) INFO_vFill(pBitmap, 239, 0, y + 93, 158, 2);
    if (k + 1 == INFO_SLOTS || !abDrawn[k + 1]) {
      INFO_vFill(pBitmap, 239, 0, bottom, 158, 2);
    } else {
      // Between two drawn boxes a separator takes the place of the two edges.
      INFO_vFill(pBitmap, 236, 4, y - 2, 152, 2);
    }
  }
  return reached;
}

// ---------------------------------------------------------------------------
// Bars on top

static BOOLEAN INFO_bMOBInProgress(void) {
  DB_DATA_TYPE value = {};
  // A man-overboard is in progress while navigating and while MOBT is valid.
  return T_INFO_bNavigating() && INFO_bFetchValid(FCID("MOBT"), &value);
}

void T_INFO_vDrawInfoLayer_MOBBar(BITMAP* pBitmap, S32 nX) {
  const U32 nLang = nCurrentLanguage();
  const S32 x = nX;
  const VIEWAREA_BOX bar = {x, 0, INFO_SCREEN_WIDTH - x, 48};
  // The 48-row bar spans from x to the right edge of the screen. A window over any of it leaves
  // out all of it.
  if (!U_VIEWAREA_bReadout(&bar)) return;
  INFO_vFill(pBitmap, 238, x, 0, INFO_SCREEN_WIDTH - x, 48);
  INFO_vVLine(pBitmap, 239, x, 0, 47);
  INFO_vHLine(pBitmap, 239, x, INFO_SCREEN_WIDTH - 1, 47);
  INFO_vFill(pBitmap, 36, x + 46, 2, 2, 43);
  INFO_vFill(pBitmap, 36, x + 356, 2, 2, 43);
  const FONT_DEF* p14 = T_INFO_pFont(14);
  T_INFO_vDrawText(pBitmap, x + 50, 28, MOB_at, p14, nLang);
  // The MOB position boxes start 4 pixels after the label and end at x + 352, with MOBX above
  // MOBY.
  const S32 boxX = x + 50 + (S32)G_STRING_u32GetWidth(p14, (const BYTE*)MOB_at[nLang]) + 4;
  const FONT_DEF* p17 = T_INFO_pFont(17);
  T_INFO_nDrawInfoBox(pBitmap, x + 352 - boxX, 24, boxX, 24, FCID("MOBX"), p17, p17, IBS_BLACK_BAR,
                      INSTRUMENTATION_JUSTIFY_LEFT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, x + 352 - boxX, 24, boxX, 0, FCID("MOBY"), p17, p17, IBS_BLACK_BAR,
                      INSTRUMENTATION_JUSTIFY_LEFT, nLang);
  // The elapsed time runs from x + 360 to 6 pixels short of the right edge.
  T_INFO_nDrawInfoBox(pBitmap, INFO_SCREEN_WIDTH - 6 - (x + 360), 48, x + 360, 2, FCID("MOBT"), T_INFO_pFont(32),
                      T_INFO_pFont(21), IBS_NONE, INSTRUMENTATION_JUSTIFY_LEFT, nLang);
  T_INFO_vDrawText(pBitmap, x + 360, 28, Elapsed_Time, p14, nLang);
  // The destination of a man-overboard navigation is always its MOB waypoint.
  const POINT icon = {x + 4, (48 - (S32)G_ICON_u32GetHeight(&MOB_icon)) / 2};
  G_ICON_vPut(pBitmap, &MOB_icon, &icon);
}

void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt) {
  // Drawn only with data boxes on. The name stays empty when not navigating or when IDWP cannot be
  // read.
  if (T_INFO_eDataBoxOption() != DATA_BOXES_ON) return;
  char name[INFO_VALUE_SIZE] = {};
  U32 u32Waypoint = 0;
  if (T_INFO_bNavigating() && H_DATABASE_bFetchU32(FCID("IDWP"), &u32Waypoint, nullptr, nullptr)) {
    // At most 13 bytes are copied, then the name is cut at 12.
    T_NAV_vCopyWaypointName(u32Waypoint, name, 13);
    name[12] = 0;
  }
  const FONT_DEF* p17 = T_INFO_pFont(17);
  // The bar is as wide as the name plus 29 pixels.
  const S32 width = (S32)G_STRING_u32GetWidth(p17, (const BYTE*)name) + 29;
  const S32 height = 47;
  // Instrument views put the bar 81 rows further along.
  const S32 y = ppt->y + (U_VIEW_bIsInstrumentView(U_VIEW_eCurrentView()) ? 81 : 0);
  const VIEWAREA_BOX bar = {ppt->x, y, width, height};
  if (!U_VIEWAREA_bReadout(&bar)) return;
  INFO_vFill(pBitmap, 238, ppt->x, y, width, height);
  const POINT outer = {ppt->x, y};
  const POINT inner = {ppt->x + 1, y + 1};
  G_BOX_vDraw(pBitmap, COLOR_colEntry(32), &outer, (U32)width, (U32)height);
  G_BOX_vDraw(pBitmap, COLOR_colEntry(32), &inner, (U32)width - 2, (U32)height - 2);
  POINT pt = {ppt->x + 10, y + 16};
  G_STRING_vPut(pBitmap, COLOR_colEntry(35), &pt, p17, (const BYTE*)name);
}

void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled) {
  (void)nLang;
  (void)bWaypointCursorEnabled;
  S32 x = 0, y = 0;
  // Without both cursor coordinates nothing is drawn.
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr)) {
    return;
  }
  const S32 w = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  const S32 h = (S32)G_ICON_u32GetHeight(&Cursor_icon);
  // Centres the icon on the cursor, one column to the right.
  const POINT pt = {x + 1 - w / 2, y - h / 2};
  G_ICON_vPut(pBitmap, &Cursor_icon, &pt);
  // In the right window of this split a second icon is drawn, 400 columns back and shifted by half
  // the X origin.
  if (U_VIEW_eCurrentView() == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY &&
      U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW) {
    const POINT second = {pt.x - 400 + (S32)T_INFO_u32XOrigin() / 2, pt.y};
    G_ICON_vPut(pBitmap, &Cursor_icon, &second);
  }
}

void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, POINT pt) {
  (void)psWindowSpec;
  const S32 view = U_VIEW_eCurrentView();
  // The bar needs ICAC nonzero and is never drawn on a bird's-eye cursor view.
  if (!T_INFO_bFCIDNonZero(FCID("ICAC")) || U_VIEW_bIsBirdsEyeCursorView(view, U_VIEW_eCurrentSplit())) return;
  const BOOLEAN bSonar = INFO_bSonarOverlayView(view);
  const BOOLEAN bChart = INFO_bChartOverlayView(view);
  if (!bSonar && !bChart) return;
  const U32 nLang = nCurrentLanguage();
  // On sonar views the cursor goes under the bar; on chart views it is drawn after, on top.
  if (bSonar) T_INFO_vDrawCursor(pBitmap, nLang, FALSE);
  // The zoom views draw the bar only while ICCV is nonzero.
  if ((view == SONAR_ZOOM_VIEW_PRIORITY || view == SONAR_ZOOM_ICE_VIEW_PRIORITY) &&
      !T_INFO_bFCIDNonZero(FCID("ICCV"))) {
    return;
  }
  // A negative x stands for the left edge of the view's own area.
  const S32 x0 = pt.x < 0 ? (S32)T_INFO_u32XOrigin() : pt.x;
  // A negative y counts from the bitmap's height, so -2 is two rows under it.
  const S32 y = pt.y < 0 ? pt.y + pBitmap->pixels_high : pt.y;
  const S32 iconWidth = (S32)G_ICON_u32GetWidth(&WhiteCursor_icon);
  // For example, with x0 0 and a 21-wide icon, span is 760 and quarter is 190. Without ICLV the
  // width is 2*190 + 21 + 15 = 416.
  const S32 span = 781 - iconWidth - x0;
  const S32 quarter = span / 4;
  const BOOLEAN bRange = T_INFO_bFCIDNonZero(FCID("ICLV"));
  const S32 width = bRange ? span + iconWidth : 2 * quarter + iconWidth + 15;
  // The bar and its boxes are one readout: a window over part of it leaves
  // all of it out.
  const VIEWAREA_BOX bar = {x0, y - 1, width, 58};
  if (!U_VIEWAREA_bReadout(&bar)) {
    // A chart view still gets its cursor when the bar is hidden.
    if (bChart) T_INFO_vDrawCursor(pBitmap, nLang, TRUE);
    return;
  }
  T_INFO_vDrawInfoBar(pBitmap, width, 56, x0, y, IBS_VORNE_DARK_GRAY_BAR);
  const POINT edge = {x0, y};
  G_BOX_vDraw(pBitmap, COLOR_colEntry(239), &edge, (U32)width, 56);
  const FONT_DEF* p32 = T_INFO_pFont(32);
  const FONT_DEF* p14 = T_INFO_pFont(14);
  S32 x = x0 + iconWidth + 10;
  const POINT icon = {x0 + 5, y + 18};
  G_ICON_vPut(pBitmap, &WhiteCursor_icon, &icon);
  const FOURCHARID sonarItems[] = {FCID("ICBH"), FCID("ICBD"), FCID("ICDP"), FCID("ICCD")};
  const FOURCHARID chartItems[] = {FCID("ICBH"), FCID("ICBD")};
  const FOURCHARID* items = bSonar ? sonarItems : chartItems;
  const U32 count = bSonar ? 4 : 2;
  // Without ICLV the loop starts at 2. Sonar then shows ICDP and ICCD, and a chart view shows none
  // of its pair, leaving only ICND and ICTD.
  for (U32 i = bRange ? 0 : 2; i < count; i++) {
    T_INFO_nDrawInfoBox(pBitmap, quarter - 6, 52, x, y + 2, items[i], p32, p14, IBS_BLACK_BAR,
                        INSTRUMENTATION_JUSTIFY_LEFT, nLang);
    // Each box is quarter - 6 wide, with a 2-pixel separator after quarter - 4, and the next box
    // starts quarter further on.
    x += quarter - 4;
    INFO_vFill(pBitmap, 236, x, y + 2, 2, 52);
    x += 4;
  }
  if (bChart) {
    // The two distances are stacked in one column, ICND above ICTD.
    T_INFO_nDrawInfoBox(pBitmap, quarter - 6, 28, x, y + 28, FCID("ICND"), T_INFO_pFont(17), p14, IBS_BLACK_BAR,
                        INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
    T_INFO_nDrawInfoBox(pBitmap, quarter - 6, 28, x, y, FCID("ICTD"), T_INFO_pFont(17), p14, IBS_BLACK_BAR,
                        INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
    T_INFO_vDrawCursor(pBitmap, nLang, TRUE);
  }
}

// ---------------------------------------------------------------------------
// The layers

void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes) {
  const S32 view = U_VIEW_eCurrentView();
  const DATA_BOXES_OPTION eOption = T_INFO_eDataBoxOption();
  const U32 nLang = nCurrentLanguage();
  // Diagnostic views always get the column, whatever the data-box option.
  const BOOLEAN bDiagnostic =
      view == DIAGNOSTIC_SELF_TEST || view == DIAGNOSTIC_GPS_CARTOGRAPHY || view == DIAGNOSTIC_ACCESSORY_CATALOG;
  BOOLEAN bColumn = bDiagnostic;
  // The overlay option draws only on the listed views; any other view gets no readouts here.
  if (!bDiagnostic && eOption == DATA_BOXES_OVERLAY) {
    if (INFO_bSonarOverlayView(view)) {
      INFO_bIce() ? T_INFO_vDrawIceDataBoxOverlay(pBitmap, (LAYER_ID)view)
                  : T_INFO_vDrawSonarDataBoxOverlay(pBitmap, (LAYER_ID)view);
    } else if (INFO_bChartOverlayView(view)) {
      INFO_bIce() ? T_INFO_vDrawIceDataBoxOverlay(pBitmap, (LAYER_ID)view)
                  : T_INFO_vDrawChartDataBoxOverlay(pBitmap, (LAYER_ID)view);
    }
  } else if (!bDiagnostic && eOption == DATA_BOXES_ON) {
    // With data boxes on, the three flasher ice views are left without a column.
    bColumn = view != SONAR_2D_PLUS_FLASHER_ICE_PRIORITY && view != SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY &&
              view != CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY;
  }
  BOOLEAN bColumnDrawn = FALSE;
  // The column needs at least INFO_SLOTS selections. It counts as drawn when at least one box
  // drew, as reached is then 480 or less.
  if (bColumn && number_of_infoboxes >= (S32)INFO_SLOTS) {
    bColumnDrawn = INFO_nDrawColumn(pBitmap, fcidSelection, view, nLang) <= 480;
  }
  // The cursor bar is tried whatever the option.
  T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, {-2, INFO_CURSOR_BAR_Y});
  if (!T_INFO_bNavigating()) return;
  // The top bar starts past the column at 160 when the column is on or drawn and SC54 holds a
  // valid selection.
  const S32 x = (eOption == DATA_BOXES_ON || bColumnDrawn) && T_INFO_bFCIDIsValidSelection(FCID("SC54")) ? 160 : 0;
  // A man-overboard bar takes the place of the waypoint bar.
  if (INFO_bMOBInProgress()) {
    T_INFO_vDrawInfoLayer_MOBBar(pBitmap, x);
  } else {
    POINT pt = {x, 0};
    T_INFO_vDrawInfoLayer_WaypointIndicatorBar(pBitmap, &pt);
  }
}

void T_INFO_vDrawInfoLayer_Instrumentation_Big_Digits(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  const U32 nLang = nCurrentLanguage();
  // Ice mode swaps temperature and speed for the clock and battery.
  const FOURCHARID normal[] = {FCID("IDEP"), FCID("ITMP"), FCID("ISPD")};
  const FOURCHARID ice[] = {FCID("IDEP"), FCID("IDTM"), FCID("IBAT")};
  const FOURCHARID* items = INFO_bIce() ? ice : normal;
  // Boxes stack from row 322, 160 rows apart.
  S32 y = 322;
  for (U32 i = 0; i < 3; i++) {
    if (items[i] == FCID("IDTM")) {
      // The clock in the large renderer over a box like its neighbours';
      // its 160-row cell sits so that the digits and the label both stay
      // inside the 154-row box.
      DB_DATA_TYPE now = {};
      // An invalid clock frees its rows for the box after it.
      if (!INFO_bFetchValid(FCID("IDTM"), &now)) continue;
      const VIEWAREA_BOX box = {2, y - 1, 290, 156};
      // A clock hidden by a window still takes its 160 rows, so the next box does not move into
      // its place.
      if (!U_VIEWAREA_bReadout(&box)) {
        y -= 160;
        continue;
      }
      T_INFO_vDrawInfoBar(pBitmap, 290, 154, 2, y, IBS_SEMITRANSPARENT_VORNE_DARK_GRAY_BAR);
      POINT pt = {0, y - 5};
      IBRF_vRenderTimeOnlyDezoInfoBox(pBitmap, &pt, nLang, T_INFO_u32XOrigin(), 160);
      y -= 160;
      continue;
    }
    // Other items move the next box only when they drew.
    if (T_INFO_nDrawBigDigitsBox(pBitmap, y, items[i], nLang) > 0) y -= 160;
  }
}

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The alpha comes from the window's user word, or 0 without a window.
  T_INFO_vSetAlpha(psWindowSpec != nullptr ? psWindowSpec->u32User : 0);
  const S32 view = U_VIEW_eCurrentView();
  if (view == ZOLT_DIGIT_VIEW_PRIORITY || view == ZOLT_DIGIT_ICE_VIEW_PRIORITY) {
    T_INFO_vDrawInfoLayer_Instrumentation_Big_Digits(pBitmap, psWindowSpec);
    return;
  }
  // Side imaging views with SIRO 0 get the cursor bar and an overlay in place of the column,
  // whatever the data-box option.
  if ((view == SONAR_SIDEVIEW || view == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY ||
       view == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY) &&
      T_INFO_u32Setting(FCID("SIRO"), 0) == 0) {
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, {-2, INFO_CURSOR_BAR_Y});
    INFO_bIce() ? T_INFO_vDrawIceDataBoxOverlay(pBitmap, (LAYER_ID)view)
                : T_INFO_vDrawSonarDataBoxOverlay(pBitmap, (LAYER_ID)view);
    return;
  }
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec, T_INFO_pSlotSet(), (S32)INFO_SLOTS);
}

void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap,
                                                          WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_INFO_vSetAlpha(psWindowSpec != nullptr ? psWindowSpec->u32User : 0);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec, T_INFO_pSlotSet(), (S32)INFO_SLOTS);
}

void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, {-2, INFO_CURSOR_BAR_Y});
}

// The compass strip of the instrument view: heading marks, the bearing
// needle and the cross-track boat over a dark bar along the top.
static void INFO_vDrawBubbleCompass(BITMAP* pBitmap, U32 nLang) {
  // The strip starts at 0 and spans the screen when the X origin is 0; otherwise it starts at 159
  // and is 642 wide.
  const S32 x0 = T_INFO_u32XOrigin() == 0 ? 0 : 159;
  const S32 width = x0 == 0 ? INFO_SCREEN_WIDTH : 642;
  T_INFO_vDrawInfoBar(pBitmap, width, 84, x0, 396, IBS_VORNE_DARK_GRAY_BAR);
  // A 3-row line sits just under the bar at 396.
  INFO_vFill(pBitmap, 131, x0, 393, width, 3);
  float heading = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid heading only the empty bar is drawn.
  if (!H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &bValid, nullptr) || !bValid) return;
  if (T_INFO_u32Setting(FCID("SUHD"), U_DEG_TRUE) == U_DEG_MAGNETIC) {
    float variation = 0;
    if (H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, nullptr, nullptr)) heading -= variation;
  }
  // 90 degrees of heading across half the strip.
  const S32 centre = x0 + width / 2;
  // For example, a width of 800 gives 400 / 90 ≈ 4.44 pixels a degree.
  const double pixelsPerDegree = (width / 2) / 90.0;
  const char* const* marks[] = {Direction_N, Direction_E, Direction_S, Direction_W};
  for (int i = 0; i < 4; i++) {
    // The offset falls in -180..180. North at heading 30 gives fmod(510, 360) - 180 = -30, about
    // 133 pixels left of centre.
    double off = fmod(i * 90.0 - heading + 540.0, 360.0) - 180.0;
    if (fabs(off) > 90.0) continue;
    T_INFO_vDrawText(pBitmap, centre + (S32)(off * pixelsPerDegree) - 6, 440, marks[i], T_INFO_pFont(21), nLang);
  }
  float bearing = 0;
  if (H_DATABASE_bFetchFloat(FCID("IBRG"), &bearing, &bValid, nullptr) && bValid) {
    const double off = fmod(bearing - heading + 540.0, 360.0) - 180.0;
    if (fabs(off) <= 90.0) {
      const POINT needle = {centre + (S32)(off * pixelsPerDegree) - 5, 400};
      G_ICON_vPut(pBitmap, &Bearing_needle_icon, &needle);
    }
  }
  const ICON* boat = T_INFO_bUseInvertedXTEBoatIcon() ? &XTE_boat_inverted_icon : &XTE_boat_icon;
  float xte = 0;
  if (H_DATABASE_bFetchFloat(FCID("IXTE"), &xte, &bValid, nullptr) && bValid) {
    float limit = 0;
    // The boat turns red when the cross-track error exceeds a positive SNAO limit.
    if (H_DATABASE_bFetchFloat(FCID("SNAO"), &limit, nullptr, nullptr) && limit > 0 && fabs(xte) > limit) {
      boat = &XTE_boat_red_icon;
    }
  }
  const POINT boatAt = {centre - 14, 400};
  G_ICON_vPut(pBitmap, boat, &boatAt);
}

void T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(BITMAP* pBitmap,
                                                               WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_INFO_vSetAlpha(psWindowSpec != nullptr ? psWindowSpec->u32User : 0);
  const U32 nLang = nCurrentLanguage();
  INFO_vDrawBubbleCompass(pBitmap, nLang);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec, T_INFO_pSlotSet(), (S32)INFO_SLOTS);
}

void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang) {
  const FOURCHARID items[] = {FCID("DDB1"), FCID("DDB2"), FCID("DDB3"), FCID("DDB4"), FCID("DDB5"), FCID("DDB6")};
  const FONT_DEF* p14 = T_INFO_pFont(14);
  // Six boxes, 20 wide and 24 rows apart, starting at row -24.
  S32 y = -24;
  for (FOURCHARID id : items) {
    T_INFO_nDrawInfoBox(pBitmap, 20, 24, 0, y, id, p14, p14, IBS_WHITE_BAR, eJustify, nLang);
    y -= 24;
  }
}
