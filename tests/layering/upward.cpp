// Compiled as part of the kernel layer: a header of the crypto layer above
// must not be found.
#include "crypto/cipher_procedures.h"

int LayeringProbeUpward() { return 0; }
