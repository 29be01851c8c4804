#pragma once
// The calling thread's last error number, as the system's procedures read it
// right after a failed platform call.

#include <cstdint>

using DWORD = std::uint32_t;

[[nodiscard]] DWORD GetLastError();
void SetLastError(DWORD error);
