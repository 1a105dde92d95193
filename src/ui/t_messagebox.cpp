// Three queues of boxes, each shown one at a time from its head: the
// confirmations (and warnings and plain notices), the notifications along
// the bottom of the screen, and the boxes confined to one pane of a split
// view. The queues and every box in them are guarded by RES_MESSAGEBOX_CONF;
// the view task draws under it for at most 100 ms a frame, and the keys and
// the actions they choose are handled under it on this task.

#include "t_messagebox.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "error.h"
#include "g_truetype.h"
#include "h_database.h"
#include "h_memory.h"
#include "linuxsvc.h"
#include "t_view.h"
#include "u_keyboard.h"
#include "u_language.h"
#include "u_taskstub.h"
#include "u_view.h"
#include "u_viewarea.h"
#include "u_wstring.h"
#include "ui_texts.h"

// ---------------------------------------------------------------------------
// State

constexpr U32 MESSAGEBOX_MAX_INPUT_LINES = 5;

// One box of the main queue or of the pane queue. Boxes are allocated by MESSAGEBOX_pNewConf,
// which zeroes them. The queue they are linked into owns them until MESSAGEBOX_vFreeConf releases
// them.
typedef struct MESSAGEBOX_CONF_TAG {
  struct MESSAGEBOX_CONF_TAG* pNext;
  // An owned copy of the statement, made by MESSAGEBOX_pcCopy. Removals and the Bluetooth popup's
  // line split read this copy, not the caller's text.
  char* pStatement;
  // Filled only when a Bluetooth popup is drawn: the statement is split into lines again on every
  // frame.
  int nLines;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // Stored from pfRightAction, so the language-mode warning keeps the caller's No here. EXIT reads
  // this field for that type.
  MESSAGEBOX_ACTION pYes;  // the right choice's action
  MESSAGEBOX_ACTION pNo;   // the left choice's action
  const char* pTitle;
  const char* pLeftChoice;
  const char* pRightChoice;
  // Seconds, clamped to MESSAGEBOX_MAX_TIMER_S. Zero means the box never times out and stays until
  // it is answered or removed.
  U32 u32Timer;
  U32 u32TimerExpire;      // free-running milliseconds; 0 until first drawn
  JUSTIFICATION TextJustification;
  MESSAGE_BOX_TYPE eType;
  const ICON* pIcon;
  // How many entries of apMultiLineStatement hold copies. Never more than
  // MESSAGEBOX_MAX_INPUT_LINES.
  U32 u32NumberOfInputLines;
  char* apMultiLineStatement[MESSAGEBOX_MAX_INPUT_LINES];
  // Boxes of one pane only.
  U32 u32SplitSizeFcid;
  SPLIT_WINDOW_TYPE eViewSplit;
  const ICON* pStatementIcon;
  const ICON* pLeftIcon;
  const ICON* pRightIcon;
} MESSAGEBOX_CONF_NODE;
// Pane boxes share the layout and the helpers of the main queue's boxes. They differ only in which
// list holds them and which fields are set.
typedef MESSAGEBOX_CONF_NODE MESSAGEBOX_LOCAL_CONF_NODE;

// One notification bar of the bottom queue. It has no choices and no keys, and leaves only on its
// time-out or on a removal.
typedef struct MESSAGEBOX_INFO_TAG {
  struct MESSAGEBOX_INFO_TAG* pNext;
  char* pStatement;
  INFO_ICON_TYPE eIcon;
  U32 u32Timer;
  U32 u32TimerExpire;
} MESSAGEBOX_INFO_NODE;

// Head of the main queue. A key goes to this queue whenever it is non-empty, before the pane
// queue.
static MESSAGEBOX_CONF_NODE* s_pConf = nullptr;
static MESSAGEBOX_INFO_NODE* s_pInfo = nullptr;
static MESSAGEBOX_LOCAL_CONF_NODE* s_pLocalConf = nullptr;
// Set while the main queue's keys are registered, so that drawing on every frame registers them
// once and giving them back twice does nothing.
static BOOLEAN s_bKeysRegistered = FALSE;
static BOOLEAN s_bLocalKeysRegistered = FALSE;
// Scroll state of the Bluetooth popup. The total is rewritten on each of its drawings; the current
// line is reset when the main queue's head is unlinked.
static U8 s_u8TextMsgTotalLine = 0;
static U8 s_u8TextMsgCurrentLine = 0;
static U32 s_u32CurrentBaseMap = 0;
static U32 s_u32NewBaseMap = 0;
static U32 s_u32MinorVersion = 0;
static BOOLEAN s_bBasemapMessageSetup = FALSE;
// Atomic so that another task may swap the clock while the view task reads it. Null selects the
// free-running millisecond timer.
static std::atomic<U32 (*)(void)> s_pfnClock{nullptr};

// Key mask that the main queue registers while its head box is shown. Cursor keys are registered
// separately with their own options.
constexpr U32 MASK_ALL_BUT_CURSOR = 0xFF6F;
constexpr TICKS MESSAGEBOX_DRAW_WAIT_MS = 100;
// Time-outs are kept within half the clock's range, so they compare safely
// across its wrap.
constexpr U32 MESSAGEBOX_MAX_TIMER_S = 0x7FFFFFFFu / 1000;

// Takes effect on the next time-out check. Passing null restores the free-running timer.
void T_MESSAGEBOX_vSetClock(U32 (*pfnMilliseconds)(void)) { s_pfnClock = pfnMilliseconds; }

static U32 MESSAGEBOX_u32Now(void) {
  U32 (*pfn)(void) = s_pfnClock;
  return pfn != nullptr ? pfn() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// Picks the current language's entry of a text table, indexed by nCurrentLanguage().
static const char* MESSAGEBOX_pcText(const char* const* pTable) { return pTable[nCurrentLanguage()]; }

// ---------------------------------------------------------------------------
// Text copies

// A copy of a text in the current language's form: wide texts in the wide
// languages, 8-bit ones in the others.
static char* MESSAGEBOX_pcCopy(const char* pText) {
  // Two zero bytes, so that a null text still gives a terminated copy in either text form.
  static const char s_acEmpty[2] = {0, 0};
  if (pText == nullptr) pText = s_acEmpty;
  // The length plus a terminator of two bytes in wide languages or one in 8-bit languages. The
  // whole size, terminator included, is copied.
  U32 u32Size = U_WSTRING_u32w_strlen(pText, FALSE) + (U_WSTRING_bIsUnicodeLanguage() ? 2 : 1);
  // Allocates without waiting. A null result is passed back, and every caller then drops the box
  // it was building.
  char* pCopy = (char*)H_MEMORY_pvMallocNoWait(u32Size);
  if (pCopy != nullptr) memcpy(pCopy, pText, u32Size);
  return pCopy;
}

static void MESSAGEBOX_vFreeConf(MESSAGEBOX_CONF_NODE* pNode) {
  if (pNode == nullptr) return;
  H_MEMORY_vFree(pNode->pStatement);
  // Walks all five slots whatever u32NumberOfInputLines says. The slots past the copied lines are
  // still null from the zeroing in MESSAGEBOX_pNewConf.
  for (char* pLine : pNode->apMultiLineStatement) H_MEMORY_vFree(pLine);
  H_MEMORY_vFree(pNode);
}

static void MESSAGEBOX_vFreeInfo(MESSAGEBOX_INFO_NODE* pNode) {
  H_MEMORY_vFree(pNode->pStatement);
  H_MEMORY_vFree(pNode);
}

// Walks to the tail so each queue shows its boxes first in, first out. This is linear in the
// queue's length, and the caller holds the lock.
template <typename NODE>
static void MESSAGEBOX_vAppend(NODE** ppHead, NODE* pNode) {
  while (*ppHead != nullptr) ppHead = &(*ppHead)->pNext;
  *ppHead = pNode;
}

// ---------------------------------------------------------------------------
// Keys

static void MESSAGEBOX_vTakeKeys(void) {
  if (s_bKeysRegistered) return;
  // Registers as a dialog box. Cursor keys are registered apart with their own flags and CURSOR_4.
  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, MASK_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, HKEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_bKeysRegistered = TRUE;
}

static void MESSAGEBOX_vGiveKeysBack(void) {
  if (!s_bKeysRegistered) return;
  // Unregisters with the wider all-but-power mask, so this covers both registrations made in
  // MESSAGEBOX_vTakeKeys.
  U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, HKEY_MASK_ALL_BUT_POWER);
  s_bKeysRegistered = FALSE;
}

static void MESSAGEBOX_vGiveLocalKeysBack(void) {
  if (!s_bLocalKeysRegistered) return;
  // Only the cursor keys, the one set the pane queue registers.
  U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, HKEY_MASK_CURSOR);
  s_bLocalKeysRegistered = FALSE;
}

// Unlinks the head box of a queue; the keys it held go back with it.
static MESSAGEBOX_CONF_NODE* MESSAGEBOX_pUnlinkHead(MESSAGEBOX_CONF_NODE** ppHead) {
  MESSAGEBOX_CONF_NODE* pHead = *ppHead;
  if (pHead == nullptr) return nullptr;
  *ppHead = pHead->pNext;
  // The queue is told apart by its address. Any list other than s_pConf is treated as the pane
  // queue.
  if (ppHead == &s_pConf) {
    MESSAGEBOX_vGiveKeysBack();
    // A new head starts its scrolling from its first line.
    s_u8TextMsgCurrentLine = 0;
  } else {
    MESSAGEBOX_vGiveLocalKeysBack();
  }
  return pHead;
}

// Removes every box of a queue that matches; the head going gives the keys back.
template <typename MATCH>
static void MESSAGEBOX_vRemoveConfWhere(MESSAGEBOX_CONF_NODE** ppHead, MATCH bMatch) {
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  int n = 0;
  // pp points at the link being examined. After an unlink it is not advanced, so the node that
  // moved into its place is tested next.
  for (MESSAGEBOX_CONF_NODE** pp = ppHead; *pp != nullptr;) {
    if (!bMatch(*pp)) {
      pp = &(*pp)->pNext;
      continue;
    }
    // A matching head goes through MESSAGEBOX_pUnlinkHead so its keys are released. A matching
    // inner node is bypassed by rewriting the link that pointed at it.
    MESSAGEBOX_CONF_NODE* pGone = pp == ppHead ? MESSAGEBOX_pUnlinkHead(ppHead) : *pp;
    if (pp != ppHead) *pp = pGone->pNext;
    // n counts the boxes removed by this call, starting at zero.
    log_me("msgbox [%d] %s ", n++, pGone->pStatement);
    MESSAGEBOX_vFreeConf(pGone);
  }
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

// ---------------------------------------------------------------------------
// Queueing

static MESSAGEBOX_CONF_NODE* MESSAGEBOX_pNewConf(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer,
                                                 MESSAGE_BOX_TYPE eType) {
  MESSAGEBOX_CONF_NODE* pNode = (MESSAGEBOX_CONF_NODE*)H_MEMORY_pvMallocNoWait(sizeof(MESSAGEBOX_CONF_NODE));
  if (pNode == nullptr) return nullptr;
  // Zeroing leaves every pointer null, the expiry at zero (not started), and the line count at
  // zero. It also leaves the pane fields unset for boxes of the main queue.
  memset((void*)pNode, 0, sizeof *pNode);
  pNode->pStatement = MESSAGEBOX_pcCopy(pStatement);
  // Without its statement the box is not queued at all, and the caller gets no sign of it.
  if (pNode->pStatement == nullptr) {
    H_MEMORY_vFree(pNode);
    return nullptr;
  }
  pNode->pTitle = pTitle;
  pNode->pLeftChoice = pLeftChoice;
  pNode->pRightChoice = pRightChoice;
  // Left action into pNo and right action into pYes. The key handler reads these fields by the
  // side of the screen.
  pNode->pNo = pfLeftAction;
  pNode->pYes = pfRightAction;
  // The clamp keeps 1000 × seconds within half of the millisecond clock's range, which the
  // wrap-safe compare in MESSAGEBOX_bTimedOut needs.
  pNode->u32Timer = u32Timer > MESSAGEBOX_MAX_TIMER_S ? MESSAGEBOX_MAX_TIMER_S : u32Timer;
  pNode->TextJustification = JUSTIFICATION_CENTER;
  pNode->eType = eType;
  // A plain box counts as a single input line. Only the image boxes use the multi-line copies.
  pNode->u32NumberOfInputLines = 1;
  pNode->eViewSplit = SPLIT_FULL_WINDOW;
  return pNode;
}

void T_MESSAGEBOX_vAddMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType) {
  MESSAGEBOX_CONF_NODE* pNode =
      MESSAGEBOX_pNewConf(pTitle, pStatement, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  if (pNode == nullptr) return;
  // Everything is built before the lock is taken, so the lock is held only for linking in the box.
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_vAppend(&s_pConf, pNode);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

void T_MESSAGEBOX_vAddMessageBoxWithIcon(const char* pTitle, const char* const* pStatement, const char* pLeftChoice,
                                         const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                         MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, const ICON* pIcon,
                                         U32 u32NumberOfInputLines, MESSAGE_BOX_TYPE eType) {
  // The first line also becomes the box's statement, so removal by text matches on that line. With
  // no lines, the statement is an empty copy.
  const char* pFirst = pStatement != nullptr && u32NumberOfInputLines > 0 ? pStatement[0] : nullptr;
  MESSAGEBOX_CONF_NODE* pNode =
      MESSAGEBOX_pNewConf(pTitle, pFirst, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  if (pNode == nullptr) return;
  pNode->pIcon = pIcon;
  // Lines past the fifth are dropped. For example, seven input lines give a box of five.
  U32 n = u32NumberOfInputLines < MESSAGEBOX_MAX_INPUT_LINES ? u32NumberOfInputLines : MESSAGEBOX_MAX_INPUT_LINES;
  pNode->u32NumberOfInputLines = n;
  for (U32 i = 0; i < n; i++) {
    pNode->apMultiLineStatement[i] = MESSAGEBOX_pcCopy(pStatement[i]);
    // A single failed copy discards the whole box, together with the lines already copied.
    if (pNode->apMultiLineStatement[i] != nullptr) continue;
    MESSAGEBOX_vFreeConf(pNode);
    return;
  }
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_vAppend(&s_pConf, pNode);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

static BOOLEAN MESSAGEBOX_bSameText(const char* a, const char* b);

// A notification already queued is not queued again: two reports of one
// fault at once (a full store told by the store and by the mark it
// refused) showed the same bar twice in a row. The queued one shows its
// time anew from its next drawing.
static BOOLEAN MESSAGEBOX_bRenewInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon) {
  // Matches on icon and text together. The same text with another icon is queued as a separate
  // bar.
  for (MESSAGEBOX_INFO_NODE* p = s_pInfo; p != nullptr; p = p->pNext) {
    if (p->eIcon != eIcon || !MESSAGEBOX_bSameText(p->pStatement, pStatement)) continue;
    // A bar that never times out keeps doing so. Otherwise the longer time wins, and zero counts
    // as longest. For example, a queued 3 s bar renewed with 5 s becomes 5 s, renewed with 2 s
    // stays 3 s, and renewed with 0 never expires.
    if (p->u32Timer != 0) p->u32Timer = u32Timer == 0 || u32Timer > p->u32Timer ? u32Timer : p->u32Timer;
    p->u32TimerExpire = 0;
    return TRUE;
  }
  return FALSE;
}

void T_MESSAGEBOX_vAddInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon) {
  // Clamped before the renewal, so a renewed bar gets the same bound as a new one.
  if (u32Timer > MESSAGEBOX_MAX_TIMER_S) u32Timer = MESSAGEBOX_MAX_TIMER_S;
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  const BOOLEAN bRenewed = MESSAGEBOX_bRenewInfo(pStatement, u32Timer, eIcon);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
  if (bRenewed) return;
  MESSAGEBOX_INFO_NODE* pNode = (MESSAGEBOX_INFO_NODE*)H_MEMORY_pvMallocNoWait(sizeof(MESSAGEBOX_INFO_NODE));
  if (pNode == nullptr) return;
  *pNode = MESSAGEBOX_INFO_NODE{nullptr, MESSAGEBOX_pcCopy(pStatement), eIcon, u32Timer, 0};
  if (pNode->pStatement == nullptr) {
    H_MEMORY_vFree(pNode);
    return;
  }
  // The lock is taken again only to link the new bar, after the allocations made outside it.
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_vAppend(&s_pInfo, pNode);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

void T_MESSAGEBOX_vAddLocalConfMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                          const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                          MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType,
                                          U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon) {
  MESSAGEBOX_LOCAL_CONF_NODE* pNode =
      MESSAGEBOX_pNewConf(pTitle, pStatement, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  // A null node here means that either the node or its statement copy could not be allocated.
  if (pNode == nullptr) {
    log_me("[%d]%s: no room for a pane box", __LINE__, __func__);
    return;
  }
  // The database field read at each drawing for the split's percentage.
  pNode->u32SplitSizeFcid = u32Fcid;
  pNode->eViewSplit = eSplit;
  pNode->pStatementIcon = pStatementIcon;
  pNode->pLeftIcon = pLeftIcon;
  pNode->pRightIcon = pRightIcon;
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_vAppend(&s_pLocalConf, pNode);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

// ---------------------------------------------------------------------------
// Set-up functions

void T_MESSAGEBOX_vSetupConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  // The title is fixed by the type when the box is drawn, so the title passed here is not what is
  // shown.
  T_MESSAGEBOX_vAddMessageBox(MESSAGEBOX_pcText(Confirm), pStatement, bLeftChoiceAllowed ? MESSAGEBOX_pcText(No) : nullptr,
                              MESSAGEBOX_pcText(Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}

void T_MESSAGEBOX_vSetupConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                           BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, bLeftChoiceAllowed ? MESSAGEBOX_pcText(No) : nullptr,
                              MESSAGEBOX_pcText(Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}

void T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel(const char* pStatement, MESSAGEBOX_ACTION pCancel, U32 u32Timer) {
  // A single left choice labelled Cancel. East is refused for this type, and West or EXIT runs
  // pCancel.
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, MESSAGEBOX_pcText(Cancel), nullptr, pCancel, nullptr, u32Timer,
                              MESSAGE_BOX_TYPE_CANCEL_ONLY);
}

void T_MESSAGEBOX_vSetupWarnMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(MESSAGEBOX_pcText(Warning1), pStatement,
                              bLeftChoiceAllowed ? MESSAGEBOX_pcText(No) : nullptr, MESSAGEBOX_pcText(Yes), pNo, pYes,
                              u32Timer, MESSAGE_BOX_TYPE_WARN);
}

// The choices stand the other way round: Yes on the left, No on the right,
// and EXIT answers No.
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(const char* pTitle, const char* pStatement,
                                                               MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(pTitle, pStatement, bLeftChoiceAllowed ? MESSAGEBOX_pcText(Yes) : nullptr,
                              MESSAGEBOX_pcText(No), pYes, pNo, u32Timer, MESSAGE_BOX_TYPE_WARN_SPECIAL);
}

void T_MESSAGEBOX_vSetupBasicMessage(const char* pStatement, U32 u32Timer) {
  // No choices and no actions, and it never takes keys, so it leaves only on its timer or on a
  // removal.
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, nullptr, nullptr, nullptr, nullptr, u32Timer,
                              MESSAGE_BOX_TYPE_BASIC);
}

void T_MESSAGEBOX_vSetupInfoMessage(const char* pStatement, U32 u32Timer) {
  // Goes to the bottom queue with no icon, and the ASCII mode is left alone when it is drawn.
  T_MESSAGEBOX_vAddInfo(pStatement, u32Timer, ICON_NULL);
}

void T_MESSAGEBOX_vSetupInfoMessageWithIcon(const char* pStatement, INFO_ICON_TYPE eIcon, U32 u32Timer) {
  T_MESSAGEBOX_vAddInfo(pStatement, u32Timer, eIcon);
}

void T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage(const char* pTitle, const char* const* pStatement,
                                                          U32 u32NumberOfInputLines, const char* pLeftText,
                                                          const char* pRightText, MESSAGEBOX_ACTION pNo,
                                                          MESSAGEBOX_ACTION pYes, const ICON* pIcon, U32 u32Timer,
                                                          BOOLEAN bTextCentered, BOOLEAN bBoxCentered) {
  // Centered text wins. Otherwise a centered box gives left-justified text, and with neither flag
  // the box is centered on the whole screen.
  MESSAGE_BOX_TYPE eType = bTextCentered  ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE
                           : bBoxCentered ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED
                                          : MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
  T_MESSAGEBOX_vAddMessageBoxWithIcon(pTitle, pStatement, pLeftText, pRightText, pNo, pYes, u32Timer, pIcon,
                                      u32NumberOfInputLines, eType);
}

static U32 MESSAGEBOX_u32Ibmu(void) {
  // Zero unless the fetch writes a value. MESSAGEBOX_bBaseMapKey reads states 0, 1 and 2 from
  // here.
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(FCID("IBMU"), &u32Value, nullptr, nullptr);
  return u32Value;
}

static void MESSAGEBOX_vSetIbmu(U32 u32Value) {
  // Written on each key that MESSAGEBOX_bBaseMapKey handles, so the state outlives the box.
  H_DATABASE_bUpdateEverythingU32(FCID("IBMU"), u32Value, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_STALE);
}

void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion) {
  // A non-zero state refuses a new offer before the lock is taken.
  if (MESSAGEBOX_u32Ibmu() != 0) {
    log_me("Already popup and during the handle, cannot popup again");
    return;
  }
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  // A Bluetooth popup at the head of the queue blocks the offer. Neither the versions nor the box
  // are stored in that case.
  BOOLEAN bBluetoothShown = s_pConf != nullptr && s_pConf->eType == MESSAGE_BOX_TYPE_BT_MSG_POPUP;
  if (!bBluetoothShown) {
    s_u32CurrentBaseMap = u32CurrentVersion;
    s_u32NewBaseMap = u32NewVersion;
    s_u32MinorVersion = u32MinorVersion;
    s_bBasemapMessageSetup = TRUE;
    // The offer has no text of its own: its statement is the name the offering code looks for.
    static const char s_acIbmu[] = "IBMU";
    static const char s_acIbmuWide[] = "\0I\0B\0M\0U\0";
    // The timer is zero, so the offer stays until its keys or T_MESSAGEBOX_vRemoveBaseMapUpdate
    // remove it.
    T_MESSAGEBOX_vAddMessageBox(nullptr, U_WSTRING_bIsUnicodeLanguage() ? s_acIbmuWide : s_acIbmu, nullptr, nullptr,
                                nullptr, nullptr, 0, MESSAGE_BOX_TYPE_UPDATE_BASE_MAP);
  }
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

void T_MESSAGEBOX_vSetupLocalBasicMessage(const char* pStatement, U32 u32Timer, U32 u32Fcid,
                                          SPLIT_WINDOW_TYPE eSplit) {
  // A pane box with no choices. MESSAGEBOX_vDrawLocalMessageBoxLayer registers no keys for it
  // because it is not a confirmation.
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, pStatement, nullptr, nullptr, nullptr, nullptr, u32Timer,
                                       MESSAGE_BOX_TYPE_BASIC, u32Fcid, eSplit, nullptr, nullptr, nullptr);
}

void T_MESSAGEBOX_vSetupLocalConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo,
                                                  MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed, U32 u32Timer,
                                                  U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit) {
  // The fixed title is stored, but a pane box shows its stored title and falls back to Confirm
  // only when that title is null.
  T_MESSAGEBOX_vAddLocalConfMessageBox(MESSAGEBOX_pcText(Confirm), pStatement,
                                       bLeftChoiceAllowed ? MESSAGEBOX_pcText(No) : nullptr, MESSAGEBOX_pcText(Yes), pNo,
                                       pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit, nullptr, nullptr,
                                       nullptr);
}

void T_MESSAGEBOX_vSetupLocalConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, pStatement, bLeftChoiceAllowed ? MESSAGEBOX_pcText(No) : nullptr,
                                       MESSAGEBOX_pcText(Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid,
                                       eSplit, nullptr, nullptr, nullptr);
}

void T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(const char* pTitle, const char* pStatement,
                                                           const ICON* pStatementIcon, const char* pLeftLabel,
                                                           const ICON* pLeftIcon, MESSAGEBOX_ACTION pNo,
                                                           const char* pRightLabel, const ICON* pRightIcon,
                                                           MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed,
                                                           U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit) {
  // Without a left choice, the left label and the left icon are both dropped, but pNo is still
  // stored.
  T_MESSAGEBOX_vAddLocalConfMessageBox(pTitle, pStatement, bLeftChoiceAllowed ? pLeftLabel : nullptr, pRightLabel,
                                       pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit, pStatementIcon,
                                       bLeftChoiceAllowed ? pLeftIcon : nullptr, pRightIcon);
}

// ---------------------------------------------------------------------------
// Removals

static BOOLEAN MESSAGEBOX_bSameText(const char* a, const char* b) {
  // A null on either side never matches, so a null statement removes nothing.
  return a != nullptr && b != nullptr && U_WSTRING_s32w_strncmp(a, b, 0) == 0;
}

void T_MESSAGEBOX_vRemoveAllMatching(const char* pStatement) {
  // Only the main queue is searched. Pane boxes with the same text remain.
  MESSAGEBOX_vRemoveConfWhere(&s_pConf, [pStatement](const MESSAGEBOX_CONF_NODE* p) {
    return MESSAGEBOX_bSameText(p->pStatement, pStatement);
  });
}

void T_MESSAGEBOX_vRemoveAllMatchingIcon(const ICON* pIcon) {
  // Compares icon pointers on the pane queue. A null icon removes every pane box that has no
  // statement icon.
  MESSAGEBOX_vRemoveConfWhere(&s_pLocalConf, [pIcon](const MESSAGEBOX_CONF_NODE* p) { return p->pStatementIcon == pIcon; });
}

void T_MESSAGEBOX_vRemoveBaseMapUpdate(void) {
  MESSAGEBOX_vRemoveConfWhere(&s_pConf, [](const MESSAGEBOX_CONF_NODE* p) {
    return p->eType == MESSAGE_BOX_TYPE_UPDATE_BASE_MAP;
  });
}

// Drops the head of the main queue without running any action, and gives its keys back.
void T_MESSAGEBOX_vResetConfState(void) {
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_vFreeConf(MESSAGEBOX_pUnlinkHead(&s_pConf));
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

void T_MESSAGEBOX_vRemoveAllMatchingInfo(const char* pStatement) {
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  // Notifications hold no keys, so removing the head just lets the next bar show on the following
  // frame.
  for (MESSAGEBOX_INFO_NODE** pp = &s_pInfo; *pp != nullptr;) {
    if (!MESSAGEBOX_bSameText((*pp)->pStatement, pStatement)) {
      pp = &(*pp)->pNext;
      continue;
    }
    MESSAGEBOX_INFO_NODE* pGone = *pp;
    *pp = pGone->pNext;
    MESSAGEBOX_vFreeInfo(pGone);
  }
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

// ---------------------------------------------------------------------------
// Drawing

// TRUE once the box has been shown for its time; the first drawing starts it.
template <typename NODE>
static BOOLEAN MESSAGEBOX_bTimedOut(NODE* pNode) {
  // A zero timer never expires.
  if (pNode->u32Timer == 0) return FALSE;
  const U32 now = MESSAGEBOX_u32Now();
  // Zero marks a timer that has not started. The first call only sets the deadline, so a box is
  // always drawn at least once.
  if (pNode->u32TimerExpire == 0) {
    pNode->u32TimerExpire = now + 1000 * pNode->u32Timer;
    // A deadline that wraps exactly to zero is moved to 1, so it is not read as "not started".
    if (pNode->u32TimerExpire == 0) pNode->u32TimerExpire = 1;
    return FALSE;
  }
  // The signed difference survives the wrap. For example, 5 s at now = 4294965000 gives a deadline
  // of 2704. At 4294966000 the difference is −4000 (not yet); at 3000 it is +296 (timed out).
  return (S32)(now - pNode->u32TimerExpire) >= 0;
}

static const char* MESSAGEBOX_pcTitle(const MESSAGEBOX_CONF_NODE* p) {
  // Confirmations and warnings always show their fixed titles. Only the custom, special-warning
  // and image types show the stored title, and every other type shows none.
  switch (p->eType) {
    case MESSAGE_BOX_TYPE_CONF:
      return MESSAGEBOX_pcText(Confirm);
    case MESSAGE_BOX_TYPE_WARN:
      return MESSAGEBOX_pcText(Warning1);
    case MESSAGE_BOX_TYPE_CONF_CUSTOM:
    case MESSAGE_BOX_TYPE_WARN_SPECIAL:
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE:
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED:
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE:
      return p->pTitle;
    default:
      return nullptr;
  }
}

static BOOLEAN MESSAGEBOX_bTakesKeys(MESSAGE_BOX_TYPE eType) {
  return eType != MESSAGE_BOX_TYPE_BASIC && eType != MESSAGE_BOX_TYPE_BT_MSG_POPUP &&
         eType != MESSAGE_BOX_TYPE_UPDATE_BASE_MAP;
}

static void MESSAGEBOX_vDrawConf(BITMAP* pBitmap, MESSAGEBOX_CONF_NODE* p) {
  const FONT_DEF* pFont = U_DIALOG_pTextFont();
  const char* pTitle = MESSAGEBOX_pcTitle(p);
  const BOOLEAN bLeft = p->pLeftChoice != nullptr, bRight = p->pRightChoice != nullptr;
  // Keys are taken when a box is first drawn, not when it is queued, so a box waiting behind the
  // head holds none.
  if (MESSAGEBOX_bTakesKeys(p->eType)) MESSAGEBOX_vTakeKeys();
  switch (p->eType) {
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE:
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED:
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE: {
      // Only the plain image type centers its text. Only the screen-wide type centers its box on
      // the screen.
      JUSTIFICATION eText = p->eType == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE ? JUSTIFICATION_CENTER
                                                                                  : JUSTIFICATION_LEFT;
      JUSTIFICATION eBox = p->eType == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE
                               ? JUSTIFICATION_SCREEN_CENTER
                               : JUSTIFICATION_CENTER;
      U_DIALOG_vDrawDialogWithFixedImage(pBitmap, pTitle, p->apMultiLineStatement, p->u32NumberOfInputLines, pFont,
                                         p->pLeftChoice, p->pRightChoice, eText, eBox, bLeft, bRight, FALSE, 0,
                                         p->pIcon);
      break;
    }
    case MESSAGE_BOX_TYPE_BT_MSG_POPUP: {
      // The text is split again on every frame. The count is cast to U8, the type of the scroll
      // state.
      p->nLines = U_DIALOG_u16ExtractTextIntoLines(p->pStatement, p->lines, pFont, 326, FALSE);
      s_u8TextMsgTotalLine = (U8)p->nLines;
      // A shorter text after a change puts scrolling back at the first line.
      if (s_u8TextMsgCurrentLine >= s_u8TextMsgTotalLine) s_u8TextMsgCurrentLine = 0;
      // Bit 1 is set when lines are hidden above, and bit 2 when more than seven lines lie past
      // the current one. For example, 10 lines with the current line at 2 give 2 + 7 < 10, so both
      // bits are set.
      U32 u32Arrows = (s_u8TextMsgCurrentLine > 0 ? 1u : 0u) | (s_u8TextMsgCurrentLine + 7 < p->nLines ? 2u : 0u);
      U_DIALOG_vDrawTextMsgPopup(pBitmap, p->pTitle, p->lines + s_u8TextMsgCurrentLine,
                                 (U8)(p->nLines - s_u8TextMsgCurrentLine), pFont, u32Arrows, 1, 0);
      break;
    }
    default:
      U_DIALOG_vDrawDialogWithConfirm(pBitmap, pTitle, p->pStatement, pFont, p->pLeftChoice, p->pRightChoice,
                                      p->TextJustification,
                                      p->eType == MESSAGE_BOX_TYPE_BT_SCAN ? JUSTIFICATION_BT_SCAN_SPECIAL
                                                                           : JUSTIFICATION_CENTER,
                                      bLeft, bRight, FALSE, 0);
      break;
  }
}

static void MESSAGEBOX_vDrawLayer(BITMAP* pBitmap) {
  // The head box is drawn before its time-out check. On the frame where it expires it is still
  // drawn, then unlinked.
  if (s_pConf != nullptr) {
    MESSAGEBOX_vDrawConf(pBitmap, s_pConf);
    if (MESSAGEBOX_bTimedOut(s_pConf)) MESSAGEBOX_vFreeConf(MESSAGEBOX_pUnlinkHead(&s_pConf));
  }
  if (s_pInfo != nullptr) {
    const BOOLEAN bIcon = s_pInfo->eIcon != ICON_NULL;
    // ASCII mode is set only around bars with an icon, and is cleared again right after the draw.
    if (bIcon) G_TRUETYPE_vSetASCIIMode(TRUE);
    U_DIALOG_vDrawDialogGenericNotificationWithIcon(pBitmap, s_pInfo->pStatement, s_pInfo->eIcon);
    if (bIcon) G_TRUETYPE_vSetASCIIMode(FALSE);
    // The notification bar keeps its own timer, apart from the confirmation box drawn in the same
    // frame.
    if (MESSAGEBOX_bTimedOut(s_pInfo)) {
      MESSAGEBOX_INFO_NODE* pGone = s_pInfo;
      s_pInfo = pGone->pNext;
      MESSAGEBOX_vFreeInfo(pGone);
    }
  }
}

// A box tells what it covers, so that a menu under it leaves out the lines
// it would cut and a readout it would cut is not drawn.
void T_MESSAGEBOX_vDrawMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // If the lock is not free within 100 ms, the layer is left out of this frame rather than holding
  // up the view task.
  if (L_MUTEX_LockTime(RES_MESSAGEBOX_CONF, MESSAGEBOX_DRAW_WAIT_MS) != 0) return;
  if (s_pConf != nullptr || s_pInfo != nullptr) U_VIEWAREA_vDrawCovering(MESSAGEBOX_LAYER, pBitmap, MESSAGEBOX_vDrawLayer);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

void T_MESSAGEBOX_vDrawLocalMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (L_MUTEX_LockTime(RES_MESSAGEBOX_CONF, MESSAGEBOX_DRAW_WAIT_MS) != 0) return;
  // Only the head of the pane queue is drawn; the boxes behind it wait their turn.
  MESSAGEBOX_LOCAL_CONF_NODE* p = s_pLocalConf;
  if (p != nullptr) {
    const SPLIT_WINDOW_TYPE eCurrent = U_VIEW_eCurrentSplit();
    // A full-window box belongs to every pane. A box of another pane is still drawn, but without
    // the keys.
    const BOOLEAN bOwnPane = p->eViewSplit == SPLIT_FULL_WINDOW || p->eViewSplit == eCurrent;
    if (!bOwnPane) MESSAGEBOX_vGiveLocalKeysBack();
    const char* pTitle = p->pTitle;
    if (p->eType == MESSAGE_BOX_TYPE_CONF) {
      if (pTitle == nullptr) pTitle = MESSAGEBOX_pcText(Confirm);
      // Only pane confirmations take keys, and only the cursor keys, registered for the view.
      if (bOwnPane && !s_bLocalKeysRegistered) {
        U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, HKEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
        s_bLocalKeysRegistered = TRUE;
      }
    }
    // Fifty percent is used unless the fetch writes a value.
    S32 s32Percent = 50;
    H_DATABASE_bFetchS32(p->u32SplitSizeFcid, &s32Percent, nullptr, nullptr);
    const S32 s32Left = T_VIEW_s32SplitViewClipLeft(800, s32Percent, p->eViewSplit);
    const S32 origin = (S32)U_VIEW_u32XOrigin();
    // A left pane ends at its share of the width right of the origin. For example, origin 0 and 40
    // % give 320; every other split ends at 800.
    const S32 s32Right =
        p->eViewSplit == SPLIT_LEFT_WINDOW ? (S32)(origin + (double)s32Percent * 0.01 * (800 - origin)) : 800;
    U_DIALOG_vDrawLocalDialogWithConfirm(pBitmap, pTitle, p->pStatement, U_DIALOG_pTextFont(), p->pLeftChoice,
                                         p->pRightChoice, p->TextJustification, JUSTIFICATION_CENTER,
                                         p->pLeftChoice != nullptr, p->pRightChoice != nullptr, FALSE, 0, s32Left,
                                         s32Right, p->pStatementIcon, p->pLeftIcon, p->pRightIcon);
    if (MESSAGEBOX_bTimedOut(p)) MESSAGEBOX_vFreeConf(MESSAGEBOX_pUnlinkHead(&s_pLocalConf));
  }
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

// ---------------------------------------------------------------------------
// Keys

// The base-map offer: TRUE when the key was taken.
static BOOLEAN MESSAGEBOX_bBaseMapKey(const MSG_KEY_CHANGE* pMsg, MESSAGEBOX_CONF_NODE** ppHead) {
  // The state is read once, before any update, so each key moves it at most one step.
  const U32 u32State = MESSAGEBOX_u32Ibmu();
  const BOOLEAN bEast = pMsg->key == HKEY_MASK_CURSOR && pMsg->cursor == CURSOR_EAST;
  const BOOLEAN bWest = pMsg->key == HKEY_MASK_CURSOR && pMsg->cursor == CURSOR_WEST;
  BOOLEAN bRemove = FALSE;
  // In state 2 no key is taken, and each one gets the bad click.
  if (u32State == 2) return FALSE;
  // EXIT resets the state to 0 and removes the offer from any state but 2.
  if (pMsg->key == HKEY_MASK_EXIT) {
    MESSAGEBOX_vSetIbmu(0);
    bRemove = TRUE;
  } else if (u32State == 0 && (bEast || bWest)) {
    MESSAGEBOX_vSetIbmu(bEast ? 1 : 0);
    bRemove = bWest;
  } else if (u32State == 1 && (bEast || bWest)) {
    MESSAGEBOX_vSetIbmu(bWest ? 2 : 0);
    bRemove = bEast;
  } else {
    return FALSE;
  }
  // The offer is unlinked and freed while the lock is held; no action is run.
  if (bRemove) MESSAGEBOX_vFreeConf(MESSAGEBOX_pUnlinkHead(ppHead));
  return TRUE;
}

// Runs an action of a box that has already left its queue, so the action may
// queue or remove boxes freely.
static void MESSAGEBOX_vAnswer(MESSAGEBOX_CONF_NODE** ppHead, MESSAGEBOX_ACTION pAction) {
  MESSAGEBOX_vFreeConf(MESSAGEBOX_pUnlinkHead(ppHead));
  if (pAction != nullptr) {
    pAction();
  } else {
    // A box without an action still answers with the good click. When an action runs, the click is
    // left to that action.
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
}

static BOOLEAN MESSAGEBOX_bHandleKey(const MSG_KEY_CHANGE* pMsg, MESSAGEBOX_CONF_NODE** ppHead) {
  MESSAGEBOX_CONF_NODE* p = *ppHead;
  const MESSAGE_BOX_TYPE eType = p->eType;
  // This test depends on the enum's order: every type at or after the first image type counts as
  // an image box.
  const BOOLEAN bImage = eType >= MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE;
  if (eType == MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
    if (!MESSAGEBOX_bBaseMapKey(pMsg, ppHead)) return FALSE;
    // The base-map offer always gets the good click for a key it takes, whether or not the box was
    // removed.
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return TRUE;
  }
  if (pMsg->key == HKEY_MASK_EXIT) {
    // Runs the left choice's action. For the special warning it runs the right one, which holds
    // the caller's No.
    MESSAGEBOX_vAnswer(ppHead, eType == MESSAGE_BOX_TYPE_WARN_SPECIAL ? p->pYes : p->pNo);
    return TRUE;
  }
  if (pMsg->key != HKEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      const BOOLEAN bNorth = pMsg->cursor == CURSOR_NORTH;
      // Scrolling is only for the main queue, and only when at least seven lines are on record.
      // The count comes from the last Bluetooth popup drawn.
      if (ppHead != &s_pConf || s_u8TextMsgTotalLine < 7) return FALSE;
      if (bNorth ? s_u8TextMsgCurrentLine == 0 : s_u8TextMsgCurrentLine + 7 >= s_u8TextMsgTotalLine) return FALSE;
      s_u8TextMsgCurrentLine = (U8)(s_u8TextMsgCurrentLine + (bNorth ? -1 : 1));
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      return TRUE;
    }
    case CURSOR_EAST:
      // Refused for image boxes without a right action and for cancel-only boxes. Any other box
      // answers, even with a null action.
      if ((bImage && p->pYes == nullptr) || eType == MESSAGE_BOX_TYPE_CANCEL_ONLY) return FALSE;
      MESSAGEBOX_vAnswer(ppHead, p->pYes);
      return TRUE;
    case CURSOR_WEST:
      if (bImage && p->pNo == nullptr) return FALSE;
      // Refused when there is neither an action nor a label. A labelled choice with a null action
      // still closes the box with the good click.
      if (p->pNo == nullptr && p->pLeftChoice == nullptr) return FALSE;
      MESSAGEBOX_vAnswer(ppHead, p->pNo);
      return TRUE;
    default:
      return FALSE;
  }
}

static void MESSAGEBOX_vHandleKeyChange(const MSG_KEY_CHANGE* pMsg) {
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  // The main queue takes the key first. The pane queue gets it only when the main queue is empty.
  MESSAGEBOX_CONF_NODE** ppHead = s_pConf != nullptr ? &s_pConf : &s_pLocalConf;
  if (*ppHead == nullptr) {
    L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
    return;
  }
  if (MESSAGEBOX_bHandleKey(pMsg, ppHead)) {
    // A view update follows every taken key, so the next head, or the scrolled text, is drawn.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    if (ppHead == &s_pConf) {
      // Keys go back even when the box stays after a scroll. For main-queue boxes that take keys,
      // the next drawing registers them again through MESSAGEBOX_vTakeKeys.
      MESSAGEBOX_vGiveKeysBack();
    } else {
      MESSAGEBOX_vGiveLocalKeysBack();
    }
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
}

// ---------------------------------------------------------------------------
// The task

static void MESSAGEBOX_vRunSystem(void) {
  // Publishes this task's mailbox under TMBX. A TRUE return is treated as another task having
  // claimed it, which is fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMBX"), (U32)M_MESSAGEBOX, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_STALE)) {
    ERROR_vFatal(__FILE_NAME__, __LINE__, "Somebody else registered the MessageBox Task Maibox");
  }
  // The main layer draws the confirmations and the notifications. The pane queue is drawn on
  // SWEEP_NOTE_LAYER.
  U_VIEW_bRegisterLayer(T_MESSAGEBOX_vDrawMessageBoxLayer, MESSAGEBOX_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_VIEW_bRegisterLayer(T_MESSAGEBOX_vDrawLocalMessageBoxLayer, SWEEP_NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

static void MESSAGEBOX_vDispatch(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      MESSAGEBOX_vRunSystem();
      break;
    case CMD_ID_SHUTDOWN:
      U_VIEW_bUnRegisterLayer(MESSAGEBOX_LAYER);
      U_VIEW_bUnRegisterLayer(SWEEP_NOTE_LAYER);
      break;
    case CMD_ID_KEY_CHANGE:
      MESSAGEBOX_vHandleKeyChange((const MSG_KEY_CHANGE*)pMsg);
      break;
    default:
      break;
  }
  // Every message is dumped after dispatch, including commands that are not handled.
  H_MEMORY_vDumpMail(pMsg);
}

void T_MESSAGEBOX_vMain(void) {
  const SEMA events[] = {SEMA_MBOX_MESSAGEBOX, 0};
  for (;;) {
    // Other events are ignored. On a mailbox event the mailbox is drained until Receive returns
    // null.
    if (L_SEMA_WaitMultiple(events) != SEMA_MBOX_MESSAGEBOX) continue;
    while (GENERIC_MESSAGE* pMsg = (GENERIC_MESSAGE*)L_MBOX_Receive(M_MESSAGEBOX)) MESSAGEBOX_vDispatch(pMsg);
  }
}
