// Compiled as part of the command line: it writes and reads files through
// the toolkit's streams, and the streams' engine must not be found.
#include "file_engine/read_ahead.h"

int LayeringProbeCliEngine() { return 0; }
