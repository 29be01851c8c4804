/*
 * Keeps one process-wide setting in an atomic, so threads may read it while another stores it.
 */
#include "platform/kernel/file_name_code_page.h"

#include <atomic>

namespace cipherdesk::kernel {
namespace {

std::atomic<FileNameCodePage> fileNameCodePage{FileNameCodePage::kCodePage950};

}  // namespace

void SetFileNameCodePage(FileNameCodePage codePage) noexcept {
  // Relaxed order is enough: the value publishes no other data.
  fileNameCodePage.store(codePage, std::memory_order_relaxed);
}

FileNameCodePage CurrentFileNameCodePage() noexcept { return fileNameCodePage.load(std::memory_order_relaxed); }

}  // namespace cipherdesk::kernel
