/*
 * Runs a decryption whose plaintext passes through a watching stream on its way to the
 * destination, and turns the verdict on it into a warning or into the decision to read again under
 * the other keystream rule.
 */
#include "cli/support/sensed_decryption.h"

#include <utility>

#include "cli/support/console.h"
#include "crypto/procedure_state.h"

namespace cipherdesk::cli {

SensedDecryption DecryptSensed(ProcedureMessages& messages, std::unique_ptr<TStream> source,
                               std::unique_ptr<TStream> destination, const char* password,
                               const ProcedureChoices& choices,
                               const std::function<bool(const sense::Verdict&)>& accept, PlaintextDigest* digest) {
  // Declared before `procedures` so that it outlives it; the completion callback refers to it.
  sense::ConcurrentCheck check(kChunkSize);
  SensedDecryption outcome;
  CipherProcedures procedures(messages);
  outcome.done = procedures.DecryptStreams(std::move(source),
                                           std::make_unique<PlaintextWatch>(std::move(destination), check, digest),
                                           password, choices, [&] {
                                             // Stored before `accept` is asked, so a caller that
                                             // refuses still gets the verdict. If the run fails
                                             // before this step, `accept` is not called and the
                                             // verdict keeps its default.
                                             outcome.verdict = check.Finish();
                                             return !accept || accept(outcome.verdict);
                                           });
  return outcome;
}

void WarnOfVerdict(const sense::Verdict& verdict, const DecryptionFacts& facts) {
  const std::string& name = facts.sourceName;
  const bool compat = facts.compat != nullptr && facts.compat->Given();
  // Key-header data opened is opened with the right key: its unwrapping
  // checked that. What looks random there is the data's own, or the rule.
  switch (verdict.sense) {
    case sense::Sense::kImplausible:
      if (facts.passwordForm)
        PrintMessage(compat ? CatalogId::kSenseRandomWithCompat : CatalogId::kSenseRandomWithPassword, {name});
      return;
    case sense::Sense::kFirstChunkOnly:
      if (facts.passwordForm) {
        PrintMessage(compat ? CatalogId::kSenseFirstChunkWithCompat : CatalogId::kSenseFirstChunkWithoutCompat, {name});
      } else if (facts.doubt != RuleDoubt::kNone) {
        // Without any doubt about the rule nothing is said here, since no other rule could be
        // named as the cause.
        PrintMessage(
            facts.otherRuleTried ? CatalogId::kSenseFirstChunkEitherRule : CatalogId::kSenseFirstChunkOtherRuleUntried,
            {name});
      }
      return;
    case sense::Sense::kPlausible:
      // Plausible plaintext still earns a line when the key leaves the rule in real doubt and the
      // check did not settle it; a slight doubt passes silently.
      if (!facts.passwordForm && facts.doubt == RuleDoubt::kReal && !verdict.ruleShown) {
        PrintMessage(CatalogId::kSenseRuleUntold, {name});
      }
      return;
  }
}

bool OtherRuleWorthTrying(RuleDoubt doubt, const sense::Verdict& verdict) {
  if (verdict.ruleShown) return false;
  // For example, a slight doubt with a plausible verdict gives false and with kFirstChunkOnly
  // true, while a real doubt gives true for either, as long as the rule was not shown.
  return doubt == RuleDoubt::kReal || (doubt == RuleDoubt::kSlight && verdict.sense == sense::Sense::kFirstChunkOnly);
}

void SayReadUnderOtherRule(const KeystreamGuess& guess, const std::string& sourceName) {
  // `guess` holds what the key suggested, and the data was read the other way, so the message is
  // the opposite one: a restarted guess is reported as read continuous.
  PrintMessage(guess.restarted ? CatalogId::kReadAsContinuous : CatalogId::kReadAsRestarted, {sourceName});
}

}  // namespace cipherdesk::cli
