/*
 * Each thread has its own number, zero until that thread sets one.
 */
#include "platform/kernel/last_error.h"

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }
