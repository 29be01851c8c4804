#pragma once
// A seam for tests: make AtomicFile write through a named temporary file, as
// it does on a file system without unnamed files, so that both ways are
// tested on any machine. Only the test programs have the switch (see
// cmake/FaultSeams.cmake); atomic_file_seam_unarmed.cpp answers everywhere
// else.

namespace cipherdesk::kernel {

// While set, AtomicFile::Open makes a named temporary file.
void ForceNamedTemporaryFilesForTesting(bool force);

// What AtomicFile asks: always false outside the tests.
[[nodiscard]] bool NamedTemporaryFilesForced() noexcept;

}  // namespace cipherdesk::kernel
