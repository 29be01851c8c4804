#pragma once
// The kind of data a start of plaintext is, as file(1) tells it: libmagic,
// its library, over a buffer in memory. The one place that talks to
// libmagic. It is asked with the checks that parse deeper than the magic
// rules turned off (compressed content is not unpacked, nor documents,
// archives, ELF files, JSON or CSV parsed): the plaintext may be anyone's.

#include <cstdint>
#include <span>
#include <string>

namespace cipherdesk::sense {

// The MIME type libmagic gives `start` ("application/gzip", "text/plain",
// "application/octet-stream" for data it does not know); empty when
// libmagic or its database cannot be used.
[[nodiscard]] std::string MimeTypeOf(std::span<const std::uint8_t> start);

// What a kind means for the check. A compressed or encrypted kind's content
// looks random after its header, as a wrong key's output does; of those, a
// kind told by a long signature is told by libmagic from random bytes with a
// chance below about one in 50,000 (gzip's two bytes and its method byte are
// the shortest), others (MPEG audio frames) with a chance of one in a few
// thousand.
struct KindFacts {
  bool randomContent = false;  // compressed or encrypted content is to be expected
  bool longSignature = false;  // the start alone tells it from random bytes
};

[[nodiscard]] KindFacts FactsOf(const std::string& mimeType);

}  // namespace cipherdesk::sense
