// The alarm task's list, its answers, its pop-up and its tones.

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "h_database.h"
#include "readouts_test.h"
#include "t_alarm.h"
#include "t_startup.h"

namespace {

using rt::Click;
using rt::Key;
using rt::Raise;
using Log = std::vector<std::string>;

// Counters for the callbacks in alarm messages. They are atomic because the callbacks can run on
// the alarm task's thread while the test thread reads them.
std::atomic<int> g_cancelled{0}, g_left{0}, g_right{0};

ALARM_SET_MESSAGE Plain(const char* text, TONE_SEQUENCE initial = TONE_GENERAL_ALERT) {
  ALARM_SET_MESSAGE a = {};
  a.pMessageString = text;
  a.InitialToneID = initial;
  // The lambda captures nothing, so it converts to a plain function pointer for the message.
  a.pFunctionAlarmCancel = [] { g_cancelled++; };
  return a;
}

class Alarm : public rt::ReadoutsTest {
 protected:
  void SetUp() override {
    rt::ReadoutsTest::SetUp();
    // The counters are globals shared by every test, so each test starts them at zero.
    g_cancelled = g_left = g_right = 0;
  }
};

U32 Hach() {
  // Starts at 99 so a result of 0 cannot come from the initialiser.
  U32 value = 99;
  H_DATABASE_bFetchU32(FCID("HACH"), &value, nullptr, nullptr);
  return value;
}

TEST_F(Alarm, TheMostSeriousIsShownWithItsToneAndAnsweringItBringsTheNextBackInSilence) {
  Start(rt::TONE | rt::ALARM);
  // The start chirp's on and off edges are waited for first so they are not counted as an alarm's.
  ASSERT_TRUE(rt::WaitForEdges(2, 1000));  // the start chirp
  Raise(WATER_TEMPERATURE_ALARM, Plain("Temp. Alarm"));
  ASSERT_TRUE(rt::WaitForEdges(8, 2000));
  // Lets the temperature tone finish, so the edges after ClearEdges belong only to the battery
  // alarm.
  L_CLOCK_Sleep(100);
  rt::ClearEdges();
  Raise(LOW_BATTERY_ALARM, Plain("Low Voltage"));
  EXPECT_EQ(LOW_BATTERY_ALARM, T_ALARM_eCurrentAlarm());
  ASSERT_TRUE(rt::WaitForEdges(6, 2000));
  // The battery alarm's tone: 3 pulses at 2070 Hz, 150 ms on and 50 ms off, due from 0 ms after
  // ClearEdges.
  rt::ExpectPulses(rt::Edges(), 0, 0, 2070, 3, 150, 50);

  rt::ClearEdges();
  // MENU answers the shown battery alarm, runs its cancel callback once, and brings the
  // temperature alarm back.
  Key(HKEY_MASK_MENU);
  EXPECT_EQ(1, g_cancelled);
  EXPECT_EQ(WATER_TEMPERATURE_ALARM, T_ALARM_eCurrentAlarm());
  // 300 ms without an edge shows the returning alarm stays silent.
  L_CLOCK_Sleep(300);
  EXPECT_TRUE(rt::Edges().empty()) << "25 came back without its tone";
}

TEST_F(Alarm, RaisingAPendingIdCancelsTheFirstAndSoundsTheSecondAgain) {
  Start(rt::ALARM);
  Raise(NAV_OFF_COURSE_ALARM, Plain("Off Course Alarm"));
  Raise(WATER_TEMPERATURE_ALARM, Plain("Temp. Alarm"));
  // Re-raising the pending id runs the first copy's cancel callback, and the active count stays 2.
  Raise(NAV_OFF_COURSE_ALARM, Plain("Off Course Alarm"));
  EXPECT_EQ(1, g_cancelled);
  EXPECT_EQ(2u, T_ALARM_u32ActiveAlarms());
  EXPECT_EQ(NAV_OFF_COURSE_ALARM, T_ALARM_eCurrentAlarm());
  EXPECT_EQ((std::vector<TONE_SEQUENCE>{TONE_GENERAL_ALERT, TONE_GENERAL_ALERT}), rt::ToneRequests())
      << "25 never came up in between";
}

TEST_F(Alarm, TheLayerAndEveryKeyButPowerAreHeldWhileAnAlarmIsPendingAndHachIsZeroAfterEachWithdrawal) {
  Start(rt::ALARM);
  Raise(WATER_TEMPERATURE_ALARM, Plain("Temp. Alarm"));
  Raise(LOW_BATTERY_ALARM, Plain("Low Voltage"));
  // One layer registration and one key registration serve both pending alarms.
  EXPECT_EQ(Log{"+330"}, rt::ViewLog());
  EXPECT_EQ(Log{"+3FE/2"}, rt::KeyLog());
  // HACH is set to 7 before each clear so the test can see whether the clear writes 0.
  H_DATABASE_bUpdateValueU32(FCID("HACH"), 7, P_NORMAL);
  rt::Clear(LOW_BATTERY_ALARM);
  EXPECT_EQ(0u, Hach());
  H_DATABASE_bUpdateValueU32(FCID("HACH"), 7, P_NORMAL);
  // A second clear of the same id finds nothing pending, so HACH keeps 7.
  rt::Clear(LOW_BATTERY_ALARM);
  EXPECT_EQ(7u, Hach()) << "clearing what is not pending changes nothing";
  EXPECT_TRUE(rt::ViewLog().empty());
  rt::Clear(WATER_TEMPERATURE_ALARM);
  EXPECT_EQ(0u, Hach());
  EXPECT_EQ(Log{"-330"}, rt::ViewLog());
  EXPECT_EQ(Log{"-3FE"}, rt::KeyLog());
  EXPECT_EQ(NO_ALARM, T_ALARM_eCurrentAlarm());
}

// A note takes no key: MENU pressed after a mark opens the menu, and the
// note stays until it is withdrawn. An alarm shown in front of it takes the
// keys, and gives them back when it goes.
TEST_F(Alarm, ANoteLeavesTheKeysToTheirOwnersAndAnAlarmBeforeItTakesThem) {
  Start(rt::ALARM);
  ALARM_SET_MESSAGE note = Plain("Waypoint WP001 Created", TONE_USE_CUSTOM);
  note.bNote = TRUE;
  Raise(NAV_UI_ALARM, note);
  EXPECT_EQ(Log{"+330"}, rt::ViewLog());
  EXPECT_TRUE(rt::KeyLog().empty()) << "no key taken for a note";
  Key(HKEY_MASK_MENU);
  EXPECT_EQ(NAV_UI_ALARM, T_ALARM_eCurrentAlarm()) << "a key on its way answers no note";
  EXPECT_EQ(0, g_cancelled);

  // The battery alarm goes in front of the note and takes the keys. MENU answers it, the note
  // shows again, and the keys are released.
  Raise(LOW_BATTERY_ALARM, Plain("Low Voltage", TONE_USE_CUSTOM));
  EXPECT_EQ(Log{"+3FE/2"}, rt::KeyLog());
  Key(HKEY_MASK_MENU);
  EXPECT_EQ(NAV_UI_ALARM, T_ALARM_eCurrentAlarm());
  EXPECT_EQ(Log{"-3FE"}, rt::KeyLog()) << "the note shown again leaves the keys";
  rt::Clear(NAV_UI_ALARM);
  EXPECT_EQ(Log{"-330"}, rt::ViewLog());
  EXPECT_TRUE(rt::KeyLog().empty());
}

TEST_F(Alarm, AnExtendedAlarmTakesOnlyLeftAndRightAndRunsTheirCallbacks) {
  Start(rt::ALARM);
  ALARM_SET_MESSAGE question = Plain("Next waypoint?");
  question.pLeftChoice = "No";
  question.pRightChoice = "Yes";
  question.pFunctionCbLeftKeyAction = [] { g_left++; };
  question.pFunctionCbRightKeyAction = [] { g_right++; };
  Raise(NAV_ARRIVAL_ALARM, question, true);
  EXPECT_TRUE(rt::MatchesGolden("alarm_extended", rt::Picture(ALARM_LAYER)));
  for (CURSOR_POSITION refused : {CURSOR_UP, CURSOR_NORTH}) {
    // Drops leftover clicks so Click sees only this key's.
    rt::ForgetClicks();
    // EXIT with the cursor up, and the cursor pushed north, must both click as refused.
    Key(refused == CURSOR_UP ? HKEY_MASK_EXIT : HKEY_MASK_CURSOR, refused);
    EXPECT_EQ(-1, Click());
  }
  // West answers the left choice. The question is then raised again so that east can answer the
  // right one.
  Key(HKEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(1, Click());
  Raise(NAV_ARRIVAL_ALARM, question, true);
  Key(HKEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(1, g_left);
  EXPECT_EQ(1, g_right);
  EXPECT_EQ(0, g_cancelled) << "an answered question is not cancelled";
  // As a plain alarm the same message loses its choices: any key answers it.
  Raise(NAV_ARRIVAL_ALARM, question, false);
  Key(HKEY_MASK_EXIT);
  EXPECT_EQ(1, g_cancelled);
  EXPECT_EQ(NO_ALARM, T_ALARM_eCurrentAlarm());
}

TEST_F(Alarm, ClearingAllEmptiesEverySlotInSilenceAndTheInlineTestOnlyCancels) {
  Start(rt::ALARM);
  // The ends of the range and two ids between. The tone requests they made are then drained so
  // that the clear can be checked for silence.
  for (ALARM_PRIORITY id : {MOST_SERIOUS_ALARM, LOW_BATTERY_ALARM, TIMER_ALARM, LEAST_IMPORTANT_ALARM}) {
    Raise(id, Plain("alarm"));
  }
  rt::ToneRequests();
  // The semaphore empties every slot without running any cancel callback.
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  ASSERT_TRUE(rt::WaitFor([] { return T_ALARM_u32ActiveAlarms() == 0; }));
  EXPECT_EQ(NO_ALARM, T_ALARM_eCurrentAlarm());
  EXPECT_TRUE(rt::ToneRequests().empty());
  EXPECT_EQ(0, g_cancelled);
  // In the inline-test state a raise is cancelled at once and never stored.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, P_NORMAL);
  Raise(LOW_BATTERY_ALARM, Plain("Low Voltage"));
  EXPECT_EQ(1, g_cancelled);
  EXPECT_EQ(0u, T_ALARM_u32ActiveAlarms());
}

TEST_F(Alarm, IdsOutsideTheSlotsAreRefused) {
  Start(rt::ALARM);
  // Two values above the slots, a negative, and the S32 extremes. Each is raised and then cleared,
  // and neither call has any effect.
  for (S32 id : {35, 40, -5, 0x7FFFFFFF, (S32)0x80000000}) {
    Raise((ALARM_PRIORITY)id, Plain("out of range"));
    rt::Clear(id);
  }
  EXPECT_EQ(0u, T_ALARM_u32ActiveAlarms());
  EXPECT_EQ(0, g_cancelled);
}

// A raiser may reuse its text buffer at once; a text longer than the pop-up
// holds is cut, not overrun.
TEST_F(Alarm, TheShownTextIsTheAlarmsOwnCopy) {
  Start(rt::ALARM);
  char text[32];
  strcpy(text, "AIS Alarm for <211234560>");
  Raise(AIS_CPA_ALARM, Plain(text));
  const std::vector<COLOR> shown = rt::Picture(ALARM_LAYER);
  // The caller's buffer changes after the raise, yet the picture must not.
  strcpy(text, "AIS Alarm for <999999999>");
  EXPECT_TRUE(rt::Picture(ALARM_LAYER) == shown);
  // Both 1000 and 4000 characters overflow the pop-up, so both draw the same cut text, and
  // changing the 4000-character string afterwards must not show.
  Raise(AIS_CPA_ALARM, Plain(std::string(1000, 'W').c_str()));
  const std::vector<COLOR> cut = rt::Picture(ALARM_LAYER);
  std::string longText(4000, 'W');
  Raise(AIS_CPA_ALARM, Plain(longText.c_str()));
  longText.assign(4000, 'i');
  EXPECT_TRUE(rt::Picture(ALARM_LAYER) == cut) << "both are cut to what the pop-up holds";
}

// Four tasks mail raises, clears and answers at once. Each waits for the
// alarm task now and then, so its mail never outgrows the heap.
TEST_F(Alarm, FourTasksRaisingClearingAndAnsweringLeaveTheCountEqualToTheOccupiedSlots) {
  Start(rt::ALARM);
  // 2 seconds unless the environment asks for longer.
  const U64 end = L_CLOCK_qwGetTimeInMillis() + rt::StressMs(2);
  // One acknowledgement semaphore per thread, so one thread's marker is not taken for another's.
  static const SEMA kAckSemas[] = {SEMA_USER_TEST, SEMA_PERSONAL_DATA, SEMA_GMSG_ALARM, SEMA_TIMER_ALARM_TONE};
  auto worker = [end](unsigned seed, SEMA ackSema) {
    for (unsigned n = 1; L_CLOCK_qwGetTimeInMillis() < end; n++) {
      // A linear congruential step; seeds 17 to 20 give each thread its own repeatable sequence.
      // seed%3 picks raise, clear or key, (seed>>16)%36 picks ids 0 to 35, and single bits pick
      // tone, extended flag and cursor.
      seed = seed * 1103515245u + 12345u;
      ALARM_SET_MESSAGE a = Plain("stress", (seed & 0x100) ? TONE_GENERAL_ALERT : TONE_USE_CUSTOM);
      a.Priority = (ALARM_PRIORITY)((seed >> 16) % 36);
      if (seed % 3 == 0) U_ALARM_bSetAlarm(&a, (seed & 0x200) != 0);
      if (seed % 3 == 1) U_ALARM_bClearAlarm(a.Priority);
      if (seed % 3 == 2) Key(HKEY_MASK_CURSOR, (seed & 0x400) ? CURSOR_EAST : CURSOR_SOUTH, KEY_DOWN, false);
      // Every 16th step syncs and drains the view, keyboard and tone mailboxes so unread mail
      // cannot pile up in the heap.
      if (n % 16 == 0) {
        rt::Sync(M_ALARM, ackSema);
        for (MBOX mbox : {rt::kViewBox, rt::kKeyboardBox, (MBOX)M_TONE}) rt::Commands(mbox);
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < 4; i++) threads.emplace_back(worker, 17 + i, kAckSemas[i]);
  for (std::thread& t : threads) t.join();
  // A last sync after the joins, so every thread's mail is handled before the slots are read.
  rt::Sync(M_ALARM);
  S32 lowest = NO_ALARM;
  U32 occupied = 0;
  // Scans from the highest id down, so lowest ends at the smallest pending id; with none pending
  // it stays NO_ALARM.
  for (S32 id = NUMBER_OF_SUPPORTED_ALARMS - 1; id >= 0; id--) {
    if (T_ALARM_bIsPending(id)) occupied++, lowest = id;
  }
  EXPECT_EQ(occupied, T_ALARM_u32ActiveAlarms());
  EXPECT_EQ(lowest, T_ALARM_eCurrentAlarm());
}

}  // namespace
