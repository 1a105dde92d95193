// The menus through the keypad: the main menu and a selector, a write the
// database refuses, actions with and without confirmation and the threads
// they run on, check boxes, the quick set-up, single-centred, floating and
// info menus, action lists, a held cursor and the POWER pop-up over an open
// menu.

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "h_database.h"
#include "h_memory.h"
#include "menu_rig.h"
#include "t_keyboard.h"
#include "t_messagebox.h"
#include "t_startup.h"
#include "t_view.h"
#include "u_menulook.h"
#include "ui_texts.h"

namespace {

const MENU_TEXT kSetup = ::Setup;  // the fixture's own Setup() would hide the tab's name

// Parallel to kLanguages and read with the count 2 given at registration: the n-th choice goes
// with the n-th value, so Spanish is stored as 12 and not as its index 1.
const MENU_TEXT kLanguages[] = {Language_English, Language_Spanish};
const U32 kLanguageValues[] = {0, 12};
// Off goes with 0 and On with 1, so a Sonar row seeded with 1 shows On and one step WEST from it
// writes 0.
const MENU_TEXT kOffOn[] = {Off, On};
const U32 kOffOnValues[] = {0, 1};

MT_TEXT(kAdvanced, "Advanced");
MT_TEXT(kClutter, "Clutter");

// The Setup tab as the unit has it: Language, Restore Defaults, Sonar.
class MenuKeys : public MenuTest {
 protected:
  // Builds three rows on the Setup tab. Their order follows priority, not the order of
  // registration: items at 1 and 2 land above Language (122), and one at 190 lands below Sonar
  // (184).
  void SetUp() override {
    MenuTest::SetUp();
    // Seeds SSEN with 1 before Sonar is registered, so the row opens on On and the first test's
    // WEST has a value to lower.
    Key(FCID("SSEN"), 1);
    ASSERT_TRUE(U_MENU_bRegisterTab(kSetup, SETUP_TAB_PRIORITY, nullptr, M_BASIC));
    Main(kSetup, [] {
      return U_MENU_bRegisterMainSelectorMenu(Language, kSetup, 122, FCID("SLNG"), 2, kLanguages, kLanguageValues, M_BASIC);
    }, Language);
    Main(kSetup, [] {
      return U_MENU_bRegisterMainActionMenu(Restore_Defaults, kSetup, MENU_RESTORE_FACTORY_DEFAULTS,
                                            T_KEYBOARD_vRestoreFactoryDefaults, TRUE, M_BASIC);
    }, Restore_Defaults);
    Main(kSetup, [] {
      return U_MENU_bRegisterMainSelectorMenu(Sonar, kSetup, 184, FCID("SSEN"), 2, kOffOn, kOffOnValues, M_BASIC);
    }, Sonar);
  }
  // An Advanced sub-menu on the Setup tab, with Clutter in it.
  void Advanced(MENU_PRIORITY priority) {
    // Static, so the array outlives this call while the registered sub-menu points at it.
    static const MENU_TEXT apAdvanced[] = {kAdvanced};
    static const MENU_LIMITS kLevels[] = {{U_NONE, 0, 10, 1}};
    // Seeds SSCL with 0, so one remote EAST on Clutter reads back as 1 in the remote test.
    Key(FCID("SSCL"), 0);
    Main(kSetup, [priority] {
      return U_MENU_bRegisterMainSubMenu(kAdvanced, kSetup, priority, nullptr, apAdvanced, nullptr, 1, M_BASIC);
    }, kAdvanced);
    ASSERT_TRUE(U_MENU_bRegisterSubMenuSliderMenu(kClutter, kAdvanced, nullptr, 1, FCID("SSCL"), kLevels, Off, nullptr,
                                                  nullptr, M_BASIC));
    // Only Clutter is undone here; the Advanced row goes through Main like the fixture's other
    // rows.
    Undo([] { U_MENU_bUnregisterSubMenuItem(kAdvanced, kClutter); });
  }
  // A queued box is drawn, and so takes the keys.
  static void BoxUp() {
    // Call this after a key that queues a confirmation and before the key meant for the box; until
    // the box is drawn, the keys still reach the menu.
    UI_vFrame();
    MT_vSync();
  }
};

TEST_F(MenuKeys, MenuOpensTheMainMenuOnItsTabAndWestWritesTheSelectorOnceThenIsRefused) {
  // On open the focus sits on the tab strip, so MT_Selected is empty and it takes three SOUTH to
  // reach Sonar, the third row.
  ASSERT_EQ(1, MT_nKey(UI_MENU));
  EXPECT_EQ(MAIN_MENU, MT_u32Cmnu());
  EXPECT_STREQ("Setup", MT_Snap().pcTitle);
  EXPECT_EQ("", MT_Selected()) << "the focus is on the tab strip";
  MT_vKeys({UI_SOUTH, UI_SOUTH, UI_SOUTH});
  EXPECT_EQ("Sonar", MT_Selected());
  ::testing::internal::CaptureStdout();
  // The first WEST moves Sonar from On (1) to Off (0) and is taken. The second one, already at the
  // low end, returns -1 and does not wrap.
  EXPECT_EQ(1, MT_nKey(UI_WEST));
  EXPECT_EQ(-1, MT_nKey(UI_WEST));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(0u, MT_u32Fetch(FCID("SSEN")));
  EXPECT_NE(std::string::npos, log.find("write SSEN = 0 taken"));
  // find and rfind agree only when the log holds exactly one SSEN write, so the refused key wrote
  // nothing at all.
  EXPECT_EQ(log.find("write SSEN"), log.rfind("write SSEN")) << "the refused key wrote nothing";

  EXPECT_EQ(1, MT_nKey(UI_EXIT));
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
  // Only the idle MENU node is left: the pad and EXIT reach nobody now.
  EXPECT_EQ(-1, MT_nKey(UI_SOUTH));
  EXPECT_EQ(-1, MT_nKey(UI_EXIT));
  // MENU still reaches its idle node, so the main menu opens again after EXIT.
  EXPECT_EQ(1, MT_nKey(UI_MENU));
  EXPECT_EQ(MAIN_MENU, MT_u32Cmnu());
}

TEST_F(MenuKeys, AWriteAStrongerOwnerRefusesClicksRefusedAndTheRowKeepsTheStoredValue) {
  // Sets SSEN to FALSE under P_TESTMODE and marks it never stale. The menu's later write of 1
  // meets this stronger owner and is refused.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SSEN"), FALSE, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_STALE);
  // From the tab strip, NORTH wraps to the last of the three rows, which is Sonar.
  MT_vKeys({UI_MENU, UI_NORTH});
  ASSERT_EQ("Sonar", MT_Selected());
  ::testing::internal::CaptureStdout();
  // A refused write makes the key count as unhandled (-1).
  EXPECT_EQ(-1, MT_nKey(UI_EAST));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, log.find("write SSEN = 1 refused"));
  // Index 2 is Sonar's row. It still reads Off, the stored value, and not the On the refused key
  // asked for.
  EXPECT_STREQ("Off", MT_Snap().aacValues[2]);
}

TEST_F(MenuKeys, AConfirmedActionWaitsForYesUnderTheOpenMenuAndRestoringDefaultsClosesIt) {
  // Seeds SRDF with FALSE so that a No can be seen to leave it alone.
  Key(FCID("SRDF"), FALSE);
  MT_vKeys({UI_MENU, UI_SOUTH, UI_SOUTH});
  ASSERT_EQ("Restore Defaults", MT_Selected());
  ::testing::internal::CaptureStdout();
  // A confirmed action only queues its question. The key is taken (1), and the menu stays
  // MAIN_MENU under the box.
  EXPECT_EQ(1, MT_nKey(UI_EAST));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, log.find("confirm Restore Defaults"));
  EXPECT_EQ(MAIN_MENU, MT_u32Cmnu());
  BoxUp();
  MT_nKey(UI_WEST);  // No
  // The answer No leaves SRDF FALSE.
  EXPECT_EQ(FALSE, MT_u32Fetch(FCID("SRDF")));
  EXPECT_EQ(1, MT_nKey(UI_SOUTH)) << "the keys are back with the menu";
  EXPECT_EQ("Sonar", MT_Selected());

  MT_vKeys({UI_NORTH, UI_EAST});
  BoxUp();
  // The answer Yes. The restore and the closing of the menus run on another task, so the checks
  // below poll instead of reading once.
  MT_nKey(UI_EAST);  // Yes
  EXPECT_TRUE(UI_bWaitFor([] { return MT_u32Fetch(FCID("SRDF")) == TRUE; }));
  EXPECT_TRUE(UI_bWaitFor([] { return MT_u32Cmnu() == NO_MENU; })) << "the reset closes the menus";
}

TEST_F(MenuKeys, RestoreDefaultsAsksWhetherToRestoreTheFactoryDefaults) {
  MT_vKeys({UI_MENU, UI_SOUTH, UI_SOUTH});
  ASSERT_EQ("Restore Defaults", MT_Selected());
  EXPECT_EQ(1, MT_nKey(UI_EAST));
  BoxUp();
  // Removing the box by its exact question proves that this was the text it asked.
  T_MESSAGEBOX_vRemoveAllMatching("Restore factory defaults?");
  BoxUp();
  EXPECT_EQ(1, MT_nKey(UI_SOUTH)) << "the box asked the question, and with it gone the keys are back with the menu";
  EXPECT_EQ("Sonar", MT_Selected());
}

// The defaults differ from every value a run records, so a probe that never ran cannot pass for
// one that did.
struct SEEN {
  S32 task = 0;
  S32 menuOwner = -1;
  U32 cmnu = 0xFFFFFFFF;
};
// Atomic because the confirmed probe runs on the message-box task while the test polls. s_seen is
// written before this count goes up.
std::atomic<int> s_nRuns{0};
SEEN s_seen;
// Records the task it runs on, who holds RES_MENU (0 means no one) and the CMNU state at the time
// of the call.
void Probe() {
  s_seen.task = L_TASK_GetID(0);
  s_seen.menuOwner = L_MUTEX_GetOwnerTaskID(RES_MENU);
  s_seen.cmnu = MT_u32Fetch(FCID("CMNU"));
  s_nRuns++;
}
MT_TEXT(kProbe, "Probe");
MT_TEXT(kConfirmedProbe, "Confirmed Probe");

TEST_F(MenuKeys, AnActionRunsAfterTheMenusCloseOnTheMenuTaskOrAfterYesOnTheMessageBoxTask) {
  // The unconfirmed probe at priority 1 becomes the first row, and the confirmed one at 2 the
  // second.
  Main(kSetup, [] { return U_MENU_bRegisterMainActionMenu(kProbe, kSetup, 1, Probe, FALSE, M_BASIC); }, kProbe);
  Main(kSetup, [] { return U_MENU_bRegisterMainActionMenu(kConfirmedProbe, kSetup, 2, Probe, TRUE, M_BASIC); },
       kConfirmedProbe);
  s_nRuns = 0;
  MT_vKeys({UI_MENU, UI_SOUTH});
  // The returned count has already seen the action run: it ran on the menu task after the menus
  // closed and RES_MENU was let go.
  EXPECT_EQ(0, MT_nKey(UI_EAST)) << "the action clicks for itself";
  ASSERT_EQ(1, s_nRuns.load());
  EXPECT_EQ(MENUTASK, s_seen.task);
  EXPECT_EQ(0, s_seen.menuOwner) << "RES_MENU is free";
  EXPECT_EQ((U32)NO_MENU, s_seen.cmnu) << "the menus closed first";

  // The second row asks first, so s_nRuns stays at 1 until the box is answered.
  MT_vKeys({UI_MENU, UI_SOUTH, UI_SOUTH, UI_EAST});
  EXPECT_EQ(1, s_nRuns.load()) << "nothing runs before Yes";
  BoxUp();
  MT_nKey(UI_EAST);
  ASSERT_TRUE(UI_bWaitFor([] { return s_nRuns.load() == 2; }));
  EXPECT_EQ(MESSAGEBOXTASK, s_seen.task);
  // A confirmed action runs with the menu still open under the box, unlike the unconfirmed one
  // above.
  EXPECT_EQ((U32)MAIN_MENU, s_seen.cmnu) << "the menu stayed open under the box";
}

// Guards the tone state and its counters, which the menu task reads and writes while the test
// reads them.
std::mutex s_checkLock;
// Low starts out checked.
BOOLEAN s_abChecked[3] = {TRUE, FALSE, FALSE};
int s_nGets = 0, s_nSets = 0;
// Counts every read so the test can tell when the menu asks again. The contexts registered are 0
// to 2, which keeps the index in range.
BOOLEAN GetTone(U32 u32Context) {
  std::lock_guard<std::mutex> guard(s_checkLock);
  s_nGets++;
  return s_abChecked[u32Context];
}
// Choosing one tone clears the others.
BOOLEAN SetTone(U32 u32Context) {
  std::lock_guard<std::mutex> guard(s_checkLock);
  s_nSets++;
  // Radio behaviour: only the chosen context stays TRUE.
  for (U32 i = 0; i < 3; i++) s_abChecked[i] = i == u32Context;
  return TRUE;
}
int Gets() {
  std::lock_guard<std::mutex> guard(s_checkLock);
  return s_nGets;
}
int Sets() {
  std::lock_guard<std::mutex> guard(s_checkLock);
  return s_nSets;
}
MT_TEXT(kTones, "Tones");
MT_TEXT(kLow, "Low");
MT_TEXT(kMid, "Mid");
MT_TEXT(kHigh, "High");

TEST_F(MenuKeys, ACheckBoxSetterRunsOnceAndEveryBoxOfTheLevelIsReadAgainButNeverByTheDrawing) {
  {
    std::lock_guard<std::mutex> guard(s_checkLock);
    s_nGets = s_nSets = 0;
    s_abChecked[0] = TRUE;
    s_abChecked[1] = s_abChecked[2] = FALSE;
  }
  const MENU_TEXT apTones[] = {kTones};
  Main(kSetup, [&] { return U_MENU_bRegisterMainSubMenu(kTones, kSetup, 1, nullptr, apTones, nullptr, 1, M_BASIC); },
       kTones);
  static const MENU_TEXT kNames[] = {kLow, kMid, kHigh};
  for (U32 i = 0; i < 3; i++) {
    const MENU_TEXT pName = kNames[i];
    // The same i is passed for both numbers, so each box's context is its index in kNames and in
    // s_abChecked.
    ASSERT_TRUE(U_MENU_bRegisterSubMenuCheckBoxMenu(pName, kTones, nullptr, i, i, GetTone, SetTone, M_BASIC));
    Undo([pName] { U_MENU_bUnregisterSubMenuItem(kTones, pName); });
  }
  // Tones at priority 1 is the first row; EAST opens its level.
  MT_vKeys({UI_MENU, UI_SOUTH, UI_EAST});
  ASSERT_EQ(MAIN_SUB_MENU, MT_u32Cmnu());
  // One read per box as the level opens: 3.
  EXPECT_EQ(3, Gets()) << "read once as the level opens";
  MT_nKey(UI_SOUTH);
  // SOUTH has put the focus on Mid, and EAST checks it with one call to the setter.
  EXPECT_EQ(1, MT_nKey(UI_EAST));
  EXPECT_EQ(1, Sets());
  // After the set, all three boxes are read again (3 + 3 = 6), because the setter may have changed
  // the other boxes as well.
  EXPECT_EQ(6, Gets());
  const MENU_SNAPSHOT s = MT_Snap();
  EXPECT_EQ((std::vector<BOOLEAN>{FALSE, TRUE, FALSE}), std::vector<BOOLEAN>(s.abChecked, s.abChecked + 3));
  UI_vFrame();
  UI_vFrame();
  // Two more frames leave the count at 6, so drawing uses the answers already kept.
  EXPECT_EQ(6, Gets()) << "frames draw the kept answers";
}

TEST_F(MenuKeys, TheQuickSetUpStaysUntilItsUserLeavesItAndThenTheStartUpTaskTakesItAway) {
  const MENU_TEXT kWater[] = {Off, On, Sonar};
  // Parallel to kWater, so Sonar, the third choice, stores 1 and On stores 2.
  const U32 kWaterValues[] = {0, 2, 1};
  const MENU_LIMITS kDepth[] = {{U_NONE, 1, 10, 1}};
  const MENU_STEP_LEVELS kSteps[] = {{U_NONE, 15, 45}};
  Key(FCID("SSWA"), 0);
  Key(FCID("SQCD"), FALSE);
  // Priorities 299, 298 and 317 give the label order Max Depth, Water Type, Connected Transducer:
  // the quick items are ordered by priority. Connected Transducer is given a count of 1, so it
  // shows only the first choice.
  ASSERT_TRUE(U_MENU_bRegisterQuickSelectorMenu(Water_Type, 299, FCID("SSWA"), 3, kWater, kWaterValues, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterQuickVarStepSliderMenu(Max_Depth, 298, FCID("SSMD"), kDepth, kSteps, nullptr, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterQuickSelectorMenu(Connected_Transducer, 317, FCID("SSWA"), 1, kWater, kWaterValues,
                                                M_BASIC));
  // Lets the registrations land before the quick set-up is shown.
  MT_vSync();
  T_STARTUP_vShowQuickConfigMenu();
  EXPECT_EQ(QUICK_SETUP_MENU, MT_u32Cmnu());
  EXPECT_TRUE(UI_bWaitFor([] { return T_VIEW_bIsLayerActive(QUICK_CONFIGURE_LAYER); }));
  EXPECT_EQ((std::vector<std::string>{"Max Depth", "Water Type", "Connected Transducer"}), MT_Labels());
  EXPECT_EQ("Max Depth", MT_Selected());
  // While the quick set-up is up, MENU is refused.
  EXPECT_EQ(-1, MT_nKey(UI_MENU));
  // Neither clearing nor removing the menus takes the quick set-up away; only its user's EXIT does
  // that.
  U_MENU_vClearMenus();
  T_MENU_vRemoveMenus();
  EXPECT_EQ(QUICK_SETUP_MENU, MT_u32Cmnu());

  // Subscribes the test's mailbox to SQCD, so each write by the start-up task arrives as a notice.
  ASSERT_TRUE(H_DATABASE_bRegisterForDataWithConditions(FCID("SQCD"), UI_MBOX_C, TRUE, TRUE, TRUE));
  EXPECT_EQ(1, MT_nKey(UI_EXIT));
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
  EXPECT_TRUE(UI_bWaitFor([] { return !T_VIEW_bIsLayerActive(QUICK_CONFIGURE_LAYER); }));
  int notices = 0;
  // Drains the mailbox until a 200 ms wait returns nothing. Each message belongs to the receiver
  // and is freed here.
  while (GENERIC_MESSAGE* p = UI_pReceive(UI_MBOX_C, 200)) {
    notices += ((MESSAGE_NEW_DATA*)p)->FourCharId == FCID("SQCD");
    H_MEMORY_vFree(p);
  }
  // Unsubscribes before the checks, so no later SQCD write is left queued for another test.
  H_DATABASE_vUnregisterMailbox(FCID("SQCD"), UI_MBOX_C);
  EXPECT_EQ(1, notices) << "the start-up task was called once";
  EXPECT_EQ(TRUE, MT_u32Fetch(FCID("SQCD")));
  EXPECT_EQ(-1, MT_nKey(UI_SOUTH)) << "the keys went with it";
  EXPECT_EQ(1, MT_nKey(UI_MENU)) << "but for the idle MENU";
  T_MENU_vRemoveMenus();
  MT_vSync();
  T_STARTUP_vShowQuickConfigMenu();
  // The quick set-up shown again has no rows: leaving it unregistered every quick item.
  EXPECT_TRUE(MT_Labels().empty()) << "leaving took every quick item away";
}

TEST_F(MenuKeys, ASingleCenteredSelectorTakesTheRemotesKeysUntilAnotherTaskRemovesIt) {
  // Starts at Off (0) so that the remote's first EAST can be seen to write 1.
  Key(FCID("SSEN"), 0);
  ASSERT_TRUE(U_MENU_bRegisterSingleCenteredMenuSelectorMenu(Sonar, FCID("SSEN"), 2, kOffOn, kOffOnValues, TRUE, TRUE));
  Undo([] { U_MENU_bUnregisterSingleCenteredMenu(Sonar); });
  EXPECT_EQ(SINGLE_CENTERED_MENU, MT_u32Cmnu());
  EXPECT_TRUE(UI_bWaitFor([] { return T_VIEW_bIsLayerActive(CONFIRM_MENU_LAYER); }));
  // The key comes by mail from the remote task, not from the keypad.
  MT_vMailKey(BTREMOTETASK, CURSOR_EAST);
  EXPECT_EQ(1u, MT_u32Fetch(FCID("SSEN")));
  // The remote's confirmation box says the choice by the row's own name.
  char acText[48] = "untouched";
  EXPECT_EQ(1u, T_MENU_u32GetSelection(Sonar, acText));
  EXPECT_STREQ("On", acText);
  // A null buffer is accepted, and only the index is returned.
  EXPECT_EQ(1u, T_MENU_u32GetSelection(Sonar, nullptr));
  MT_vMailKey(BTREMOTETASK, CURSOR_EAST);
  // From On, the last choice, EAST wraps to Off. The keypad's WEST at the low end was refused
  // instead.
  EXPECT_EQ(0u, MT_u32Fetch(FCID("SSEN"))) << "it loops";

  // Removed from here, off the menu's own keys, as another task would do it.
  T_MENU_vDoRemoveSingleCenteredMenu();
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
  EXPECT_TRUE(UI_bWaitFor([] { return !T_VIEW_bIsLayerActive(CONFIRM_MENU_LAYER); }));
  EXPECT_EQ(1, MT_nKey(UI_MENU));
  MT_vMailKey(BTREMOTETASK, CURSOR_EAST);
  // With the main menu open and the focus on the tab strip, a remote key edits nothing.
  EXPECT_EQ(0u, MT_u32Fetch(FCID("SSEN"))) << "a remote never edits the row under the cursor";
  EXPECT_EQ(MAIN_MENU, MT_u32Cmnu());
}

// The remote opens a centred menu by the title of an item another task
// registered, naming a place it may not stand in: the item is found in a
// sub-menu all the same, and a title no task registered opens nothing.
MT_TEXT(kUnbuilt, "Unbuilt");
TEST_F(MenuKeys, TheRemoteFindsAnItemByItsTitleInASubMenuAndNothingForATitleNobodyRegistered) {
  // Advanced at priority 1, holding Clutter, which starts at 0.
  ASSERT_NO_FATAL_FAILURE(Advanced(1));

  // kUnbuilt has its text but no registered item, so nothing opens.
  U_MENU_vActivateSingleCenteredMenu(kUnbuilt, SONAR_VIEW_PRIORITY, TRUE, FALSE, kSetup);
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
  U_MENU_vActivateSingleCenteredMenu(kClutter, SONAR_VIEW_PRIORITY, TRUE, FALSE, kSetup);
  // Clutter is found under Advanced even though kSetup is named as its place.
  EXPECT_EQ(SINGLE_CENTERED_MENU, MT_u32Cmnu());
  MT_vMailKey(BTREMOTETASK, CURSOR_EAST);
  EXPECT_EQ(1u, MT_u32Fetch(FCID("SSCL")));
}

// Sonar > Advanced Sonar as the unit has it, a level cascaded over the main
// menu: it may cover the ends of the rows beside it, but a line its top or
// bottom edge crosses is left out, never shown as the tops or the feet of
// its letters. The main menu hangs at x 120..679 from row 11 (top row
// first), its tab strip in rows 12..48 and its rows 40 high from row 49; the
// level opens 24 to the right and 24 down (from row 35), and with its band
// and two rows ends at row 154, inside the main menu's third row.
MT_TEXT(kDisplay, "Display");
TEST_F(MenuKeys, ALevelCascadedOverTheMainMenuLeavesOutTheLinesItsEdgesCross) {
  // Priority 190 places Advanced after Sonar (184), so it is the fourth row, four SOUTH from the
  // strip.
  ASSERT_NO_FATAL_FAILURE(Advanced(190));
  ASSERT_TRUE(U_MENU_bRegisterSubMenuSelectorMenu(kDisplay, kAdvanced, nullptr, 2, FCID("SSEN"), 2, kOffOn, kOffOnValues,
                                                  M_BASIC));
  Undo([] { U_MENU_bUnregisterSubMenuItem(kAdvanced, kDisplay); });
  MT_vKeys({UI_MENU, UI_SOUTH, UI_SOUTH, UI_SOUTH, UI_SOUTH});
  ASSERT_EQ("Advanced", MT_Selected());
  MT_nKey(UI_EAST);
  ASSERT_EQ(MAIN_SUB_MENU, MT_u32Cmnu());
  ASSERT_EQ(2u, MT_Snap().u32Rows);
  UI_vFrame();
  // Row-major: the pixel at (x, y) is at y * G_SCREEN_WIDTH + x.
  const std::vector<COLOR> screen = UI_Screen();
  // Pixels of rows top..bottom, columns 121..678 inside the main menu's
  // outline, that are not the colour.
  auto others = [&](S32 top, S32 bottom, COLOR c) {
    U32 n = 0;
    for (S32 y = top; y <= bottom; y++) {
      for (S32 x = 121; x <= 678; x++) n += screen[(size_t)y * G_SCREEN_WIDTH + (size_t)x] != c;
    }
    return n;
  };
  const COLOR band = U_MENULOOK_color(MENU_COLOR_BAND), body = U_MENULOOK_color(MENU_COLOR_BODY);
  // The tab strip runs 12..48, but the level starts at row 35 (11 + 24), so only rows 12..34 stay
  // uncovered.
  EXPECT_EQ(0u, others(12, 34, band)) << "the tab strip above the level";
  // Rows 40 high from 49 give row one 49..88, row two 89..128 and row three 129..168. The level
  // ends at 154, so rows 155..168 must be plain body, with no letter feet showing.
  EXPECT_EQ(0u, others(155, 168, body)) << "the third row below the level";
  // The first row's ends, beside the level, still show their text.
  EXPECT_NE(0u, others(49, 88, body)) << "the first row's ends beside the level";
  // Row four, 169..208, lies wholly below the level and is drawn whole.
  EXPECT_NE(0u, others(169, 208, body)) << "the fourth row, whole below the level";
}

// Guards s_calls, because the floating menu's callbacks run on another task.
std::mutex s_floatLock;
std::vector<std::string> s_calls;
void Record(const char* pcWhat) {
  std::lock_guard<std::mutex> guard(s_floatLock);
  s_calls.push_back(pcWhat);
}
// Syncs first so that pending callbacks have run. It then hands over and clears the calls, so each
// use sees only those made since the last one.
std::vector<std::string> Calls() {
  MT_vSync();
  std::lock_guard<std::mutex> guard(s_floatLock);
  std::vector<std::string> calls = s_calls;
  s_calls.clear();
  return calls;
}
MT_TEXT(kGoTo, "Go To");
MT_TEXT(kWaypoint, "Waypoint");
MT_TEXT(kRoute, "Route");

TEST_F(MenuKeys, AFloatingMenuCallsItsExitCallbackOnceAtEveryCloseAndBeforeAnEntrysAction) {
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(kGoTo, [] { Record("go to"); }, [] { Record("exit"); }, TRUE, "Cursor"));
  Undo([] { U_MENU_bUnregisterFloatingMenu(kGoTo); });
  // The two entries at 1 and 2 put Waypoint first and Route second.
  ASSERT_TRUE(U_MENU_bRegisterFloatingActionMenu(kGoTo, kWaypoint, nullptr, 1, [] { Record("waypoint"); }, FALSE, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterFloatingActionMenu(kGoTo, kRoute, nullptr, 2, [] { Record("route"); }, FALSE, M_BASIC));
  U_MENU_ActivateFloatingMenu(kGoTo);
  EXPECT_EQ(FLOATING_MENU, MT_u32Cmnu());
  EXPECT_EQ(1, MT_nKey(UI_EXIT));
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
  EXPECT_EQ((std::vector<std::string>{"exit"}), Calls());

  U_MENU_ActivateFloatingMenu(kGoTo);
  // Lets the floating menu come up before the keys meant for it.
  MT_vSync();
  MT_vKeys({UI_SOUTH, UI_EAST});
  // The exit callback comes before the entry's action.
  EXPECT_EQ((std::vector<std::string>{"exit", "route"}), Calls());

  U_MENU_ActivateFloatingMenu(kGoTo);
  U_MENU_vClearMenus();
  // Clearing the menus also closes the floating menu through its exit callback.
  EXPECT_EQ((std::vector<std::string>{"exit"}), Calls());
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());
}

MT_TEXT(kTrack, "Track");
MT_TEXT(kSave, "Save");
MT_TEXT(kErase, "Erase");

TEST_F(MenuKeys, AnActionListOpensItsEntriesAndAnInfoMenuShowsTheEntriesItWasGiven) {
  static const MENU_TEXT kEntries[] = {kSave, kErase};
  static const MENU_ACTION kRuns[] = {[] { Record("save"); }, [] { Record("erase"); }};
  Main(kSetup, [] {
    // Two entries and two actions, read as parallel arrays.
    return U_MENU_bRegisterMainActionListMenu(kTrack, kSetup, 1, kEntries, kRuns, 2, M_BASIC, 0, nullptr);
  }, kTrack);
  // Track at priority 1 is the first row; EAST opens its entries one level down.
  MT_vKeys({UI_MENU, UI_SOUTH, UI_EAST});
  EXPECT_EQ(MAIN_SUB_MENU, MT_u32Cmnu());
  EXPECT_EQ((std::vector<std::string>{"Save", "Erase"}), MT_Labels());
  EXPECT_STREQ("Track", MT_Snap().pcTitle);
  MT_vKeys({UI_SOUTH, UI_EAST});
  EXPECT_EQ((std::vector<std::string>{"erase"}), Calls());
  // Running an entry's action closes the menus.
  EXPECT_EQ(NO_MENU, MT_u32Cmnu());

  // Entries are copied: the caller's array may go.
  {
    M_INFO_MENU_ITEM info[2] = {{kSave, {[] { Record("info save"); }, FALSE}}, {kErase, {nullptr, FALSE}}};
    U_MENU_ActivateInfoMenu(kTrack, info, 2, TRUE, "Track 3");
    memset(info, 0, sizeof info);
  }
  EXPECT_EQ(INFO_MENU, MT_u32Cmnu());
  EXPECT_EQ((std::vector<std::string>{"Save", "Erase"}), MT_Labels());
  // Erase was given a null function, so EAST on it is refused (-1).
  MT_nKey(UI_SOUTH);
  EXPECT_EQ(-1, MT_nKey(UI_EAST)) << "an entry without a function";
  MT_nKey(UI_NORTH);
  // Save, the first entry, runs the action that was copied in before the array was zeroed.
  MT_nKey(UI_EAST);
  EXPECT_EQ((std::vector<std::string>{"info save"}), Calls());
}

TEST_F(MenuKeys, AHeldCursorKeepsWrappingWithOneClickAndThePowerPopUpBorrowsTheKeys) {
  MT_nKey(UI_MENU);
  // Forgets any earlier click, so the wait below sees only this press.
  UI_vForget(SEMA_KEYCLICK_GOOD);
  // Pressed (1) and held until the release below (0). Only the press clicks.
  UI_vKey(UI_SOUTH, 1);
  EXPECT_TRUE(UI_bSignalled(SEMA_KEYCLICK_GOOD, 300));
  std::vector<std::string> seen;
  // Samples the selection every 100 ms, about 2.8 s in all, and keeps only the changes.
  for (int i = 0; i < 28; i++) {
    L_CLOCK_Sleep(100);
    const std::string selected = MT_Selected();
    if (seen.empty() || seen.back() != selected) seen.push_back(selected);
  }
  UI_vKey(UI_SOUTH, 0);
  EXPECT_FALSE(UI_bSignalled(SEMA_KEYCLICK_GOOD, 10)) << "repeats make no click";
  // The strip shows as an empty selection, and meeting it twice means the held key wrapped past
  // the last row.
  EXPECT_GE(std::count(seen.begin(), seen.end(), ""), 2) << "the strip came round more than once";

  Key(FCID("SQCD"), TRUE);
  // From the strip, SOUTH selects Language, and POWER then opens the contrast pop-up over the open
  // menu.
  MT_vKeys({UI_EXIT, UI_MENU, UI_SOUTH, UI_POWER});
  ASSERT_TRUE(UI_bWaitFor([] { return T_VIEW_bIsLayerActive(CONTRAST_LAYER); }));
  MT_vKeys({UI_SOUTH, UI_EXIT, UI_EXIT});
  ASSERT_TRUE(UI_bWaitFor([] { return !T_VIEW_bIsLayerActive(CONTRAST_LAYER); }));
  // The SOUTH sent while the pop-up was up went to the pop-up, so the menu is still on Language.
  EXPECT_EQ("Language", MT_Selected()) << "the pop-up had the keys";
  EXPECT_EQ(1, MT_nKey(UI_SOUTH));
  EXPECT_EQ("Restore Defaults", MT_Selected());
}

}  // namespace
