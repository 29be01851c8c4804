#pragma once
// The working state of one encryption or decryption call. Everything starts
// empty and belongs to the call; CleanUp releases what is held, in the one
// order every procedure keeps, and runs again harmlessly from the destructor
// when an error raised mid-way leaves the procedure.

#include <cstddef>
#include <memory>

#include "crypto/buffer_allocation.h"
#include "crypto/procedure_choices.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

namespace cipherdesk {

inline constexpr DWORD kChunkSize = 1000;

// A NUL-terminated argument (a path, a text) as a byte string; null is the
// empty text, which names no file.
inline ByteString TextOf(const char* path) { return path != nullptr ? ByteString(path) : ByteString(); }

struct ProcedureState {
  std::unique_ptr<TStream> source;
  std::unique_ptr<TStream> destination;
  Buffer keyBlob;
  DWORD keyBlobLength = 0;
  Buffer chunk;
  HCRYPTKEY sessionKey = 0;
  HCRYPTKEY exchangeKey = 0;
  HCRYPTHASH hash = 0;
  HCRYPTPROV provider = 0;
  bool result = false;

  ProcedureState() = default;
  ProcedureState(const ProcedureState&) = delete;
  ProcedureState& operator=(const ProcedureState&) = delete;
  ~ProcedureState() { CleanUp(); }

  void CleanUp();
};

// The procedure's provider context, acquired as the choices say: on the
// default container, or on none for a password where no key store is to
// be used, with the keystream rules the caller chose. False when it cannot
// be had; the procedure shows its own message.
[[nodiscard]] bool AcquireProcedureContext(ProcedureState& state, const char* password,
                                           const ProcedureChoices& choices);

}  // namespace cipherdesk
