// Compiled as part of a layer above the toolkit: the toolkit's file engine is
// its own, and its headers must not be found.
#include "file_engine/read_ahead.h"

int LayeringProbeEngine() { return 0; }
