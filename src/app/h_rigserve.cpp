// Answers a tester's questions about the running unit on a host rig: the
// value of one database key, each task's state and counters, and what the
// menus hold, its texts in UTF-8. It only reads, and only on a rig: the
// socket lives in the rig's directory, so a unit on its board (no
// VELMORA_DEVROOT) never offers it.

#include "h_rigserve.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "dd_devpath.h"
#include "h_database.h"
#include "h_dbtable.h"
#include "linuxsvc.h"
#include "t_menu.h"
#include "t_menuvalue.h"
#include "u_convert.h"
#include "u_language.h"
#include "ui_texts.h"

static const char* const RIGSERVE_SOCKET = "/tmp/velmora/rig.sock";
// A client that does not send its line, or does not read the answer, is
// dropped after this long; the next one is served.
constexpr int RIGSERVE_CLIENT_MS = 1000;
constexpr size_t RIGSERVE_REQUEST_BYTES = 64;

// ---------------------------------------------------------------------------
// The unit's texts in UTF-8, so that the rig's tools print them in the
// letters the screen draws, whatever page or form the unit keeps them in

// Appends the code in UTF-8 and a terminator; the length it leaves, unchanged
// when the code does not fit.
static size_t RIGSERVE_szPutCode(U32 u32Code, char* pcOut, size_t size, size_t used) {
  static const U8 s_au8Lead[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  const size_t n = u32Code < 0x80 ? 1 : u32Code < 0x800 ? 2 : u32Code < 0x10000 ? 3 : 4;
  U8 au8[4];
  for (size_t i = n - 1; i > 0; i--, u32Code >>= 6) au8[i] = (U8)(0x80 | (u32Code & 0x3F));
  au8[0] = (U8)(s_au8Lead[n] | u32Code);
  if (used + n >= size) return used;
  memcpy(pcOut + used, au8, n);
  pcOut[used + n] = '\0';
  return used + n;
}

// The code of the byte in the page: the first row that holds it, or with
// u32Block (3 Greek, 4 Cyrillic) a later row in that block, where a Greek
// capital or a Cyrillic letter drawn like a Latin one shares the Latin
// letter's byte. 0 when no row holds the byte.
static U32 RIGSERVE_u32Code(U8 u8Byte, int nPage, U32 u32Block) {
  U32 u32First = 0;
  for (const UNICODE_TABLE_ROW& row : Unicode_Table_Hex) {
    if (row.charMap[nPage] != u8Byte) continue;
    if (u32First == 0) {
      u32First = row.uniValue;
      if (u32Block == 0 || u32First >= 0x100) return u32First;
    } else if (row.uniValue >> 8 == u32Block) {
      return row.uniValue;
    }
  }
  return u32First;
}

static BOOLEAN RIGSERVE_bLetter(U32 u32Code) {
  return (u32Code | 0x20) - 'a' < 26 || u32Code == 0xB5 ||
         (u32Code >= 0xC0 && u32Code < 0x2000 && u32Code != 0xD7 && u32Code != 0xF7);
}

// An 8-bit text of the page, word by word: a letter a word shares with Latin
// takes the word's Greek or Cyrillic when another letter of it has one. A
// byte no row holds is ASCII's (a tab), or unknown above it.
static size_t RIGSERVE_szFromPage(const U8* pu8Text, int nPage, char* pcOut, size_t size, size_t used) {
  while (*pu8Text != 0) {
    size_t n = 0;
    U32 u32Block = 0;
    for (U32 u; pu8Text[n] != 0 && RIGSERVE_bLetter(u = RIGSERVE_u32Code(pu8Text[n], nPage, 0)); n++) {
      if (u >> 8 == 3 || u >> 8 == 4) u32Block = u >> 8;
    }
    if (n == 0) n = 1;
    for (size_t i = 0; i < n; i++) {
      U32 u = RIGSERVE_u32Code(pu8Text[i], nPage, u32Block);
      if (u == 0) u = pu8Text[i] < 0x80 ? pu8Text[i] : 0xFFFD;
      const size_t next = RIGSERVE_szPutCode(u, pcOut, size, used);
      if (next == used) return used;
      used = next;
    }
    pu8Text += n;
  }
  return used;
}

// A wide text: 16-bit big-endian units up to a zero unit.
static size_t RIGSERVE_szFromWide(const U8* pu8Text, char* pcOut, size_t size, size_t used) {
  for (const U8* p = pu8Text; p[0] != 0 || p[1] != 0; p += 2) {
    U32 u = (U32)p[0] << 8 | p[1];
    const U32 u32Low = (U32)p[2] << 8 | p[3];
    if (u >= 0xD800 && u < 0xDC00 && (p[2] != 0 || p[3] != 0) && u32Low >= 0xDC00 && u32Low < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (u32Low - 0xDC00);
      p += 2;
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    const size_t next = RIGSERVE_szPutCode(u, pcOut, size, used);
    if (next == used) return used;
    used = next;
  }
  return used;
}

// A text of nLanguage, in that language's form, as UTF-8 in pcOut (always
// terminated); the length written.
static size_t RIGSERVE_szUtf8(const char* pcText, unsigned nLanguage, char* pcOut, size_t size) {
  if (size == 0) return 0;
  pcOut[0] = '\0';
  const U8* pu8Text = (const U8*)pcText;
  if (nLanguage >= LANGUAGE_FIRST_WIDE) return RIGSERVE_szFromWide(pu8Text, pcOut, size, 0);
  const int nPage = nLanguage < LANGUAGE_COUNT && g_eFontSet[nLanguage] == FONT_SET_2 ? 1 : 0;
  return RIGSERVE_szFromPage(pu8Text, nPage, pcOut, size, 0);
}

// ---------------------------------------------------------------------------
// The answers

static const char* RIGSERVE_pcState(L_TASK_STATE eState) {
  switch (eState) {
    case L_TASK_RUNNING:
      return "running";
    case L_TASK_WAITING:
      return "waiting";
    case L_TASK_ENDED:
      return "ended";
    default:
      return "not started";
  }
}

// What snprintf wrote, not what it would have written.
static size_t RIGSERVE_szWritten(int n, size_t size) {
  if (n < 0 || size == 0) return 0;
  return (size_t)n < size ? (size_t)n : size - 1;
}

size_t H_RIGSERVE_szStatus(char* pcOut, size_t size) {
  size_t used = RIGSERVE_szWritten(snprintf(pcOut, size, "%3s %-22s %-12s %8s %10s %11s\n", "id", "task", "state",
                                            "mails", "idle ms", "longest ms"),
                                   size);
  for (TASK id = 1; id <= MAINTHREAD_ID; id++) {
    L_TASK_STATUS s;
    if (!L_TASK_bStatus(id, &s)) continue;
    used += RIGSERVE_szWritten(snprintf(pcOut + used, size - used, "%3d %-22s %-12s %8llu %10llu %11llu\n", (int)id,
                                        get_task_name(id), RIGSERVE_pcState(s.eState), (unsigned long long)s.u64Mails,
                                        (unsigned long long)s.u64SinceRunMs, (unsigned long long)s.u64LongestRunMs),
                               size - used);
  }
  return used;
}

static BOOLEAN RIGSERVE_bKeyName(const char* pcKey) {
  if (strlen(pcKey) != 4) return FALSE;
  for (int i = 0; i < 4; i++) {
    if (pcKey[i] < '!' || pcKey[i] > '~') return FALSE;
  }
  return TRUE;
}

// The number as stored and, where the user chooses a unit, as the user reads
// it; pcShown is UTF-8.
static int RIGSERVE_nFloat(const char* pcKey, float fValue, DATA_TYPE eType, unsigned nLanguage, const char* pcShown,
                           const char* pcStale, char* pcOut, size_t size) {
  const UNIT_TYPE eUnits = H_DATABASE_CurrentUnits(eType);
  if (*pcShown != '\0') return snprintf(pcOut, size, "%s %.6g = %s%s\n", pcKey, (double)fValue, pcShown, pcStale);
  if (eUnits == U_NONE) return snprintf(pcOut, size, "%s %.6g%s\n", pcKey, (double)fValue, pcStale);
  char acUnits[64];
  RIGSERVE_szUtf8(H_DATABASE_pcUnitsString(eUnits, nLanguage), nLanguage, acUnits, sizeof acUnits);
  return snprintf(pcOut, size, "%s %.6g = %.2f %s%s\n", pcKey, (double)fValue,
                  dConvertFromInternal(fValue, eType, eUnits), acUnits, pcStale);
}

size_t H_RIGSERVE_szValue(const char* pcKey, char* pcOut, size_t size) {
  if (!RIGSERVE_bKeyName(pcKey)) {
    return RIGSERVE_szWritten(snprintf(pcOut, size, "? a key is four letters, not \"%.8s\"\n", pcKey), size);
  }
  const FOURCHARID id = (FOURCHARID)((U32)(U8)pcKey[0] | (U32)(U8)pcKey[1] << 8 | (U32)(U8)pcKey[2] << 16 |
                                     (U32)(U8)pcKey[3] << 24);
  DB_DATA_TYPE value = {};
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attributes = {};
  // A key outside the table is one the unit never has: asking the database
  // for it would stop a test build. A live value is only there once its
  // source has given one (the speed over ground after the first fix).
  if (H_DBTABLE_pRow(id) == nullptr) {
    return RIGSERVE_szWritten(snprintf(pcOut, size, "? the unit has no %s\n", pcKey), size);
  }
  if (!H_DATABASE_bFetch(id, &value, &bValid, &attributes)) {
    return RIGSERVE_szWritten(snprintf(pcOut, size, "? %s has no value yet\n", pcKey), size);
  }
  const char* pcStale = bValid ? "" : " (stale)";
  // A setting a menu row sets reads as the row shows it: the name of its
  // choice, or "Auto" rather than a depth of 0 m, in the language on the
  // screen. The language is taken once, so the text is read in the form it
  // was made in.
  const unsigned nLanguage = nCurrentLanguage();
  char acText[MENU_VALUE_TEXT + 2] = {}, acShown[3 * MENU_VALUE_TEXT] = "";
  if (T_MENU_bValueText(id, nLanguage, acText)) {
    RIGSERVE_szUtf8(acText, nLanguage, acShown, sizeof acShown);
  }
  const char* pcEquals = acShown[0] != '\0' ? " = " : "";
  const DATA_TYPE eType = attributes.DataType;
  const U32 u = value.u32Val;
  int n;
  if (eType == D_FCID) {
    n = snprintf(pcOut, size, "%s %c%c%c%c%s\n", pcKey, (char)(u & 0xFF), (char)(u >> 8 & 0xFF),
                 (char)(u >> 16 & 0xFF), (char)(u >> 24 & 0xFF), pcStale);
  } else {
    switch (H_DATABASE_DataType(eType)) {
      case DF_FLOAT:
        n = RIGSERVE_nFloat(pcKey, value.fVal, eType, nLanguage, acShown, pcStale, pcOut, size);
        break;
      case DF_SIGNED32:
        n = snprintf(pcOut, size, "%s %d%s%s%s\n", pcKey, (int)value.s32Val, pcEquals, acShown, pcStale);
        break;
      case DF_UNSIGNED32:
      case DF_ENUMERATED:
        n = snprintf(pcOut, size, "%s %u%s%s%s\n", pcKey, (unsigned)u, pcEquals, acShown, pcStale);
        break;
      default:
        n = snprintf(pcOut, size, "%s 0x%08x%s\n", pcKey, (unsigned)value.RawData, pcStale);
        break;
    }
  }
  return RIGSERVE_szWritten(n, size);
}

// ---------------------------------------------------------------------------
// The socket

static void RIGSERVE_vAnswer(int fd) {
  const struct timeval limit = {RIGSERVE_CLIENT_MS / 1000, (RIGSERVE_CLIENT_MS % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  char acRequest[RIGSERVE_REQUEST_BYTES + 1];
  size_t have = 0;
  while (have < RIGSERVE_REQUEST_BYTES && memchr(acRequest, '\n', have) == nullptr) {
    const ssize_t n = read(fd, acRequest + have, RIGSERVE_REQUEST_BYTES - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += (size_t)n;
  }
  acRequest[have] = '\0';
  acRequest[strcspn(acRequest, "\r\n")] = '\0';
  static char s_acAnswer[65536];
  size_t length;
  if (strncmp(acRequest, "db ", 3) == 0) {
    length = H_RIGSERVE_szValue(acRequest + 3, s_acAnswer, sizeof s_acAnswer);
  } else if (strcmp(acRequest, "status") == 0) {
    length = H_RIGSERVE_szStatus(s_acAnswer, sizeof s_acAnswer);
  } else if (strcmp(acRequest, "menus") == 0) {
    static char s_acMap[sizeof s_acAnswer];
    T_MENU_szMap(s_acMap, sizeof s_acMap);
    length = RIGSERVE_szUtf8(s_acMap, LANGUAGE_ENGLISH, s_acAnswer, sizeof s_acAnswer);
  } else {
    length = (size_t)snprintf(s_acAnswer, sizeof s_acAnswer, "? ask \"db KEY\", \"status\" or \"menus\"\n");
  }
  for (size_t sent = 0; sent < length;) {
    const ssize_t n = send(fd, s_acAnswer + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += (size_t)n;
  }
}

static void* RIGSERVE_pvThread(void* pvListener) {
  pthread_detach(pthread_self());
  const int listener = (int)(intptr_t)pvListener;
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      log_me("[%d]%s: the rig's questions are no longer answered: %s", __LINE__, __func__, strerror(errno));
      close(listener);
      return nullptr;
    }
    RIGSERVE_vAnswer(fd);
    close(fd);
  }
}

void H_RIGSERVE_vStart(void) {
  const char* pcRoot = getenv("VELMORA_DEVROOT");
  if (pcRoot == nullptr || *pcRoot == '\0') return;
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (DD_DEVPATH_pcResolve(RIGSERVE_SOCKET, address.sun_path, sizeof address.sun_path) == nullptr) {
    log_me("[%d]%s: the rig's path is too long for its socket: no rig questions answered", __LINE__, __func__);
    return;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  // A socket left by a unit that ended before is no longer anyone's.
  unlink(address.sun_path);
  if (bind(listener, (const struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 4) != 0) {
    log_me("[%d]%s: cannot answer the rig's questions on %s: %s", __LINE__, __func__, address.sun_path,
           strerror(errno));
    close(listener);
    return;
  }
  if (L_UTILS_threadCreateSimpleThread("rig answers", RIGSERVE_pvThread, (void*)(intptr_t)listener) == 0) {
    close(listener);
    return;
  }
  log_me("[%d]%s: the rig's questions are answered on %s", __LINE__, __func__, address.sun_path);
}
