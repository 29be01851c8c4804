#include "file_engine/io_thread.h"

#include <new>

namespace cipherdesk::toolkit::detail {

std::unique_ptr<char[]> AllocateIoBuffers() noexcept {
  return std::unique_ptr<char[]>(new (std::nothrow) char[kIoBuffers * kIoBufferBytes]);
}

}  // namespace cipherdesk::toolkit::detail
