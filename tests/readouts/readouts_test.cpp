/*
 * Runs the readouts' tasks inside the test program and gives tests ways to drive and observe them.
 * ReadoutsTest's SetUp resets the database, publishes mailboxes and hooks the buzzer to a
 * recording sink; Start launches the chosen tasks; TearDown stops every task and drains every
 * mailbox so no mail leaks into the next test. Helpers send mail and then Sync with a marker, read
 * and free what reached the view, keyboard, menu, tone and alarm mailboxes, and render a layer's
 * draw function into a bitmap for golden PNG comparison. Edge times count from the last
 * ClearEdges.
 */
#include "readouts_test.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <mutex>

#include "g_bmp.h"
#include "g_buffers.h"
#include "g_truetype.h"
#include "golden.h"
#include "h_database.h"
#include "h_memory.h"
#include "t_alarm.h"
#include "t_battery.h"
#include "t_info.h"
#include "t_speed.h"
#include "t_startup.h"
#include "t_temp.h"
#include "t_tone.h"
#include "test_tasks.h"
#include "test_timing.h"
#include "u_info.h"
#include "u_menu.h"
#include "u_view.h"

namespace rt {

namespace {

// Guards the edge list and its start time. Sink writes them from whatever thread the tone task
// calls it on, while tests read them from theirs.
std::mutex s_edgeLock;
std::vector<EDGE> s_edges;
U64 s_u64EdgeStart = 0;

// The buzzer is silenced whether or not it sounds; only a change is an edge.
void Sink(float frequency) {
  std::lock_guard<std::mutex> lock(s_edgeLock);
  const double ms = EdgeClockMs();
  // A nonzero frequency is always kept; a zero only when the last edge was sound. Silences in a
  // row, and a silence before any sound, record nothing, so 2070, 0, 0 gives two edges.
  if (frequency != 0 || (!s_edges.empty() && s_edges.back().frequency != 0)) s_edges.push_back({ms, frequency});
}

// One row per task. A row's index is the bit of TASKS that Start tests, so the order must follow
// the enum: TONE=1 is row 0, TEMP=32 is row 5.
const struct {
  TASK task;
  MBOX mbox;
  SEMA sema;
  FOURCHARID key;
  void (*entry)(void);
} kTasks[] = {
    {TONETASK, M_TONE, SEMA_MBOX_TONE, FCID("TTON"), T_TONE_vMain},
    {ALARMTASK, M_ALARM, SEMA_MBOX_ALARM, FCID("TALR"), T_ALARM_vMain},
    {BATTTASK, M_BATTERY, SEMA_MBOX_BATT, FCID("TBAT"), T_BATTERY_vMain},
    {INFOTASK, M_INFO, SEMA_MBOX_INFO, FCID("TINF"), T_INFO_vMain},
    {SPEEDTASK, M_SPEED, SEMA_MBOX_SPEED, FCID("TSPD"), T_SPEED_vMain},
    {WTEMPTASK, M_WTEMP, SEMA_MBOX_WTEMP, FCID("TTEM"), T_TEMP_vMain},
};

// Stored as never stale, so a lookup of the key finds the mailbox even when no task reads it.
void Publish(FOURCHARID key, MBOX mbox) {
  H_DATABASE_bUpdateEverythingU32(key, (U32)mbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_STALE);
}

std::vector<std::string> s_viewLog;
std::map<LAYER_ID, DRAW_FUNCTION*> s_draws;

// Drains the view mailbox and logs "+layer" or "-layer". It keeps each layer's latest draw
// function for Picture; a removal leaves the map entry in place. Each message is freed after
// reading.
void PollView(void) {
  while (GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)L_MBOX_Receive(kViewBox)) {
    if (p->Cmd == CMD_ID_REGISTER_LAYER) {
      const MSG_REGISTER_LAYER* r = (const MSG_REGISTER_LAYER*)p;
      s_viewLog.push_back("+" + std::to_string(r->layer));
      s_draws[r->layer] = r->pDrawFunction;
    } else if (p->Cmd == CMD_ID_UNREGISTER_LAYER) {
      s_viewLog.push_back("-" + std::to_string(((const MSG_UNREGISTER_LAYER*)p)->layer));
    }
    H_MEMORY_vDumpMail(p);
  }
}

}  // namespace

void ReadoutsTest::SetUp() {
  // The static initialiser pairs mailboxes with their semaphores and sets up fonts once per
  // process. Later tests only check the stored result.
  static bool s_bOnce = [] {
    for (const auto& t : kTasks) L_MBOX_DefineSema(t.mbox, t.sema);
    return G_TRUETYPE_bInit();
  }();
  ASSERT_TRUE(s_bOnce);
  H_DATABASE_vInit();
  // The view, keyboard and menu keys name mailboxes no task reads, so their mail waits for
  // ViewLog, KeyLog and MenuNames.
  Publish(FCID("TVUE"), kViewBox);
  Publish(FCID("TKBD"), kKeyboardBox);
  Publish(FCID("TMNU"), kMenuBox);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  // These semaphores are set pending at the start of every test, the same call ForgetClicks makes
  // for the two clicks.
  for (SEMA s : {SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE, SEMA_CLEAR_ALARMS, SEMA_FISH_ALARM_LARGE}) {
    L_SEMA_SetPending(s);
  }
  s_viewLog.clear();
  s_draws.clear();
  U_INFO_vForgetRequests();
  // Routes the tone output to Sink. The second callback records a silence.
  T_TONE_vSetSink(Sink, [] { Sink(0); });
  ClearEdges();
}

// tasks is a mask of TASKS bits. A task left out has its mailbox published under its key, so mail
// to it queues for the test. A started task is awaited until its key can be fetched, up to 2000
// ms, and then synced before the next one starts.
void ReadoutsTest::Start(unsigned tasks) {
  for (unsigned i = 0; i < sizeof kTasks / sizeof kTasks[0]; i++) {
    if ((tasks & (1u << i)) == 0) {
      Publish(kTasks[i].key, kTasks[i].mbox);
      continue;
    }
    ASSERT_EQ(0, TEST_StartTask(kTasks[i].task, kTasks[i].entry));
    ASSERT_TRUE(WaitFor([&] { return H_DATABASE_bFetchU32(kTasks[i].key, nullptr, nullptr, nullptr); }));
    Sync(kTasks[i].mbox);
  }
}

void ReadoutsTest::TearDown() {
  // Every row is stopped, joined and drained, whether or not Start ran its task.
  for (const auto& t : kTasks) {
    // The alarm task gives its pending alarms back to the heap at shutdown.
    if (t.task == ALARMTASK && L_TASK_bIsRunning(t.task)) {
      GENERIC_MESSAGE shutdown = {};
      shutdown.Cmd = CMD_ID_SHUTDOWN;
      // The alarm task gets up to 3000 ticks to acknowledge shutdown before it is terminated.
      L_MBOX_SendWaitTicks(t.mbox, &shutdown, 3, SEMA_USER_TEST, 3000);
    }
    L_TASK_Terminate(t.task);
    EXPECT_TRUE(TEST_bJoinTask(t.task));
    Commands(t.mbox);
  }
  for (MBOX mbox : {kViewBox, kKeyboardBox, kMenuBox}) Commands(mbox);
  // Unhooks the sink and the alarm clock so nothing calls back into this test after it ends.
  T_TONE_vSetSink(nullptr, nullptr);
  T_ALARM_vSetClock(nullptr);
}

std::vector<EDGE> Edges(void) {
  std::lock_guard<std::mutex> lock(s_edgeLock);
  return s_edges;
}

void ClearEdges(void) {
  std::lock_guard<std::mutex> lock(s_edgeLock);
  s_edges.clear();
  s_u64EdgeStart = L_CLOCK_qwGetTimeInMicros();
}

bool WaitForEdges(size_t n, int ms) {
  return WaitFor([n] { return Edges().size() >= n; }, ms);
}

double EdgeClockMs(void) { return (double)(L_CLOCK_qwGetTimeInMicros() - s_u64EdgeStart) / 1000.0; }

// Every edge is due at its place counted from the burst's start, to the
// nearest millisecond, and never comes early; a busy machine only makes it
// late. The start is at or after the ask. The first edge is no origin: it
// may be heard late itself while the edges after it keep to the start.
void ExpectPulses(const std::vector<EDGE>& edges, size_t first, double askedMs, float frequency, int count, double on,
                  double off) {
  // Each pulse is two edges, sound then silence, so 2*count edges must exist from first.
  ASSERT_GE(edges.size(), first + 2 * (size_t)count);
  for (int i = 0; i < 2 * count; i++) {
    const EDGE& edge = edges[first + i];
    // Edge i is due at askedMs + (i/2)*(on+off) + (i%2)*on. With on 150 and off 50, edge 3 is due
    // at 350 ms, so an edge at 352 is 2 ms late.
    const double late = edge.ms - askedMs - (i / 2) * (on + off) - (i % 2) * on;
    EXPECT_EQ(i % 2 == 0 ? frequency : 0.0f, edge.frequency) << "edge " << i;
    // Only earliness beyond 1 ms fails; any lateness passes.
    EXPECT_GE(late, -1.0) << "edge " << i;
  }
}

std::vector<std::string> ViewLog(void) {
  PollView();
  std::vector<std::string> log;
  // The swap empties the log, so each call returns only what arrived since the previous call.
  log.swap(s_viewLog);
  return log;
}

std::vector<std::string> KeyLog(void) {
  std::vector<std::string> log;
  // Every key registration must come from the alarm mailbox with alarm usage. Keys are printed in
  // hex and state in decimal: keys 0x3FE with state 2 give "+3FE/2".
  while (GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)L_MBOX_Receive(kKeyboardBox)) {
    char text[32];
    if (p->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const MSG_REGISTER_FOR_KEYS* r = (const MSG_REGISTER_FOR_KEYS*)p;
      EXPECT_EQ(M_ALARM, r->mailbox);
      EXPECT_EQ(REGISTER_ALARM, r->usage);
      snprintf(text, sizeof text, "+%X/%u", (unsigned)r->keys, (unsigned)r->state);
      log.push_back(text);
    } else if (p->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      snprintf(text, sizeof text, "-%X", (unsigned)((const MSG_UNREGISTER_FOR_KEYS*)p)->keys);
      log.push_back(text);
    }
    H_MEMORY_vDumpMail(p);
  }
  return log;
}

// Returns command ids in arrival order and frees each message, leaving the mailbox empty.
std::vector<CMD_ID> Commands(MBOX mbox) {
  std::vector<CMD_ID> out;
  while (GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)L_MBOX_Receive(mbox)) {
    out.push_back(p->Cmd);
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

std::vector<TONE_SEQUENCE> ToneRequests(void) {
  std::vector<TONE_SEQUENCE> out;
  while (MSG_PLAY_TONE* p = (MSG_PLAY_TONE*)L_MBOX_Receive(M_TONE)) {
    // Only alarm tones are returned; other tone requests are freed unrecorded.
    if (p->bAlarmTone) out.push_back(p->StandardToneID);
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Raise(ALARM_PRIORITY id, ALARM_SET_MESSAGE alarm, bool bExtended) {
  // alarm is a copy, so id replaces whatever Priority the caller put in it.
  alarm.Priority = id;
  ASSERT_TRUE(U_ALARM_bSetAlarm(&alarm, bExtended));
  Sync(M_ALARM);
}

void Clear(S32 id) {
  ASSERT_TRUE(U_ALARM_bClearAlarm((ALARM_PRIORITY)id));
  Sync(M_ALARM);
}

void Key(U32 key, CURSOR_POSITION cursor, KEY_STATE state, bool bSync) {
  MSG_KEY_CHANGE* p = (MSG_KEY_CHANGE*)H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE));
  *p = {{{}, CMD_ID_KEY_CHANGE}, key, state, 1, cursor, 0};
  // Sent without waiting; with bSync false, stress threads can queue many keys without a marker
  // each.
  ASSERT_EQ(0, L_MBOX_Send(M_ALARM, p, 1, 0));
  if (bSync) Sync(M_ALARM);
}

void Sync(MBOX mbox, SEMA ackSema) {
  GENERIC_MESSAGE marker = {};
  marker.Cmd = CMD_ID_INVALID_ID;
  // The marker lives on this stack frame and carries an invalid command id. The send waits up to
  // 30000 ticks for its acknowledgement on ackSema, so on return the task has handled all mail
  // queued before it. The stress test gives each thread its own ackSema.
  ASSERT_EQ(0, L_MBOX_SendWaitTicks(mbox, &marker, 3, ackSema, 30000));
  ASSERT_TRUE(L_MBOX_bIsAcknowledged(&marker));
}

std::vector<std::string> AlarmMail(void) {
  std::vector<std::string> out;
  while (GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)L_MBOX_Receive(M_ALARM)) {
    const ALARM_SET_MESSAGE* a = (const ALARM_SET_MESSAGE*)p;
    // A set becomes "+priority/tone text" and anything else "-priority": priority 5, tone 8 and
    // "Low Voltage" give "+5/8 Low Voltage".
    out.push_back(p->Cmd == CMD_ID_SET_ALARM ? "+" + std::to_string(a->Priority) + "/" +
                                                   std::to_string(a->InitialToneID) + " " + a->pMessageString
                                             : "-" + std::to_string(a->Priority));
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

std::vector<std::string> MenuNames(void) {
  std::vector<std::string> out;
  while (GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)L_MBOX_Receive(kMenuBox)) {
    const MSG_MENU_REQUEST* r = (const MSG_MENU_REQUEST*)p;
    // Only the first item name is kept; a request without names adds nothing.
    if (r->pItemName != nullptr) out.push_back(r->pItemName[0]);
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Send(MBOX mbox, CMD_ID cmd) {
  // Calloc zeroes every field, and only Cmd is then set.
  GENERIC_MESSAGE* p = (GENERIC_MESSAGE*)H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE));
  p->Cmd = cmd;
  ASSERT_EQ(0, L_MBOX_Send(mbox, p, 3, 0));
  Sync(mbox);
}

void ForgetClicks(void) {
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
}

// Polls both semaphores around 1-tick sleeps, so ms counts polls rather than exact milliseconds. A
// good click is tested first, and 0 comes after ms+1 empty polls.
int Click(int ms) {
  for (int waited = 0; waited <= ms; waited++) {
    if (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) return 1;
    if (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) return -1;
    L_CLOCK_Sleep(1);
  }
  return 0;
}

bool WaitFor(const std::function<bool()>& condition, int ms) { return TEST_bWaitUntil(condition, (U64)ms); }

U64 StressMs(U64 fallback) {
  const char* text = getenv("VELMORA_STRESS_SECONDS");
  // An unset, zero or non-numeric value falls back. The result is in ms: "5" gives 5000, and
  // fallback 2 gives 2000.
  const U64 seconds = text != nullptr ? strtoull(text, nullptr, 10) : 0;
  return 1000 * (seconds > 0 ? seconds : fallback);
}

std::vector<COLOR> Picture(LAYER_ID layer) {
  PollView();
  // A layer never registered gets a null entry from the map, and the picture is then plain black.
  return Picture(s_draws[layer]);
}

std::vector<COLOR> Picture(DRAW_FUNCTION* pDraw) {
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  // Cleared first so only what the draw function paints differs from the background.
  G_BMP_vSet(pBitmap, 0x0000);
  WINDOW_SPECIFICATION windowSpec = {};
  windowSpec.drawWindowType = SPLIT_FULL_WINDOW;
  windowSpec.drawWindow = {0, (S32)G_SCREEN_HEIGHT - 1, (S32)G_SCREEN_WIDTH - 1, 0};
  if (pDraw != nullptr) pDraw(pBitmap, &windowSpec);
  const COLOR* p = (const COLOR*)pBitmap->pBuffer;
  // Copied out before the bitmap is freed, reading width*height COLORs from the start of the
  // buffer.
  std::vector<COLOR> pixels(p, p + G_SCREEN_WIDTH * G_SCREEN_HEIGHT);
  G_BUFFERS_vFreeBitmap(pBitmap);
  return pixels;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<COLOR>& picture) {
  // Stride equals width, since the vector holds packed rows.
  const GOLDEN_PICTURE golden = {picture.data(), G_SCREEN_WIDTH, G_SCREEN_HEIGHT, G_SCREEN_WIDTH};
  return GOLDEN_Match(READOUTS_GOLDEN_DIR "/" + name + ".png", golden);
}

// FreeType built for 32-bit ARM rounds some coverage values differently from
// the 64-bit host build, so pictures with such text keep the board's golden
// beside the host's; each is compared exactly.
::testing::AssertionResult MatchesTextGolden(const std::string& name, const std::vector<COLOR>& picture) {
#if defined(__arm__)
  // On 32-bit ARM the name gets "-armhf", so "alarm" is compared with alarm-armhf.png.
  return MatchesGolden(name + "-armhf", picture);
#else
  return MatchesGolden(name, picture);
#endif
}

}  // namespace rt
