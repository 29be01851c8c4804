#include "platform/cryptoapi/simple_blob.h"

#include <algorithm>

#include "platform/keys/little_endian.h"

namespace cipherdesk::cryptoapi {
void WriteSimpleBlob(ALG_ID keyAlg, std::span<const std::uint8_t> bigEndianCiphertext, BYTE* out) {
  out[0] = static_cast<BYTE>(SIMPLEBLOB);
  out[1] = CUR_BLOB_VERSION;
  out[2] = 0;
  out[3] = 0;
  PutLittleEndian32(keyAlg, out + 4);
  PutLittleEndian32(CALG_RSA_KEYX, out + 8);
  std::reverse_copy(bigEndianCiphertext.begin(), bigEndianCiphertext.end(), out + kSimpleBlobHeaderBytes);
}

DWORD CheckSimpleBlobHeader(std::span<const std::uint8_t> blob) {
  if (blob.size() < kSimpleBlobHeaderBytes) return NTE_BAD_LEN;
  if (blob[0] != SIMPLEBLOB) return NTE_BAD_TYPE;
  if (blob[1] != CUR_BLOB_VERSION) return NTE_BAD_VER;
  if (GetLittleEndian32(blob.data() + 4) != CALG_RC4) return NTE_BAD_ALGID;
  if (GetLittleEndian32(blob.data() + 8) != CALG_RSA_KEYX) return NTE_BAD_ALGID;
  return 0;
}

std::vector<std::uint8_t> BigEndianWrappedKey(std::span<const std::uint8_t> blob) {
  const auto body = blob.subspan(kSimpleBlobHeaderBytes);
  return {body.rbegin(), body.rend()};
}

}  // namespace cipherdesk::cryptoapi
