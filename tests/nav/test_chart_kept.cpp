// Frames made from kept pictures one after another, never drawn whole in
// between, as a unit at sea makes them for hours: after every frame a whole
// drawing of the same view, drawn aside with nothing of it kept, must show
// the same pixels. The changes come in long seeded random mixes of what a
// boater's unit sees from one frame to the next, on a typical and a full
// store, in the plan chart, the highway and the split's two panes.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "../nmea/ais_payload.h"
#include "../nmea/ais_sentences.h"
#include "chart_store.h"
#include "chart_test.h"
#include "font_test.h"
#include "g_truetype.h"
#include "t_chart_list.h"
#include "t_highway.h"
#include "t_nav_twr.h"
#include "t_nmea_ais.h"
#include "u_convert.h"
#include "u_datum.h"
#include "u_language.h"

namespace {

U32 s_u32KeptAisClock = 100000;

enum KEPT_VIEW { KEPT_CHART, KEPT_HIGHWAY, KEPT_SPLIT };

struct KEPT_PANE {
  WINDOW_SPECIFICATION window;
  bool bHighway;
};

// A ship as its last report left it.
struct KEPT_SHIP {
  U32 mmsi;
  double lat;
  double lon;
  double cog;
  double knots;
};

class ChartKept : public Chart, public ::testing::WithParamInterface<std::tuple<bool, KEPT_VIEW>> {
 public:
  POINT m_boat{};
  POINT m_origin{};
  float m_fCompass = 30.0f;
  std::vector<KEPT_SHIP> m_ships;
  std::vector<U16> m_waypoints;
  std::vector<U16> m_marks;  // the waypoints the boater added
  std::vector<KEPT_PANE> m_panes;
  std::string m_changes;

  void SetUp() override {
    Chart::SetUp();
    T_CHART_vResetHighway();
    U_CONVERT_vInitialiseConversionUtility();
    s_u32KeptAisClock = 100000;
    T_NMEA_vSetAisClock([] { return s_u32KeptAisClock; });
    T_NMEA_vAisInit();
    SetU("SUDS", U_KM);
    SetB("SAIS", TRUE);
    SetB("SNUP", TRUE);
    SetB("SNHL", TRUE);
    SetB("SNWD", FALSE);
    Set("SNBS", 17);
  }
  void TearDown() override {
    T_CHART_vDrawAside(FALSE);
    T_CHART_vMendAlso({});
    T_NMEA_vSetAisClock(nullptr);
    Chart::TearDown();
  }

  void Fix() {
    Boat(m_boat.x, m_boat.y, 30.0f, 4.0f);
    SetF("IHDC", m_fCompass);
  }
  void Report(const KEPT_SHIP& s) { aist::Feed(aist::Type1(s.mmsi, s.lat, s.lon, s.knots, s.cog)); }

  // The chart benchmark's store round the boat at 52.2 N 4.2 E, its saved
  // tracks in every style, and ships across the view.
  void Store(bool bFull) {
    const POSITION own = {52.2, 4.2};
    ASSERT_EQ(NV_OK, nv_DegrToMeter(&own, &m_boat));
    m_origin = m_boat;
    Fix();
    Set("SNCS", 17);
    m_waypoints = CHART_STORE_Fill(m_boat, bFull);
    for (U32 k = 0; bFull && k < NAV_MAX_TRACKS; k++) T_NAV_bSetTrackStyle((U16)k, k % 4);
    const U32 targets = bFull ? AIS_MAX_TARGETS : 20;
    for (U32 i = 0; i < targets; i++) {
      m_ships.push_back({366100000 + i, 52.2 + ((int)(i % 13) - 6) * 0.004, 4.2 + ((int)(i % 23) - 11) * 0.006,
                         (double)(i * 97 % 360), 5.0 + i % 20});
      Report(m_ships.back());
    }
  }

  void Panes(KEPT_VIEW eView) {
    const WINDOW_LOCATION full = {0, 479, 799, 0};
    switch (eView) {
      case KEPT_CHART:
        m_panes = {{CHART_STORE_Window(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, full), false}};
        break;
      case KEPT_HIGHWAY:
        m_panes = {{CHART_STORE_Window(T_CHART_HIGHWAY_VIEW_LAYER, SPLIT_FULL_WINDOW, full), true}};
        break;
      case KEPT_SPLIT:
        m_panes = {{CHART_STORE_Window(54, SPLIT_LEFT_WINDOW, {0, 479, 399, 0}), true},
                   {CHART_STORE_Window(54, SPLIT_RIGHT_WINDOW, {400, 479, 799, 0}), false}};
        break;
    }
  }
  void DrawPanes() {
    for (KEPT_PANE& pane : m_panes) {
      if (pane.bHighway) {
        T_CHART_vDrawHighwayView(m_pPage, &pane.window);
      } else {
        T_CHART_vDrawChartView(m_pPage, &pane.window);
      }
    }
  }

  // One change a boater's unit sees between two frames, named in m_changes.
  void Change(CHART_RANDOM& random) {
    auto any = [&](S32 lo, S32 hi) { return random.Any(lo, hi); };
    KEPT_SHIP& ship = m_ships[(size_t)any(0, (S32)m_ships.size() - 1)];
    // Compass swings are what a boat at anchor sees most.
    static const U8 s_au8Kinds[] = {0, 1, 1, 2, 3, 4, 5, 5, 6, 6, 6, 7, 8, 9, 10, 11, 12};
    switch (s_au8Kinds[any(0, (S32)std::size(s_au8Kinds) - 1)]) {
      case 0: m_changes += " nothing"; break;
      case 1:
        m_changes += " ship-moved";
        ship.lat += any(-4, 4) * 0.0001;
        ship.lon += any(-4, 4) * 0.0001;
        ship.cog = (double)(((int)ship.cog + any(-20, 20) + 360) % 360);
        Report(ship);
        break;
      case 2:
        // Off the screen at any zoom, or back among the others.
        m_changes += " ship-left-or-came";
        ship.lat += ship.lat > 52.5 ? -0.5 : 0.5;
        Report(ship);
        break;
      case 3: {
        // Every other ship reports again as the clock passes the time-out:
        // this one is dropped.
        m_changes += " ship-timed-out";
        s_u32KeptAisClock += AIS_TARGET_TIMEOUT_S + 1;
        for (const KEPT_SHIP& other : m_ships) {
          if (other.mmsi != ship.mmsi) Report(other);
        }
        break;
      }
      case 4:
        m_changes += " boat-moved";
        m_boat = {m_boat.x + any(-6, 6), m_boat.y + any(-6, 6)};
        Fix();
        break;
      case 5: {
        // Far: anywhere round the store, or so that a waypoint stands on one
        // of the chart's edges, where labels and lines are cut, with the boat
        // heading for it.
        m_changes += " boat-panned";
        S32 nZoom = 17;
        H_DATABASE_bFetchS32(FCID("SNCS"), &nZoom, nullptr, nullptr);
        const S32 metres = 1 << (nZoom - 12), across = 400 * metres, up = 240 * metres;
        const std::vector<U16>& from = !m_marks.empty() && any(0, 1) ? m_marks : m_waypoints;
        const WAYPOINT* pWaypoint = T_NAV_pGetWaypoint(from[(size_t)any(0, (S32)from.size() - 1)]);
        const POINT in = pWaypoint->pt;
        const S32 edge = any(0, 4), near = any(-6, 2) * metres;
        switch (edge) {
          // Its name's baseline some 8 to 16 rows under the top, where the
          // tops of its letters meet the edge.
          case 0:
            m_boat = {in.x + any(-across, across), in.y - (248 - any(8, 16)) * metres - any(0, metres - 1)};
            break;
          case 1: m_boat = {in.x + any(-across, across), in.y + up + near}; break;
          case 2: m_boat = {in.x + across + near, in.y + any(-up, up)}; break;
          case 3: m_boat = {in.x - across - near, in.y + any(-up, up)}; break;
          default: m_boat = {m_origin.x + any(-16000, 16000), m_origin.y + any(-11000, 11000)}; break;
        }
        if (edge < 4) {
          const double bearing = atan2((double)in.x - m_boat.x, (double)in.y - m_boat.y) * 180.0 / M_PI;
          m_fCompass = (float)fmod(bearing + any(-10, 20) + 360.0, 360.0);
        }
        Fix();
        break;
      }
      case 6:
        // The compass swings 0.3 degrees; now and then the boat has come
        // round to a new heading first.
        m_changes += " compass-0.3";
        if (any(0, 3) == 0) m_fCompass = (float)any(0, 359);
        m_fCompass += any(0, 1) ? 0.3f : -0.3f;
        Fix();
        break;
      case 7:
        m_changes += " compass-0.001";
        m_fCompass += any(0, 1) ? 0.001f : -0.001f;
        Fix();
        break;
      case 8: {
        // A step in or out among 15 to 18.
        m_changes += " zoom";
        S32 nZoom = 17;
        H_DATABASE_bFetchS32(FCID("SNCS"), &nZoom, nullptr, nullptr);
        nZoom = nZoom <= 15 ? 16 : nZoom >= 18 ? 17 : nZoom + (any(0, 1) ? 1 : -1);
        Set("SNCS", nZoom);
        Set("SNBS", nZoom);
        break;
      }
      case 9: {
        m_changes += " waypoint-added";
        WAYPOINT w = {};
        w.u8Status = WPT_STATUS_SAVED;
        w.u32DateTime = 1;
        w.u8Icon = (U8)any(0, 82);
        // A boater's mark, in view or round the store, mostly clear of it.
        w.pt = any(0, 1) ? POINT{m_boat.x + any(-9000, 9000), m_boat.y + any(-6000, 6000)}
                         : POINT{m_origin.x + any(-20000, 20000), m_origin.y + any(-14000, 14000)};
        snprintf(w.sName, sizeof w.sName, any(0, 1) ? "Mark %d" : "Harbour %d", any(0, 99999));
        const U16 slot = T_NAV_nAddWaypoint(&w, TRUE);
        if (slot != NAV_NONE) {
          m_waypoints.push_back(slot);
          m_marks.push_back(slot);
        }
        break;
      }
      case 10: {
        m_changes += " waypoint-deleted";
        const size_t k = (size_t)any(0, (S32)m_waypoints.size() - 1);
        T_NAV_bDeleteWaypoint(m_waypoints[k], TRUE);
        std::erase(m_marks, m_waypoints[k]);
        m_waypoints.erase(m_waypoints.begin() + (ptrdiff_t)k);
        break;
      }
      case 11:
        m_changes += " declutter-toggled";
        SetB("SNWD", !Bool(FCID("SNWD")));
        break;
      default:
        m_changes += " track-point";
        U_NAV_vAddTrackPoint(&g_NAV.CurrentTrack, m_boat, 0, FALSE);
        break;
    }
  }
};

// Every frame made from the kept picture shows what a whole drawing of the
// same view shows; a frame that does not is saved beside its whole drawing.
TEST_P(ChartKept, EveryFrameFromTheKeptPictureEqualsAWholeDrawing) {
  const auto [bFull, eView] = GetParam();
  Store(bFull);
  Panes(eView);
  const int kFrames = CHART_nRandomRounds(bFull ? 200 : 300, "CHART_KEPT_FRAMES");
  CHART_RANDOM random(getenv("CHART_KEPT_SEED") ? (unsigned)atoi(getenv("CHART_KEPT_SEED")) : 96);
  DrawPanes();
  int nDiffering = 0;
  for (int frame = 0; frame < kFrames && nDiffering < 3; frame++) {
    for (MBOX m : {M_NAV, M_ALARM, M_MENU, M_CHART}) Drain(m);
    m_changes.clear();
    for (int k = random.Any(1, 2); k > 0; k--) Change(random);
    // Every frame is also mended in a few places where nothing changed, as
    // a heading line or a ship anywhere makes them: a kept picture must mend
    // anywhere as drawing it whole does.
    std::vector<T_CHART_BOX> places;
    for (int k = random.Any(1, 4); k > 0; k--) {
      const S32 x = random.Any(0, 799), y = random.Any(0, 479);
      places.push_back(random.Any(0, 1) ? T_CHART_BOX{x, y, x + random.Any(0, 3), y + random.Any(0, 240)}
                                        : T_CHART_BOX{x, y, x + random.Any(0, 40), y + random.Any(0, 40)});
    }
    T_CHART_vMendAlso(places);
    DrawPanes();
    T_CHART_vMendAlso({});
    const std::vector<COLOR> kept = Pixels();
    T_CHART_vDrawAside(TRUE);
    DrawPanes();
    T_CHART_vDrawAside(FALSE);
    const std::vector<COLOR> whole = Pixels();
    if (kept == whole) continue;
    nDiffering++;
    const std::string name = std::string("chart_kept_") + (bFull ? "full_" : "typical_") +
                             std::to_string((int)eView) + "_" + std::to_string(frame);
    const U32 pitch = m_pPage->__u32PixelWidthOfBuffer;
    const GOLDEN_PICTURE kKept = {kept.data(), 800, 480, pitch}, kWhole = {whole.data(), 800, 480, pitch};
    ADD_FAILURE() << "frame " << frame << " after" << m_changes << " differs from its whole drawing: "
                  << GOLDEN_Save(name + "_kept", kKept) << " " << GOLDEN_Save(name + "_whole", kWhole);
  }
}

// A setting that changes how the chart or the highway looks shows at the
// next frame, the boat standing still, as a whole drawing of the view shows
// it: the palette (Night Mode and back), units, language, datum, and what
// the overlays draw.
TEST_F(ChartKept, EverySettingThatChangesTheDrawingShowsAtTheNextFrame) {
  // The ruler keeps clear of the box column only where the chart begins at
  // the screen's left edge.
  constexpr U8 KEPT_SHOWS_FULL = 1u << KEPT_CHART, KEPT_SHOWS_CHARTS = KEPT_SHOWS_FULL | 1u << KEPT_SPLIT;
  Store(false);
  T_CHART_vStartUp();
  Set("SNCR", 500);
  struct STEP {
    FOURCHARID key;
    U32 u32Value;
    U8 u8Shows;  // the views whose chart background shows it: KEPT_SHOWS_*
  };
  const STEP steps[] = {
      {FCID("SPAL"), PALETTE3, KEPT_SHOWS_CHARTS},
      {FCID("SPAL"), PALETTE1, KEPT_SHOWS_CHARTS},
      {FCID("SPAL"), PALETTE2, 0},
      {FCID("SPAL"), PALETTE3, KEPT_SHOWS_CHARTS},
      {FCID("SPAL"), PALETTE1, KEPT_SHOWS_CHARTS},
      {FCID("SUDS"), U_NAUT_MILES_M, KEPT_SHOWS_CHARTS},
      {FCID("SUDS"), U_STAT_MILES, KEPT_SHOWS_CHARTS},
      {FCID("SUDS"), U_KM, KEPT_SHOWS_CHARTS},
      {FCID("SLNG"), LANGUAGE_GERMAN, 0},
      {FCID("SLNG"), LANGUAGE_JAPANESE, KEPT_SHOWS_CHARTS},
      {FCID("SLNG"), LANGUAGE_ENGLISH, KEPT_SHOWS_CHARTS},
      {FCID("SDTM"), DATUM_European_1950_mean, KEPT_SHOWS_CHARTS},
      {FCID("SDTM"), DATUM_WGS_84, KEPT_SHOWS_CHARTS},
      {FCID("SDBO"), 2, KEPT_SHOWS_FULL},
      {FCID("SDBO"), 0, KEPT_SHOWS_FULL},
      {FCID("SNWD"), TRUE, 0},
      {FCID("SNWD"), FALSE, 0},
      {FCID("SNWP"), TRUE, 0},
      {FCID("SNCR"), 1000, 0},
      {FCID("SCCP"), 0, 0},
      {FCID("SCCP"), 2, 0},
      {FCID("SNHL"), FALSE, 0},
      {FCID("SNCC"), 12, 0},
      {FCID("SNCP"), 2, 0},
      {FCID("SAIS"), FALSE, 0},
      {FCID("SAIS"), TRUE, 0},
      {FCID("SLBL"), FALSE, 0},
      {FCID("SUHD"), U_DEG_MAGNETIC, 0},
      {FCID("SNUP"), FALSE, 0},
      {FCID("SIPF"), 1, 0},
  };
  for (KEPT_VIEW eView : {KEPT_CHART, KEPT_HIGHWAY, KEPT_SPLIT}) {
    Panes(eView);
    DrawPanes();
    for (const STEP& step : steps) {
      const std::vector<COLOR> before = Pixels();
      for (MBOX m : {M_NAV, M_ALARM, M_MENU}) Drain(m);
      const std::string key(std::string_view((const char*)&step.key, 4));
      if (step.key == FCID("SLNG")) {
        SetLanguageAndFontSet(step.u32Value);
      } else {
        DB_DATA_TYPE word = {};
        word.u32Val = step.u32Value;
        H_DATABASE_bUpdateEverything(step.key, word, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
      }
      T_CHART_vHandleMail();
      DrawPanes();
      const std::vector<COLOR> kept = Pixels();
      T_CHART_vDrawAside(TRUE);
      DrawPanes();
      T_CHART_vDrawAside(FALSE);
      EXPECT_TRUE(kept == Pixels()) << "view " << (int)eView << ": " << key << " " << step.u32Value;
      if ((step.u8Shows & (1u << eView)) != 0) {
        EXPECT_NE(before, kept) << key << " " << step.u32Value;
      }
    }
  }
  SetLanguageAndFontSet(LANGUAGE_ENGLISH);
}

// Every text drawn on the chart's page, with the size of its whole ink.
struct KEPT_TEXT {
  std::string text;
  G_TEXT_BOX drawn;
  G_TEXT_BOX whole;
};
std::vector<KEPT_TEXT> s_keptTexts;

void KeptTextHeard(const BITMAP*, const char* pText, const FONT_DEF* pFont, const G_TEXT_BOX* pBox) {
  G_TEXT_BOX whole = {};
  if (G_TRUETYPE_M_bInkBox(pText, pFont, &whole)) s_keptTexts.push_back({pText, *pBox, whole});
}

// A label the boat's way takes across the pane's right edge is drawn whole
// or left out, never cut through its letters into another name.
TEST_F(ChartKept, EveryTextAtThePanesEdgesIsWholeOrLeftOut) {
  Store(false);
  T_CHART_vStartUp();
  Set("SNBS", 14);
  Set("SNCS", 14);
  for (KEPT_VIEW eView : {KEPT_CHART, KEPT_SPLIT}) {
    Panes(eView);
    m_boat = {m_origin.x, m_origin.y - 3900};  // among the store's two rows of waypoints
    for (int step = 0; step < 24; step++) {
      m_boat.x += 5;
      Fix();
      s_keptTexts.clear();
      G_TRUETYPE_vSetTextObserver(KeptTextHeard);
      DrawPanes();
      G_TRUETYPE_vSetTextObserver(nullptr);
      for (const KEPT_TEXT& t : s_keptTexts) {
        EXPECT_EQ(t.whole.right - t.whole.left, t.drawn.right - t.drawn.left) << t.text << " view " << (int)eView;
        EXPECT_EQ(t.whole.top - t.whole.bottom, t.drawn.top - t.drawn.bottom) << t.text << " view " << (int)eView;
      }
      if (HasFailure()) return;
    }
  }
}

std::string KeptName(const ::testing::TestParamInfo<std::tuple<bool, KEPT_VIEW>>& info) {
  static const char* const s_apcViews[] = {"Chart", "Highway", "Split"};
  return std::string(std::get<0>(info.param) ? "Full" : "Typical") + s_apcViews[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Stores, ChartKept,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(KEPT_CHART, KEPT_HIGHWAY, KEPT_SPLIT)),
                         KeptName);

}  // namespace
