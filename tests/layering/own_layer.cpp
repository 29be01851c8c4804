// Compiled as part of the kernel layer: its own headers are in reach.
#include "platform/kernel/unique_fd.h"

int LayeringProbeOwn() { return cipherdesk::kernel::UniqueFd().Valid() ? 1 : 0; }
