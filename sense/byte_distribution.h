#pragma once
// What one stretch of data (a 1000-byte chunk, or the last, shorter one)
// says of itself: random-looking, as RC4 output under a wrong key is, or
// showing the sense that data has.
//
// From 256 bytes on, the test is Pearson's chi-squared statistic of the
// byte counts against the uniform distribution. For uniform random bytes it
// has a mean of 255 and a standard deviation of about 22.6; in three million
// random chunks of 256, 500 and 1000 bytes it never left 158 to 409. A value
// below 100 or above 520, each more than 9 deviations out (a chance below
// 1e-18 for random data), is what data with sense gives: text and code lie
// far above (thousands), data spread too evenly to be chance far below.
// Compressed and encrypted data lie inside, as random data does.
//
// Below 256 bytes the counts are too few, and text is what can be told:
// printable ASCII with tabs and line ends, UTF-8 and code page 950
// characters. Random bytes are text in that sense with a chance of about
// 0.79 a byte (code page 950 takes most byte pairs), so a text of 96 bytes
// or more is shown (below 1e-9 for random data), a shorter one only
// plausible.

#include <cstddef>
#include <cstdint>
#include <span>

namespace cipherdesk::sense {

enum class ChunkLook {
  kShowsSense,     // no random data looks like this, except by a chance below 1e-9
  kPlausible,      // a short text, as random data may be now and then
  kRandomLooking,  // as random data looks (or compressed or encrypted data)
};

// Chi-squared bounds of random-looking data, and the length from which the
// statistic is used.
inline constexpr double kRandomLow = 100.0;
inline constexpr double kRandomHigh = 520.0;
inline constexpr std::size_t kCountedBytes = 256;
// The length from which a text is shown rather than plausible.
inline constexpr std::size_t kShownTextBytes = 96;

// Pearson's statistic of `bytes` against 256 equally likely values.
[[nodiscard]] double ChiSquared(std::span<const std::uint8_t> bytes);

// Whether all of `bytes` is text: printable ASCII, tab, line feed, form
// feed, carriage return, and well-formed UTF-8 or code page 950 characters.
[[nodiscard]] bool IsText(std::span<const std::uint8_t> bytes);

// The verdict on one stretch of data; empty data is plausible.
[[nodiscard]] ChunkLook LookOf(std::span<const std::uint8_t> bytes);

}  // namespace cipherdesk::sense
