#include "cli/standard_streams.h"

namespace cipherdesk::cli {

bool UseStandardStreamsForDash() {
  // The file layer's option for "-" is not there yet. When it is, switch it
  // on here and return true; every check before this call (ciphertext and
  // binary plaintext kept off a terminal) already treats "-" as the
  // standard streams.
  return false;
}

}  // namespace cipherdesk::cli
