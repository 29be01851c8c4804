#pragma once
// Microsoft's SIMPLEBLOB: a session key wrapped under an RSA public key.
//
//   offset 0   BLOBHEADER: bType = SIMPLEBLOB (1), bVersion = 2, reserved (2 bytes, 0),
//              aiKeyAlg (4 bytes little-endian, CALG_RC4 here)
//   offset 8   ALG_ID of the wrapping key (4 bytes little-endian, CALG_RSA_KEYX)
//   offset 12  the PKCS #1 v1.5 ciphertext of the key, byte-reversed
//              (little-endian), as long as the modulus

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/cryptoapi/cryptoapi.h"

namespace cipherdesk::cryptoapi {

inline constexpr std::size_t kSimpleBlobHeaderBytes = 12;

// Writes the header and the reversed ciphertext into `out`, which must hold
// kSimpleBlobHeaderBytes + bigEndianCiphertext.size() bytes.
void WriteSimpleBlob(ALG_ID keyAlg, std::span<const std::uint8_t> bigEndianCiphertext, BYTE* out);

// Checks the 12 header bytes field by field, in this order, with the error a
// Windows provider gives: short blob NTE_BAD_LEN, type NTE_BAD_TYPE, version
// NTE_BAD_VER, key algorithm NTE_BAD_ALGID, wrapping algorithm NTE_BAD_ALGID.
// The reserved field is not checked. 0 when all is well.
[[nodiscard]] DWORD CheckSimpleBlobHeader(std::span<const std::uint8_t> blob);

// The wrapped key in PKCS #1 (big-endian) byte order.
[[nodiscard]] std::vector<std::uint8_t> BigEndianWrappedKey(std::span<const std::uint8_t> blob);

}  // namespace cipherdesk::cryptoapi
