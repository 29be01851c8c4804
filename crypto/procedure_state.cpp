/*
 * Obtains the provider context a procedure runs in and gives up everything the procedure gathered,
 * with the keys and the hash destroyed before the context they belong to.
 */
#include "crypto/procedure_state.h"

#include "platform/kernel/wipe.h"

namespace cipherdesk {

void ProcedureState::CleanUp() {
  source.reset();
  destination.reset();
  keyBlob.reset();
  if (chunk) {
    // The chunk last held plaintext.
    kernel::WipeMemory(chunk.get(), kChunkSize);
    chunk.reset();
  }
  if (sessionKey != 0) {
    CryptDestroyKey(sessionKey);
    sessionKey = 0;
  }
  if (exchangeKey != 0) {
    CryptDestroyKey(exchangeKey);
    exchangeKey = 0;
  }
  if (hash != 0) {
    CryptDestroyHash(hash);
    hash = 0;
  }
  if (provider != 0) {
    CryptReleaseContext(provider, 0);
    provider = 0;
  }
}

bool AcquireProcedureContext(ProcedureState& state, const char* password, const ProcedureChoices& choices) {
  // Only a password run can do without a key container: with a null password the flags stay 0,
  // whatever withoutKeyStore says.
  const DWORD flags = choices.withoutKeyStore && password != nullptr ? CRYPT_VERIFYCONTEXT : 0;
  if (!CryptAcquireContextA(&state.provider, nullptr, choices.provider, PROV_RSA_FULL, flags)) return false;
  return !choices.keystream ||
         CryptSetProvParam(state.provider, PP_KEYSTREAM_RULES, reinterpret_cast<const BYTE*>(&*choices.keystream), 0);
}

}  // namespace cipherdesk
