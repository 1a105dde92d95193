// The plan chart's and the highway's frames as a boater's unit draws them,
// for a typical store (a 2,000-point current track, 100 waypoints, 2 routes,
// 20 AIS targets) and a full one (50 visible full tracks, a full current
// track, 3,000 waypoints, 50 routes, 150 targets): each as a ratio to a
// memcpy of one 800 x 480 frame in the same loop (x_memcpy). Before each
// timed frame, outside the timing, one of these happens:
//   unchanged   nothing: the frame shows what the last one showed
//   ship_moved  one AIS report: a ship on the screen moved and turned a little
//   boat_moved  one fix: the boat moved 4 m, the way it heads
//   redrawn     the background is drawn anew for the same view (a setting
//               changed); what a pan by whole pixels costs is boat_moved's
//               x_memcpy_redrawn
//   zoomed      the zoom steps in or out: every track is traced anew
//   turned      (the highway) the compass turned 0.3 degrees: every track is
//               traced anew
// Goals with the background kept: the typical store at most 3x, the full
// store at most 10x; drawn anew at most 40x, but the highway of a full
// store after a fix or a turn, its tracks traced anew, at most 100x.
// copied counts the frames that showed the kept picture of the overlay
// again, only the boat (on the highway also the sky and compass) drawn over
// it. changed counts the frames whose pixels differ from the frame before:
// all of ship_moved, zoomed, turned and the highway's boat_moved; on the
// chart, boat_moved's fixes that move the chart by more than half a pixel
// or the boat by a pixel; none of unchanged and redrawn, which draw the
// same picture again.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "bench_ais_report.h"
#include "bench_timing.h"
#include "chart_store.h"
#include "g_buffers.h"
#include "g_truetype.h"
#include "h_database.h"
#include "navmath.h"
#include "t_chart.h"
#include "t_chart_list.h"
#include "t_highway.h"
#include "t_nav.h"
#include "t_nav_int.h"
#include "t_nav_nvram_flash.h"
#include "t_nav_twr.h"
#include "t_nmea_ais.h"
#include "t_nmea_internal.h"
#include "test_dirs.h"
#include "u_convert.h"
#include "u_nav.h"

namespace {

constexpr size_t kFrameBytes = 800 * 480 * 2;

// Bytes this process has read through system calls so far.
unsigned long long ReadBytes(void) {
  FILE* f = fopen("/proc/self/io", "r");
  if (f == nullptr) return 0;
  char line[128];
  unsigned long long v = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    if (sscanf(line, "rchar: %llu", &v) == 1) break;
  }
  fclose(f);
  return v;
}

// Counts the frames whose pixels differ from the frame before, outside the
// timing.
struct CHANGED {
  std::vector<U8> previous;
  int n = 0;
  explicit CHANGED(const BITMAP* pPage) : previous((const U8*)pPage->pBuffer, (const U8*)pPage->pBuffer + kFrameBytes) {}
  void After(const BITMAP* pPage) {
    if (memcmp(previous.data(), pPage->pBuffer, kFrameBytes) == 0) return;
    n++;
    memcpy(previous.data(), pPage->pBuffer, kFrameBytes);
  }
};

// Report k of target i: the targets lie across the screen round the boat
// at 52.2 N 4.2 E, in three rows above it and three below, 0.026 to 0.038
// degrees of latitude off and within 0.108 of longitude (zoom 17 shows a
// ship within some 0.042 and 0.114), clear of the full store's waypoints,
// which cover every ship within some 0.02 and 0.05 of the boat. Each new
// report moves the ship 22 m north and turns it 4 degrees, and the next one
// back.
std::string Ship(U32 i, int k) {
  const int row = (int)(i % 6), column = (int)(i % 25) - 12;
  const double dLat = 52.2 + (row < 3 ? -1 : 1) * (0.026 + 0.006 * (row % 3)) + (k % 2) * 0.0002;
  const double dLon = 4.2 + column * 0.009;
  return BENCH_AisReportAt(1000 + 2 * i, dLat, dLon, ((int)i * 97 + (k % 2) * 40) % 3600, 50 + (int)i % 200);
}

// Report k of target i on the highway's ground ahead of the boat (heading
// 30 degrees; at zoom 17 the ground reaches some 2 km, and the sky band
// covers what lies beyond): the first kAhead targets lie 0.4 to 1.45 km
// ahead, a little to either side, and move and turn as in Ship.
constexpr U32 kAhead = 4;
std::string ShipAhead(U32 i, int k) {
  const double dKm = 0.4 + 0.35 * i, dBearing = (30.0 + (i % 2 ? 6.0 : -6.0)) * M_PI / 180;
  const double dLat = 52.2 + dKm * cos(dBearing) / 111.2 + (k % 2) * 0.0002;
  const double dLon = 4.2 + dKm * sin(dBearing) / (111.2 * cos(52.2 * M_PI / 180));
  return BENCH_AisReportAt(1000 + 2 * i, dLat, dLon, ((int)i * 97 + (k % 2) * 40) % 3600, 50 + (int)i % 200);
}

POINT Store(bool bFull) {
  static const std::string s_root = TEST_MakeTempDir("velmora-bench-chart");
  setenv("VELMORA_DEVROOT", s_root.c_str(), 1);
  H_DATABASE_vInit();
  T_NAV_vRegisterHooks();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), NAV_STATE_NORMAL_RUN, P_HIGHEST);
  T_NAV_NVRAM_vEraseCurrentTrack();
  // The task starts once a row and repetition here, not once a process, and
  // each start takes these two timers anew: given back, the pool of 75 lasts.
  for (TIMER_INFO* pTimer : {g_NAV.pAutoZoom, g_NAV.pUpdateHideStatusTimer}) {
    if (pTimer != nullptr) L_TIMER_Release(pTimer);
  }
  NAV_vStartUp();
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  const POSITION own = {52.2, 4.2};
  POINT boat;
  nv_DegrToMeter(&own, &boat);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), boat.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 4.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 30.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 17, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SNUP"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);

  CHART_STORE_Fill(boat, bFull);
  T_NMEA_vAisInit();
  const U32 targets = bFull ? AIS_MAX_TARGETS : 20;
  for (U32 i = 0; i < targets; i++) T_NMEA_bAisDecodeVDM(Ship(i, 0).c_str(), T_NMEA_u32AisNow());
  return boat;
}

// What happens before a frame.
enum CHANGE { kUnchanged, kShipMoved, kBoatMoved, kRedrawn, kZoomed, kTurned };

// Before frame n: one ship's report, or one fix of the boat (4 m at the
// heading of 30 degrees: 2 m east, 3.46 m north). With bAhead the ships
// that move are those ahead of the boat.
struct SCENE {
  POINT boat;
  U32 u32Targets;
  bool bAhead = false;
  int n = 0;
  void Before(CHANGE e) {
    n++;
    if (e == kShipMoved) {
      const U32 u32Moving = bAhead ? kAhead : u32Targets, i = (U32)n % u32Moving;
      const int k = (n - 1) / (int)u32Moving + 1;  // the ship's k-th report moves it
      T_NMEA_bAisDecodeVDM((bAhead ? ShipAhead(i, k) : Ship(i, k)).c_str(), T_NMEA_u32AisNow());
    } else if (e == kZoomed) {
      H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 17 + n % 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
    } else if (e == kBoatMoved) {
      const POINT p = {boat.x + 2 * n, boat.y + (S32)(3.4641 * n)};
      H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), p.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_STALE);
      H_DATABASE_bUpdateEverythingS32(FCID("ILON"), p.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_STALE);
    }
  }
};

// Each ship the row moves must be one the frame shows: its next report
// changes the picture (a ship off the screen, or under the highway's sky
// band, would time frames that change nothing as reports). Leaves every
// ship where it was, and the frame drawn.
bool EveryMovedShipShows(SCENE* pScene, BITMAP* pPage, const std::function<void()>& draw, std::string* pWhy) {
  const U32 u32Moving = pScene->bAhead ? kAhead : pScene->u32Targets;
  for (U32 i = 0; i < u32Moving; i++) {
    draw();
    const std::vector<U8> before((const U8*)pPage->pBuffer, (const U8*)pPage->pBuffer + kFrameBytes);
    for (int k : {1, 0}) {
      T_NMEA_bAisDecodeVDM((pScene->bAhead ? ShipAhead(i, k) : Ship(i, k)).c_str(), T_NMEA_u32AisNow());
      draw();
      if (k == 1 && memcmp(before.data(), pPage->pBuffer, kFrameBytes) == 0) {
        *pWhy = "ship " + std::to_string(i) + " moves off the drawn ground";
        return false;
      }
    }
  }
  return true;
}

void BM_ChartFrame(benchmark::State& state, CHANGE eChange) {
  const bool bFull = state.range(0) != 0;
  SCENE scene = {Store(bFull), bFull ? AIS_MAX_TARGETS : 20};
  BITMAP* pPage = G_BUFFERS_pCreateFullScreenBitmap();
  std::vector<U8> copy(kFrameBytes);
  WINDOW_SPECIFICATION windowSpec = CHART_STORE_Window(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 479, 799, 0});
  std::string why;
  if (eChange == kShipMoved &&
      !EveryMovedShipShows(&scene, pPage, [&] { T_CHART_vDrawChartView(pPage, &windowSpec); }, &why)) {
    state.SkipWithError(why.c_str());
  }
  T_CHART_vDrawChartView(pPage, &windowSpec);
  CHANGED changed(pPage);
  BENCH_PAIR pair, kept, redrawn;
  unsigned long long bytes = 0, frames = 0, copied = 0;
  // What reading the counter itself costs.
  const unsigned long long probe0 = ReadBytes(), probe = ReadBytes() - probe0;
  for (auto _ : state) {
    scene.Before(eChange);
    if (eChange == kRedrawn) T_CHART_vReRenderAll();
    const U32 u32Backgrounds = T_CHART_u32BackgroundsDrawn();
    const unsigned long long before = ReadBytes();
    const double dOurs = BENCH_dTimePair(
        state, &pair, [&] { T_CHART_vDrawChartView(pPage, &windowSpec); },
        [&] { memcpy(copy.data(), pPage->pBuffer, kFrameBytes); });
    const unsigned long long read = ReadBytes() - before;
    bytes += read > probe ? read - probe : 0;
    frames++;
    copied += T_CHART_lastCompose().u32How == 1;
    changed.After(pPage);
    // Which kind of frame the boat's fix made.
    BENCH_PAIR* pKind = T_CHART_u32BackgroundsDrawn() != u32Backgrounds ? &redrawn : &kept;
    pKind->dOurs += dOurs;
    pKind->dPeer += pair.dPeer / (double)pair.u64Calls;
    pKind->u64Calls++;
  }
  G_BUFFERS_vFreeFullScreenBitmap(pPage);
  state.counters["x_memcpy"] = BENCH_dRatio(pair);
  state.counters["copied"] = (double)copied;
  state.counters["changed"] = changed.n;
  if (eChange == kBoatMoved) {
    state.counters["x_memcpy_kept"] = BENCH_dRatio(kept);
    state.counters["x_memcpy_redrawn"] = BENCH_dRatio(redrawn);
    state.counters["redrawn_share"] = frames ? (double)redrawn.u64Calls / (double)frames : 0;
  }
  state.counters["track_bytes_per_frame"] = frames ? (double)bytes / (double)frames : 0;
}

void ChartRows(benchmark::internal::Benchmark* b) {
  b->ArgName("full")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
}
BENCHMARK_CAPTURE(BM_ChartFrame, unchanged, kUnchanged)->Apply(ChartRows);
BENCHMARK_CAPTURE(BM_ChartFrame, ship_moved, kShipMoved)->Apply(ChartRows);
BENCHMARK_CAPTURE(BM_ChartFrame, boat_moved, kBoatMoved)->Apply(ChartRows);
BENCHMARK_CAPTURE(BM_ChartFrame, redrawn, kRedrawn)->Apply(ChartRows);
BENCHMARK_CAPTURE(BM_ChartFrame, zoomed, kZoomed)->Apply(ChartRows);

// The highway view on the same stores, full screen or as the bird's-eye pane
// of the chart split beside the chart pane, with a few ships moved onto its
// ground, where one AIS report moves one of them. A redrawn frame turns the
// view by a thousandth of a degree, which draws the ground anew but keeps
// every track's trace; a turned one by 0.3 degrees, as a compass swings in
// a second at sea, which traces the tracks anew; the boat's fix moves the
// view with it, so that every such frame is drawn anew. Each frame is timed
// in the same loop as a memcpy of one frame (x_memcpy) and as the
// full-screen chart frame of the same store after the same change
// (x_chart). retraced counts the frames that traced a track anew, changed
// those whose pixels changed (the whole page, both panes of a split).
void BM_HighwayFrame(benchmark::State& state, CHANGE eChange) {
  const bool bFull = state.range(0) != 0, bSplit = state.range(1) != 0;
  SCENE scene = {Store(bFull), bFull ? AIS_MAX_TARGETS : 20};
  scene.bAhead = true;
  for (U32 i = 0; i < kAhead; i++) T_NMEA_bAisDecodeVDM(ShipAhead(i, 0).c_str(), T_NMEA_u32AisNow());
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 17, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  BITMAP* pPage = G_BUFFERS_pCreateFullScreenBitmap();
  std::vector<U8> copy(kFrameBytes);
  WINDOW_SPECIFICATION highway =
      bSplit ? CHART_STORE_Window(54, SPLIT_LEFT_WINDOW, {0, 479, 399, 0})
             : CHART_STORE_Window(T_CHART_HIGHWAY_VIEW_LAYER, SPLIT_FULL_WINDOW, {0, 479, 799, 0});
  WINDOW_SPECIFICATION chart = CHART_STORE_Window(54, SPLIT_RIGHT_WINDOW, {400, 479, 799, 0});
  WINDOW_SPECIFICATION fullChart = CHART_STORE_Window(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 479, 799, 0});
  auto drawChart = [&](WINDOW_SPECIFICATION* pSpec) {
    if (eChange == kRedrawn) T_CHART_vReRenderAll();
    T_CHART_vDrawChartView(pPage, pSpec);
  };
  U32 u32How = 0;
  auto ours = [&] {
    T_CHART_vDrawHighwayView(pPage, &highway);
    u32How = T_CHART_lastCompose().u32How;
    if (bSplit) drawChart(&chart);
  };
  std::string why;
  if (eChange == kShipMoved && !EveryMovedShipShows(&scene, pPage, ours, &why)) state.SkipWithError(why.c_str());
  // Every kept picture made before the loop.
  ours();
  CHANGED changed(pPage);
  drawChart(&fullChart);
  BENCH_PAIR vsCopy, vsChart;
  int turn = 0, copied = 0, retraced = 0;
  for (auto _ : state) {
    scene.Before(eChange);
    if (eChange == kRedrawn || eChange == kTurned) {
      const float fStep = eChange == kTurned ? 0.3f : 0.001f;
      H_DATABASE_bUpdateEverythingFloat(FCID("IHDC"), 30.0f + fStep * (float)(++turn % 2), P_NORMAL, D_HEADING,
                                        nullptr, DB_NEVER_STALE);
    }
    const U32 u32Traces = T_CHART_u32HighwayTraces();
    vsChart.dOurs += BENCH_dTimePair(state, &vsCopy, ours, [&] { memcpy(copy.data(), pPage->pBuffer, kFrameBytes); });
    copied += u32How == 1;
    retraced += T_CHART_u32HighwayTraces() != u32Traces;
    changed.After(pPage);
    vsChart.dPeer += BENCH_dTime([&] { drawChart(&fullChart); });
  }
  state.counters["copied"] = copied;
  state.counters["retraced"] = retraced;
  state.counters["changed"] = changed.n;
  G_BUFFERS_vFreeFullScreenBitmap(pPage);
  state.counters["x_memcpy"] = BENCH_dRatio(vsCopy);
  state.counters["x_chart"] = BENCH_dRatio(vsChart);
}

void HighwayRows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"full", "split"})->Args({0, 0})->Args({1, 0})->Args({0, 1});
  b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
}
BENCHMARK_CAPTURE(BM_HighwayFrame, unchanged, kUnchanged)->Apply(HighwayRows);
BENCHMARK_CAPTURE(BM_HighwayFrame, ship_moved, kShipMoved)->Apply(HighwayRows);
BENCHMARK_CAPTURE(BM_HighwayFrame, boat_moved, kBoatMoved)->Apply(HighwayRows);
BENCHMARK_CAPTURE(BM_HighwayFrame, redrawn, kRedrawn)->Apply(HighwayRows);
BENCHMARK_CAPTURE(BM_HighwayFrame, turned, kTurned)->Apply(HighwayRows);

}  // namespace
