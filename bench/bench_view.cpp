// The view task's costs. A whole frame composed as the view task composes
// it: a full-screen view that copies its picture in (as the sonar views copy
// their histories) under a data box, a notification and an alarm banner; and
// a split view of two such panes under the same banners, also with an
// express menu open (dimmed pane, highlight frame, mark; goal 3). Each is set
// against a memcpy of one 768,000-byte frame in the same run (x_memcpy). Then
// frame pacing: updates asked for every millisecond for --pacing-s=S seconds
// (10 unless told), and the p50 and greatest lateness of each frame against
// the 100 ms after the one before; a p99 as well from 1,000 frames on
// (--pacing-s=100), below which it would be one of the last few samples.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "dd_lcd.h"
#include "g_box.h"
#include "g_buffers.h"
#include "g_fonts.h"
#include "g_string.h"
#include "g_truetype.h"
#include "h_database.h"
#include "h_display.h"
#include "t_view.h"
#include "test_process.h"
#include "test_tasks.h"
#include "u_dialog.h"
#include "u_menu.h"
#include "u_view.h"

namespace {

constexpr size_t kFrameBytes = 800 * 480 * 2;
int s_nPacingSeconds = 10;
constexpr size_t kPacingSamplesForP99 = 1000;

// The picture the views copy from, as a sonar view copies its history: row
// by row from the top, so that what a pane's dimming meets in the cache is
// what it meets behind a real pane.
BITMAP* s_pPicture = nullptr;

void DrawPicture(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  const WINDOW_LOCATION& w = pSpec->drawWindow;
  const size_t bytes = (size_t)(w.s32ClipRight + 1 - w.s32ClipLeft) * sizeof(COLOR);
  for (S32 y = w.s32ClipTop; y >= w.s32ClipBottom; y--) {
    const size_t row = (size_t)(G_SCREEN_HEIGHT - 1 - (U32)y) * G_SCREEN_WIDTH + (size_t)w.s32ClipLeft;
    memcpy((COLOR*)pBitmap->pBuffer + row, (const COLOR*)s_pPicture->pBuffer + row, bytes);
  }
}

void DrawDataBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  POINT at = {0, 300};
  G_BOX_vDrawFilledAlpha(pBitmap, 0x0000, &at, 160, 180, 0x40);
  POINT text = {10, 380};
  G_STRING_vPut(pBitmap, 0xFFFF, &text, myriad_pro_bold_size17_font_def_ptr, (const BYTE*)"Depth 12.3 ft");
}

void DrawNotification(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  U_DIALOG_vDrawDialogGenericNotification(pBitmap, "Fuel dock opens at 6");
}

void DrawAlarm(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  U_DIALOG_vDrawDialogAlarm(pBitmap, "Shallow water: 1.8 m");
}

// Frame start times while the pacing benchmark runs.
std::mutex s_lock;
std::atomic<bool> s_bPacing{false};
std::vector<double> s_frameMs;
void DrawRecorder(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  if (!s_bPacing) return;
  std::lock_guard<std::mutex> guard(s_lock);
  s_frameMs.push_back(BENCH_dNow() * 1000.0);
}

bool WaitFor(bool (*bCondition)(void)) {
  for (int i = 0; i < 400 && !bCondition(); i++) L_CLOCK_Sleep(5);
  return bCondition();
}

// The view to compose, once the view task has drawn its own frame of it.
void ShowView(LAYER_ID view) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
  for (int i = 0; i < 400 && T_VIEW_eCurrentLayer() != view; i++) L_CLOCK_Sleep(5);
  L_CLOCK_Sleep(200);
}

void Compose(benchmark::State& state, LAYER_ID view, ACTIVE_MENU eMenu) {
  H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), eMenu, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  ShowView(view);
  if (T_VIEW_eCurrentLayer() != view) {
    state.SkipWithError("the view is not current");
    return;
  }
  // The view task composes with the same state: it draws nothing while the
  // benchmark holds every page but the one on display.
  std::vector<U32*> pages;
  bool bHeld = false;
  for (int i = 0; i < 400 && !bHeld; i++) {
    while (U32* p = H_DISPLAY_pu32GetDisplayBuffer()) pages.push_back(p);
    bHeld = (int)pages.size() >= DD_LCD_nPages() - 1;
    if (!bHeld) L_CLOCK_Sleep(5);
  }
  BITMAP* pFrame = G_BUFFERS_pCreateFullScreenBitmap();
  std::vector<U8> src(kFrameBytes, 0x5A), dst(kFrameBytes, 0);
  if (!bHeld) {
    state.SkipWithError("the view task keeps a page");
  } else {
    state.counters["x_memcpy"] = BENCH_dCompare(
        state, [&] { T_VIEW_vComposeFrame(pFrame); }, [&] { memcpy(dst.data(), src.data(), kFrameBytes); });
  }
  G_BUFFERS_vFreeFullScreenBitmap(pFrame);
  for (U32* p : pages) H_DISPLAY_vFreeDisplayBuffer(p);
}

void BM_ComposeViewWithThreeLayers(benchmark::State& state) { Compose(state, SONAR_VIEW_PRIORITY, NO_MENU); }
void BM_ComposeSplitView(benchmark::State& state) { Compose(state, CHART_PLUS_2D_VIEW_PRIORITY, NO_MENU); }
// The other pane dimmed: a blend over half the screen.
void BM_ComposeSplitViewInItsExpressMenu(benchmark::State& state) {
  Compose(state, CHART_PLUS_2D_VIEW_PRIORITY, EXPRESS_MENU);
}

void BM_FramePacing(benchmark::State& state) {
  H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), NO_MENU, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  ShowView(SONAR_VIEW_PRIORITY);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(s_lock);
      s_frameMs.clear();
    }
    s_bPacing = true;
    const double end = BENCH_dNow() + s_nPacingSeconds;
    while (BENCH_dNow() < end) {
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      L_CLOCK_Sleep(1);
    }
    s_bPacing = false;
  }
  std::vector<double> lateness;
  {
    std::lock_guard<std::mutex> guard(s_lock);
    for (size_t i = 1; i < s_frameMs.size(); i++) lateness.push_back(s_frameMs[i] - s_frameMs[i - 1] - 100.0);
  }
  state.counters["frames"] = (double)lateness.size() + 1;
  state.counters["p50_late_ms"] = BENCH_dPercentile(lateness, 0.5);
  if (lateness.size() >= kPacingSamplesForP99) state.counters["p99_late_ms"] = BENCH_dPercentile(lateness, 0.99);
  state.counters["max_late_ms"] = BENCH_dPercentile(lateness, 1.0);
}

bool ViewTaskUp(void) {
  U32 mbox = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("TVUE"), &mbox, &bValid, nullptr) && bValid;
}

bool LayersIn(void) { return T_VIEW_bIsLayerActive(COLOR_PALETTE_DEBUG_LAYER); }

bool SetUp(void) {
  const std::string rig = TEST_MakeTempDir("velmora-bench-view");
  setenv("VELMORA_DEVROOT", rig.c_str(), 1);
  mkdir((rig + "/dev").c_str(), 0755);
  const std::string fb = rig + "/dev/fb0";
  FILE* pFile = fopen(fb.c_str(), "wb");
  if (pFile == nullptr) return false;
  fclose(pFile);
  if (truncate(fb.c_str(), (off_t)4 * kFrameBytes) != 0) return false;
  TEST_vInitServiceLayer();
  H_DATABASE_vInit();
  if (!G_TRUETYPE_bInit()) return false;
  H_DISPLAY_vInitScreen(0);

  s_pPicture = G_BUFFERS_pCreateFullScreenBitmap();
  for (size_t i = 0; i < kFrameBytes / 2; i++) ((COLOR*)s_pPicture->pBuffer)[i] = (COLOR)(i * 2654435761u >> 9);
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  TEST_StartTask(VIEWTASK, T_VIEW_vMain);
  if (!WaitFor(ViewTaskUp)) return false;
  H_DATABASE_bUpdateEverythingS32(FCID("SZSS"), 50, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_STALE);
  U_VIEW_bRegisterLayer(DrawPicture, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr);
  for (SPLIT_WINDOW_TYPE pane : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
    U_VIEW_bRegisterLayerSplit(DrawPicture, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr,
                               nullptr, pane, FCID("SZSS"));
  }
  U_VIEW_bRegisterLayer(DrawDataBox, INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_VIEW_bRegisterLayer(DrawNotification, MESSAGEBOX_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_VIEW_bRegisterLayer(DrawAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_VIEW_bRegisterLayer(DrawRecorder, COLOR_PALETTE_DEBUG_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  return WaitFor(LayersIn);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "--pacing-s=", 11) == 0) {
      s_nPacingSeconds = std::max(1, atoi(argv[i] + 11));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = (int)args.size();
  if (!SetUp()) return 1;
  benchmark::RegisterBenchmark("BM_ComposeViewWithThreeLayers", BM_ComposeViewWithThreeLayers)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ComposeSplitView", BM_ComposeSplitView)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ComposeSplitViewInItsExpressMenu", BM_ComposeSplitViewInItsExpressMenu)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_FramePacing", BM_FramePacing)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TEST_vRemoveMadeTempDirs();
  return 0;
}
