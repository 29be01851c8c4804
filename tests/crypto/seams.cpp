#include "tests/crypto/seams.h"

#include "crypto/buffer_allocation_fault_seam.h"
#include "platform/cryptoapi/fault_injection_seam.h"
#include "platform/toolkit/stream_faults_seam.h"

namespace cipherdesk::testing {

void Arm(const Seam& seam) {
  switch (seam.kind) {
    case Seam::Kind::kNone:
      break;
    case Seam::Kind::kProvider:
      cryptoapi::InjectFault(seam.operation, seam.error, seam.skip, seam.once);
      break;
    case Seam::Kind::kAllocation:
      FailBufferAllocation(seam.skip);
      break;
    case Seam::Kind::kFileWrites:
      toolkit::FailFileWritesAfter(seam.bytes);
      break;
    case Seam::Kind::kFileReads:
      toolkit::FailFileReads(true);
      break;
    case Seam::Kind::kFileReadsAfter:
      toolkit::FailFileReadsAfter(seam.bytes);
      break;
    case Seam::Kind::kFileSyncs:
      toolkit::FailFileSyncs(true);
      break;
  }
}

void DisarmAllSeams() {
  cryptoapi::ClearFaults();
  ClearBufferAllocationFault();
  toolkit::ClearStreamFaults();
}

}  // namespace cipherdesk::testing
