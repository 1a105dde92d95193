#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_tasks.h"

namespace {

TEST(ResourceMutex, NestsForItsOwner) {
  const MUTEX m = RES_GDC0;
  EXPECT_EQ(0, L_MUTEX_Lock(m));
  EXPECT_EQ(-lsMUTEX_NESTED, L_MUTEX_LockWait(m));
  EXPECT_EQ(MAINTHREAD_ID, L_MUTEX_GetOwnerTaskID(m));
  EXPECT_EQ(-lsMUTEX_NESTED, L_MUTEX_Unlock(m));
  EXPECT_EQ(0, L_MUTEX_Unlock(m));
  EXPECT_EQ(0, L_MUTEX_GetOwnerTaskID(m));
  EXPECT_EQ(-lsMUTEX_BUSY, L_MUTEX_Unlock(m)) << "not held any more";
}

TEST(ResourceMutex, OthersAreRefusedUntilTheOwnerReleases) {
  const MUTEX m = RES_GDC1;
  const SEMA release = SEMA_GDC2;
  ASSERT_EQ(0, TEST_StartTask(42, [&] {
    EXPECT_EQ(0, L_MUTEX_Lock(m));
    L_SEMA_Wait(release);
    EXPECT_EQ(0, L_MUTEX_Unlock(m));
  }));
  while (L_MUTEX_GetOwnerTaskID(m) != 42) L_CLOCK_Sleep(1);
  EXPECT_EQ(-lsMUTEX_BUSY, L_MUTEX_Unlock(m));
  EXPECT_EQ(42, L_MUTEX_GetOwnerTaskID(m));
  EXPECT_EQ(-lsMUTEX_BUSY, L_MUTEX_Lock(m));
  U64 start = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(-lsMUTEX_BUSY, L_MUTEX_LockTime(m, 50));
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - start, 50u);

  L_SEMA_Signal(release);
  EXPECT_EQ(0, L_MUTEX_LockWait(m));
  EXPECT_EQ(0, L_MUTEX_Unlock(m));
  EXPECT_TRUE(TEST_bJoinTask(42));
}

// Threads that queue for the lock all get it in turn and never hold it
// together: a release that missed a waiter would leave this hanging, one
// that let two in would lose counts.
TEST(ResourceMutex, WaitersTakeTurnsAndAllGetIn) {
  const MUTEX m = RES_GDC4;
  constexpr int kThreads = 4, kRounds = 20000;
  long counter = 0;
  std::atomic<int> inside{0}, overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      for (int k = 0; k < kRounds; k++) {
        ASSERT_EQ(0, L_MUTEX_LockWait(m));
        if (inside.fetch_add(1) != 0) overlaps++;
        const bool bNest = k % 64 == 0;
        const ERC nested = bNest ? L_MUTEX_LockWait(m) : -lsMUTEX_NESTED;
        counter++;
        const ERC unnested = bNest ? L_MUTEX_Unlock(m) : -lsMUTEX_NESTED;
        EXPECT_EQ(-lsMUTEX_NESTED, nested);
        EXPECT_EQ(-lsMUTEX_NESTED, unnested);
        inside--;
        ASSERT_EQ(0, L_MUTEX_Unlock(m));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ((long)kThreads * kRounds, counter);
  EXPECT_EQ(0, L_MUTEX_GetOwnerTaskID(m));
}

TEST(ResourceMutex, InvalidIdsAreRefused) {
  EXPECT_EQ(-lsMUTEX_INVALID, L_MUTEX_Lock(0));
  EXPECT_EQ(-lsMUTEX_INVALID, L_MUTEX_Lock(nres + 1));
  EXPECT_EQ(-lsMUTEX_INVALID, L_MUTEX_Unlock(118));
  EXPECT_EQ(-lsMUTEX_INVALID, L_MUTEX_GetOwnerTaskID(0));
}

// Two threads that are not tasks both report id 72; the second must not
// think it already holds what the first took.
TEST(ResourceMutex, ThreadsThatAreNotTasksDoNotShareAHold) {
  const MUTEX m = RES_GDC3;
  ASSERT_EQ(0, L_MUTEX_Lock(m));
  std::atomic<ERC> other{1};
  std::thread t([&] { other = L_MUTEX_Lock(m); });
  t.join();
  EXPECT_EQ(-lsMUTEX_BUSY, other.load());
  EXPECT_EQ(0, L_MUTEX_Unlock(m));
}

}  // namespace
