#pragma once
// A decryption with the check for sense watching its plaintext
// (sense/plaintext_check.h), and what the command line then says of it.

#include <functional>
#include <memory>
#include <string>

#include "cli/support/compat_option.h"
#include "cli/support/keystream_guess.h"
#include "cli/support/plaintext_watch.h"
#include "crypto/cipher_procedures.h"
#include "sense/plaintext_check.h"

namespace cipherdesk::cli {

// Says nothing: for runs that only look.
class SilentMessages final : public ProcedureMessages {
 public:
  void Show(const messages::Message& /*message*/) override {}
};

struct SensedDecryption {
  bool done = false;  // the procedure completed, and `accept` took it
  sense::Verdict verdict;
};

// Decrypts `source` into `destination` (null: nowhere) with `choices`. At
// the completion step, with every chunk through, `accept` gets the verdict
// and says whether the run is done (a caller commits its destination
// there); without it the run is done. What the streams raise goes on.
[[nodiscard]] SensedDecryption DecryptSensed(ProcedureMessages& messages, std::unique_ptr<TStream> source,
                                             std::unique_ptr<TStream> destination, const char* password,
                                             const ProcedureChoices& choices,
                                             const std::function<bool(const sense::Verdict&)>& accept = {},
                                             PlaintextDigest* digest = nullptr);

// What is known of the data besides its plaintext, for naming the causes.
struct DecryptionFacts {
  std::string sourceName;
  bool passwordForm = false;
  const CompatChoice* compat = nullptr;  // the password mode's --compat
  RuleDoubt doubt = RuleDoubt::kNone;    // the key-header form's keystream rule
  bool otherRuleTried = false;           // and the other rule did no better
};

// The one warning line the verdict calls for, if any, naming the likely
// causes; nothing for a plausible decryption. The outcome stays as it is.
void WarnOfVerdict(const sense::Verdict& verdict, const DecryptionFacts& facts);

// Whether key-header data is worth reading again under the other keystream
// rule: where the key's doubt is real and the rule was not shown right, or
// slight and only the first chunk made sense.
[[nodiscard]] bool OtherRuleWorthTrying(RuleDoubt doubt, const sense::Verdict& verdict);

// Says that the data was read under the other rule than its key suggests.
void SayReadUnderOtherRule(const KeystreamGuess& guess, const std::string& sourceName);

}  // namespace cipherdesk::cli
