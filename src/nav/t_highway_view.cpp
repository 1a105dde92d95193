// The highway frame: the ground seen from behind and above the boat (or the
// cursor), its latitude/longitude grid running to the vanishing point, the
// sky band with its horizon opening, and the compass posts along the far
// edge. Fill and grid are kept per layer and pane and copied back while the
// view has not moved, turned or zoomed; so is the same background with the
// overlay on it, shown again while the overlay's drawing calls stay the same.

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <array>
#include <vector>

#include "color.h"
#include "g_box.h"
#include "g_iconset.h"
#include "g_image32.h"
#include "g_span.h"
#include "g_string.h"
#include "g_truetype.h"
#include "gr_context.h"
#include "gr_line.h"
#include "h_database.h"
#include "navmath.h"
#include "t_chart.h"
#include "t_nav_views.h"
#include "t_chart_overlay.h"
#include "t_highway_int.h"
#include "t_info.h"
#include "t_nav_int.h"
#include "u_datum.h"
#include "u_language.h"
#include "u_wstring.h"
#include "ui_texts.h"

// Draws one highway frame per call of T_CHART_vDrawHighwayView. It reads zoom, boat and an
// optional cursor from the database and builds the perspective in a NAV_VIEW_INFO. It then either
// repaints ground and grid and keeps them in a per-layer-and-pane HWY_SAVED slot, or reuses the
// kept pixels, and passes them with a changed flag to T_CHART_vCompose. Boat arrow, sky band and
// compass posts follow every frame in that order, each overdrawing the last. The compass lowers
// the shared s_u32BirdeyeEdge that later frames' arrows are checked against; T_CHART_vResetHighway
// restores it and invalidates every slot.
static constexpr U32 HWY_NO_VIEW = 100;
// Colour-table index of the ground fill; its table entry is also one of the four colours a saved
// background is checked against.
static constexpr U32 HWY_GROUND = 96;
// Written straight into the sky rows as a colour value, unlike HWY_NO_VIEW and HWY_GROUND, which
// index gCOLOR_pcolColorTable.
static constexpr COLOR HWY_SKY = 0x3B51;
// First row of the solid sky band; HWY_vRenderSky fills from here up to row G_SCREEN_HEIGHT - 1,
// as rows grow upward from the bottom-left anchor used by the fills.
static constexpr S32 HWY_SKY_ROW = 385;
// Row of the first s_anOpening entry; entry k fills row 375 + k, so the ten rows end at 384, just
// under HWY_SKY_ROW.
static constexpr S32 HWY_OPENING_ROW = 375;
// Half-widths of the horizon opening in the ten rows under the sky band.
static constexpr std::array<S32, 10> s_anOpening = {328, 308, 288, 269, 245, 218, 188, 154, 172, 36};
// Grid spacing in degrees by zoom 9..23.
static constexpr std::array<double, 15> s_adSpacing = {
    1.0 / 7200, 1.0 / 3600, 1.0 / 3600, 1.0 / 1800, 1.0 / 720, 1.0 / 360, 1.0 / 240, 1.0 / 120,
    1.0 / 60,   1.0 / 30,   1.0 / 12,   1.0 / 6,    0.25,      0.5,       1.0};
// One line through the rounded centre plus eight spacings each way, for latitude and longitude
// alike.
static constexpr S32 HWY_GRID_LINES = 17;
// A turn smaller than this keeps the saved background.
static constexpr double HWY_SAME_HEADING = 0.0001;

// What a saved background was drawn from; the picture is reused only when
// all of it matches. The colours catch a palette change.
typedef struct tag_HWY_SAVED {
  // Cleared by T_CHART_vResetHighway and whenever HWY_pSavedFor hands the slot out; set only once
  // aPixels holds a freshly painted background.
  BOOLEAN bValid;
  // With ePane, the key HWY_pSavedFor looks a slot up by.
  LAYER_ID eLayer;
  SPLIT_WINDOW_TYPE ePane;
  // The clamped window the pixels came from; HWY_vCopy takes its rectangle from here.
  WINDOW_LOCATION window;
  // The whole view info at save time, though HWY_bSameView compares only centre offset, zoom,
  // pixels per MMM, centre point and heading from it.
  NAV_VIEW_INFO NVI;
  S32 nDatum;
  // Snapshot from HWY_aColours, compared as a whole.
  std::array<COLOR, 4> aColours;
  // Sized for the whole screen, so any window HWY_bWindowOf accepts fits.
  std::array<COLOR, G_SCREEN_WIDTH * G_SCREEN_HEIGHT> aPixels;
  // The same background with the overlay on it.
  T_CHART_COMPOSED composed;
} HWY_SAVED;

// Three layer-and-pane pairs can keep a background at once; a fourth pair takes over a slot in
// rotation.
static constexpr U32 HWY_SAVED_SLOTS = 3;
// Filled lazily by HWY_pSavedFor and never freed; null entries are skipped by both lookup and
// reset.
static HWY_SAVED* s_apHwySaved[HWY_SAVED_SLOTS];
// Only grows; its remainder by HWY_SAVED_SLOTS picks the slot a new layer and pane overwrites,
// whatever that slot held.
static U32 s_u32NextSlot;
// Smallest compass-post y since the last reset; HWY_vRenderBoat leaves out an arrow placed beyond
// it.
static U32 s_u32BirdeyeEdge = G_SCREEN_HEIGHT;

U32 T_NAV_u32BirdeyeEdge(void) { return s_u32BirdeyeEdge; }

// Makes the next frame of every pane repaint ground and grid and recompose the overlay; the aside
// slot is not in the array, as it is cleared on every use anyway.
void T_CHART_vResetHighway(void) {
  for (HWY_SAVED* p : s_apHwySaved) {
    if (p != nullptr) p->bValid = p->composed.bValid = FALSE;
  }
  s_u32BirdeyeEdge = G_SCREEN_HEIGHT;
}

// The key must be a four-character literal plus its terminator, which the reference-to-array
// parameter checks at compile time.
static BOOLEAN HWY_bFetchS32(const char (&key)[5], S32* p) {
  return H_DATABASE_bFetchS32(FCID(key), p, nullptr, nullptr);
}
static BOOLEAN HWY_bFetchFloat(const char (&key)[5], float* p) {
  return H_DATABASE_bFetchFloat(FCID(key), p, nullptr, nullptr);
}

// Fills the window inclusively from its bottom-left corner: a window from x 10 to 19 is 10 pixels
// wide.
static void HWY_vFill(BITMAP* pBitmap, const WINDOW_LOCATION* w, COLOR colour) {
  const POINT anchor = {w->s32ClipLeft, w->s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, colour, &anchor, (U32)(w->s32ClipRight - w->s32ClipLeft + 1),
                    (U32)(w->s32ClipTop - w->s32ClipBottom + 1));
}

// The window held to the bitmap and to the saved picture's size.
static BOOLEAN HWY_bWindowOf(const BITMAP* pBitmap, const WINDOW_SPECIFICATION* ps, WINDOW_LOCATION* w) {
  *w = ps->drawWindow;
  // Clamps to the bitmap first: a left edge of -20 becomes 0, a right edge past the bitmap becomes
  // its last column.
  const S32 maxX = pBitmap->pixels_wide_full_screen - 1, maxY = pBitmap->pixels_high_full_screen - 1;
  if (w->s32ClipLeft < 0) w->s32ClipLeft = 0;
  if (w->s32ClipBottom < 0) w->s32ClipBottom = 0;
  if (w->s32ClipRight > maxX) w->s32ClipRight = maxX;
  if (w->s32ClipTop > maxY) w->s32ClipTop = maxY;
  // Then caps the size to aPixels by pulling the right and top edges in, leaving left and bottom
  // where they are.
  if (w->s32ClipRight - w->s32ClipLeft >= (S32)G_SCREEN_WIDTH) w->s32ClipRight = w->s32ClipLeft + G_SCREEN_WIDTH - 1;
  if (w->s32ClipTop - w->s32ClipBottom >= (S32)G_SCREEN_HEIGHT) w->s32ClipTop = w->s32ClipBottom + G_SCREEN_HEIGHT - 1;
  // FALSE for an empty or inverted window; the frame then draws nothing at all.
  return w->s32ClipRight >= w->s32ClipLeft && w->s32ClipTop >= w->s32ClipBottom;
}

// The saved background of a layer and pane, or a slot taken for it; a frame
// drawn aside has one of its own that it never reuses.
static HWY_SAVED* HWY_pSavedFor(LAYER_ID eLayer, SPLIT_WINDOW_TYPE ePane) {
  if (T_CHART_bDrawingAside()) {
    // Made on first use and never freed.
    static HWY_SAVED* s_pAside = new HWY_SAVED();
    s_pAside->bValid = s_pAside->composed.bValid = FALSE;
    return s_pAside;
  }
  for (HWY_SAVED* p : s_apHwySaved) {
    if (p != nullptr && p->eLayer == eLayer && p->ePane == ePane) return p;
  }
  // No slot holds this layer and pane, so the next one in rotation is taken even if it keeps
  // another pane's valid background; with the counter at 4 the slot is 4 % 3 = 1.
  const U32 slot = s_u32NextSlot++ % HWY_SAVED_SLOTS;
  if (s_apHwySaved[slot] == nullptr) s_apHwySaved[slot] = new HWY_SAVED();
  HWY_SAVED* p = s_apHwySaved[slot];
  // Its pixels and composed overlay belong to whoever had the slot before, so both are
  // invalidated.
  p->bValid = p->composed.bValid = FALSE;
  p->eLayer = eLayer;
  p->ePane = ePane;
  return p;
}

static void HWY_vCopy(BITMAP* pBitmap, HWY_SAVED* pSaved, COLOR* pKept, BOOLEAN bSave) {
  const WINDOW_LOCATION* w = &pSaved->window;
  // The rectangle is the window recorded in the slot, so saving and restoring cover the same area;
  // width and height count both edges.
  T_CHART_vCopyWindow(pBitmap, w->s32ClipLeft, w->s32ClipBottom, w->s32ClipRight - w->s32ClipLeft + 1,
                      w->s32ClipTop - w->s32ClipBottom + 1, pKept, bSave);
}

static std::array<COLOR, 4> HWY_aColours(void) {
  // The ground colour and the palette entries at the same offsets 16, 17 and 18 that
  // HWY_nGridColour returns; a palette change in any of them forces a repaint.
  const COLOR* t = gCOLOR_pcolColorTable;
  const U32 p = T_CHART_CHART_PALETTE_START;
  return {t[HWY_GROUND], t[p + 16], t[p + 17], t[p + 18]};
}

static BOOLEAN HWY_bSameView(const HWY_SAVED* pSaved, const NAV_VIEW_INFO* pNVI, const WINDOW_LOCATION* w,
                             S32 nDatum) {
  const NAV_VIEW_INFO* s = &pSaved->NVI;
  // The window is compared byte for byte and the heading within HWY_SAME_HEADING, so 45.00005
  // still matches 45.0; the boat position is not compared, so with the centre held on the cursor a
  // moving boat keeps the background.
  return pSaved->bValid && memcmp(&pSaved->window, w, sizeof *w) == 0 && pSaved->nDatum == nDatum &&
         pSaved->aColours == HWY_aColours() && s->CenterOffset.x == pNVI->CenterOffset.x &&
         s->CenterOffset.y == pNVI->CenterOffset.y && s->nChartScale == pNVI->nChartScale &&
         s->nPixelsPerMMM == pNVI->nPixelsPerMMM && s->ptCenterMM.x == pNVI->ptCenterMM.x &&
         s->ptCenterMM.y == pNVI->ptCenterMM.y && fabs((double)s->fHeading - pNVI->fHeading) < HWY_SAME_HEADING;
}

// ---------------------------------------------------------------------------
// The grid

static S32 HWY_nGridColour(double dDegrees) {
  // Whole degree gives 16, whole minute 17, anything else 18, each with half an arc-second (1/7200
  // degree) either side; 45.5 is 2730 whole minutes, so 17, while 45.51 leaves 0.6 minute, so 18.
  // The sign is dropped first, so south and west match north and east.
  const double a = fabs(dDegrees);
  const double degree = fmod(a, 1.0), minute = fmod(a, 1.0 / 60);
  if (degree < 1.0 / 7200 || degree > 1.0 - 1.0 / 7200) return 16;
  if (minute < 1.0 / 7200 || minute > 1.0 / 60 - 1.0 / 7200) return 17;
  return 18;
}

static void HWY_vGroundLine(NAV_VIEW_INFO* pNVI, POINT a, POINT b) {
  a = T_NAV_ptPerspectivePixel(pNVI, a);
  b = T_NAV_ptPerspectivePixel(pNVI, b);
  gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
  gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

static void HWY_vRenderGrid(NAV_VIEW_INFO* pNVI, S32 nDatum) {
  // Indexed by zoom less T_NAV_ZOOM_MIN; the caller clamps nChartScale to
  // T_NAV_ZOOM_MIN..T_NAV_ZOOM_MAX before this runs.
  const double d = s_adSpacing[(size_t)(pNVI->nChartScale - T_NAV_ZOOM_MIN)];
  POSITION centre;
  // Without the centre in degrees no grid is drawn.
  if (nv_MeterToDegr(&pNVI->ptCenterMM, &centre) != NV_OK) return;
  const DATUM_PLANE Datum = (DATUM_PLANE)nDatum;
  // Lines sit on round values of the chosen datum, so the centre goes into that datum and each
  // line's point comes back to WGS 84 before it is projected.
  if (Datum != DATUM_WGS_84) WGS84_2_Datum(centre.lat, centre.lon, &centre.lat, &centre.lon, Datum);
  // Spacing 0.25 and centre latitude 45.3 give 45.3 - 0.05 - 2.0 = 43.25, so lines run from 43.25
  // to 47.25; fmod keeps the sign, so -45.3 rounds toward zero to -45.25.
  const double lat0 = centre.lat - fmod(centre.lat, d) - 8 * d, lon0 = centre.lon - fmod(centre.lon, d) - 8 * d;
  const S32 E = pNVI->nEyeOffsetMM;
  for (S32 i = 0; i < HWY_GRID_LINES; i++) {
    // One point serves both lines of a step: the latitude line through local.lat and the longitude
    // line through local.lon.
    const POSITION local = {lat0 + i * d, lon0 + i * d};
    POSITION wgs = local;
    if (Datum != DATUM_WGS_84) Datum_2_WGS84(Datum, local.lat, local.lon, &wgs.lat, &wgs.lon);
    // Lines stepping past the antimeridian are wrapped back into -180..180 before conversion to
    // metres; a failed conversion skips both lines of that step.
    if (wgs.lon > 180.0) wgs.lon -= 360.0;
    if (wgs.lon < -180.0) wgs.lon += 360.0;
    POINT pt;
    if (nv_DegrToMeter(&wgs, &pt) != NV_OK) continue;
    const POINT rel = T_NAV_ptRelative(pNVI, pt);
    S32 lo = 0, hi = 0;
    // The latitude line runs across at rel.y between the X limits the perspective allows, and is
    // skipped when no part of it lies in view.
    if (T_CHART_bPerspectiveLimitsX(rel.y, &lo, &hi, &pNVI->RotContext, E)) {
      // The colour comes from the datum's own value, so whole degrees and minutes of the user's
      // datum stand out.
      gr_SetColor(&pNVI->GrContext, HWY_nGridColour(local.lat));
      HWY_vGroundLine(pNVI, {lo, rel.y}, {hi, rel.y});
    }
    if (T_CHART_bPerspectiveLimitsY(rel.x, &lo, &hi, &pNVI->RotContext, E)) {
      gr_SetColor(&pNVI->GrContext, HWY_nGridColour(local.lon));
      HWY_vGroundLine(pNVI, {rel.x, lo}, {rel.x, hi});
    }
  }
}

// ---------------------------------------------------------------------------
// Sky band and compass

static void HWY_vRow(BITMAP* pBitmap, S32 x0, S32 x1, S32 y) {
  // Empty spans are skipped, as x1 < x0 would wrap the unsigned width.
  if (x1 < x0) return;
  const POINT at = {x0, y};
  G_BOX_vDrawFilled(pBitmap, HWY_SKY, &at, (U32)(x1 - x0 + 1), 1);
}

static void HWY_vRenderSky(NAV_VIEW_INFO* pNVI) {
  BITMAP* b = pNVI->pBitmap;
  const S64 cx = pNVI->CenterOffset.x, origin = T_INFO_u32XOrigin();
  // Each row leaves a gap around CenterOffset.x: with cx 400 and the first half-width 328, sky
  // fills up to x 72 and from x 727 on.
  for (size_t k = 0; k < s_anOpening.size(); k++) {
    const S32 y = HWY_OPENING_ROW + (S32)k, w = s_anOpening[k];
    // The left span is drawn only when the info origin lies at or left of its end.
    if (origin <= cx - w) HWY_vRow(b, b->s32ClipLeft, (S32)(cx - w), y);
    if (cx + w - 1 <= b->s32ClipRight) HWY_vRow(b, (S32)(cx + w - 1), b->s32ClipRight, y);
  }
  const POINT at = {b->s32ClipLeft, HWY_SKY_ROW};
  // The solid band from HWY_SKY_ROW up to the top of the screen.
  G_BOX_vDrawFilled(b, HWY_SKY, &at, (U32)(b->s32ClipRight - b->s32ClipLeft + 1), G_SCREEN_HEIGHT - HWY_SKY_ROW);
}

// A label the pane's edge would cut reads as another heading ("07" where it
// is "070"): it is drawn whole or left out.
static BOOLEAN HWY_bLabelWhole(const BITMAP* pBitmap, const FONT_DEF* pFont, const char* sText, S32 x) {
  // FALSE also when the ink box cannot be measured, so such a label is left out.
  G_TEXT_BOX ink;
  return G_TRUETYPE_M_bInkBox(sText, pFont, &ink) && x >= pBitmap->s32ClipLeft &&
         x + ink.left >= pBitmap->s32ClipLeft && x + ink.right <= pBitmap->s32ClipRight;
}

void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  S32 var = 0;
  U32 u32Units = 0;
  float fVariation = 0.0f;
  // Variation is used only when headings are shown magnetic and IMGV is read within ±360;
  // otherwise var stays 0 and labels are true bearings.
  if (H_DATABASE_bFetchU32(FCID("SUHD"), &u32Units, nullptr, nullptr) && u32Units == U_DEG_MAGNETIC &&
      HWY_bFetchFloat("IMGV", &fVariation) && fabsf(fVariation) <= 360.0f) {
    var = (S32)lrintf(fVariation);
  }
  // A heading beyond ±3600 is taken as 0.
  const S32 heading = fabsf(pNVI->fHeading) <= 3600.0f ? (S32)lrintf(pNVI->fHeading) : 0;
  // First post: heading less variation, cut to a multiple of 5 toward zero, then 30 degrees back
  // (+330), folded into 0..359. Heading 47 with no variation gives 45 + 330 = 375, so 15; heading
  // 10 with variation 350 gives -340 + 330 = -10, so 350.
  S32 b = (((heading - var) / 5 * 5 + 330) % 360 + 360) % 360;
  const S32 E = pNVI->nEyeOffsetMM, zoom = pNVI->nChartScale;
  const FONT_DEF* pFont = T_NAV_pFont14();
  const unsigned nLang = nCurrentLanguage();
  // Fourteen posts 5 degrees apart span 65 degrees; b wraps from 355 to 0.
  for (int i = 0; i < 14; i++, b = (b + 5) % 360) {
    // The label b is the shown bearing; the post stands at b + var, the true one.
    const S32 t = b + var;
    // The ground offset scales with zoom: shifted left by zoom - 22 above 21, right by 22 - zoom
    // otherwise, so zoom 20 gives a quarter and zoom 23 double.
    const S64 sx = (S64)U_NAV_nIntSin(t) * 4, sy = (S64)U_NAV_nIntCos(t) * 4;
    const POINT ground = zoom > 21 ? POINT{(S32)(sx << (zoom - 22)), (S32)(sy << (zoom - 22))}
                                   : POINT{(S32)(sx >> (22 - zoom)), (S32)(sy >> (22 - zoom))};
    // Posts failing the left or right perspective limit are skipped, and with no eye offset every
    // post is.
    if ((T_NAV_u32PerspectiveFails(pNVI, ground) & (HWY_FAIL_LEFT | HWY_FAIL_RIGHT)) != 0 || E <= 0) continue;
    POINT p = T_NAV_ptPerspectivePixel(pNVI, ground);
    // Lowered before the shift below and kept across frames until T_CHART_vResetHighway.
    if ((U32)p.y < s_u32BirdeyeEdge) s_u32BirdeyeEdge = (U32)p.y;
    if (T_INFO_u32XOrigin() == 0) p.y -= 79;
    const POINT at = {p.x - 1, p.y};
    // Small posts on multiples of 5 that are not multiples of 15, such as 20; large labelled posts
    // at 15, 30, 45 and so on.
    if (b % 15 != 0) {
      G_ICON_vPut(pNVI->pBitmap, &PostSm_icon, &at);
      continue;
    }
    G_ICON_vPut(pNVI->pBitmap, &PostLrg_icon, &at);
    char sLabel[16];
    const char* sText = sLabel;
    switch (b) {
      case 0: sText = Direction_N[nLang]; break;
      case 90: sText = Direction_E[nLang]; break;
      case 180: sText = Direction_S[nLang]; break;
      case 270: sText = Direction_W[nLang]; break;
      default:
        // Three digits with leading zeros: 45 gives "045".
        snprintf(sLabel, sizeof sLabel, "%03d", (int)b);
        U_WSTRING_vReplaceNarrowWithWide(sLabel, sizeof sLabel);
        break;
    }
    const S32 w = (S32)G_STRING_u32GetWidth(pFont, (const BYTE*)sText);
    // Centred under the post: a label 24 pixels wide starts at p.x - 8, and y is moved by the
    // large post's height plus 4.
    const POINT label = {p.x + 4 - w / 2, p.y + 4 + PostLrg_icon.nHeight};
    if (HWY_bLabelWhole(pNVI->pBitmap, pFont, sText, label.x)) {
      T_NAV_vPutText(pNVI->pBitmap, gCOLOR_pcolColorTable[35], label, pFont, sText);
    }
  }
}

// ---------------------------------------------------------------------------
// The own boat

static const IMAGE32* const s_apArrow[36] = {
    &birdseyearrow_0,   &birdseyearrow_10,  &birdseyearrow_20,  &birdseyearrow_30,  &birdseyearrow_40,
    &birdseyearrow_50,  &birdseyearrow_60,  &birdseyearrow_70,  &birdseyearrow_80,  &birdseyearrow_90,
    &birdseyearrow_100, &birdseyearrow_110, &birdseyearrow_120, &birdseyearrow_130, &birdseyearrow_140,
    &birdseyearrow_150, &birdseyearrow_160, &birdseyearrow_170, &birdseyearrow_180, &birdseyearrow_190,
    &birdseyearrow_200, &birdseyearrow_210, &birdseyearrow_220, &birdseyearrow_230, &birdseyearrow_240,
    &birdseyearrow_250, &birdseyearrow_260, &birdseyearrow_270, &birdseyearrow_280, &birdseyearrow_290,
    &birdseyearrow_300, &birdseyearrow_310, &birdseyearrow_320, &birdseyearrow_330, &birdseyearrow_340,
    &birdseyearrow_350};

// The arrows lying on the ground, by arrow and by the nearer rows' factor.
static std::array<std::array<std::vector<U8>, 2>, 36> s_aFlatArrows;

// The frame's layer and pane, for the boat's cursor rule.
static LAYER_ID s_eFrameLayer;
// Set by each frame before the boat is drawn, as HWY_vRenderBoat takes only the view info.
static SPLIT_WINDOW_TYPE s_eFramePane;

// The image's pixels, bottom row first, with its runs spelled out; an
// invisible pixel becomes all zero so it can never read as a run.
static BOOLEAN HWY_bDecode(const IMAGE32* pImage, std::vector<U8>* pOut) {
  // Refuses missing data and any size that is zero, negative or over 256 in either direction.
  const S32 w = pImage->s32Width, h = pImage->s32Height;
  if (pImage->data == nullptr || w <= 0 || h <= 0 || w > 256 || h > 256) return FALSE;
  pOut->assign((size_t)w * (size_t)h * 4, 0);
  const U8* src = pImage->data;
  // The pixel a run repeats before any literal one; it carries over from row to row.
  U8 last[4] = {0, 0, 0, 255};
  for (S32 row = 0; row < h; row++) {
    S32 x = 0;
    while (x < w) {
      // A run pixel has the marker byte first and a zero fourth byte; bytes 1 and 2 give the count
      // low byte first, so 16 and 1 repeat last 16 + 256 = 272 times.
      if (src[0] == 0x5A && src[3] == 0) {
        const S32 n = src[1] | (src[2] << 8);
        src += 4;
        // A run is cut at the row's end; the rest of the count is dropped, not carried into the
        // next row.
        for (S32 k = 0; k < n && x < w; k++, x++) memcpy(&(*pOut)[((size_t)row * w + x) * 4], last, 4);
        continue;
      }
      memcpy(last, src, 4);
      src += 4;
      memcpy(&(*pOut)[((size_t)row * w + x) * 4], last, 4);
      x++;
    }
  }
  for (size_t i = 0; i < pOut->size(); i += 4) {
    if ((*pOut)[i + 3] == 0) memset(&(*pOut)[i], 0, 4);
  }
  return TRUE;
}

static void HWY_vRenderBoat(NAV_VIEW_INFO* pNVI) {
  size_t index = 0;
  float fCursorHeading = 0.0f;
  // A relative arrow only in this frame's own cursor view with a readable, nonzero, finite ICHD;
  // otherwise arrow 0. The EXIT key in t_nav.cpp writes ICHD back to 0.
  if (T_NAV_bIsMyBirdsEyeCursorView(s_eFrameLayer, s_eFramePane) && HWY_bFetchFloat("ICHD", &fCursorHeading) &&
      fCursorHeading != 0.0f && isfinite(fCursorHeading)) {
    // Rounds to the nearest 10 degrees: the first fold gives 0..360 in the usual range, the +365
    // adds 5 and folds again. Boat 90, cursor 30: 60, then 65, index 6; boat 356, cursor 1: 355,
    // then 720 % 360 = 0, index 0.
    const double r = fmod(fmod((double)pNVI->fBoatHeading - fCursorHeading + 360.0, 360.0) + 365.0, 360.0);
    const S32 k = (S32)(r * 0.1);
    // An index outside 0..35 falls back to arrow 0.
    index = k >= 0 && k < 36 ? (size_t)k : 0;
  }
  const IMAGE32* pArrow = s_apArrow[index];
  const POINT p = T_NAV_ptPerspectivePixel(pNVI, T_NAV_ptRelative(pNVI, pNVI->ptBoatMM));
  const S32 w = pArrow->s32Width, h = pArrow->s32Height;
  // Centred on the boat's pixel in x; in y moved by half the height times the near factor, 14 for
  // a 40-row arrow.
  const POINT at = {p.x - w / 2, p.y - (S32)((h / 2) * 0.70710677)};
  // The unsigned cast also skips a negative y; the edge comes from earlier frames, as the compass
  // is drawn after the boat.
  if ((U32)at.y > s_u32BirdeyeEdge) return;
  // Lying on the ground: the rows pressed together, harder beyond mid-screen.
  // Each of the 72 pictures is made once.
  const BOOLEAN bNear = at.y <= 240;
  // bNear serves as the 0 or 1 index of the cache.
  std::vector<U8>& flat = s_aFlatArrows[index][bNear];
  if (flat.empty()) {
    std::vector<U8> source;
    if (!HWY_bDecode(pArrow, &source)) return;
    // Rows are pressed to 0.70710677 of their height near the bottom and to 0.42261824 beyond row
    // 240.
    const double f = bNear ? 0.70710677 : 0.42261824;
    flat.assign(source.size(), 0);
    for (S32 r = 0; r < h; r++) {
      // Row r lands on row floor(r × f); where several land on one, the later wins, and rows above
      // h × f stay all zero. With h 40 and f 0.70710677, row 39 lands on 27 and rows 28 to 39 are
      // empty.
      const S32 to = (S32)(r * f);
      memcpy(&flat[(size_t)to * w * 4], &source[(size_t)r * w * 4], (size_t)w * 4);
    }
  }
  // Same width and height as the source, so the anchor worked out above still fits.
  const IMAGE32 lying = {flat.data(), nullptr, w, h, pArrow->eCompression};
  G_IMAGE32_vPut(pNVI->pBitmap, &lying, &at);
}

// ---------------------------------------------------------------------------
// The frame

void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI) {
  // Drawn only with a bitmap and a positive eye offset.
  if (pNVI != nullptr && pNVI->pBitmap != nullptr && pNVI->nEyeOffsetMM > 0) HWY_vRenderBoat(pNVI);
}

// NaN, infinity or a magnitude of 1e6 or more becomes 0.
static float HWY_fFinite(float f) { return isfinite(f) && fabsf(f) < 1.0e6f ? f : 0.0f; }

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  WINDOW_LOCATION w;
  if (!HWY_bWindowOf(pBitmap, psWindowSpec, &w)) return;
  const LAYER_ID eLayer = psWindowSpec->currentLayer;
  const SPLIT_WINDOW_TYPE ePane = psWindowSpec->drawWindowType;
  NAV_VIEW_INFO NVI;
  memset(&NVI, 0, sizeof NVI);
  S32 nZoom = 0;
  // Zoom unreadable or T_CHART_bCheckErrorConditions failing: the window is filled with the
  // no-view colour and nothing else is drawn.
  if (!HWY_bFetchS32("SNBS", &nZoom) || !T_CHART_bCheckErrorConditions(&NVI.ptBoatMM, &NVI.fBoatHeading)) {
    HWY_vFill(pBitmap, &w, gCOLOR_pcolColorTable[HWY_NO_VIEW]);
    return;
  }
  // Clamped, so HWY_vRenderGrid's spacing index stays inside the zoom range.
  NVI.nChartScale = nZoom < T_NAV_ZOOM_MIN ? T_NAV_ZOOM_MIN : nZoom > T_NAV_ZOOM_MAX ? T_NAV_ZOOM_MAX : nZoom;
  NVI.ptBoatMM = {U_NAV_nFoldX(NVI.ptBoatMM.x), U_NAV_nClampY(NVI.ptBoatMM.y)};
  float fCompass = 0.0f;
  // A readable IHDC replaces the heading T_CHART_bCheckErrorConditions gave.
  if (HWY_bFetchFloat("IHDC", &fCompass)) NVI.fBoatHeading = fCompass;
  NVI.fBoatHeading = HWY_fFinite(NVI.fBoatHeading);
  NVI.ptCenterMM = NVI.ptBoatMM;
  BITMAP copy;
  T_CHART_vPrepareWindow(&NVI, &copy, pBitmap, &w, 15);
  // Cursor mode.
  BOOLEAN bActive = FALSE;
  S32 nLat = 0, nLon = 0;
  float fCursorHeading = 0.0f;
  NVI.fHeading = NVI.fBoatHeading;
  // Cursor mode needs this pane to be its own cursor view, ICAC true, and all three cursor values
  // readable; otherwise the view stays centred on the boat and turned to its heading.
  if (T_NAV_bIsMyBirdsEyeCursorView(eLayer, ePane) && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) &&
      bActive && HWY_bFetchS32("ICLT", &nLat) && HWY_bFetchS32("ICLN", &nLon) &&
      HWY_bFetchFloat("ICHD", &fCursorHeading)) {
    NVI.bCursorActive = TRUE;
    NVI.ptCenterMM = {U_NAV_nFoldX(nLon), U_NAV_nClampY(nLat)};
    NVI.fHeading = HWY_fFinite(fCursorHeading);
  }
  gr_ResetRotationContext(&NVI.RotContext);
  // The rotation is set before the highway parameters are worked out from NVI.
  gr_SetRotationAngle(&NVI.RotContext, NVI.fHeading);
  T_CHART_vCalculateHighwayParameters(&NVI, w.s32ClipLeft, w.s32ClipRight, eLayer);
  // The background: copied back, or drawn and kept.
  S32 nDatum = 0;
  // An unreadable index, or one outside 1..DATUM_Custom_Datum, falls back to WGS 84.
  if (!NAV_bFetchIndex(FCID("SDTM"), &nDatum) || nDatum <= 0 || nDatum > DATUM_Custom_Datum) nDatum = DATUM_WGS_84;
  HWY_SAVED* pSaved = HWY_pSavedFor(eLayer, ePane);
  // Compared before the slot is updated, so it measures this frame against the inputs of the last
  // repaint.
  const BOOLEAN bSameView = HWY_bSameView(pSaved, &NVI, &w, nDatum);
  s_eFrameLayer = eLayer;
  s_eFramePane = ePane;
  // Grid, overlay and boat need both a positive eye offset and a positive scale.
  const BOOLEAN bOverlay = NVI.nEyeOffsetMM > 0 && NVI.nPixelsPerMMM > 0;
  static T_CHART_LIST s_list;  // the view task's only
  if (bOverlay) {
    // A frame drawn aside passes no list to keep, since its slot is never reused.
    HWY_vListOverlay(&NVI, &s_list, T_CHART_bDrawingAside() ? nullptr : &pSaved->composed.list);
  } else {
    T_CHART_vListInto(&s_list, &NVI);
    T_CHART_vListInto(nullptr, nullptr);
  }
  // Repaint: ground, then grid with the overlay, then the inputs recorded and the pixels saved;
  // bValid is set only once the copy is done.
  if (!bSameView) {
    HWY_vFill(pBitmap, &w, gCOLOR_pcolColorTable[HWY_GROUND]);
    if (bOverlay) HWY_vRenderGrid(&NVI, nDatum);
    pSaved->window = w;
    pSaved->NVI = NVI;
    pSaved->nDatum = nDatum;
    pSaved->aColours = HWY_aColours();
    HWY_vCopy(pBitmap, pSaved, pSaved->aPixels.data(), TRUE);
    pSaved->bValid = TRUE;
  }
  // !bSameView tells the compose step that the background under the overlay has changed.
  T_CHART_vCompose(&NVI, &w, 15, pSaved->aPixels.data(), !bSameView, &pSaved->composed, &s_list);
  if (bOverlay) T_NAV_vRenderPerspectiveBoat(&NVI);
  // The sky comes after the boat, so the band covers any part of the arrow reaching into it.
  HWY_vRenderSky(&NVI);
  // No compass in the instrument view or without an eye offset.
  if (!T_NAV_bIsMyInstrumentView(eLayer) && NVI.nEyeOffsetMM > 0) T_NAV_vDrawHighwayCompass(&NVI);
}
