/*
 * Builds the choices a run hands to the procedures. Both directions take their RC4 key rules from
 * one mapping of --compat, except that an encryption for a platform recipient overrides it.
 */
#include "cli/support/run_choices.h"

namespace cipherdesk::cli {

cryptoapi::Rc4KeyRules CompatRules(const CompatChoice& compat) {
  if (!compat.value) return cryptoapi::kOwnRc4Rules;
  // Any value but "windows-base" ends up with the default provider's rules, so a newly accepted
  // value needs its own case here.
  return *compat.value == "windows-base" ? cryptoapi::kPlatformBaseRc4Rules : cryptoapi::kPlatformDefaultRc4Rules;
}

ProcedureChoices EncryptionChoices(const CompatChoice& compat, bool platformRecipient) {
  ProcedureChoices choices;
  choices.emptySource = true;
  choices.keystream =
      cryptoapi::KeystreamRules{platformRecipient ? cryptoapi::kPlatformDefaultRc4Rules : CompatRules(compat),
                                cryptoapi::ImportedKeystream::kAsUnwrapped};
  return choices;
}

ProcedureChoices DecryptionChoices(const CompatChoice& compat, cryptoapi::ImportedKeystream imported) {
  ProcedureChoices choices;
  choices.setUpKeys = false;
  choices.withoutKeyStore = true;
  choices.emptySource = true;
  choices.keystream = cryptoapi::KeystreamRules{CompatRules(compat), imported};
  return choices;
}

}  // namespace cipherdesk::cli
