// CryptEncrypt and CryptDecrypt: RC4 in place. This is the program's hot
// loop (1000-byte chunks, over whole files), so a call costs one table lookup
// and no allocation.

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"

using namespace cipherdesk::cryptoapi;

namespace {

// Under our own keys the final flag changes nothing: the keystream runs on,
// so consecutive chunks are never enciphered with the same keystream. Keys
// made under the platform's rules start it again after a final call, as the
// platform's providers do.
DWORD Transform(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                const DWORD* bufferBytes) {
  const std::shared_ptr<SessionKey> key = Handles().Find<SessionKey>(hKey);
  if (!key) return Handles().Find<PairKey>(hKey) ? NTE_BAD_KEY : ERROR_INVALID_HANDLE;
  if (hHash != 0) return NTE_BAD_HASH;  // no hashing alongside
  if (dwFlags != 0) return NTE_BAD_FLAGS;
  if (pdwDataLen == nullptr || (pbData == nullptr && *pdwDataLen != 0)) return ERROR_INVALID_PARAMETER;
  if (bufferBytes != nullptr && *pdwDataLen > *bufferBytes) return ERROR_MORE_DATA;
  // RC4 output is as long as its input: *pdwDataLen stays as it is.
  return key->Apply({pbData, *pdwDataLen}, final != FALSE) ? 0 : NTE_FAIL;
}

}  // namespace

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen) {
  return RunOperation("CryptEncrypt",
                      [&] { return Transform(hKey, hHash, Final, dwFlags, pbData, pdwDataLen, &dwBufLen); });
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen) {
  return RunOperation("CryptDecrypt",
                      [&] { return Transform(hKey, hHash, Final, dwFlags, pbData, pdwDataLen, nullptr); });
}
