#include "platform/kernel/error_codes.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LastError, IsKeptPerThread) {
  SetLastError(NTE_BAD_KEYSET);
  DWORD seenByOtherThread = 1;
  std::thread([&] {
    seenByOtherThread = GetLastError();
    SetLastError(NTE_NO_KEY);
  }).join();
  EXPECT_EQ(seenByOtherThread, 0u);
  EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

TEST(LastError, HoldsTheFullThirtyTwoBits) {
  SetLastError(0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 0xFFFFFFFFu);
  SetLastError(ERROR_MORE_DATA);
  EXPECT_EQ(GetLastError(), 234u);
}
