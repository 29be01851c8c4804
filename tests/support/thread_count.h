#pragma once
// How many threads this process runs, for tests that check that the file
// streams' threads end with their streams.

namespace cipherdesk::testing {

// The threads the kernel lists for this process now.
[[nodiscard]] int ThreadsOfThisProcess();

// The thread count once it has come back to `expected`, or whatever it is
// after a few seconds of waiting: a joined thread leaves the kernel's list a
// moment after its join returned.
[[nodiscard]] int ThreadsSettlingAt(int expected);

}  // namespace cipherdesk::testing
