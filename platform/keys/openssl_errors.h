#pragma once
// Reading OpenSSL's error queue where a failure must be told apart from bad
// data: a key or backup that could not be read for lack of memory may be
// sound, and must not be called damaged.

namespace cipherdesk::cryptoapi {

// Whether the failure just met ran out of memory rather than met bad data.
// OpenSSL says so with ERR_R_MALLOC_FAILURE (or a system ENOMEM), or, when
// even its record of the error could not be kept, with nothing at all: bad
// data always leaves its reason. Empties the error queue.
[[nodiscard]] bool RanOutOfMemory();

// As RanOutOfMemory, but a failed fetch of an algorithm ("unsupported") and
// a random generator that could not be set up ("error instantiating drbg",
// which OpenSSL says instead when the memory for its cipher ran out) also
// count: for when every algorithm the failed call needed is known to be
// there, and no data it was given can make the generator fail.
[[nodiscard]] bool RanOutOfMemoryFetching();

}  // namespace cipherdesk::cryptoapi
