// The waypoint table: 3,000 slots shared by waypoints and group slots, the
// slot policy that keeps shared items low and not-shared (locked) items
// high with a separator and guard bands between them, compaction when a side
// runs out, write-through to the record files, default names, hashes, the
// icon declutter table, searches, and the start-up load of every table.
//
// A record's file is written before the table takes the record: when the
// write fails the slot is left as it was, so the table never holds a saved
// waypoint that a restart would lose. Under the lock the file is only
// prepared, and put in place once the lock is let go (t_nav_nvram_flash):
// a save or add that held the lock alone learns then whether it landed, and
// takes the table back when it did not.

#include "t_nav_twr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "g_iconset.h"
#include "h_database.h"
#include "linuxsvc.h"
#include "model_current.h"
#include "navmath.h"
#include "t_nav_group_store.h"
#include "t_nav_store_hooks.h"
#include "t_nav_group_data.h"
#include "t_nav_data.h"
#include "t_nav_nvram_flash.h"
#include "u_crc16.h"
#include "u_language.h"
#include "u_wstring.h"
#include "ui_texts.h"

// Holds every waypoint and group slot in one fixed array, indexed by slot, and changes it only
// under the RES_NAV_DATA lock. Beside the records it keeps a CRC per saved slot, a per-slot
// declutter entry for icon drawing, the two side extents and the separator, all updated as each
// add, save, move or delete changes a slot. Free-slot searches read the separator. When a side has
// no slot left, T_NAV_TWR_vStatisticWaypointStore compacts, recomputes the extents and places the
// separator again. At start-up T_NAV_vInitTracksWaypointsRoutes fills the table from the record
// files and then counts, hashes and builds the group tree, in that order.
constexpr S32 TWR_LAST_WAYPOINT_SLOT = 2998;  // 2999 is the root group's
// Slots kept empty next to the separator. A SAVED_2 add passes 0 instead. With the separator at
// 1500, shared adds end at 1493 and not-shared adds start at 1507, because TWR_u16FreeSlot also
// refuses the band's edge slot.
constexpr S32 TWR_GUARD_BAND = 6;
// Compaction moves items until the sides are this far apart: both guard
// bands, the separator and a free slot on either side then fit between them.
constexpr S32 TWR_COMPACT_GAP = 2 * TWR_GUARD_BAND + 3;
// With 250 shared waypoints, the first 150 found are overwritten in the ring. It keeps the 100
// found last, which are the highest slots.
constexpr U32 TWR_SHARED_RING = 100;
// Upper bound for the number in a default name and for the stored counter. TWR_s32Cap picks the
// large one for international model 3 only.
constexpr S32 TWR_CAP_SMALL = 9999;
constexpr S32 TWR_CAP_LARGE = 99999;

// A slot's index is its id everywhere: the record file, route points, group links and the
// held-waypoint database keys.
static WAYPOINT s_Waypoint[NAV_MAX_WAYPOINTS];
// One past the highest slot in use, so loops bounded by it skip the empty tail. Freeing a slot
// lowers it only when that slot is the topmost, so free slots can sit below it.
static S32 s_nMaxUsedWaypointIndex;
// Non-free slots, group slots included.
static S16 s_nWaypointsUsed;
// Set only by T_NAV_TWR_vHashWaypoints; saved waypoints with bWpNotShared clear.
static S16 s_nNumberSharedWaypoints;
static S16 s_nNumberLockedWaypoints;
// Midpoint between the sides. It stays -1 while the sides overlap or are not yet counted, and then
// shared adds find no slot.
static S32 s_nSeperateWaypointIndex = -1;
static S32 s_nMaxShareWaypointIndex;
static S32 s_nMinLockWaypointIndex;
// While set, the free-slot searches ignore the sides and span slots 1 to 2998, and no compaction
// is tried.
static BOOLEAN s_bDisableShareLockSeperator;
// CRC16 of each saved waypoint's record; 0 for free, temporary and group slots.
static U16 s_WaypointHashTable[NAV_MAX_WAYPOINTS];
// Per drawable slot: NAV_DECLUTTER_NONE, -1 when another icon overlaps it, or else the smallest x
// distance to a same-row waypoint at or east of it.
static S32 s_bDeclutterWaypoints[NAV_MAX_WAYPOINTS];
// While set, adds and saves skip the per-slot declutter and deletes skip the rebuild. Clearing it
// through T_NAV_TWR_vSetMultiWaypointFlag rebuilds once.
static BOOLEAN s_bMultiWaypointAddDelete;
static S32 s_bTemporarilyDisableDeclutterScan;
static S32 s_bTemporarilyEnableCLWCUpdateForAllModels;
static S32 s_bTemporarilyDisableCLWCUpdate;
// Set while a compaction moves waypoints: one declutter rebuild at its end.
static BOOLEAN s_bCompacting;

// One compaction step: the slot a waypoint left and the slot it now holds. u16To stays NAV_NONE
// when the move fails.
typedef struct tag_TWR_MOVE {
  U16 u16From;
  U16 u16To;
} TWR_MOVE;
// The compaction's work tables: every not-shared waypoint in slot order, the
// newest 100 shared ones, and the moves made.
static TWR_MOVE s_aLockedTable[NAV_MAX_WAYPOINTS];
static TWR_MOVE s_aSharedRing[TWR_SHARED_RING];
static TWR_MOVE s_aMoves[NAV_MAX_WAYPOINTS];
// The moves of the last compaction that moved anything, and how many
// compactions moved waypoints since start.
static U32 s_u32LastMoves;
static U32 s_u32Compactions;

// Locks nest: an add that compacts locks again inside T_NAV_TWR_vStatisticWaypointStore.
// T_NAV_vProcessWaypointDeletion(…, TRUE) releases its caller's hold, so every path must end with
// exactly one release.
static void TWR_vLock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
static void TWR_vUnlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// After the unlock: FALSE when the write this thread prepared since u64Before
// was refused where it was put in place.
static BOOLEAN TWR_bLanded(U64 u64Before) {
  // When no write was prepared since u64Before, as for a temporary waypoint, nothing can have
  // failed and the answer is TRUE. Only the newest write is checked.
  const U64 newest = T_NAV_NVRAM_u64NewestWrite();
  return newest == u64Before || !T_NAV_NVRAM_bWriteFailed(newest);
}

// Covers every status from SAVED through SAVED_2, so statuses numbered between them count as
// waypoints. TWR_bIsSaved takes just the two ends, which are the ones with files.
static BOOLEAN TWR_bIsWaypoint(U8 status) { return status >= WPT_STATUS_SAVED && status <= WPT_STATUS_SAVED_2; }
static BOOLEAN TWR_bIsSaved(U8 status) { return status == WPT_STATUS_SAVED || status == WPT_STATUS_SAVED_2; }
static BOOLEAN TWR_bIsGroup(U8 status) {
  return status == WPT_STATUS_GROUP_HEADER || status == WPT_STATUS_GROUP_BODY;
}

// The live IDTM, or 0 when it is missing or stale.
static U32 TWR_u32Now(void) {
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  // A fetch that fails or reports the value invalid gives 0. A record stamped 0 stays out of the
  // declutter, since TWR_bDrawable skips it.
  return H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid, nullptr) && bValid ? now : 0;
}

// TRUE only when the key can be read and holds this slot; a failed fetch never matches.
static BOOLEAN TWR_bKeyNames(FOURCHARID id, U32 u32Value) {
  U32 value;
  return H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) && value == u32Value;
}

// The CRC runs over the whole struct, padding bytes included, so two records equal field by field
// can still hash apart.
U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint) {
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, (const U8*)pWaypoint, sizeof(WAYPOINT), TRUE);
  return crc;
}

static void TWR_vHashSlot(U32 nIndex) {
  s_WaypointHashTable[nIndex] = TWR_bIsSaved(s_Waypoint[nIndex].u8Status) ? T_NAV_TWR_u16HashWaypoint(&s_Waypoint[nIndex]) : 0;
}

static void TWR_vRaiseMaxUsed(U32 nIndex) {
  // Stores one past the slot: taking 2998 sets it to 2999.
  if ((S32)nIndex + 1 > s_nMaxUsedWaypointIndex) s_nMaxUsedWaypointIndex = (S32)nIndex + 1;
}

// ---------------------------------------------------------------------------
// Declutter

static S32 TWR_nChartZoom(void) {
  S32 zoom;
  // A zoom that is missing or outside 9..23 falls back to 15.
  if (H_DATABASE_bFetchS32(FCID("SNCS"), &zoom, nullptr, nullptr) && zoom >= 9 && zoom <= 23) return zoom;
  return 15;
}

typedef struct tag_TWR_DECLUTTER {
  S32 nLimitMM;  // 800 pixels' worth of metres
  S32 nFactor;   // pixels per metre x 2^20
  S32 nIconW;    // the first waypoint icon's size
  S32 nIconH;
} TWR_DECLUTTER;

static TWR_DECLUTTER TWR_Declutter(void) {
  const S32 zoom = TWR_nChartZoom();
  // factor is 2^(32-zoom): 2^17 at zoom 15. Each zoom step up halves factor and doubles nLimitMM.
  const S32 factor = 1 << (32 - zoom);
  return {U_NAV_CLIP_PIXELS_X_SCALE / factor, factor, Waypoint1_icon.nWidth, Waypoint1_icon.nHeight};
}

static BOOLEAN TWR_bDrawable(U32 n) {
  // Any waypoint status counts, temporaries included, but a record with no time never draws.
  return TWR_bIsWaypoint(s_Waypoint[n].u8Status) && s_Waypoint[n].u32DateTime != 0;
}

static void TWR_vDeclutterPair(U32 a, U32 b, const TWR_DECLUTTER* d) {
  // y is widened to 64 bits so the difference cannot overflow. x goes through U_NAV_nFoldX before
  // the cheap distance test, and only near pairs pay for the pixel conversion.
  const S32 dx = U_NAV_nFoldX(s_Waypoint[b].pt.x - s_Waypoint[a].pt.x);
  const S64 dy = (S64)s_Waypoint[b].pt.y - s_Waypoint[a].pt.y;
  if (abs(dx) >= d->nLimitMM || dy >= d->nLimitMM || dy <= -d->nLimitMM) return;
  POINT px = {dx, (S32)dy};
  const POINT origin = {0, 0};
  U_NAV_vConvertMMToPixelNoRotation(&px, &origin, d->nFactor);
  // Within one and a half icons: 2 |p| < 3 size.
  const BOOLEAN bSameRow = 2 * abs(px.y) < 3 * d->nIconH;
  // With 20-pixel icons, a pair lies on the same row when |py| < 30, and overlaps when |px| < 30
  // as well. Both entries then become -1.
  if (bSameRow && 2 * abs(px.x) < 3 * d->nIconW) {
    s_bDeclutterWaypoints[a] = s_bDeclutterWaypoints[b] = -1;
    return;
  }
  if (!bSameRow) return;
  // A -1 entry never rises again, since no distance is below it. dx == 0 updates both entries.
  if (dx >= 0 && abs(dx) < s_bDeclutterWaypoints[a]) s_bDeclutterWaypoints[a] = abs(dx);
  if (dx <= 0 && abs(dx) < s_bDeclutterWaypoints[b]) s_bDeclutterWaypoints[b] = abs(dx);
}

static BOOLEAN TWR_bDeclutterSuppressed(void) {
  // Checked before every declutter update, so none runs during a bulk change or a compaction.
  return s_bTemporarilyDisableDeclutterScan || s_bMultiWaypointAddDelete || s_bCompacting;
}

// Resets every entry, then compares each drawable pair below the used bound once (a < b), so the
// cost grows with the square of the slots in use.
static void TWR_vDeclutterRebuild(void) {
  const TWR_DECLUTTER d = TWR_Declutter();
  for (S32& entry : s_bDeclutterWaypoints) entry = NAV_DECLUTTER_NONE;
  for (U32 a = 0; a < (U32)s_nMaxUsedWaypointIndex; a++) {
    if (!TWR_bDrawable(a)) continue;
    for (U32 b = a + 1; b < (U32)s_nMaxUsedWaypointIndex; b++) {
      if (TWR_bDrawable(b)) TWR_vDeclutterPair(a, b, &d);
    }
  }
}

// Resets only slot n's own entry. Its neighbours' entries can only shrink here, so a waypoint that
// moves away leaves them stale until a full rebuild.
static void TWR_vDeclutterSlot(U32 n) {
  if (!TWR_bDrawable(n)) return;
  const TWR_DECLUTTER d = TWR_Declutter();
  s_bDeclutterWaypoints[n] = NAV_DECLUTTER_NONE;
  for (U32 b = 0; b < (U32)s_nMaxUsedWaypointIndex; b++) {
    if (b != n && TWR_bDrawable(b)) TWR_vDeclutterPair(n, b, &d);
  }
}

void T_NAV_TWR_vInitialScan(void) {
  TWR_vLock();
  if (!s_bTemporarilyDisableDeclutterScan) TWR_vDeclutterRebuild();
  TWR_vUnlock();
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
  // Only the waypoint table is kept here; the left table asks for no work.
  if (eTable == DCLTR_TABLE_LEFT) return;
  T_NAV_TWR_vInitialScan();
}

void T_NAV_TWR_vDeclutterWaypointsAdd(U32 nIndex) {
  if (nIndex >= NAV_MAX_WAYPOINTS) return;
  TWR_vLock();
  TWR_vDeclutterSlot(nIndex);
  TWR_vUnlock();
}

// The same table whatever the flag, handed out without the lock.
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN) { return s_bDeclutterWaypoints; }

void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bMulti) {
  TWR_vLock();
  s_bMultiWaypointAddDelete = bMulti;
  // One rebuild covers every add and delete that skipped its own update while the flag was set.
  if (!bMulti && !s_bTemporarilyDisableDeclutterScan) TWR_vDeclutterRebuild();
  TWR_vUnlock();
}

// These flags are read and written without the lock.
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void) { return s_bMultiWaypointAddDelete; }
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(S32 bDisable) { s_bTemporarilyDisableDeclutterScan = bDisable; }
S32 T_NAV_TWR_bDeclutterScanDisabled(void) { return s_bTemporarilyDisableDeclutterScan; }
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable) {
  s_bTemporarilyEnableCLWCUpdateForAllModels = bEnable;
}
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable) { s_bTemporarilyDisableCLWCUpdate = bDisable; }

BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable) {
  // Always TRUE. The separator is not recomputed; the next search just reads the flag.
  s_bDisableShareLockSeperator = bDisable;
  return TRUE;
}

BOOLEAN T_NAV_TWR_bSeparatorSuspended(void) { return s_bDisableShareLockSeperator; }

// ---------------------------------------------------------------------------
// Default names

static S32 TWR_s32Cap(void) { return MODEL_bInternationalModel3() ? TWR_CAP_LARGE : TWR_CAP_SMALL; }

// The number of a default name, -1 for any other name. A number beyond the
// cap (or none) counts as 1.
static S32 TWR_s32DefaultNumber(const char* pcName, BOOLEAN bWide, S32 s32Cap) {
  // Narrow names need WP or IC and then digits: WP0042 gives 42 and a bare WP gives 1. Wide names
  // hold one zero byte then the digit per character, after an optional FD FF marker, and need at
  // least one digit. With cap 9999, WP12345 gives 1.
  const U8* p = (const U8*)pcName;
  U32 at, step;
  if (bWide) {
    at = p[0] == 0xFD && p[1] == 0xFF ? 2 : 0;
    step = 2;
  } else {
    if (!((p[0] == 'W' && p[1] == 'P') || (p[0] == 'I' && p[1] == 'C'))) return -1;
    at = 2;
    step = 1;
  }
  S64 number = 0;
  U32 digits = 0;
  // A name that fills the buffer with no terminator ends at the buffer's edge.
  for (; at + step <= NAV_WAYPOINT_NAME_SIZE; at += step) {
    const U8 c = bWide ? p[at + 1] : p[at];
    if ((bWide && p[at] != 0) || (c != 0 && (c < '0' || c > '9'))) return -1;
    if (c == 0) break;
    // Accumulation stops once past the cap, so the S64 cannot overflow, but later characters are
    // still checked and counted.
    if (number <= s32Cap) number = number * 10 + (c - '0');
    digits++;
  }
  if (bWide && digits == 0) return -1;
  return digits == 0 || number > s32Cap ? 1 : (S32)number;
}

static S32 TWR_s32StoredCounter(void) {
  S32 stored = 0;
  // A missing key counts as 0.
  if (!H_DATABASE_bFetchS32(FCID("SWID"), &stored, nullptr, nullptr)) stored = 0;
  return stored;
}

S32 T_NAV_s32GetMaxWayPointCounter(void) {
  const BOOLEAN bWide = U_WSTRING_bIsUnicodeLanguage();
  const S32 cap = TWR_s32Cap();
  // The stored counter is read outside the lock. The scan covers every waypoint status,
  // temporaries included, and names not in default form give -1, so they never win.
  S32 highest = TWR_s32StoredCounter();
  TWR_vLock();
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    if (!TWR_bIsWaypoint(s_Waypoint[i].u8Status)) continue;
    const S32 n = TWR_s32DefaultNumber(s_Waypoint[i].sName, bWide, cap);
    if (n > highest) highest = n;
  }
  TWR_vUnlock();
  return highest;
}

void T_NAV_vUpdateWaypointCounter(U32 nIndex) {
  // The slot is read without the lock. Only saved waypoints with a default name move the counter,
  // and it is never lowered here.
  if (nIndex >= NAV_MAX_WAYPOINTS || !TWR_bIsSaved(s_Waypoint[nIndex].u8Status)) return;
  const S32 cap = TWR_s32Cap();
  const S32 n = TWR_s32DefaultNumber(s_Waypoint[nIndex].sName, U_WSTRING_bIsUnicodeLanguage(), cap);
  if (n < 0) return;
  S32 counter = TWR_s32StoredCounter();
  if (n > counter) counter = n;
  if (counter > cap) counter = cap;
  H_DATABASE_bUpdateValueS32(FCID("SWID"), counter, P_NORMAL);
}

void T_NAV_vCancelWaypointCounterIncrease(void) {
  const S32 counter = TWR_s32StoredCounter();
  // Steps the counter back by one, never below 0.
  if (counter > 0) H_DATABASE_bUpdateValueS32(FCID("SWID"), counter - 1, P_NORMAL);
}

// The default name for an empty one, and the forms the Asian languages keep
// names in.
static void TWR_vPrepareName(WAYPOINT* w) {
  const BOOLEAN bWide = U_WSTRING_bIsUnicodeLanguage();
  // Empty means a zero first byte, or two zero bytes for wide languages. The default is truncated
  // to the buffer and the rest zero-filled.
  if (w->sName[0] == 0 && (!bWide || w->sName[1] == 0)) {
    const char* pcName = bWide ? T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE() : T_NAV_GROUP_pGetDefaultWaypointName();
    memset(w->sName, 0, sizeof w->sName);
    if (pcName != nullptr) {
      const U32 length = U_WSTRING_u32w_strlen(pcName, bWide);
      memcpy(w->sName, pcName, length < sizeof w->sName ? length : sizeof w->sName);
    }
  }
  const unsigned language = nCurrentLanguage();
  if (language == LANGUAGE_JAPANESE) {
    U_WSTRING_vReplaceNarrowWithWide(w->sName, sizeof w->sName);
  } else if (language == LANGUAGE_KOREAN || language == LANGUAGE_CHINESE_SIMPLIFIED ||
             language == LANGUAGE_CHINESE_TRADITIONAL) {
    // Reads the first two bytes as one 16-bit unit, high byte first. FD FF lies in the
    // 0xFDD0..0xFDFF range, so a second call does not mark the name again.
    const U16 first = (U16)((U8)w->sName[0] << 8 | (U8)w->sName[1]);
    if (first < 0xFDD0 || first > 0xFDFF) {
      // Shifts the name right two bytes, dropping its last two, to make room for the marker.
      memmove(w->sName + 2, w->sName, sizeof w->sName - 2);
      w->sName[0] = (char)0xFD;
      w->sName[1] = (char)0xFF;
    }
  }
}

// ---------------------------------------------------------------------------
// Slot policy

// Highest shared and lowest not-shared slot in use, waypoints and groups.
static void TWR_vExtents(void) {
  // Groups count as well as waypoints. No shared item leaves the maximum at -1; no not-shared item
  // leaves the minimum at 2999.
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) continue;
    if (!s_Waypoint[i].bWpNotShared) {
      s_nMaxShareWaypointIndex = (S32)i;
    } else if (s_nMinLockWaypointIndex < 0) {
      s_nMinLockWaypointIndex = (S32)i;
    }
  }
  if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = (S32)NAV_MAX_WAYPOINTS - 1;
}

// A free slot for an item of that side and guard band; 65535 when none.
static U16 TWR_u16FreeSlot(BOOLEAN bNotShared, S32 g) {
  // Shared items take the lowest free slot and not-shared the highest, so each side grows from its
  // own end toward the separator. Slot 2999 is never returned.
  if (s_bDisableShareLockSeperator) {
    // Slot 0 is never handed out here; the search goes on past it.
    for (S32 i = bNotShared ? TWR_LAST_WAYPOINT_SLOT : 1; i >= 1 && i <= TWR_LAST_WAYPOINT_SLOT; i += bNotShared ? -1 : 1) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) return (U16)i;
    }
    return NAV_NONE;
  }
  const S32 sep = s_nSeperateWaypointIndex;
  S32 found = -1;
  if (bNotShared) {
    // With the separator still -1, the not-shared search runs down to slot g-1, while the shared
    // loop below never runs. A shared add then fails until a statistic pass places the separator.
    for (S32 i = TWR_LAST_WAYPOINT_SLOT; i >= sep + g && i >= 0; i--) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) {
        found = i;
        break;
      }
    }
  } else {
    for (S32 i = 0; i <= sep - g && i <= TWR_LAST_WAYPOINT_SLOT; i++) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) {
        found = i;
        break;
      }
    }
  }
  // Rejects the separator itself and the guard band's edge slot. With g 0 both checks hit the
  // separator, keeping it free.
  if (found < 0 || found == sep || found == sep - g || found == sep + g) return NAV_NONE;
  return (U16)found;
}

// Where a move takes the waypoint: a not-shared one to the highest free slot
// above the shared side, a shared one to the lowest free slot from 2 below
// the not-shared side.
static U16 TWR_u16MoveTarget(U32 nFrom) {
  if (s_Waypoint[nFrom].bWpNotShared) {
    for (S32 i = TWR_LAST_WAYPOINT_SLOT; i > s_nMaxShareWaypointIndex; i--) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) return (U16)i;
    }
  } else {
    // Starts at 2, so a move never fills slots 0 or 1.
    for (S32 i = 2; i < s_nMinLockWaypointIndex && i < TWR_LAST_WAYPOINT_SLOT; i++) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) return (U16)i;
    }
  }
  return NAV_NONE;
}

static void TWR_vPublishLast(U32 nIndex) {
  // Names the moved or added slot as last created only while all-models updates are on, and only
  // for saved waypoints.
  if (s_bTemporarilyEnableCLWCUpdateForAllModels && TWR_bIsSaved(s_Waypoint[nIndex].u8Status)) {
    H_DATABASE_bUpdateValueU32(FCID("CLWC"), nIndex, P_NORMAL);
  }
}

static U16 TWR_u16MoveTo(U32 nFrom, U16 u16To) {
  // The name is widened in place even when the move then fails.
  if (s_Waypoint[nFrom].u8Status != WPT_STATUS_GROUP_BODY && s_Waypoint[nFrom].u8Status != WPT_STATUS_FREE) {
    U_WSTRING_vReplaceNarrowWithWide(s_Waypoint[nFrom].sName, sizeof s_Waypoint[nFrom].sName);
  }
  WAYPOINT w = s_Waypoint[nFrom];
  if (w.u32DateTime == 0) w.u32DateTime = TWR_u32Now();
  const BOOLEAN bSaved = TWR_bIsSaved(w.u8Status);
  // The new file is written before the old one is removed. A failure at either step leaves the
  // table as it was and returns NAV_NONE.
  if (bSaved && !T_NAV_NVRAM_bSaveWaypoint(&w, u16To, FALSE)) return NAV_NONE;
  if (bSaved && !T_NAV_NVRAM_bDeleteWaypoint((U16)nFrom, FALSE)) {
    // Two files of one waypoint would both come back at the next start.
    T_NAV_NVRAM_bDeleteWaypoint(u16To, FALSE);
    return NAV_NONE;
  }
  s_Waypoint[u16To] = w;
  // This count is taken back by the deletion of the old slot below, so the total is unchanged.
  s_nWaypointsUsed++;
  TWR_vRaiseMaxUsed(u16To);
  TWR_vHashSlot(u16To);
  TWR_vPublishLast(u16To);
  if (!TWR_bDeclutterSuppressed()) TWR_vDeclutterSlot(u16To);
  s_WaypointHashTable[nFrom] = 0;
  // Frees the old slot while keeping the caller's lock, and tells any held key still naming it
  // that its waypoint is gone. The side extents are left for the caller; compaction recomputes
  // them after each move.
  T_NAV_vProcessWaypointDeletion(nFrom, FALSE);
  return u16To;
}

U16 T_NAV_u16MoveWaypoint(int nOldIndex) {
  if (nOldIndex < 0 || nOldIndex >= (int)NAV_MAX_WAYPOINTS) return NAV_NONE;
  TWR_vLock();
  U16 to = NAV_NONE;
  // A free slot, or one with no target, returns NAV_NONE.
  if (s_Waypoint[nOldIndex].u8Status != WPT_STATUS_FREE) {
    to = TWR_u16MoveTarget((U32)nOldIndex);
    if (to != NAV_NONE) to = TWR_u16MoveTo((U32)nOldIndex, to);
  }
  TWR_vUnlock();
  return to;
}

// Moves not-shared waypoints up (lowest first), then shared ones down
// (newest first), until the sides are far enough apart or nothing more can
// move; the routes follow their waypoints. Returns the number of moves.
static U32 TWR_u32Compact(void) {
  // Both tables are built in slot order: the not-shared table ascending, the ring keeping the
  // highest shared slots.
  U32 nLocked = 0, nShared = 0;
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    if (!TWR_bIsWaypoint(s_Waypoint[i].u8Status)) continue;
    if (s_Waypoint[i].bWpNotShared) {
      s_aLockedTable[nLocked++] = {(U16)i, NAV_NONE};
    } else {
      s_aSharedRing[nShared++ % TWR_SHARED_RING] = {(U16)i, NAV_NONE};
    }
  }
  // With 250 shared waypoints, ringLeft is 100, and the first pop reads ring index 49, the highest
  // shared slot.
  U32 nMoves = 0, nextLocked = 0, ringLeft = nShared < TWR_SHARED_RING ? nShared : TWR_SHARED_RING;
  BOOLEAN bLockedStuck = FALSE;
  s_bCompacting = TRUE;
  // With the shared side ending at 1000, the loop goes on until the not-shared side starts at 1016
  // or above.
  while (s_nMinLockWaypointIndex <= s_nMaxShareWaypointIndex + TWR_COMPACT_GAP) {
    TWR_MOVE* pMove = nullptr;
    // Once the not-shared phase stalls it never resumes; only shared moves follow.
    if (nextLocked >= nLocked) bLockedStuck = TRUE;
    if (!bLockedStuck && nextLocked < nLocked) {
      pMove = &s_aLockedTable[nextLocked];
      const U16 to = TWR_u16MoveTarget(pMove->u16From);
      // A move that does not widen the gap helps nobody.
      if (to != NAV_NONE && to > pMove->u16From) {
        pMove->u16To = TWR_u16MoveTo(pMove->u16From, to);
      }
      // A target not above the waypoint leaves u16To at NAV_NONE, which stalls this phase too. The
      // same pass then tries a shared move.
      if (pMove->u16To == NAV_NONE) bLockedStuck = TRUE;
      if (!bLockedStuck) nextLocked++;
    }
    if (bLockedStuck) {
      if (ringLeft == 0) break;
      pMove = &s_aSharedRing[(nShared - 1) % TWR_SHARED_RING];
      nShared--;
      ringLeft--;
      const U16 to = TWR_u16MoveTarget(pMove->u16From);
      // The first shared waypoint that cannot move down ends the whole compaction.
      if (to == NAV_NONE || to > pMove->u16From) break;
      pMove->u16To = TWR_u16MoveTo(pMove->u16From, to);
      if (pMove->u16To == NAV_NONE) break;
    }
    s_aMoves[nMoves++] = *pMove;
    // The extents are recomputed after every move, because the loop condition reads them.
    TWR_vExtents();
  }
  s_bCompacting = FALSE;
  if (nMoves > 0) {
    s_u32LastMoves = nMoves;
    s_u32Compactions++;
    // Static arrays sized for every slot, filled from the move log in the same order for both
    // renumberings.
    static U16 s_au16From[NAV_MAX_WAYPOINTS], s_au16To[NAV_MAX_WAYPOINTS];
    for (U32 i = 0; i < nMoves; i++) {
      s_au16From[i] = s_aMoves[i].u16From;
      s_au16To[i] = s_aMoves[i].u16To;
    }
    // Route points hold waypoint slots, so each route point is renumbered to its waypoint's new
    // slot.
    T_NAV_TWR_vRenumberRoutePoints(s_au16From, s_au16To, nMoves);
    // Groups name waypoints by slot too: a link left on the old slot would
    // make the next collection take the moved waypoint for garbage.
    T_NAV_GROUP_DATA_vRenumberLinks(s_au16From, s_au16To, nMoves);
    log_me("[%d]%s: %u waypoints moved\n", __LINE__, __func__, nMoves);
  }
  return nMoves;
}

U32 T_NAV_TWR_u32Compactions(void) { return s_u32Compactions; }

U16 T_NAV_TWR_u16MovedTo(U16 u16Slot) {
  // Answers from the last compaction that moved anything. A slot it did not move comes back
  // unchanged.
  for (U32 i = 0; i < s_u32LastMoves; i++) {
    if (s_aMoves[i].u16From == u16Slot) return s_aMoves[i].u16To;
  }
  return u16Slot;
}

void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic) {
  TWR_vLock();
  TWR_vExtents();
  // Compaction skips the per-move declutter, so one rebuild follows it here.
  if (!bOnlyStatistic && TWR_u32Compact() > 0 && !TWR_bDeclutterSuppressed()) TWR_vDeclutterRebuild();
  s_nSeperateWaypointIndex = -1;
  // Sides at 400 and 2000 give a separator at 1200. An empty table (-1 and 2999) gives 1499, and
  // overlapping sides leave it at -1.
  if (s_nMaxShareWaypointIndex <= s_nMinLockWaypointIndex) {
    s_nSeperateWaypointIndex = (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2;
  }
  TWR_vUnlock();
}

// A slot for the item, compacting once when its side has none left.
static U16 TWR_u16Allocate(BOOLEAN bNotShared, S32 g) {
  U16 slot = TWR_u16FreeSlot(bNotShared, g);
  // Compacts at most once per request, and never while the separator is suspended.
  if (slot == NAV_NONE && !s_bDisableShareLockSeperator) {
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    slot = TWR_u16FreeSlot(bNotShared, g);
  }
  return slot;
}

BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared) {
  TWR_vLock();
  // Asking for room can compact the table and move waypoints.
  const BOOLEAN bRoom = TWR_u16Allocate(bWpNotShared, TWR_GUARD_BAND) != NAV_NONE;
  TWR_vUnlock();
  return bRoom;
}

BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) {
  TWR_vLock();
  BOOLEAN bRoom = FALSE;
  // Never compacts and keeps no guard band. The not-shared search may reach slot 2999, while the
  // shared one stops at sep-1 or at 2998.
  const S32 sep = s_bDisableShareLockSeperator ? -1 : s_nSeperateWaypointIndex;
  if (bNotShared) {
    for (S32 i = (S32)NAV_MAX_WAYPOINTS - 1; i > sep && i >= 0 && !bRoom; i--) bRoom = s_Waypoint[i].u8Status == 0;
  } else {
    const S32 top = sep < 0 ? TWR_LAST_WAYPOINT_SLOT : sep - 1;
    for (S32 i = 0; i <= top && i <= TWR_LAST_WAYPOINT_SLOT && !bRoom; i++) bRoom = s_Waypoint[i].u8Status == 0;
  }
  TWR_vUnlock();
  return bRoom;
}

void T_NAV_TWR_vGetSlotPolicy(NAV_SLOT_POLICY* pPolicy) {
  // A snapshot under the lock, so the seven values agree with each other.
  TWR_vLock();
  *pPolicy = {s_nSeperateWaypointIndex, s_nMaxShareWaypointIndex, s_nMinLockWaypointIndex, s_nMaxUsedWaypointIndex,
              s_nWaypointsUsed,         s_nNumberSharedWaypoints, s_nNumberLockedWaypoints};
  TWR_vUnlock();
}

// ---------------------------------------------------------------------------
// Adding, saving, deleting

U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN) {
  // The last parameter is ignored.
  if (pWaypoint == nullptr) return NAV_NONE;
  const U8 status = pWaypoint->u8Status;
  if (!TWR_bIsWaypoint(status)) return NAV_NONE;
  // SAVED_2 waypoints may come right up to the separator; other kinds keep the guard band.
  const S32 g = status == WPT_STATUS_SAVED_2 ? 0 : TWR_GUARD_BAND;
  const BOOLEAN bNotShared = pWaypoint->bWpNotShared;
  TWR_vLock();
  const U16 slot = TWR_u16Allocate(bNotShared, g);
  if (slot == NAV_NONE) {
    TWR_vUnlock();
    log_me("[%d]%s: no slot for a %s waypoint\n", __LINE__, __func__, bNotShared ? "not-shared" : "shared");
    return NAV_NONE;
  }
  WAYPOINT w = *pWaypoint;
  // Imported records keep their name exactly as given.
  if (!bImport) TWR_vPrepareName(&w);
  if (w.u32DateTime == 0) w.u32DateTime = TWR_u32Now();
  const U64 before = T_NAV_NVRAM_u64NewestWrite();
  // Only saved statuses get a file; a temporary waypoint goes into the table with none.
  if (TWR_bIsSaved(status) && !T_NAV_NVRAM_bSaveWaypoint(&w, slot, FALSE)) {
    TWR_vUnlock();
    return NAV_NONE;
  }
  s_Waypoint[slot] = w;
  TWR_vRaiseMaxUsed(slot);
  TWR_vPublishLast(slot);
  s_nWaypointsUsed++;
  TWR_vHashSlot(slot);
  // The extents are widened in place here rather than recomputed by a full scan.
  if (bNotShared && (S32)slot < s_nMinLockWaypointIndex) s_nMinLockWaypointIndex = slot;
  if (!bNotShared && (S32)slot > s_nMaxShareWaypointIndex) s_nMaxShareWaypointIndex = slot;
  if (!s_bMultiWaypointAddDelete) TWR_vDeclutterSlot(slot);
  TWR_vUnlock();
  if (!TWR_bLanded(before)) {
    TWR_vLock();
    // Frees the slot only if it still holds exactly this record; T_NAV_vProcessWaypointDeletion
    // then releases the lock. A slot changed meanwhile is left as it is.
    if (memcmp(&s_Waypoint[slot], &w, sizeof w) == 0) {
      s_WaypointHashTable[slot] = 0;
      T_NAV_vProcessWaypointDeletion(slot, TRUE);
    } else {
      TWR_vUnlock();
    }
    return NAV_NONE;
  }
  return slot;
}

U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport) { return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE); }

BOOLEAN T_NAV_bSaveWaypoint(U32 nIndex, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN) {
  if (nIndex >= NAV_MAX_WAYPOINTS || pWaypoint == nullptr) return FALSE;
  WAYPOINT w = *pWaypoint;
  // Any other status, temporary included, is saved as SAVED. The slot is written whatever side it
  // lies on.
  w.u8Status = pWaypoint->u8Status == WPT_STATUS_SAVED_2 ? WPT_STATUS_SAVED_2 : WPT_STATUS_SAVED;
  TWR_vLock();
  const U64 before = T_NAV_NVRAM_u64NewestWrite();
  if (!T_NAV_NVRAM_bSaveWaypoint(&w, (U16)nIndex, bOverridePointOfSale)) {
    TWR_vUnlock();
    return FALSE;
  }
  // Kept so a refused write can put the slot back.
  const WAYPOINT previous = s_Waypoint[nIndex];
  // Overwriting a used slot leaves the count alone; only a free slot adds one.
  if (s_Waypoint[nIndex].u8Status == WPT_STATUS_FREE) s_nWaypointsUsed++;
  s_Waypoint[nIndex] = w;
  TWR_vRaiseMaxUsed(nIndex);
  TWR_vHashSlot(nIndex);
  if (!s_bMultiWaypointAddDelete) TWR_vDeclutterSlot(nIndex);
  TWR_vUnlock();
  if (TWR_bLanded(before)) return TRUE;
  // The file still holds the record before: so does the table again, unless
  // a later change has taken the slot meanwhile.
  TWR_vLock();
  if (memcmp(&s_Waypoint[nIndex], &w, sizeof w) != 0) {
    TWR_vUnlock();
  } else if (previous.u8Status == WPT_STATUS_FREE) {
    s_WaypointHashTable[nIndex] = 0;
    T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
  } else {
    s_Waypoint[nIndex] = previous;
    TWR_vHashSlot(nIndex);
    if (!s_bMultiWaypointAddDelete) TWR_vDeclutterSlot(nIndex);
    TWR_vUnlock();
  }
  return FALSE;
}

void T_NAV_vProcessWaypointDeletion(U32 nIndex, BOOLEAN bUnLock) {
  // The caller holds the lock. TRUE hands the release to this function, which still releases it
  // and notifies the store when the slot was already free. Only the status is cleared; the
  // record's bytes stay.
  if (nIndex < NAV_MAX_WAYPOINTS && s_Waypoint[nIndex].u8Status != WPT_STATUS_FREE) {
    s_Waypoint[nIndex].u8Status = WPT_STATUS_FREE;
    if (s_nWaypointsUsed > 0) s_nWaypointsUsed--;
    if ((S32)nIndex + 1 == s_nMaxUsedWaypointIndex) s_nMaxUsedWaypointIndex = (S32)nIndex;
    if (TWR_bKeyNames(FCID("ICWP"), nIndex)) T_NAV_STORE_vHeldWaypointGone(NAV_HELD_CURSOR);
    if (TWR_bKeyNames(FCID("CLWC"), nIndex)) T_NAV_STORE_vHeldWaypointGone(NAV_HELD_LAST_CREATED);
    // The target and grid notices exclude each other; only the first matching key is told.
    if (TWR_bKeyNames(FCID("ITWP"), nIndex)) {
      T_NAV_STORE_vHeldWaypointGone(NAV_HELD_TARGET);
    } else if (TWR_bKeyNames(FCID("IGWP"), nIndex)) {
      T_NAV_STORE_vHeldWaypointGone(NAV_HELD_GRID);
    }
    if (!TWR_bDeclutterSuppressed()) TWR_vDeclutterRebuild();
  }
  if (bUnLock) TWR_vUnlock();
  // Called after the lock is let go.
  T_NAV_STORE_vWaypointsChanged();
}

BOOLEAN T_NAV_bDeleteWaypoint(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  // Reads the slot before taking the lock.
  if (nIndex >= NAV_MAX_WAYPOINTS || s_Waypoint[nIndex].u8Status == WPT_STATUS_FREE) return FALSE;
  TWR_vLock();
  const BOOLEAN bSaved = TWR_bIsSaved(s_Waypoint[nIndex].u8Status);
  if (bSaved && !T_NAV_NVRAM_bDeleteWaypoint((U16)nIndex, bOverridePointOfSale)) {
    TWR_vUnlock();
    return FALSE;
  }
  s_WaypointHashTable[nIndex] = 0;
  T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
  // Returns TRUE only when a file was deleted. A temporary or group slot is freed but reports
  // FALSE.
  return bSaved;
}

static BOOLEAN TWR_bDropTemporary(U32 nIndex, BOOLEAN bDeclutter) {
  if (nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
  TWR_vLock();
  const BOOLEAN bTemporary = s_Waypoint[nIndex].u8Status == WPT_STATUS_TEMPORARY;
  if (bTemporary) {
    // Zeroes the whole record, unlike T_NAV_vProcessWaypointDeletion. It does not touch the used
    // bound or tell held keys or the store.
    memset(&s_Waypoint[nIndex], 0, sizeof s_Waypoint[nIndex]);
    s_WaypointHashTable[nIndex] = 0;
    if (s_nWaypointsUsed > 0) s_nWaypointsUsed--;
    if (bDeclutter && !TWR_bDeclutterSuppressed()) TWR_vDeclutterRebuild();
  }
  TWR_vUnlock();
  return bTemporary;
}

BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 nIndex) { return TWR_bDropTemporary(nIndex, TRUE); }
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 nIndex) { return TWR_bDropTemporary(nIndex, FALSE); }

BOOLEAN T_NAV_bMakeWaypointPermanent(U32 nIndex) {
  if (nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
  TWR_vLock();
  BOOLEAN bDone = s_Waypoint[nIndex].u8Status == WPT_STATUS_TEMPORARY;
  if (bDone) {
    WAYPOINT w = s_Waypoint[nIndex];
    w.u8Status = WPT_STATUS_SAVED;
    // The table turns saved only when the write is accepted under the lock; a refused write leaves
    // it temporary and returns FALSE.
    bDone = T_NAV_NVRAM_bSaveWaypoint(&w, (U16)nIndex, FALSE);
    if (bDone) {
      s_Waypoint[nIndex] = w;
      TWR_vHashSlot(nIndex);
    }
  }
  TWR_vUnlock();
  return bDone;
}

// ---------------------------------------------------------------------------
// Group slots

static BOOLEAN TWR_bIsGroupFamily(U8 status) { return TWR_bIsGroup(status) || status == WPT_STATUS_GROUP_ANY; }

// The slot a group id names, 0xCFFF being slot 2999; -1 for any other id.
static S32 TWR_nGroupSlot(U16 u16Id) {
  U16 index;
  return T_NAV_RECORDS_eItemKind(u16Id, &index) == NAV_ITEM_GROUP ? (S32)index : -1;
}

void T_NAV_TWR_vReadSlot(U32 nIndex, void* pSlot) {
  // A raw copy, without the lock.
  if (nIndex < NAV_MAX_WAYPOINTS && pSlot != nullptr) memcpy(pSlot, &s_Waypoint[nIndex], sizeof(WAYPOINT));
}

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 slotIndex) {
  const S32 slot = TWR_nGroupSlot(slotIndex);
  if (slot < 0 || !TWR_bIsGroupFamily(s_Waypoint[slot].u8Status)) return nullptr;
  // A pointer into the table, read without the lock. It stays meaningful only while the slot keeps
  // a group status.
  return reinterpret_cast<GROUP_SLOT*>(&s_Waypoint[slot]);
}

static void TWR_vGroupNote(const char* const* ppWhy) {
  // The message tables are indexed by the current language.
  T_NAV_STORE_vNote(ppWhy[nCurrentLanguage()], 2);
}

BOOLEAN T_NAV_bSetGroupSlot(U16 slotIndex, const GROUP_SLOT* pSlot) {
  const S32 slot = TWR_nGroupSlot(slotIndex);
  if (slot < 0) {
    TWR_vGroupNote(Group_Slot_Index_Invalid);
    return FALSE;
  }
  if (pSlot == nullptr) return FALSE;
  WAYPOINT w;
  memcpy(&w, pSlot, sizeof w);
  // A slot can only be set to a header or a body; GROUP_ANY and waypoint statuses are refused.
  if (!TWR_bIsGroup(w.u8Status)) return FALSE;
  if (w.u8Status == WPT_STATUS_GROUP_BODY && TWR_nGroupSlot(pSlot->sBody.u16NextIndex) == slot) {
    TWR_vGroupNote(Group_Slot_Links_Itself);
    return FALSE;
  }
  TWR_vLock();
  // File first, then table. Group slots always hash 0, and the side extents are not changed here.
  BOOLEAN bDone = T_NAV_NVRAM_bSaveWaypoint(&w, (U16)slot, FALSE);
  if (bDone) {
    if (s_Waypoint[slot].u8Status == WPT_STATUS_FREE) s_nWaypointsUsed++;
    s_Waypoint[slot] = w;
    s_WaypointHashTable[slot] = 0;
    TWR_vRaiseMaxUsed((U32)slot);
  }
  TWR_vUnlock();
  return bDone;
}

// While a whole tree is built at once, the group slots may close the gap
// between the sides: every item the table holds must find a link, and the
// separator's own slot and the slots past it are the last ones left.
static BOOLEAN s_bPackGroupSlots;

// Turned on only while a whole tree is built at once.
void T_NAV_TWR_vPackGroupSlots(BOOLEAN bPack) { s_bPackGroupSlots = bPack; }

// The free slot nearest the other side's closest item: the lowest below it
// for a shared item, the highest above it for a not-shared one; -1 if none.
static S32 TWR_nSlotShortOfOtherSide(BOOLEAN bNotShared) {
  const S32 top = (S32)NAV_MAX_WAYPOINTS - 1;
  if (bNotShared) {
    for (S32 i = top; i > s_nMaxShareWaypointIndex && i >= 0; i--) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) return i;
    }
    return -1;
  }
  // A minimum outside 1..2998 is treated as unknown and the search runs to 2998. A shared item
  // never gets 2999 from here.
  const S32 bound = s_nMinLockWaypointIndex > 0 && s_nMinLockWaypointIndex < top ? s_nMinLockWaypointIndex : top;
  for (S32 i = 0; i < bound; i++) {
    if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) return i;
  }
  return -1;
}

// A slot for a tree built whole: on the item's side if need be after the
// other side's waypoints have moved out of the way; failing that, any free
// slot, since a record left unlinked would be lost to the next collection.
static S32 TWR_nPackedSlot(BOOLEAN bNotShared) {
  // Tries the item's own side, compacts once if that fails, then takes any free slot, searching
  // from the item's own end.
  S32 slot = TWR_nSlotShortOfOtherSide(bNotShared);
  if (slot < 0) {
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    slot = TWR_nSlotShortOfOtherSide(bNotShared);
  }
  for (S32 i = 0; i < (S32)NAV_MAX_WAYPOINTS && slot < 0; i++) {
    const S32 at = bNotShared ? (S32)NAV_MAX_WAYPOINTS - 1 - i : i;
    if (s_Waypoint[at].u8Status == WPT_STATUS_FREE) slot = at;
  }
  return slot;
}

U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
  const BOOLEAN D = s_bDisableShareLockSeperator;
  BOOLEAN bSidesMeet = FALSE;
  if (!D) {
    // A side that has reached the separator triggers a statistic pass, which may compact.
    if (s_nMaxShareWaypointIndex == s_nSeperateWaypointIndex || s_nMinLockWaypointIndex == s_nSeperateWaypointIndex) {
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    }
    bSidesMeet = s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0 &&
                 (s_nMaxShareWaypointIndex == s_nSeperateWaypointIndex ||
                  s_nMinLockWaypointIndex == s_nSeperateWaypointIndex);
  }
  // Without a separator (suspended, or not yet counted) a side may take any
  // slot but the two ends that belong to the other.
  const S32 sep = D ? -1 : s_nSeperateWaypointIndex;
  const S32 top = (S32)NAV_MAX_WAYPOINTS - 1;
  S32 slot = -1;
  if (bNotShared) {
    // If the sides still touch the separator after that pass, neither search runs, and only
    // packing can find a slot.
    for (S32 i = top; i >= (sep >= 0 ? sep : 1) && slot < 0 && !bSidesMeet; i--) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) slot = i;
    }
  } else {
    for (S32 i = 0; i <= (sep >= 0 ? sep : top - 1) && slot < 0 && !bSidesMeet; i++) {
      if (s_Waypoint[i].u8Status == WPT_STATUS_FREE) slot = i;
    }
  }
  // The separator slot is never handed out. While suspended, a find at slot 0 or 2999 is dropped
  // rather than searched past.
  if ((sep >= 0 && slot == sep) || (D && (slot < 1 || slot > top - 1))) slot = -1;
  if (slot < 0 && s_bPackGroupSlots) slot = TWR_nPackedSlot(bNotShared);
  if (slot < 0) return NAV_NONE;
  // The slot is claimed at once as GROUP_ANY, so the next search passes over it before its header
  // or body is written.
  memset(&s_Waypoint[slot], 0, sizeof s_Waypoint[slot]);
  s_Waypoint[slot].u8Status = WPT_STATUS_GROUP_ANY;
  s_WaypointHashTable[slot] = 0;
  s_nWaypointsUsed++;
  TWR_vRaiseMaxUsed((U32)slot);
  if (bNotShared) {
    // A minimum of 0, as start-up leaves it, counts as unset and is replaced.
    s_nMinLockWaypointIndex = s_nMinLockWaypointIndex == 0 || slot < s_nMinLockWaypointIndex ? slot : s_nMinLockWaypointIndex;
  } else if (slot > s_nMaxShareWaypointIndex) {
    s_nMaxShareWaypointIndex = slot;
  }
  if (!D) {
    // Sides at 300 and 2700 put the separator at 1500. When either value is 0, the separator
    // follows the shared maximum.
    s_nSeperateWaypointIndex = s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0
                                   ? (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2
                                   : s_nMaxShareWaypointIndex;
  }
  // The returned id is the slot with NAV_ITEM_GROUP_BASE ORed in, and TWR_nGroupSlot maps it back.
  return (U16)(slot | NAV_ITEM_GROUP_BASE);
}

// Frees a group-family slot; its file goes with it.
static void TWR_vFreeGroupSlot(U16 slotIndex, BOOLEAN bOverridePointOfSale) {
  const S32 slot = TWR_nGroupSlot(slotIndex);
  // Checked before the lock is taken.
  if (slot < 0 || !TWR_bIsGroupFamily(s_Waypoint[slot].u8Status)) return;
  TWR_vLock();
  memset(&s_Waypoint[slot], 0, sizeof s_Waypoint[slot]);
  if (s_nWaypointsUsed > 0) s_nWaypointsUsed--;
  s_WaypointHashTable[slot] = 0;
  if (slot + 1 == s_nMaxUsedWaypointIndex) s_nMaxUsedWaypointIndex = slot;
  // A file left behind comes back at the next start, unreached, and the
  // next collection takes it.
  T_NAV_NVRAM_bDeleteWaypoint((U16)slot, bOverridePointOfSale);
  TWR_vUnlock();
}

void T_NAV_vFreeGroupSlot(U16 slotIndex) { TWR_vFreeGroupSlot(slotIndex, TRUE); }

void T_NAV_vDeleteGpWpSlot(U16 slotIndex) {
  U16 index;
  switch (T_NAV_RECORDS_eItemKind(slotIndex, &index)) {
    case NAV_ITEM_WAYPOINT:
      // Routes hear of the waypoint before it is deleted.
      T_NAV_STORE_vRouteWaypointGone(index);
      T_NAV_bDeleteWaypoint(index, FALSE);
      break;
    case NAV_ITEM_GROUP:
      TWR_vFreeGroupSlot(slotIndex, FALSE);
      break;
    default:
      break;
  }
}

BOOLEAN T_NAV_bIsNotSharedLink(U16 indexLinkToAdd) {
  U16 index;
  switch (T_NAV_RECORDS_eItemKind(indexLinkToAdd, &index)) {
    case NAV_ITEM_WAYPOINT:
    case NAV_ITEM_GROUP:
      // Waypoints and groups read the flag from the table, routes from the route table. Any other
      // id counts as shared.
      return s_Waypoint[index].bWpNotShared;
    case NAV_ITEM_ROUTE:
      return T_NAV_pGetRoute(index)->bRtNotShared;
    default:
      return FALSE;
  }
}

// A free slot on the item's side, short of the guard band next to the
// separator (the slot the waypoint add would take).
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared) {
  S32 from = 0, to = TWR_LAST_WAYPOINT_SLOT;
  TWR_vLock();
  if (!s_bDisableShareLockSeperator) {
    if (bWpNotShared) {
      // Separator at 1500 gives 1507..2998 for not-shared and 0..1493 for shared, the same slots
      // TWR_u16FreeSlot allows. A separator of -1 leaves no shared slot.
      from = s_nSeperateWaypointIndex + TWR_GUARD_BAND + 1;
    } else {
      to = s_nSeperateWaypointIndex - TWR_GUARD_BAND - 1;
    }
  }
  BOOLEAN bRoom = FALSE;
  for (S32 i = from < 0 ? 0 : from; i <= to && !bRoom; i++) bRoom = s_Waypoint[i].u8Status == WPT_STATUS_FREE;
  TWR_vUnlock();
  return bRoom;
}

// Slot numbers up to 2999 fit in S16.
S16 T_NAV_s16GetMaxShareWaypointIndex(void) { return (S16)s_nMaxShareWaypointIndex; }
S16 T_NAV_s16GetMinLockWaypointIndex(void) { return (S16)s_nMinLockWaypointIndex; }

// ---------------------------------------------------------------------------
// Deleting everything

// The waypoints the navigation task holds by slot: cursor, last created,
// target and grid.
static const FOURCHARID s_aHeldKeys[NAV_HELD_WAYPOINTS] = {FCID("ICWP"), FCID("CLWC"), FCID("ITWP"), FCID("IGWP")};

// Called before the erase, to note which held keys named a live slot. vTellStoreReplaced passes k
// as the held kind, so s_aHeldKeys must stay in the NAV_HELD_ numbering order.
void T_NAV_TWR_vNoteHeldWaypoints(BOOLEAN abHeld[NAV_HELD_WAYPOINTS]) {
  for (U32 k = 0; k < NAV_HELD_WAYPOINTS; k++) {
    U32 slot;
    abHeld[k] = H_DATABASE_bFetchU32(s_aHeldKeys[k], &slot, nullptr, nullptr) && slot < NAV_MAX_WAYPOINTS &&
                s_Waypoint[slot].u8Status != WPT_STATUS_FREE;
  }
}

void T_NAV_TWR_vTellStoreReplaced(const BOOLEAN abHeld[NAV_HELD_WAYPOINTS]) {
  for (U32 k = 0; k < NAV_HELD_WAYPOINTS; k++) {
    if (abHeld[k]) T_NAV_STORE_vHeldWaypointGone(k);
  }
  T_NAV_STORE_vWaypointsChanged();
  T_NAV_STORE_vSavedRouteGone();
}

void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale) {
  TWR_vLock();
  s_bMultiWaypointAddDelete = TRUE;
  BOOLEAN abHeld[NAV_HELD_WAYPOINTS];
  T_NAV_TWR_vNoteHeldWaypoints(abHeld);

  // Tracks and routes go first, still under the lock.
  for (U32 t = 0; t < NAV_MAX_TRACKS; t++) T_NAV_bDeleteTrack(t, bOverridePointOfSale);
  T_NAV_TWR_vDeleteAllRoutes(bOverridePointOfSale);
  const S32 bDeclutterWas = s_bTemporarilyDisableDeclutterScan;
  s_bTemporarilyDisableDeclutterScan = TRUE;
  BOOLEAN bErased = FALSE;
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    const U8 status = s_Waypoint[i].u8Status;
    if (status == WPT_STATUS_FREE) continue;
    // The first saved waypoint erases every record file at once. Group slots met before it lose
    // their files one by one, and nothing after it touches files.
    if (TWR_bIsSaved(status) && !bErased) {
      // The current track's journal stays: the track goes on being recorded.
      T_NAV_NVRAM_vEraseRecords();
      T_NAV_NVRAM_vInit();
      bErased = TRUE;
    } else if (TWR_bIsGroupFamily(status) && !bErased) {
      T_NAV_NVRAM_bDeleteWaypoint((U16)i, bOverridePointOfSale);
    }
    if (s_nWaypointsUsed > 0) s_nWaypointsUsed--;
    s_Waypoint[i].u8Status = WPT_STATUS_FREE;
    if ((S32)i + 1 == s_nMaxUsedWaypointIndex) s_nMaxUsedWaypointIndex = (S32)i;
    s_WaypointHashTable[i] = 0;
  }
  // Set outright: the loop lowers the bound only when the top slot is freed.
  s_nMaxUsedWaypointIndex = 0;
  s_nWaypointsUsed = 0;
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
  // The emptied table decides where the new root goes.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_GROUP_DATA_bBuildRootGroup();
  T_NAV_STORE_vStoreReloaded();
  // Counted again so the sides include the new root.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  s_bMultiWaypointAddDelete = FALSE;
  s_bTemporarilyDisableDeclutterScan = bDeclutterWas;
  if (!TWR_bDeclutterSuppressed()) TWR_vDeclutterRebuild();
  TWR_vUnlock();

  // Held keys and the store are told outside the lock.
  T_NAV_TWR_vTellStoreReplaced(abHeld);
}

// ---------------------------------------------------------------------------
// Accessors and searches

WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex) {
  // Widens the name in place as a side effect and returns a live pointer without the lock. Free
  // slots are returned too.
  if (nIndex >= NAV_MAX_WAYPOINTS) return nullptr;
  WAYPOINT* p = &s_Waypoint[nIndex];
  if (p->u8Status != WPT_STATUS_FREE && p->u8Status != WPT_STATUS_GROUP_BODY) {
    U_WSTRING_vReplaceNarrowWithWide(p->sName, sizeof p->sName);
  }
  return p;
}

// Like T_NAV_pGetWaypoint but leaves the name as stored.
const WAYPOINT* T_NAV_pPeekWaypoint(U32 nIndex) { return nIndex < NAV_MAX_WAYPOINTS ? &s_Waypoint[nIndex] : nullptr; }

void T_NAV_vCopyWaypoint(U32 nIndex, WAYPOINT* pWaypoint) {
  if (nIndex >= NAV_MAX_WAYPOINTS || pWaypoint == nullptr) return;
  TWR_vLock();
  *pWaypoint = s_Waypoint[nIndex];
  TWR_vUnlock();
}

U8 T_NAV_u8GetWaypointIcon(U32 nIndex) {
  if (nIndex >= NAV_MAX_WAYPOINTS) return 0;
  TWR_vLock();
  const U8 icon = s_Waypoint[nIndex].u8Icon;
  TWR_vUnlock();
  return icon;
}

void T_NAV_vCopyWaypointPoint(U32 nIndex, POINT* pPoint) {
  if (nIndex >= NAV_MAX_WAYPOINTS || pPoint == nullptr) return;
  TWR_vLock();
  *pPoint = s_Waypoint[nIndex].pt;
  TWR_vUnlock();
}

void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit) {
  if (nIndex >= NAV_MAX_WAYPOINTS || sName == nullptr || nLimit == 0) return;
  TWR_vLock();
  // nLimit 8 copies 8 bytes and then zeroes the eighth, so a name that fills the limit loses its
  // last character.
  memset(sName, 0, nLimit);
  memcpy(sName, s_Waypoint[nIndex].sName, nLimit < NAV_WAYPOINT_NAME_SIZE ? nLimit : NAV_WAYPOINT_NAME_SIZE);
  TWR_vUnlock();
  sName[nLimit - 1] = 0;
  // The conversion runs on the caller's buffer, after the lock is let go.
  U_WSTRING_vReplaceNarrowWithWide(sName, nLimit);
}

BOOLEAN T_NAV_bScanWaypoints(S32* pnIndex, WAYPOINT** ppWaypoint, BOOLEAN) {
  // Start at -1. Each call steps one slot, free ones included, up to the used bound, without the
  // lock.
  if (pnIndex == nullptr || ppWaypoint == nullptr || *pnIndex + 1 >= s_nMaxUsedWaypointIndex || *pnIndex < -1) {
    return FALSE;
  }
  ++*pnIndex;
  *ppWaypoint = &s_Waypoint[*pnIndex];
  return TRUE;
}

BOOLEAN T_NAV_bScanWaypointsOnly(S32* pnIndex, WAYPOINT** ppWaypoint) {
  if (pnIndex == nullptr || ppWaypoint == nullptr || *pnIndex < -1) return FALSE;
  const S32 end = s_nMaxUsedWaypointIndex;
  for (S32 i = *pnIndex + 1; i < end;) {
    if (TWR_bIsWaypoint(s_Waypoint[i].u8Status)) {
      *pnIndex = i;
      *ppWaypoint = &s_Waypoint[i];
      return TRUE;
    }
    // Free slots lie in long stretches, passed over four at a time.
    for (i++; i + 4 <= end; i += 4) {
      // Bitwise | evaluates all four tests. With an end of 10 and a waypoint at 7, the blocks stop
      // at 5 and then 6, and the single check finds 7.
      if ((TWR_bIsWaypoint(s_Waypoint[i].u8Status) | TWR_bIsWaypoint(s_Waypoint[i + 1].u8Status) |
           TWR_bIsWaypoint(s_Waypoint[i + 2].u8Status) | TWR_bIsWaypoint(s_Waypoint[i + 3].u8Status)) != 0) {
        break;
      }
    }
  }
  *pnIndex = s_nMaxUsedWaypointIndex;
  // At the end, the index is left at the used bound.
  return FALSE;
}

static int TWR_nCount(BOOLEAN (*pfWanted)(U8)) {
  int n = 0;
  TWR_vLock();
  // Counts over every slot, not only those below the used bound.
  for (const WAYPOINT& w : s_Waypoint) n += pfWanted(w.u8Status) ? 1 : 0;
  TWR_vUnlock();
  return n;
}

BOOLEAN T_NAV_bWaypointsExist(void) { return TWR_nCount(TWR_bIsWaypoint) > 0; }
int T_NAV_TWR_nGetWaypointCount(void) { return TWR_nCount(TWR_bIsSaved); }
int T_NAV_TWR_nGetGroupVisibleCount(void) {
  return TWR_nCount([](U8 status) -> BOOLEAN { return status == WPT_STATUS_GROUP_HEADER; });
}
int T_NAV_TWR_nGetGroupTotalCount(void) { return TWR_nCount(TWR_bIsGroup); }
// A bound of 0 or below gives 0.
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void) { return s_nMaxUsedWaypointIndex > 0 ? (U16)s_nMaxUsedWaypointIndex : 0; }

BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* pWaypoint1, const WAYPOINT* pWaypoint2) {
  // Status, side and fields not listed are ignored; names are compared over their full buffer.
  return pWaypoint1->u8Icon == pWaypoint2->u8Icon && pWaypoint1->u16Depth == pWaypoint2->u16Depth &&
         pWaypoint1->u32DateTime == pWaypoint2->u32DateTime && pWaypoint1->pt.x == pWaypoint2->pt.x &&
         pWaypoint1->pt.y == pWaypoint2->pt.y &&
         memcmp(pWaypoint1->sName, pWaypoint2->sName, NAV_WAYPOINT_NAME_SIZE) == 0;
}

U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NONE;
  // Without a data space, the group search is used instead.
  if (pData == nullptr) return T_NAV_GROUP_u16FindWaypoint(pWaypoint);
  // Returns the first match's index in the given array; the count is capped at the table size.
  const U32 count = pData->u16WaypointCount < NAV_MAX_WAYPOINTS ? pData->u16WaypointCount : NAV_MAX_WAYPOINTS;
  for (U32 i = 0; pData->pWaypoint != nullptr && i < count; i++) {
    if (TWR_bIsSaved(pData->pWaypoint[i].u8Status) && T_NAV_bWaypointCompare(&pData->pWaypoint[i], pWaypoint)) {
      return (U16)i;
    }
  }
  return NAV_NONE;
}

U16 T_NAV_nFindNearbyWaypoint(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16) {
  // A square window of half-width max(width, length), ranked by |dx|+|dy|. A waypoint at (130,80)
  // against (100,100) with r 50 scores 50. Ties keep the lowest slot.
  const S64 r = nWidthMM > nLengthMM ? nWidthMM : nLengthMM;
  U16 best = NAV_NONE;
  S64 bestDistance = 0;
  TWR_vLock();
  for (S32 i = 0; i < s_nMaxUsedWaypointIndex; i++) {
    if (!TWR_bIsWaypoint(s_Waypoint[i].u8Status)) continue;
    const S64 dx = U_NAV_nFoldX((S32)((S64)s_Waypoint[i].pt.x - ptMM.x));
    const S64 dy = (S64)s_Waypoint[i].pt.y - ptMM.y;
    if (llabs(dx) > r || llabs(dy) > r) continue;
    const S64 distance = llabs(dx) + llabs(dy);
    if (best == NAV_NONE || distance < bestDistance) {
      best = (U16)i;
      bestDistance = distance;
    }
  }
  TWR_vUnlock();
  return best;
}

U16 T_NAV_nFindWaypointAtPosition(POINT ptMM, BOOLEAN) {
  TWR_vLock();
  U16 found = NAV_NONE;
  for (S32 i = 0; i < s_nMaxUsedWaypointIndex && found == NAV_NONE; i++) {
    // The first waypoint at exactly this point, lowest slot first.
    if (TWR_bIsWaypoint(s_Waypoint[i].u8Status) && s_Waypoint[i].pt.x == ptMM.x && s_Waypoint[i].pt.y == ptMM.y) {
      found = (U16)i;
    }
  }
  TWR_vUnlock();
  return found;
}

// ---------------------------------------------------------------------------
// Hashes

void T_NAV_vUpdateWaypointHashTableItem(U16 u16Index) {
  if (u16Index >= NAV_MAX_WAYPOINTS) return;
  TWR_vLock();
  TWR_vHashSlot(u16Index);
  TWR_vUnlock();
}

void T_NAV_TWR_vHashWaypoints(void) {
  TWR_vLock();
  // Recounts all three totals from scratch while rehashing every slot.
  s_nWaypointsUsed = s_nNumberSharedWaypoints = s_nNumberLockedWaypoints = 0;
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    TWR_vHashSlot(i);
    const U8 status = s_Waypoint[i].u8Status;
    if (status != WPT_STATUS_FREE) s_nWaypointsUsed++;
    if (TWR_bIsSaved(status)) (s_Waypoint[i].bWpNotShared ? s_nNumberLockedWaypoints : s_nNumberSharedWaypoints)++;
  }
  TWR_vUnlock();
}

const U16* T_NAV_TWR_pu16GetWaypointsHash(void) { return s_WaypointHashTable; }

// ---------------------------------------------------------------------------
// Start-up

void T_NAV_vInitTracksWaypointsRoutes(void) {
  TWR_vLock();
  // The declutter stays off through the whole load; the caller runs T_NAV_TWR_vInitialScan
  // afterwards.
  const S32 bDeclutterWas = s_bTemporarilyDisableDeclutterScan;
  s_bTemporarilyDisableDeclutterScan = TRUE;
  T_NAV_TWR_vClearRoutesAndTracks();
  for (U32 i = 0; i < NAV_MAX_WAYPOINTS; i++) {
    s_Waypoint[i].u8Status = WPT_STATUS_FREE;
    s_WaypointHashTable[i] = 0;
  }
  s_nMaxUsedWaypointIndex = 0;
  s_nSeperateWaypointIndex = -1;
  // A minimum of 0 is what T_NAV_nAllocGroupSlot treats as unset.
  s_nMaxShareWaypointIndex = s_nMinLockWaypointIndex = 0;
  T_NAV_NVRAM_vRecover();
  T_NAV_NVRAM_vInit();
  // The scan fills the table straight from the record files and sets the used bound.
  T_NAV_NVRAM_vScan(T_NAV_TWR_pTrackHeaderTable(), s_Waypoint, &s_nMaxUsedWaypointIndex, T_NAV_TWR_pRouteTable());
  T_NAV_DATA_vRewriteFlaggedWaypoints(s_Waypoint);
  for (WAYPOINT& w : s_Waypoint) {
    // Free slots are zeroed so that stale bytes never show through a raw read or a group search.
    if (w.u8Status == WPT_STATUS_FREE) memset(&w, 0, sizeof w);
  }
  T_NAV_TWR_vRoutesLoaded();
  S32 counter = T_NAV_s32GetMaxWayPointCounter();
  // Capped with the large cap whatever the model; the database is written only when it differs.
  if (counter > TWR_CAP_LARGE) counter = TWR_CAP_LARGE;
  S32 stored;
  if (!H_DATABASE_bFetchS32(FCID("SWID"), &stored, nullptr, nullptr) || stored != counter) {
    H_DATABASE_bUpdateValueS32(FCID("SWID"), counter, P_NORMAL);
  }
  // Counts and hashes must exist before the tree is built.
  T_NAV_TWR_vHashWaypoints();
  // The tree keeps what it reaches and sets the sides up.
  T_NAV_GROUP_DATA_vInitGroups();
  s_bTemporarilyDisableDeclutterScan = bDeclutterWas;
  TWR_vUnlock();
}
