#include "platform/widgets/font_config_preload.h"

#include <fontconfig/fontconfig.h>

#include "platform/kernel/worker_thread.h"

namespace cipherdesk::widgets {

// Without a thread to spare, Qt reads the configuration itself when it first
// needs a font, as it would have anyway.
FontConfigPreload::FontConfigPreload() : reader_(kernel::StartWorkerThread([] { (void)FcInit(); })) {}

FontConfigPreload::~FontConfigPreload() {
  if (reader_ && reader_->joinable()) reader_->join();
}

}  // namespace cipherdesk::widgets
