// The overlays' costs over a full store (3,000 waypoints, 50 routes with
// start and end entries: 3,100 points). The point list built under mutex 9
// in each sort order, set against std::sort of the same keys in the same run
// (ratio); and one frame of each screen, as a share of the 100 ms redraw
// budget (budget_share).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "g_buffers.h"
#include "g_truetype.h"
#include "h_database.h"
#include "h_memory.h"
#include "linuxsvc.h"
#include "t_nav_edit_int.h"
#include "test_dirs.h"

namespace {

// Receives every message waiting in the view and key mailboxes and hands each to
// H_MEMORY_vDumpMail; each inner loop ends when L_MBOX_Receive returns null.
void Drain(void) {
  for (MBOX mbox : {M_VIEW, M_KEYB}) {
    while (void* p = L_MBOX_Receive(mbox)) H_MEMORY_vDumpMail(p);
  }
}

void Store(void) {
  // Set on the first call, so every benchmark and every argument after it reuses the same
  // waypoints and routes.
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  const std::string dir = TEST_MakeTempDir("velmora-bench-overlay");
  // The device root is set only when the directory was made; an empty name leaves the environment
  // unchanged.
  if (!dir.empty()) setenv("VELMORA_DEVROOT", dir.c_str(), 1);
  G_TRUETYPE_bInit();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_HIGHEST);
  // Publishes M_VIEW and M_KEYB under these ids; Drain empties the same two mailboxes.
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_STALE);
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_STALE);
  T_NAV_vInitTracksWaypointsRoutes();
  // A fixed seed gives the same names, times and positions on each run, so every sort order meets
  // the same input.
  srand(7);
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    WAYPOINT* p = T_NAV_pGetWaypoint(i);
    *p = {};
    p->u8Status = WPT_STATUS_SAVED;
    // Times fall in 1500000000 to 1599999999; x lies in -1000000 to 999999 and y in 4000000 to
    // 5999999.
    p->u32DateTime = 1500000000u + (U32)rand() % 100000000u;
    p->pt = {rand() % 2000000 - 1000000, rand() % 2000000 + 4000000};
    // Names can repeat, since rand() % 1000000 can return the same value twice.
    snprintf(p->sName, sizeof p->sName, "W%06d", rand() % 1000000);
  }
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    ROUTE* p = T_NAV_pGetRoute(r);
    *p = {};
    // Route r joins waypoints r and r + 1, so route 0 holds waypoints 0 and 1.
    p->nCount = 2;
    p->u32DateTime = 1500000000u + r;
    // r * 37 % 50 scatters the names against the indices: route 1 is "ROUTE 37", route 2 is "ROUTE
    // 24".
    snprintf(p->sName, sizeof p->sName, "ROUTE %02u", (unsigned)(r * 37 % 50));
    p->anWaypoint[0] = (U16)r;
    p->anWaypoint[1] = (U16)(r + 1);
  }
}

void BM_PointList(benchmark::State& state) {
  Store();
  const NAV_WPT_SORT_ORDER order = (NAV_WPT_SORT_ORDER)state.range(0);
  std::vector<ST_POINT_TYPE_INDEX> list(NAV_EDIT_POINT_LIST_SIZE);
  U32 count = 0;
  // The peer sorts the same keys: names, times or squared distances.
  std::vector<std::string> names;
  // For time order the key is the time; for any other order it is x squared plus y squared, taken
  // in double because squares of coordinates near 6,000,000 overflow 32 bits.
  std::vector<double> numbers;
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(i);
    names.emplace_back(w->sName, strnlen(w->sName, sizeof w->sName));
    numbers.push_back(order == NAV_WPT_SORT_BY_TIME ? (double)w->u32DateTime
                                                   : (double)w->pt.x * w->pt.x + (double)w->pt.y * w->pt.y);
  }
  // Two keys per route, one for each of its entries in the point list; each route's name is pushed
  // twice and its numeric keys are just r.
  for (U32 r = 0; r < 2 * NAV_MAX_ROUTES; r++) {
    names.push_back(T_NAV_pGetRoute(r / 2)->sName);
    numbers.push_back((double)r);
  }
  double worst = 0;
  BENCH_PAIR pair;
  for (auto _ : state) {
    // Fresh copies each iteration, because std::sort works in place and would otherwise get
    // already sorted input from the second iteration on.
    std::vector<std::string> nameKeys = names;
    std::vector<double> numberKeys = numbers;
    const double ours = BENCH_dTimePair(
        state, &pair,
        [&] {
          // The mutex is taken and released inside the timed lambda, so its cost is part of the
          // measured build.
          L_MUTEX_LockWait(RES_NAV_DATA);
          T_NAV_vGetSortedPointsList(order, &count, list.data(), TRUE, TRUE, FALSE, TRUE);
          L_MUTEX_Unlock(RES_NAV_DATA);
        },
        [&] {
          // Name order sorts the strings; the other orders sort the numeric keys.
          if (order == NAV_WPT_SORT_BY_NAME) {
            std::sort(nameKeys.begin(), nameKeys.end());
          } else {
            std::sort(numberKeys.begin(), numberKeys.end());
          }
        });
    worst = std::max(worst, ours);
  }
  // The entry count from the last build.
  state.counters["entries"] = count;
  state.counters["ratio"] = BENCH_dRatio(pair);
  state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_PointList)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
  Store();
  // The argument picks the setup that runs before rendering; any value past 2 gets the track
  // defaults setup.
  switch (state.range(0)) {
    case 0:
      T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE);
      // Position and top both 3, so the list is drawn scrolled down from its first entry.
      s_WptSel.nPosition = s_WptSel.nTop = 3;
      break;
    case 1:
      T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, FALSE, FALSE);
      break;
    case 2:
      T_NAV_EDIT_vCurrentTrackAppearanceSetup();
      break;
    default:
      T_NAV_EDIT_vTrackDefaultsSetup();
      break;
  }
  // Mail posted by the setup is discarded before timing.
  Drain();
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  WINDOW_SPECIFICATION windowSpec = {};
  double total = 0;
  for (auto _ : state) {
    const double s = BENCH_dTime([&] { T_NAV_EDIT_vRender(pBitmap, &windowSpec); });
    state.SetIterationTime(s);
    total += s;
  }
  G_BUFFERS_vFreeBitmap(pBitmap);
  // State and mailboxes are reset so the next argument starts from a fresh screen.
  T_NAV_EDIT_vResetState();
  Drain();
  // Mean frame seconds over the 0.100 s budget: a 5 ms mean gives 0.05; zero iterations gives 0
  // instead of dividing by zero.
  state.counters["budget_share"] = state.iterations() > 0 ? total / (double)state.iterations() / 0.100 : 0;
}
BENCHMARK(BM_Render)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
