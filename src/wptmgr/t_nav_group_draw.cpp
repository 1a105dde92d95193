// The manager's layer: the directory shown is checked (it may have gone from
// under the window), then the frame with its bars, the item list, the chart
// preview and the information pane, then the note and the popup on top.
// The view task draws the frame holding mutex 9, then the note and the popup
// holding it again.

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "color.h"
#include "g_box.h"
#include "g_fonts.h"
#include "g_icon.h"
#include "g_iconset.h"
#include "g_string.h"
#include "g_truetype.h"
#include "h_database.h"
#include "layer_id.h"
#include "linuxsvc.h"
#include "navmath.h"
#include "t_chart.h"
#include "t_info.h"
#include "t_nav_group_data.h"
#include "t_nav_group_edit.h"
#include "t_nav_group_priv.h"
#include "t_nav_group_sel.h"
#include "t_nav_twr.h"
#include "u_dialog.h"
#include "u_language.h"
#include "u_nav.h"
#include "u_viewarea.h"
#include "u_wstring.h"
#include "ui_texts.h"



// Plain texts keep the regular Latin face in every language; the renderer
// takes a wide language's own characters from the Unicode face.
static const FONT_DEF* WPM_pFont(void) { return myriad_pro_size17_font_def_ptr; }

static const FONT_DEF* WPM_pBold(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// The smaller faces the frame steps down to beside the big digits, where
// its columns are narrowest.
static const FONT_DEF* WPM_pSmall(void) { return myriad_pro_size14_font_def_ptr; }

static const FONT_DEF* WPM_pSmallBold(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

static S32 WPM_nWidth(const FONT_DEF* pFont, const char* text) {
  return (S32)G_STRING_u32GetWidth(pFont, (const BYTE*)text);
}

// A bar's text in bold, or in the smaller bold where only that fits.
static const FONT_DEF* WPM_pBarFont(const char* text, S32 room) {
  return WPM_nWidth(WPM_pBold(), text) <= room ? WPM_pBold() : WPM_pSmallBold();
}

static void WPM_vFill(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at = {x, y};
  G_BOX_vDrawFilled(pBitmap, COLOR_colEntry(u32Colour), &at, (U32)w, (U32)h);
}

// What the note and the popup covered when last drawn (w 0: nothing). Kept
// under mutex 9.
static VIEWAREA_BOX s_sPopupCover;

static BOOLEAN WPM_bUnderPopup(S32 left, S32 bottom, S32 right, S32 top) {
  const VIEWAREA_BOX& c = s_sPopupCover;
  if (c.w > 0 && left < c.x + c.w && right >= c.x && bottom < c.y + c.h && top >= c.y) return TRUE;
  // A question the message box asks over the manager cuts no line either.
  const VIEWAREA_BOX line = {left, bottom, right + 1 - left, top + 1 - bottom};
  return !U_VIEWAREA_bLineWhole(NAV_GROUP_MAIN_LAYER, &line);
}

// A line or an icon of the frame the note or the popup lies over, in part or
// whole, is left out: a popup covers whole lines or none, never leaving the
// ends of a line beside it or the top of a line above it.
static BOOLEAN WPM_bTextUnderPopup(const FONT_DEF* pFont, S32 x, S32 y, const char* text) {
  G_TEXT_BOX ink;
  if (!G_TRUETYPE_M_bInkBox(text, pFont, &ink)) return FALSE;
  return WPM_bUnderPopup(x + ink.left, y + ink.bottom, x + ink.right, y + ink.top);
}

static BOOLEAN WPM_bBoxUnderPopup(const VIEWAREA_BOX* pBox) {
  return WPM_bUnderPopup(pBox->x, pBox->y, pBox->x + pBox->w - 1, pBox->y + pBox->h - 1);
}

static void WPM_vIcon(BITMAP* pBitmap, const ICON* pIcon, POINT at) {
  const S32 w = (S32)G_ICON_u32GetWidth(pIcon), h = (S32)G_ICON_u32GetHeight(pIcon);
  if (!WPM_bUnderPopup(at.x, at.y, at.x + w - 1, at.y + h - 1)) G_ICON_vPut(pBitmap, pIcon, &at);
}

static S32 WPM_nText(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 y, const char* text) {
  if (!WPM_bTextUnderPopup(pFont, x, y, text)) {
    POINT at = {x, y};
    G_STRING_vPut(pBitmap, COLOR_colEntry(35), &at, pFont, (const BYTE*)text);
  }
  return (S32)G_STRING_u32GetWidth(pFont, (const BYTE*)text);
}

// The 8-bit text as the current language's form (wide in languages 22-26).
static void WPM_vLocal(const char* src, char* out, U32 size) {
  memset(out, 0, size);
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    snprintf(out, size, "%s", src);
    return;
  }
  for (U32 i = 0; src[i] != '\0' && 2 * i + 3 < size; i++) out[2 * i + 1] = src[i];
}

void WPM_vFitRowName(const char* pcName, char* out, U32 u32Size, const FONT_DEF* pFont, S32 s32Room) {
  memset(out, 0, u32Size);
  const BOOLEAN bWide = U_WSTRING_bIsUnicodeLanguage();
  const U32 unit = bWide ? 2 : 1;
  const U32 len = U_WSTRING_u32w_strlen(pcName, FALSE);
  const U32 copy = len < u32Size - 2 ? len : u32Size - 2;
  memcpy(out, pcName, copy);
  const S32 width = WPM_nWidth(pFont, out);
  if (width < 232 && width <= s32Room) return;
  char dots[8];
  WPM_vLocal("...", dots, sizeof dots);
  // Nine characters and the dots, fewer where the room is narrower.
  for (U32 keep = 9 * unit < copy ? 9 * unit : copy;; keep -= unit) {
    memset(out + keep, 0, u32Size - keep);
    if (keep + 3 * unit + unit <= u32Size) memcpy(out + keep, dots, 3 * unit);
    if (WPM_nWidth(pFont, out) <= s32Room) return;
    if (keep == 0) break;
  }
  memset(out, 0, u32Size);
}

// ---------------------------------------------------------------------------
// Item list

// The waypoint symbols by icon number.
static const ICON* const s_apWaypointIcons[NAV_MAX_ICON + 1] = {
    &Waypoint1_icon, &Home1_icon, &Cross1_icon, &Fish1_icon, &Duck1_icon, &Buoy1_icon, &Anchor1_icon,
    &Airport1_icon, &Camp1_icon, &Danger1_icon, &Gas1_icon, &Rocks1_icon, &Weed1_icon, &Wreck1_icon,
    &Phone1_icon, &Restaurant1_icon, &Beverage1_icon, &Moor1_icon, &Pier1_icon, &Slip1_icon, &BoatRamp1_icon,
    &Circle_icon, &Diamond_icon, &Flag_icon, &Pattern_icon, &Shower_icon, &Water_icon, &timber_icon,
    &Waypoint_recording_icon, &Waypoint_snapshot_icon, &MOB_icon, &bad_ice_hole, &bass, &beach, &beacon, &car,
    &coast_guard, &crack_in_ice, &dam, &drop_off, &Fine_Cross, &good_catch, &good_ice_hole, &grass, &gravel,
    &grouse, &ice, &information, &lobster, &mackeral, &mud, &no_anchor, &no_horn, &panfish, &picnic,
    &playground, &redfish, &reef_icon, &restricted_area, &rock_pile, &sailfish, &sand, &sand_bar, &striper,
    &stump, &swim_area, &thin_ice, &trout, &turkey, &water_ski, &Bridge_icon, &Ice_walleye, &Ice_pike,
    &Ice_perch, &Ice_trout, &Ice_crappie, &Ice_fishing, &Snowflake, &Ice_shack, &Snowmobile, &ATV,
    &Waypoint_ice, &Waypoint_dctr_icon};

const ICON* WPM_pIconPicture(U32 u32Icon) {
  return u32Icon <= NAV_MAX_ICON ? s_apWaypointIcons[u32Icon] : &Waypoint1_icon;
}

static const ICON* WPM_pWaypointIcon(U16 id) {
  const U8 icon = T_NAV_pGetWaypoint(id & 0x0FFF)->u8Icon;
  return icon <= NAV_MAX_ICON ? s_apWaypointIcons[icon] : &Waypoint1_icon;
}

static const ICON* WPM_pRowIcon(U16 id) {
  switch (WPM_eClass(id)) {
    case WPM_ITEM_GROUP:
      return &wpt_mngmnt_group_icon;
    case WPM_ITEM_ROUTE:
      return &wpt_mngmnt_route_icon;
    case WPM_ITEM_TRACK:
      return &wpt_mngmnt_track_icon;
    case WPM_ITEM_WAYPOINT:
      return WPM_pWaypointIcon(id);
    default:
      return nullptr;
  }
}

static void WPM_vDrawPathStrip(BITMAP* pBitmap, S32 x, S32 y, S32 w) {
  WPM_vFill(pBitmap, 238, x, y - 1, w + 8, 42);
  U_DIALOG_vLine(pBitmap, 32, x, y + 41, x + w + 7, y + 41);
  U_DIALOG_vLine(pBitmap, 236, x, y + 40, x + w + 7, y + 40);
  S32 at = x + 10;
  for (U32 level = 0; level < g_WPM.u16PathDepth && level < NAV_GROUP_PATH_LEVELS && at < x + w; level++) {
    if (level > 0) {
      WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow_Left, {at, y + 8});
      at += (S32)G_ICON_u32GetWidth(&QX_Vorne_Action_Arrow_Left) + 2;
    }
    char name[NAV_GROUP_PATH_NAME + 16];
    WPM_vFitRowName(g_WPM.aacGroupPath[level], name, sizeof name, WPM_pBold(), x + w - at);
    if (U_WSTRING_bIsStringNull(name)) break;
    at += WPM_nText(pBitmap, WPM_pBold(), at, y + 13, name) + 4;
  }
  U_DIALOG_vLine(pBitmap, 32, x, y - 3, 798, y - 3);
  U_DIALOG_vLine(pBitmap, 239, x, y - 2, 798, y - 2);
}

void T_NAV_GROUP_vDrawItemList(BITMAP* pBitmap, POINT anchor, S32 nWidth) {
  const S32 x = anchor.x, y = anchor.y, w = nWidth;
  const S32 inset = (S32)g_WPM.u32XOriginOffset;
  if (g_WPM.eInputState != STATE_ITEM_LIST && g_WPM.u16ShowItemsCount == 0) {
    const char* text = WPM_pcText(WPM_bIsRouteId(g_WPM.u16CurrentGroupID) ? Empty_Route : Empty_Group);
    const S32 tw = (S32)G_STRING_u32GetWidth(WPM_pFont(), (const BYTE*)text);
    WPM_nText(pBitmap, WPM_pFont(), x + (w - tw) / 2, y + 169, text);
  }
  const S32 track = g_WPM.u16MaxShowItems * 41 + 3;
  WPM_vFill(pBitmap, 239, x + w - inset, y + 41, 6, track);
  if (g_WPM.u16ShowItemsCount > 0 && g_WPM.u16ListCount > 0) {
    const S32 count = g_WPM.u16ListCount, shown = g_WPM.u16ShowItemsCount, first = g_WPM.u16FirstShowItemIndexInList;
    S32 len = shown * track / count;
    len = len < 5 ? 5 : len;
    S32 base = track * (count - first - shown) / count;
    if (base + len > track) base = track - len;
    U_DIALOG_vOutline(pBitmap, 240, x + w - inset, y + 41 + base, 6, len);
    WPM_vFill(pBitmap, 241, x + w - inset + 1, y + 42 + base, 4, len - 2);
  }
  for (S32 i = 0; i < g_WPM.u16ShowItemsCount && i < 6; i++) {
    const U16 id = g_WPM.au16ShowItemIDs[i];
    if (id == NAV_NONE) break;
    const S32 bottom = y + 248 - 41 * i;
    if (i < 5) U_DIALOG_vLine(pBitmap, 236, x + 10, bottom, x + w - 13, bottom);
    if (i == g_WPM.u16HighlightIndex) {
      for (S32 k = 0; k < 3; k++) U_DIALOG_vOutline(pBitmap, 241, x + k, bottom + k, w - inset - 2 * k, 41 - 2 * k);
      const S32 ax = x + w - inset - 8 - (S32)G_ICON_u32GetWidth(&QX_Vorne_Action_Arrow);
      const S32 ay = bottom + (41 - (S32)G_ICON_u32GetHeight(&QX_Vorne_Action_Arrow)) / 2;
      WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow, {ax, ay});
      g_WPM.ptItemListRightClickMenu = {x + w - inset, bottom + 41};
    }
    char name[32], shown[40];
    if (!WPM_bItemName(id, name, sizeof name)) continue;
    const ICON* pIcon = WPM_pRowIcon(id);
    if (pIcon != nullptr) WPM_vIcon(pBitmap, pIcon, {x + 20, bottom + 8});
    // Short of the highlight's arrow on every row.
    const S32 room = w - inset - 8 - (S32)G_ICON_u32GetWidth(&QX_Vorne_Action_Arrow) - 4 - 64;
    WPM_vFitRowName(name, shown, sizeof shown, WPM_pFont(), room);
    WPM_nText(pBitmap, WPM_pFont(), x + 64, bottom + 14, shown);
  }
  WPM_vDrawPathStrip(pBitmap, x, y, w);
}

// ---------------------------------------------------------------------------
// Information pane

// The label and ": " before a value (null: the label alone).
static void WPM_vLabelled(char* line, U32 size, const char* const* ppLabel, const char* value) {
  char sep[8];
  WPM_vLocal(": ", sep, sizeof sep);
  memset(line, 0, size);
  U_WSTRING_vw_strncpy(line, WPM_pcText(ppLabel), size / 2, FALSE);
  U_WSTRING_vw_strncat(line, sep, 4, FALSE);
  const U32 used = U_WSTRING_u32w_strlen(line, FALSE);
  if (value != nullptr) U_WSTRING_vw_strncat(line, value, (size - 4 - used) & ~1u, FALSE);
}

// A line of the pane drawn whole: the label with its value, else the label
// with the value's short form, else the value alone, else its short form;
// a line that fits in none of them is left out, since a value cut short
// reads as another (a longitude cut in its minutes).
static void WPM_vLabelLine(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 y, S32 w, const char* const* ppLabel,
                           const char* value, const char* shortValue = nullptr) {
  char line[96];
  for (int form = 0; form < 4; form++) {
    const char* v = form % 2 == 0 ? value : shortValue;
    if (form % 2 == 1 && v == nullptr) continue;
    if (form < 2) {
      WPM_vLabelled(line, sizeof line, ppLabel, v);
    } else if (v != nullptr) {
      U_WSTRING_vw_strncpy(line, v, sizeof line - 2, FALSE);
      line[sizeof line - 2] = line[sizeof line - 1] = 0;
    } else {
      return;
    }
    if (WPM_nWidth(pFont, line) <= w) {
      WPM_nText(pBitmap, pFont, x, y, line);
      return;
    }
  }
}

// A name may be cut: it ends in "..." where it does not fit.
static void WPM_vNameLine(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 y, S32 w, const char* name) {
  char line[96], fitted[96];
  WPM_vLabelled(line, sizeof line, Name, name);
  U_DIALOG_vShortenText(fitted, sizeof fitted, line, pFont, (U32)w);
  WPM_nText(pBitmap, pFont, x, y, fitted);
}

// 28 December 2026, 12:58 PM UTC: a date and a time of the widest hour.
constexpr time_t WPM_WIDEST_CLOCK = 1798462738;

// The pane's face: the regular one where the widest Created and Longitude
// lines fit, else (beside the big digits) the smaller one for every line,
// so the lines of one pane keep one size whatever is highlighted.
static const FONT_DEF* WPM_pInfoFont(S32 w) {
  char when[INFO_DATE_TIME_SIZE] = {}, where[U_NAV_POSITION_TEXT_SIZE] = {}, line[96];
  T_INFO_vFormatDateAndTime(WPM_WIDEST_CLOCK, FALSE, when);
  U32 format = F_DD_MM_MMM;
  H_DATABASE_bFetchU32(FCID("SIPF"), &format, nullptr, nullptr);
  U_NAV_vFormatPosition(D_POSITION_LON, -179.9999, where, (NAV_FORMAT_ENUM)format, nCurrentLanguage(), IPS_SPACE);
  WPM_vLabelled(line, sizeof line, Created, when);
  if (WPM_nWidth(WPM_pFont(), line) > w) return WPM_pSmall();
  WPM_vLabelled(line, sizeof line, Longitude, where);
  return WPM_nWidth(WPM_pFont(), line) <= w ? WPM_pFont() : WPM_pSmall();
}

static void WPM_vDrawInfo(BITMAP* pBitmap, S32 x, S32 y, S32 w) {
  const U16 id = WPM_u16HighlightedItem();
  const WPM_ITEM_CLASS c = WPM_eClass(id);
  const FONT_DEF* pFont = WPM_pInfoFont(w);
  const S32 pitch = pFont == WPM_pFont() ? 26 : 22;
  if (c == WPM_ITEM_NONE || c == WPM_ITEM_OTHER) {
    for (S32 k = 0; k < 2; k++) {
      const char* t = WPM_pcText(k == 0 ? Select_An_Item_To : View_Information);
      WPM_nText(pBitmap, pFont, x + (w - WPM_nWidth(pFont, t)) / 2, y - 30 - pitch * k, t);
    }
    return;
  }
  char name[32];
  if (!WPM_bItemName(id, name, sizeof name)) return;
  char created[INFO_VALUE_SIZE] = {}, clock[INFO_VALUE_SIZE] = {}, value[INFO_DATE_TIME_SIZE] = {};
  T_INFO_vFormatTime((time_t)WPM_u32ItemDate(id), FALSE, TRUE, clock, created, nullptr);
  T_INFO_vJoinDateAndTime(created, clock, value);
  S32 line = y - 30;
  WPM_vLabelLine(pBitmap, pFont, x, line, w, Created, value, created);
  line -= pitch;
  if (c == WPM_ITEM_WAYPOINT) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(id & 0x0FFF);
    POSITION pos = {};
    nv_MeterToDegr(&p->pt, &pos);
    U32 format = 0;
    H_DATABASE_bFetchU32(FCID("SIPF"), &format, nullptr, nullptr);
    char text[U_NAV_POSITION_TEXT_SIZE] = {};
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, text, (NAV_FORMAT_ENUM)format, nCurrentLanguage(), IPS_SPACE);
    WPM_vLabelLine(pBitmap, pFont, x, line, w, Latitude, text);
    line -= pitch;
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, text, (NAV_FORMAT_ENUM)format, nCurrentLanguage(), IPS_SPACE);
    WPM_vLabelLine(pBitmap, pFont, x, line, w, Longitude, text);
    line -= pitch;
  }
  if (c != WPM_ITEM_TRACK) {
    const U8* pFirst = c == WPM_ITEM_ROUTE ? nullptr : (const U8*)T_NAV_pGetWaypoint(id & 0x0FFF);
    BOOLEAN bHidden = pFirst != nullptr && (*pFirst & NAV_SLOT_HIDE_BIT) != 0;
    if (c == WPM_ITEM_ROUTE) {
      const ROUTE* r = T_NAV_pGetRoute(id & 0x37FF);
      bHidden = r != nullptr && r->bHide;
    }
    WPM_vLabelLine(pBitmap, pFont, x, line, w, Visibility, WPM_pcText(bHidden ? Hidden : Visible));
    line -= pitch;
  }
  if (c == WPM_ITEM_WAYPOINT) {
    // The first category that holds the icon names it; an icon of none is
    // shown as just an icon.
    const U8 u8Icon = T_NAV_pGetWaypoint(id & 0x0FFF)->u8Icon;
    U32 category = 1;
    while (category < WPM_SEARCH_CATEGORIES && !WPM_bIconInCategory(u8Icon, category)) category++;
    WPM_vIcon(pBitmap, WPM_pWaypointIcon(id), {x + w - 40, line});
    if (category < WPM_SEARCH_CATEGORIES) {
      WPM_vLabelLine(pBitmap, pFont, x, line, w - 44, Icon_Category, WPM_pcText(s_StringListIconCategory[category]));
    } else {
      WPM_vLabelLine(pBitmap, pFont, x, line, w - 44, Icon, nullptr);
    }
    line -= pitch;
  }
  WPM_vNameLine(pBitmap, pFont, x, line, w, name);
}

// ---------------------------------------------------------------------------
// Frame

static const char* const* const s_aSortNames[] = {A_to_Z, Z_to_A, Newest, Oldest, Distance, Icon};

// The bar's name and, in a group, the sort order between its arrows, on one
// line where they fit, else the name in the smaller bold over the order.
static void WPM_vDrawHighBar(BITMAP* pBitmap, S32 x, S32 half) {
  const BOOLEAN bFocus = g_WPM.eInputState == STATE_SORTBY_MENU;
  const BOOLEAN bRoute = WPM_bIsRouteId(g_WPM.u16CurrentGroupID);
  if (bFocus) {
    for (S32 k = 0; k < 3; k++) U_DIALOG_vOutline(pBitmap, 241, x + k, 385 + k, half - 4 - 2 * k, 54 - 2 * k);
  }
  U_DIALOG_vLine(pBitmap, 236, x + half - 2, 385, x + half - 2, 438);
  const char* name = g_WPM.acHighBarText;
  const S32 room = half - 2 - 4 - 12;
  if (bRoute) {
    const S32 arrow = half - 36;
    WPM_nText(pBitmap, WPM_pBarFont(name, arrow - 16), x + 12, 405, name);
    if (bFocus) WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow, {x + arrow, 400});
    return;
  }
  const S16 sel = g_WPM.s16SortByMenuSelection;
  const char* order = sel >= 0 && sel <= 5 ? WPM_pcText(s_aSortNames[sel]) : nullptr;
  const S32 arrows = 28 + 4 + (S32)G_ICON_u32GetWidth(&QX_Vorne_Action_Arrow);
  const S32 orderWidth = order != nullptr ? WPM_nWidth(WPM_pFont(), order) + arrows : 0;
  S32 at = x + 12, y = 405;
  if (WPM_nWidth(WPM_pBold(), name) + 8 + orderWidth <= room) {
    at += WPM_nText(pBitmap, WPM_pBold(), at, y, name) + 8;
  } else {
    WPM_nText(pBitmap, WPM_pSmallBold(), at, 419, name);
    y = 393;
  }
  if (bFocus && sel >= 1 && sel <= 5) WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow_Left, {at, y - 5});
  at += 28;
  if (order != nullptr) at += WPM_nText(pBitmap, WPM_pFont(), at, y, order) + 4;
  if (bFocus && sel <= 4) WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow, {at, y - 5});
}

// The chart preview of the highlighted item inside the pane's inner frame.
// A waypoint or a track moves the centre to itself; anything else keeps the
// centre last computed for the directory's items.
static void WPM_vDrawPreview(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec, S32 rx, S32 rw) {
  U16 id = WPM_u16HighlightedItem();
  if (const WAYPOINT* pWaypoint = WPM_pWaypoint(id)) {
    g_WPM.ptPreviewCentre = pWaypoint->pt;
  } else if (WPM_eClass(id) == WPM_ITEM_TRACK) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(id & 63);
    if (h != nullptr && h->u16Count != 0) {
      g_WPM.ptPreviewCentre = {(S32)(((S64)h->ptLowerLeft.x + h->ptUpperRight.x) / 2),
                               (S32)(((S64)h->ptLowerLeft.y + h->ptUpperRight.y) / 2)};
    }
  }
  WINDOW_SPECIFICATION windowSpec = psWindowSpec != nullptr ? *psWindowSpec : WINDOW_SPECIFICATION{};
  windowSpec.drawWindow = {rx + 2, 418, rx + rw - 3, 278};
  POINT centre = g_WPM.ptPreviewCentre;
  T_CHART_vDrawChartInPopupWindow(pBitmap, &windowSpec, &centre, &id, WPM_bBoxUnderPopup);
}

// The text's lines when it wraps whole into at most u32Most of them, each
// within the width (a word wider than a line is split by the wrap); else 0.
static U16 WPM_u16Wrapped(const char* text, LINEOFTEXT* pLines, const FONT_DEF* pFont, U32 u32Width, U32 u32Most) {
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text, pLines, pFont, (U16)u32Width, FALSE);
  if (n > u32Most) return 0;
  for (U16 i = 0; i < n; i++) {
    char line[sizeof g_WPM.acInstructionText + 2] = {};
    const U32 bytes = pLines[i].u8NumberOfCharsInLine;
    memcpy(line, pLines[i].pcStartOfText, bytes < sizeof line - 2 ? bytes : sizeof line - 2);
    if ((U32)WPM_nWidth(pFont, line) > u32Width) return 0;
  }
  return n;
}

// The instruction wraps onto up to three lines, its bar growing upward into
// the room the information pane leaves under its last line; a text that
// needs more takes the smaller bold and up to four lines (the pane's lines
// are smaller then too), and only a text longer still is cut, at the end of
// the last.
static void WPM_vDrawInstruction(BITMAP* pBitmap, S32 rx, S32 rw) {
  const U32 u32Width = (U32)(rw - 16);
  const char* text = g_WPM.acInstructionText;
  LINEOFTEXT aLines[U_DIALOG_MAX_LINES];
  const FONT_DEF* pFont = WPM_pBold();
  U16 n = WPM_u16Wrapped(text, aLines, pFont, u32Width, 3);
  if (n == 0 && !U_WSTRING_bIsStringNull(text)) {
    pFont = WPM_pSmallBold();
    n = U_DIALOG_u16ExtractTextIntoLines(text, aLines, pFont, (U16)u32Width, FALSE);
  }
  const S32 pitch = pFont == WPM_pBold() ? 26 : 21, most = pFont == WPM_pBold() ? 3 : 4;
  const S32 shown = n < 1 ? 1 : (n > most ? most : n);
  const S32 grow = pitch * (shown - 1);
  WPM_vFill(pBitmap, 238, rx, 2, rw, 34 + grow);
  U_DIALOG_vLine(pBitmap, 32, rx, 36 + grow, rx + rw - 1, 36 + grow);
  const U32 total = U_WSTRING_u32w_strlen(text, FALSE);
  for (S32 i = 0; i < shown && i < n; i++) {
    char line[sizeof g_WPM.acInstructionText + 2] = {};
    const U32 from = (U32)(aLines[i].pcStartOfText - text);
    const U32 bytes = i == most - 1 && n > most ? total - from : aLines[i].u8NumberOfCharsInLine;
    memcpy(line, aLines[i].pcStartOfText, bytes < sizeof line - 2 ? bytes : sizeof line - 2);
    char fitted[sizeof line];
    U_DIALOG_vShortenText(fitted, sizeof fitted, line, pFont, u32Width);
    WPM_nText(pBitmap, pFont, rx + 8, 13 + grow - pitch * i, fitted);
  }
}

void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const S32 origin = (S32)T_INFO_u32XOrigin();
  const S32 W = 800 - origin, half = W / 2;
  WPM_vFill(pBitmap, 237, origin, 0, W, 480);
  if (origin == 0) {
    U_DIALOG_vLine(pBitmap, 32, 0, 0, 0, 479);
    U_DIALOG_vLine(pBitmap, 236, 1, 0, 1, 479);
    g_WPM.u32XOriginOffset = 2;
  } else {
    U_DIALOG_vLine(pBitmap, 236, origin - 1, 1, origin - 1, 478);
    U_DIALOG_vLine(pBitmap, 32, origin - 2, 1, origin - 2, 478);
    g_WPM.u32XOriginOffset = 0;
  }
  const S32 x = origin + (S32)g_WPM.u32XOriginOffset;
  // Title band.
  WPM_vFill(pBitmap, 238, origin, 439, W, 41);
  const char* title = WPM_pcText(Waypoints_Routes_Tracks);
  const S32 tw = (S32)G_STRING_u32GetWidth(WPM_pBold(), (const BYTE*)title);
  WPM_nText(pBitmap, WPM_pBold(), origin + (W - tw) / 2, 452, title);
  U_DIALOG_vLine(pBitmap, 236, origin, 438, 799, 438);
  U_DIALOG_vLine(pBitmap, 32, origin, 437, 799, 437);
  WPM_vDrawHighBar(pBitmap, x, half);
  U_DIALOG_vLine(pBitmap, 236, x, 385, x + half - 2, 385);
  // Item list, then the low bar under it.
  T_NAV_GROUP_vDrawItemList(pBitmap, {x, 42}, half - 7);
  const BOOLEAN bLowFocus = g_WPM.eInputState == STATE_OPTIONS_MENU;
  U_DIALOG_vLine(pBitmap, 236, x, 38, x + half - 2, 38);
  if (bLowFocus) {
    for (S32 k = 0; k < 3; k++) U_DIALOG_vOutline(pBitmap, 241, x + k, 2 + k, half - 4 - 2 * k, 35 - 2 * k);
    WPM_vIcon(pBitmap, &QX_Vorne_Action_Arrow, {x + half - 36, 8});
  }
  // Short of the arrow whether or not it shows, so the text stays put as
  // the focus comes and goes; only a name in it is ever cut.
  const S32 lowRoom = half - 36 - 4 - 12;
  const FONT_DEF* pLow = WPM_pBarFont(g_WPM.acLowBarText, lowRoom);
  char low[sizeof g_WPM.acLowBarText + 2];
  U_DIALOG_vShortenText(low, sizeof low, g_WPM.acLowBarText, pLow, (U32)lowRoom);
  WPM_nText(pBitmap, pLow, x + 12, 13, low);
  // Right column: the chart preview pane, the information pane and the
  // instruction bar.
  const S32 rx = origin + half + 2, rw = W - half - 6;
  U_DIALOG_vOutline(pBitmap, 32, rx, 276, rw, 145);
  U_DIALOG_vOutline(pBitmap, 236, rx + 1, 277, rw - 2, 143);
  WPM_vDrawPreview(pBitmap, psWindowSpec, rx, rw);
  WPM_vDrawInfo(pBitmap, rx + 8, 270, rw - 16);
  WPM_vDrawInstruction(pBitmap, rx, rw);
}

// ---------------------------------------------------------------------------
// Render

// Whether the directory shown still hangs in the tree; ids of other kinds
// are taken as they are.
static BOOLEAN WPM_bDirectoryValid(U16 id) {
  if (WPM_bIsGroupId(id)) return WPM_bReachesRoot(id);
  if (WPM_bIsRouteId(id)) {
    const ROUTE* r = (id & 0x37FF) < NAV_MAX_ROUTES ? T_NAV_pGetRoute(id & 0x37FF) : nullptr;
    return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0);
  }
  return TRUE;
}

static void WPM_vFallBack(void) {
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  if ((WPM_bIsGroupId(def) && WPM_bReachesRoot(def)) || (WPM_bIsRouteId(def) && WPM_bDirectoryValid(def))) {
    WPM_vEnterDirectory(def, NAV_NONE);
    if (!WPM_bIsRouteId(def)) WPM_vRebuildPath(def);
  } else {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_bEnterGroup(root, NAV_NONE);
    WPM_vRebuildPath(root);
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  }
  if (g_WPM.eInputState != STATE_ITEM_LIST) g_WPM.u16HighlightIndex = NAV_NONE;
}

static BOOLEAN WPM_bPopupsOpen(void) {
  const POPUP_ALARMWINDOW* pNote = g_WPM.pPopupAlarmWindow;
  const POPUP_WINDOW* pPopup = g_WPM.pPopupWindow;
  return (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr) ||
         (pPopup != nullptr && pPopup->bActive && pPopup->pDrawFunc != nullptr);
}

static void WPM_vDrawPopups(BITMAP* pBitmap) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  POPUP_ALARMWINDOW* pNote = g_WPM.pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr) {
    pNote->parent.pDrawFunc(&pNote->parent, pBitmap);
  }
  POPUP_WINDOW* pPopup = g_WPM.pPopupWindow;
  if (pPopup != nullptr && pPopup->bActive && pPopup->pDrawFunc != nullptr) pPopup->pDrawFunc(pPopup, pBitmap);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The frame leaves out the lines under the popups as they were last drawn;
  // popups that came, went or moved have the frame drawn again under them.
  for (int pass = 0; pass < 2; pass++) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    if (g_WPM.eInputState == STATE_SLEEP) {
      L_MUTEX_Unlock(RES_NAV_DATA);
      return;
    }
    if (!WPM_bDirectoryValid(g_WPM.u16CurrentGroupID)) WPM_vFallBack();
    T_NAV_GROUP_vDrawMainFrame(pBitmap, psWindowSpec);
    const BOOLEAN bPopups = WPM_bPopupsOpen();
    L_MUTEX_Unlock(RES_NAV_DATA);
    // Measured outside mutex 9: the measure holds the lock of its page copy
    // while the popups draw, and the windows that measure what they cover
    // take that lock before mutex 9.
    VIEWAREA_BOX cover = {};
    if (bPopups) U_VIEWAREA_bDrawMeasured(pBitmap, WPM_vDrawPopups, &cover);
    L_MUTEX_LockWait(RES_NAV_DATA);
    const VIEWAREA_BOX was = s_sPopupCover;
    s_sPopupCover = cover;
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (was.x == cover.x && was.y == cover.y && was.w == cover.w && was.h == cover.h) return;
  }
}
