// Locks on shared resources, each held by one thread and nesting for it, so
// that a task may take a lock again inside its own hold. Ownership is kept by
// thread, so threads that are not tasks (all of them id 72) never mistake each
// other's hold for their own; waiting is a park like every other wait of the
// layer, so a task told to end leaves from here too.

#include "l_internal.h"

struct tag_MUTEX_INFO {
  // 0 free, 1 held, 2 held with a thread that may be waiting: a take and a
  // release without a waiter are one atomic step each, which matters to the
  // database's every read.
  std::atomic<U32> State;
  std::atomic<TASK> OwningTaskID;  // reported owner, 0 when free
  std::atomic<pthread_t> OwnerThread;  // set by the holder alone, cleared before it lets go
  std::atomic<U32> NestLevel;      // written by the holder alone
  pthread_mutex_t MutexStruct;     // guards the waits
  pthread_cond_t Cond;             // monotonic; signalled when released with a waiter
  std::atomic<void (*)(void)> pfnReleaseHook;
};
typedef tag_MUTEX_INFO MUTEX_INFO;

static std::atomic<MUTEX_INFO*> s_pMutexes{nullptr};  // index = id - 1

static MUTEX_INFO* MUTEX_pInfo(MUTEX id) {
  if (s_pMutexes == nullptr || id < 1 || id > nres) return nullptr;
  return &s_pMutexes[id - 1];
}

void MUTEX_Init(void) {
  MUTEX_INFO* table = new (std::nothrow) MUTEX_INFO[nres];
  if (table == nullptr) LSVC_vInitFailed(__FILE_NAME__, __LINE__, "mutex records");
  for (S32 i = 0; i < nres; i++) {
    table[i].State = 0;
    table[i].OwningTaskID = 0;
    table[i].OwnerThread = 0;
    table[i].NestLevel = 0;
    table[i].pfnReleaseHook = nullptr;
    pthread_mutex_init(&table[i].MutexStruct, nullptr);
    LSVC_vInitMonotonicCond(&table[i].Cond);
  }
  // Published whole: the log's own threads may already be reading.
  s_pMutexes.store(table, std::memory_order_release);
}

// Only the holder finds itself in OwnerThread: it is set after the take and
// cleared before the release, by the holder.
static BOOLEAN MUTEX_bHeldByMe(const MUTEX_INFO* m, pthread_t self) {
  return pthread_equal(m->OwnerThread.load(std::memory_order_relaxed), self) != 0;
}

static ERC MUTEX_Take(MUTEX id, BOOLEAN wait, const struct timespec* deadline) {
  MUTEX_INFO* m = MUTEX_pInfo(id);
  if (m == nullptr) return -lsMUTEX_INVALID;
  pthread_t self = pthread_self();
  if (MUTEX_bHeldByMe(m, self)) {
    m->NestLevel.store(m->NestLevel.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return -lsMUTEX_NESTED;
  }
  U32 expected = 0;
  S32 rc = 0;
  if (!m->State.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    if (!wait) return -lsMUTEX_BUSY;
    // Marked as waited for before parking, under the lock a release takes
    // to wake waiters: a release either comes after the mark and wakes the
    // park, or before it and leaves the mutex free to the exchange.
    pthread_mutex_lock(&m->MutexStruct);
    while (m->State.exchange(2, std::memory_order_acquire) != 0) {
      rc = LSVC_s32Park(&m->Cond, &m->MutexStruct, deadline);
      if (rc == RC_TIMEOUT) rc = -lsMUTEX_BUSY;
      if (rc != 0) break;
    }
    pthread_mutex_unlock(&m->MutexStruct);
  }
  if (rc == 0) {
    m->OwnerThread.store(self, std::memory_order_relaxed);
    m->OwningTaskID = L_TASK_GetID(0);
    m->NestLevel.store(1, std::memory_order_relaxed);
  }
  if (rc == LSVC_TERMINATED) TASK_vLeaveIfTerminated();
  return rc;
}

ERC L_MUTEX_Lock(MUTEX id) { return MUTEX_Take(id, FALSE, nullptr); }

ERC L_MUTEX_LockWait(MUTEX id) { return MUTEX_Take(id, TRUE, nullptr); }

ERC L_MUTEX_LockTime(MUTEX id, TICKS ticks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return MUTEX_Take(id, TRUE, &deadline);
}

// By the holder: the mutex becomes free, and every waiter rechecks (one
// that is leaving must not swallow the wake-up).
static void MUTEX_vFree(MUTEX_INFO* m) {
  m->NestLevel.store(0, std::memory_order_relaxed);
  m->OwnerThread.store(0, std::memory_order_relaxed);
  m->OwningTaskID = 0;
  if (m->State.exchange(0, std::memory_order_release) == 2) {
    pthread_mutex_lock(&m->MutexStruct);
    pthread_cond_broadcast(&m->Cond);
    pthread_mutex_unlock(&m->MutexStruct);
  }
}

ERC L_MUTEX_Unlock(MUTEX id) {
  MUTEX_INFO* m = MUTEX_pInfo(id);
  if (m == nullptr) return -lsMUTEX_INVALID;
  if (!MUTEX_bHeldByMe(m, pthread_self())) return -lsMUTEX_BUSY;
  const U32 nest = m->NestLevel.load(std::memory_order_relaxed);
  if (nest > 1) {
    m->NestLevel.store(nest - 1, std::memory_order_relaxed);
    return -lsMUTEX_NESTED;
  }
  MUTEX_vFree(m);
  if (void (*pfnHook)(void) = m->pfnReleaseHook.load()) pfnHook();
  return 0;
}

void L_MUTEX_vSetReleaseHook(MUTEX id, void (*pfnHook)(void)) {
  if (MUTEX_INFO* m = MUTEX_pInfo(id)) m->pfnReleaseHook = pfnHook;
}

S32 L_MUTEX_GetOwnerTaskID(MUTEX id) {
  MUTEX_INFO* m = MUTEX_pInfo(id);
  if (m == nullptr) return -lsMUTEX_INVALID;
  return m->OwningTaskID;
}

void MUTEX_vReleaseAllOfCaller(void) {
  if (s_pMutexes == nullptr) return;
  pthread_t self = pthread_self();
  for (MUTEX id = 1; id <= nres; id++) {
    MUTEX_INFO* m = &s_pMutexes[id - 1];
    if (!MUTEX_bHeldByMe(m, self)) continue;
    log_me("[%d]%s: released %s held by an ending task", __LINE__, __func__, get_mutex_name(id));
    MUTEX_vFree(m);
    if (void (*pfnHook)(void) = m->pfnReleaseHook.load()) pfnHook();
  }
}

void L_MUTEX_Debug(void) {
  if (s_pMutexes == nullptr) return;
  log_me("mutex information (%d total)", nres);
  for (MUTEX id = 1; id <= nres; id++) {
    MUTEX_INFO* m = &s_pMutexes[id - 1];
    const TASK owner = m->OwningTaskID;
    const U32 nest = m->NestLevel.load(std::memory_order_relaxed);
    log_me("  %02d %s: task #%d (%s) nest %d state %u", id, get_mutex_name(id), owner, get_task_name(owner),
           (int)nest, (unsigned)m->State.load());
  }
}
