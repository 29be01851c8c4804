#pragma once
// A seam for tests: make file streams fail the way a full disk or a failing
// drive would, so that the "nothing was stored" and "nothing could be read"
// paths of the procedures can be exercised. The faults are process-wide and
// apply to every TFileStream; string streams are never affected. With no
// fault armed the streams behave normally; the check costs one relaxed
// atomic load per call. Only the test programs have the seam (see
// cmake/FaultSeams.cmake).

#include <cstdint>

namespace cipherdesk::toolkit {

// From now on, `bytes` more bytes reach files (summed over all file streams);
// the write that would go past them stores what still fits and then fails
// with ENOSPC, and so does every later one. While this is armed, file streams
// write through at once, so the failure surfaces in the TFileStream::Write
// that crossed the limit (it returns 0) and not later in a flush.
void FailFileWritesAfter(std::int64_t bytes);

// While set, every TFileStream::Read fails (returns 0).
void FailFileReads(bool fail);

// From now on, `bytes` more bytes come from files (summed over all file
// streams, read ahead or not); the read(2) that would go past them delivers
// what still fits, and every later one fails with EIO, as a failing drive
// would. A stream's Read shows the failure once its reader reaches it: a
// stream opened after this is armed gives exactly `bytes` bytes, then 0.
void FailFileReadsAfter(std::int64_t bytes);

// While set, syncing a file to the disk fails with EIO (Flush returns false).
void FailFileSyncs(bool fail);

void ClearStreamFaults();

}  // namespace cipherdesk::toolkit
