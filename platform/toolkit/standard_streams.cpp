#include "platform/toolkit/standard_streams.h"

#include <atomic>

namespace cipherdesk::toolkit {
namespace {

std::atomic<bool> dashNamesStandardStreams{false};

}  // namespace

void SetDashNamesStandardStreams(bool on) noexcept { dashNamesStandardStreams.store(on, std::memory_order_relaxed); }

bool DashNamesStandardStreams() noexcept { return dashNamesStandardStreams.load(std::memory_order_relaxed); }

}  // namespace cipherdesk::toolkit
