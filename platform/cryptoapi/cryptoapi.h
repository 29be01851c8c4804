#pragma once
// The cryptographic service provider: contexts on a user's key container, its
// RSA key pairs, RC4 session keys, MD5 hashes and SIMPLEBLOB key transport.
//
// Every function returns nonzero on success; on failure it returns 0 and sets
// the calling thread's last error (platform/kernel) to the reason. Handles
// are 32-bit table entries, never 0; an unknown or released handle fails with
// ERROR_INVALID_HANDLE. A successful call leaves the last error as it was.
// Null out-pointers fail with ERROR_INVALID_PARAMETER; an unsupported flag
// with NTE_BAD_FLAGS.
//
// One provider, PROV_RSA_FULL, answers both MS_DEF_PROV_A and no name. Key
// pairs are RSA-3072 (e = 65537) kept in a per-user key store
// ($XDG_DATA_HOME/cipherdesk/keys/<container>/{signature,exchange}.pem, see
// key_store.h); session keys are 128-bit RC4; hashes are MD5. A context may
// name one of two providers of ours that answer as the platform's own default
// or Base provider would (provider_names.h), for the platform's password data.
// CryptImportKey also opens blobs wrapped for the container's decrypt-only
// keys, the platform's way (blob_unwrapping.h). A caller that knows better
// sets a context's rules itself (CryptSetProvParam, PP_KEYSTREAM_RULES).
// CRYPT_VERIFYCONTEXT gives a context on no key container, for hashes and
// derived keys: it has no pairs, and opens no key header.
//
// Error numbers beyond the obvious ones:
//   CryptAcquireContextA  another provider name NTE_KEYSET_NOT_DEF, another type
//                         NTE_PROV_TYPE_NOT_DEF, an unsafe container name
//                         NTE_BAD_KEYSET_PARAM, a missing container NTE_BAD_KEYSET,
//                         CRYPT_NEWKEYSET on an existing one NTE_EXISTS, RC4 or MD5
//                         unavailable in OpenSSL NTE_PROVIDER_DLL_FAIL,
//                         CRYPT_VERIFYCONTEXT with a container name NTE_BAD_FLAGS
//   verify context        CryptGetUserKey, CryptGenKey of a pair and
//                         CryptImportKey of a SIMPLEBLOB NTE_BAD_KEYSET;
//                         CryptGetProvParam(PP_CONTAINER) NTE_BAD_KEYSET
//   CryptSetProvParam     another parameter NTE_BAD_TYPE, null data
//                         ERROR_INVALID_PARAMETER
//   store (any call)      a folder or pair file open to group/others, not ours
//                         or a symbolic link NTE_PERM; an unreadable or
//                         non-regular pair file NTE_KEYSET_ENTRY_BAD; a pair file
//                         holding a key that is not RSA or has under 2048 bits
//                         NTE_BAD_KEY (key_store.h keeps the reason); I/O NTE_FAIL
//   CryptImportKey        blob under 12 bytes NTE_BAD_LEN; no key of the
//                         container as long as the wrapped key NTE_BAD_LEN;
//                         unwrapping fails or yields a key of another length
//                         NTE_BAD_DATA; a PUBLICKEYBLOB (recipient_key.h) of
//                         another version NTE_BAD_VER, not CALG_RSA_KEYX
//                         NTE_BAD_ALGID, not exactly an RSA public key NTE_BAD_DATA
//   CryptExportKey        under an imported public key of fewer than 2048
//                         bits NTE_BAD_KEY

#include <cstdint>

#include "platform/kernel/error_codes.h"
#include "platform/kernel/last_error.h"

using BOOL = int;
using BYTE = std::uint8_t;
using ALG_ID = std::uint32_t;
using HCRYPTPROV = std::uint32_t;
using HCRYPTKEY = std::uint32_t;
using HCRYPTHASH = std::uint32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Provider
inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr const char* MS_DEF_PROV_A = "Microsoft Base Cryptographic Provider v1.0";

// CryptAcquireContextA flags
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
inline constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
inline constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;

// CryptGetProvParam
inline constexpr DWORD PP_CONTAINER = 6;
// CryptSetProvParam, the port's own: pbData points to a
// cipherdesk::cryptoapi::KeystreamRules (key_rules.h).
inline constexpr DWORD PP_KEYSTREAM_RULES = 0x80000001;

// Key specs, which double as ALG_IDs for CryptGenKey
inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;

// Algorithms
inline constexpr ALG_ID CALG_MD5 = 0x00008003;
inline constexpr ALG_ID CALG_RC4 = 0x00006801;
inline constexpr ALG_ID CALG_RSA_SIGN = 0x00002400;
inline constexpr ALG_ID CALG_RSA_KEYX = 0x0000A400;

// Key flags
inline constexpr DWORD CRYPT_EXPORTABLE = 0x00000001;

// Key blobs
inline constexpr DWORD SIMPLEBLOB = 0x1;
inline constexpr BYTE CUR_BLOB_VERSION = 2;

// CryptGetHashParam
inline constexpr DWORD HP_ALGID = 0x0001;
inline constexpr DWORD HP_HASHVAL = 0x0002;
inline constexpr DWORD HP_HASHSIZE = 0x0004;

[[nodiscard]] BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider,
                                        DWORD dwProvType, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
[[nodiscard]] BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
[[nodiscard]] BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);

[[nodiscard]] BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
[[nodiscard]] BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey);
[[nodiscard]] BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags,
                                  HCRYPTKEY* phKey);
BOOL CryptDestroyKey(HCRYPTKEY hKey);

[[nodiscard]] BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                                  DWORD* pdwDataLen);
[[nodiscard]] BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey,
                                  DWORD dwFlags, HCRYPTKEY* phKey);

[[nodiscard]] BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
[[nodiscard]] BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
[[nodiscard]] BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
BOOL CryptDestroyHash(HCRYPTHASH hHash);

// RC4 in place. The keystream of one of our keys runs on from one call to
// the next, whatever the final flag says; a key made under the platform's
// rules starts it again after a call with Final = TRUE, as the platform's
// providers do. A new handle starts at its beginning.
[[nodiscard]] BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                                DWORD* pdwDataLen, DWORD dwBufLen);
[[nodiscard]] BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                                DWORD* pdwDataLen);
