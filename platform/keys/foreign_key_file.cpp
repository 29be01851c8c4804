#include "platform/keys/foreign_key_file.h"

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/keys/derivation_cost_check.h"
#include "platform/keys/little_endian.h"
#include "platform/keys/openssl_backend.h"
#include "platform/keys/openssl_errors.h"
#include "platform/keys/openssl_ptr.h"

namespace cipherdesk::cryptoapi {
namespace {

using Status = ForeignKeyReading::Status;

// Key blob types and their RSA magics.
constexpr std::uint8_t kPublicKeyBlob = 0x06;
constexpr std::uint8_t kPrivateKeyBlob = 0x07;
constexpr std::uint32_t kRsa1 = 0x31415352;  // "RSA1"
constexpr std::uint32_t kRsa2 = 0x32415352;  // "RSA2"
constexpr std::uint32_t kPvkMagic = 0xB0B5F11E;

std::string_view AsText(std::span<const std::uint8_t> content) {
  return {reinterpret_cast<const char*>(content.data()), content.size()};
}

bool IsKeyBlob(std::span<const std::uint8_t> content, std::uint8_t type, std::uint32_t magic) {
  return content.size() >= 16 && content[0] == type && content[1] == 2 &&
         GetLittleEndian32(content.data() + 8) == magic;
}

// The passphrase, asked of the source once whatever the decoders do.
struct PassphraseState {
  const PassphraseSource* source = nullptr;
  std::optional<SecretBytes> passphrase;
  bool asked = false;
  bool gaveUp = false;

  const SecretBytes* Get() {
    if (!asked) {
      asked = true;
      passphrase = (*source)();
      gaveUp = !passphrase;
    }
    return passphrase ? &*passphrase : nullptr;
  }
};

int GivePassphrase(char* buffer, std::size_t size, std::size_t* length, const OSSL_PARAM[], void* argument) {
  const SecretBytes* passphrase = static_cast<PassphraseState*>(argument)->Get();
  if (passphrase == nullptr || passphrase->size() > size) return 0;
  std::copy(passphrase->begin(), passphrase->end(), buffer);
  *length = passphrase->size();
  return 1;
}

bool HasPrivateHalf(EVP_PKEY* key) {
  BIGNUM* d = nullptr;
  const bool has = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d != nullptr;
  BN_clear_free(d);
  ERR_clear_error();
  return has;
}

// One decoding by OpenSSL of `inputType` ("MSBLOB", "PVK", "PEM", "DER").
ForeignKeyReading Decode(std::span<const std::uint8_t> content, const char* inputType, KeyFileForm form,
                         PassphraseState& passphrase) {
  ForeignKeyReading reading;
  reading.form = form;
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) {
    reading.status = Status::kDamaged;
    return reading;
  }
  EVP_PKEY* raw = nullptr;
  OSSL_DECODER_CTX* context =
      OSSL_DECODER_CTX_new_for_pkey(&raw, inputType, nullptr, nullptr, EVP_PKEY_KEYPAIR, backend->library, nullptr);
  bool decoded = false;
  if (context != nullptr && OSSL_DECODER_CTX_set_passphrase_cb(context, GivePassphrase, &passphrase) == 1) {
    const unsigned char* data = content.data();
    std::size_t left = content.size();
    decoded = OSSL_DECODER_from_data(context, &data, &left) == 1 && raw != nullptr;
  }
  OSSL_DECODER_CTX_free(context);
  if (!decoded) {
    EVP_PKEY_free(raw);
    const bool outOfMemory = RanOutOfMemory();
    if (passphrase.gaveUp) {
      reading.status = Status::kNoPassphrase;
    } else if (outOfMemory) {
      reading.status = Status::kOutOfMemory;
    } else {
      reading.status = passphrase.asked ? Status::kWrongPassphrase : Status::kDamaged;
    }
    return reading;
  }
  ERR_clear_error();
  if (EVP_PKEY_get_base_id(raw) == EVP_PKEY_RSA && !HasPrivateHalf(raw)) {
    EVP_PKEY_free(raw);
    reading.status = Status::kPublicOnly;
    return reading;
  }
  reading.key = RsaKeyPair::FromDecoded(raw, &reading.unusable, RsaKeyPair::kMinDecryptOnlyBits);
  if (reading.key) {
    reading.status = Status::kRead;
  } else if (reading.unusable.outOfMemory) {
    reading.status = Status::kOutOfMemory;
  } else {
    reading.status = reading.unusable.algorithm.empty() ? Status::kDamaged : Status::kUnusable;
  }
  return reading;
}

// An encrypted PKCS #8 block in PEM, read the way key backups are, so that
// its key derivation is looked at before it runs.
ForeignKeyReading DecodeEncryptedPem(std::string_view pem, PassphraseState& passphrase) {
  ForeignKeyReading reading;
  reading.form = KeyFileForm::kPem;
  // Looked at before the passphrase is asked for: a block that would cost
  // hours, or cannot be derived at all, is refused at once.
  if (const std::optional<RefusedDerivation> refused = FirstRefusedDerivation(pem)) {
    reading.status = Status::kTooCostly;
    reading.derivation = refused->cost;
    return reading;
  }
  const SecretBytes* secret = passphrase.Get();
  if (secret == nullptr) {
    reading.status = Status::kNoPassphrase;
    return reading;
  }
  const std::string_view text(reinterpret_cast<const char*>(secret->data()), secret->size());
  reading.key =
      RsaKeyPair::FromEncryptedPem(pem, text, &reading.unusable, &reading.derivation, RsaKeyPair::kMinDecryptOnlyBits);
  if (reading.key) {
    reading.status = Status::kRead;
  } else if (reading.derivation.kind != KeyDerivationCost::Kind::kNone) {
    reading.status = Status::kTooCostly;
  } else if (!reading.unusable.algorithm.empty()) {
    reading.status = Status::kUnusable;
  } else {
    reading.status = reading.unusable.outOfMemory ? Status::kOutOfMemory : Status::kWrongPassphrase;
  }
  return reading;
}

// An encrypted PKCS #8 structure in DER: its derivation is checked before
// the decoder runs it.
std::optional<ForeignKeyReading> RefuseCostlyDer(std::span<const std::uint8_t> content) {
  const OpenSslBackend* backend = Backend();
  const unsigned char* data = content.data();
  OpenSslPtr<X509_SIG> sealed(d2i_X509_SIG(nullptr, &data, static_cast<long>(content.size())));
  ERR_clear_error();
  if (!sealed || backend == nullptr) return std::nullopt;
  ForeignKeyReading reading;
  reading.form = KeyFileForm::kDer;
  const DerivationVerdict verdict = CheckDerivationCost(*sealed, backend->library, reading.derivation);
  if (verdict == DerivationVerdict::kTooCostly || verdict == DerivationVerdict::kMalformed) {
    ERR_clear_error();
    reading.status = Status::kTooCostly;
    return reading;
  }
  ERR_clear_error();
  return std::nullopt;
}

}  // namespace

KeyFileForm RecogniseKeyFile(std::span<const std::uint8_t> content) {
  if (IsKeyBlob(content, kPrivateKeyBlob, kRsa2)) return KeyFileForm::kPrivateKeyBlob;
  if (IsKeyBlob(content, kPublicKeyBlob, kRsa1)) return KeyFileForm::kPublicKeyBlob;
  if (content.size() >= 4 && GetLittleEndian32(content.data()) == kPvkMagic) return KeyFileForm::kPvk;
  if (AsText(content).find("-----BEGIN ") != std::string_view::npos) return KeyFileForm::kPem;
  if (!content.empty() && content[0] == 0x30) return KeyFileForm::kDer;  // an ASN.1 SEQUENCE
  return KeyFileForm::kUnrecognised;
}

const char* KeyFileFormName(KeyFileForm form) {
  switch (form) {
    case KeyFileForm::kPrivateKeyBlob:
      return "PRIVATEKEYBLOB";
    case KeyFileForm::kPublicKeyBlob:
      return "PUBLICKEYBLOB";
    case KeyFileForm::kPvk:
      return "PVK";
    case KeyFileForm::kPem:
      return "PEM";
    case KeyFileForm::kDer:
      return "DER";
    case KeyFileForm::kUnrecognised:
      break;
  }
  return "unrecognised";
}

ForeignKeyReading ReadForeignKey(std::span<const std::uint8_t> content, const PassphraseSource& source) {
  PassphraseState passphrase{&source, std::nullopt, false, false};
  const KeyFileForm form = RecogniseKeyFile(content);
  ForeignKeyReading reading;
  reading.form = form;
  switch (form) {
    case KeyFileForm::kPrivateKeyBlob:
      return Decode(content, "MSBLOB", form, passphrase);
    case KeyFileForm::kPvk:
      return Decode(content, "PVK", form, passphrase);
    case KeyFileForm::kPem: {
      const std::string_view text = AsText(content);
      if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos) {
        return DecodeEncryptedPem(text, passphrase);
      }
      if (text.find("PRIVATE KEY-----") == std::string_view::npos &&
          text.find("PUBLIC KEY-----") != std::string_view::npos) {
        reading.status = Status::kPublicOnly;
        return reading;
      }
      return Decode(content, "PEM", form, passphrase);
    }
    case KeyFileForm::kDer:
      if (std::optional<ForeignKeyReading> refused = RefuseCostlyDer(content)) return *refused;
      return Decode(content, "DER", form, passphrase);
    case KeyFileForm::kPublicKeyBlob:
      reading.status = Status::kPublicOnly;
      return reading;
    case KeyFileForm::kUnrecognised:
      break;
  }
  reading.status = Status::kUnrecognised;
  return reading;
}

}  // namespace cipherdesk::cryptoapi
