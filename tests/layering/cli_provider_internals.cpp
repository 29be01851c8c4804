// Compiled as part of the command line: the provider's insides (its handle
// table here) are the provider's own, and their headers must not be found.
#include "platform/cryptoapi/handle_table.h"

int LayeringProbeCliProvider() { return 0; }
