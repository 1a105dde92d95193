// The AIS target list over a full pool of 150 targets and each drawn data box
// while navigating, one frame each, next to a full-frame memcpy in the same
// run (ratio, worst_ms; the goal is under 2 ms a frame). The boxes must not
// touch the heap at the view rate: every malloc of this thread while a box
// draws is counted (allocs_per_frame, expected 0).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bench_ais_report.h"
#include "bench_timing.h"
#include "g_buffers.h"
#include "g_truetype.h"
#include "h_database.h"
#include "h_memory.h"
#include "linuxsvc.h"
#include "t_nav_edit_int.h"
#include "t_nav_twr.h"
#include "t_nmea_internal.h"
#include "test_dirs.h"
#include "u_convert.h"
#include "u_infobox_text.h"
#include "u_nav_infobox.h"

// The heap, counted for this thread only while a box draws.
extern "C" void* __libc_malloc(size_t n);
extern "C" void* __libc_calloc(size_t n, size_t size);
extern "C" void* __libc_realloc(void* p, size_t n);
extern "C" void __libc_free(void* p);
// Both flags are thread_local, so allocations made by other threads never reach the count, and the
// count is only raised while this thread has switched counting on.
static thread_local bool t_bCounting = false;
static thread_local unsigned long t_ulAllocs = 0;
// Replacing malloc, calloc and realloc sends every caller in the process through these wrappers;
// each forwards to the C library's own allocator, and only adds one to the count when this thread
// is counting.
extern "C" void* malloc(size_t n) noexcept {
  if (t_bCounting) t_ulAllocs++;
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) noexcept {
  if (t_bCounting) t_ulAllocs++;
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) noexcept {
  if (t_bCounting) t_ulAllocs++;
  return __libc_realloc(p, n);
}
// Frees are passed straight through and never counted, since the benchmark only asks whether a box
// takes memory.
extern "C" void free(void* p) noexcept { __libc_free(p); }

namespace {

// Empties the view and keyboard mailboxes, handing each received mail to H_MEMORY_vDumpMail, so
// mail left queued by opening or closing the target list does not carry into the next benchmark.
void Drain(void) {
  for (MBOX mbox : {M_VIEW, M_KEYB}) {
    while (void* p = L_MBOX_Receive(mbox)) H_MEMORY_vDumpMail(p);
  }
}

void Setting(FOURCHARID fcid, U32 u32Value) {
  H_DATABASE_bUpdateEverythingU32(fcid, u32Value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
}

// A full pool, a boat, a clock and a two-point route being followed.
// The route being navigated, as the navigation task would hand it over.
ROUTE s_Route;
// Handed to T_NAV_INFOBOX_bRegisterCurrentRoute below, so the route boxes read the two-waypoint
// s_Route filled in World.
ROUTE* CurrentRoute(void) { return &s_Route; }

// Builds the shared state once a process: s_bDone makes every later call return at once, so every
// benchmark after the first draws against the same database, pool and route. The database is
// initialised before any value is written into it.
void World(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  const std::string dir = TEST_MakeTempDir("velmora-bench-infobox");
  // If no temp dir could be made, VELMORA_DEVROOT keeps whatever value it already had.
  if (!dir.empty()) setenv("VELMORA_DEVROOT", dir.c_str(), 1);
  G_TRUETYPE_bInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_HIGHEST);
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_STALE);
  T_NAV_vInitTracksWaypointsRoutes();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  T_NMEA_vAisInit();
  // Ids 1000, 1002, 1004 and so on are all distinct, so each report adds a new target, and the
  // loop fills the pool to AIS_MAX_TARGETS.
  for (U32 i = 0; i < AIS_MAX_TARGETS; i++) T_NMEA_bAisDecodeVDM(BENCH_AisReport(1000 + 2 * i, (int)i).c_str(), 0);

  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), 52.1f, P_NORMAL, D_POSITION_LAT, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), 4.1f, P_NORMAL, D_POSITION_LON, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1718454600, P_NORMAL, D_DATETIME, nullptr, DB_NEVER_STALE);
  Setting(FCID("SITF"), 3);
  Setting(FCID("SIDF"), 0);
  Setting(FCID("INIP"), 1);
  Setting(FCID("IDWP"), 0);
  // Slots 0 and 1 are cleared with {} before their fields are set, and become the route's legs in
  // that order: s_Route.anWaypoint is {0, 1} with nCount 2.
  for (U16 i = 0; i < 2; i++) {
    WAYPOINT* p = T_NAV_pGetWaypoint(i);
    *p = {};
    p->u8Status = WPT_STATUS_SAVED;
    p->u32DateTime = 1;
    strcpy(p->sName, i == 0 ? "HARBOUR" : "REEF");
    s_Route.anWaypoint[i] = i;
  }
  s_Route.nCount = 2;
  T_NAV_INFOBOX_bRegisterCurrentRoute(CurrentRoute);
  for (FOURCHARID f : {FCID("IXTE"), FCID("IDTG"), FCID("IDTF"), FCID("ISMG"), FCID("ISPD")}) {
    H_DATABASE_bUpdateEverythingFloat(f, 1.25f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_STALE);
  }
  for (FOURCHARID f : {FCID("ICMG"), FCID("ITRK")}) {
    H_DATABASE_bUpdateEverythingFloat(f, 1.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_STALE);
  }
  for (FOURCHARID f : {FCID("ITTG"), FCID("ITTF")}) {
    H_DATABASE_bUpdateEverythingS32(f, 754, P_NORMAL, D_TIME, nullptr, DB_NEVER_STALE);
  }
  for (FOURCHARID f : {FCID("IETA"), FCID("IETF")}) {
    H_DATABASE_bUpdateEverythingU32(f, 1718457600, P_NORMAL, D_DATETIME, nullptr, DB_NEVER_STALE);
  }
}

// Times one frame of draw against a full-frame copy, for each iteration.
template <typename DRAW>
void Frame(benchmark::State& state, DRAW&& draw) {
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  const size_t bytes = (size_t)G_SCREEN_WIDTH * G_SCREEN_HEIGHT * sizeof(COLOR);
  std::vector<COLOR> copy(bytes / sizeof(COLOR));
  BENCH_PAIR pair;
  double worst = 0;
  unsigned long allocs = 0;
  for (auto _ : state) {
    const double ours = BENCH_dTimePair(
        state, &pair,
        [&] {
          // The count is reset and switched on only around draw, so allocations made by the timing
          // code and by the memcpy peer are left out. allocs sums over all iterations and is
          // divided by state.iterations() at the end.
          t_ulAllocs = 0;
          t_bCounting = true;
          draw(pBitmap);
          t_bCounting = false;
          allocs += t_ulAllocs;
        },
        [&] { memcpy(copy.data(), pBitmap->pBuffer, bytes); });
    // Keeps the slowest single draw that BENCH_dTimePair reported; worst_ms multiplies it by 1000
    // for the counter.
    worst = std::max(worst, ours);
  }
  G_BUFFERS_vFreeBitmap(pBitmap);
  state.counters["ratio"] = BENCH_dRatio(pair);
  state.counters["worst_ms"] = worst * 1000.0;
  state.counters["allocs_per_frame"] =
      state.iterations() > 0 ? (double)allocs / (double)state.iterations() : 0.0;
}

void BM_TargetList150(benchmark::State& state) {
  World();
  // When setup fails the benchmark is skipped and returns before Frame, leaving the mailboxes
  // undrained.
  if (!T_NAV_vAisTargetListSetup()) {
    state.SkipWithError("the target list did not open");
    return;
  }
  Drain();
  WINDOW_SPECIFICATION windowSpec = {};
  Frame(state, [&](BITMAP* pBitmap) { T_NAV_vAisRenderTargetList(pBitmap, &windowSpec); });
  // Resets the edit state the target list set up, then drains again, so the next benchmark starts
  // with no list open and no mail waiting.
  T_NAV_EDIT_vResetState();
  Drain();
}
BENCHMARK(BM_TargetList150)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Indexed by state.range(0): DenseRange(0, 13) at BM_InfoBox's registration covers exactly these
// 14 entries, so adding a box here means widening that range.
INFO_BOX_RENDERING_FUNCTION* const kBoxes[] = {
    IBRF_vRenderPositionInfoBox,
    IBRF_vRenderTimeDateInfoBox,
    IBRF_vRenderSunriseSunsetInfoBox,
    IBRF_vRenderMoonPhaseInfoBox,
    IBRF_vRenderTimeOnlyInfoBox,
    IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox,
    IBRF_vRenderTimeToGoOverSpeedInfoBox,
    IBRF_vRenderWayPointOverTimeToGoInfoBox,
    IBRF_vRenderDistanceToGoOverTimeToGoInfoBox,
    IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox,
    IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox,
    IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox,
    IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox,
    IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox,
};

void BM_InfoBox(benchmark::State& state) {
  World();
  // Indexing by range(0) stays inside kBoxes only because of the DenseRange registered below.
  INFO_BOX_RENDERING_FUNCTION* pRender = kBoxes[state.range(0)];
  Frame(state, [&](BITMAP* pBitmap) {
    POINT pt = {0, 385};
    pRender(pBitmap, &pt, VIBD_DOWN, 0);
  });
}
BENCHMARK(BM_InfoBox)->DenseRange(0, 13)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LargeClock(benchmark::State& state) {
  World();
  Frame(state, [&](BITMAP* pBitmap) {
    POINT pt = {0, 300};
    IBRF_vRenderTimeOnlyDezoInfoBox(pBitmap, &pt, 0, 300, 160);
  });
}
BENCHMARK(BM_LargeClock)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
