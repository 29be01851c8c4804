#pragma once
// Threads that work for the one running a procedure: they take no
// asynchronous signal, so Ctrl+C and its kind keep reaching the thread whose
// handlers clean up after an interrupt.

#include <functional>
#include <optional>
#include <thread>

namespace cipherdesk::kernel {

// Runs `body` on a new thread that blocks every signal except those a fault
// raises. nullopt when no thread can be made; the caller then does the work
// itself.
[[nodiscard]] std::optional<std::thread> StartWorkerThread(std::function<void()> body) noexcept;

}  // namespace cipherdesk::kernel
