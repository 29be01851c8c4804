// `cipherdesk-cli recrypt FILE...`: moves data onto the user's own key. Each
// file is decrypted with whatever opens it (a decrypt-only key, or the
// password given, with --compat where the platform wrote it) and encrypted
// again under the container's own exchange pair and our keystream in one
// pass through memory (recrypt_pass.h). The new file takes the old one's
// place only when the decryption is shown right (sense/plaintext_check.h),
// the new file decrypts to the same plaintext, and the old file is still
// the one that was read, unchanged; otherwise the file stays byte for byte
// and the run says why and what to try. --force puts what cannot be shown
// right in place too, keeping the original beside it. A file that fails is
// left as it was, and the run goes on.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/decryption_checks.h"
#include "cli/support/key_notes.h"
#include "cli/support/keystream_guess.h"
#include "cli/support/language.h"
#include "cli/support/recrypt_pass.h"
#include "cli/support/run_choices.h"
#include "cli/support/sensed_decryption.h"
#include "cli/support/shared_options.h"
#include "cli/support/terminal.h"
#include "crypto/cipher_procedures.h"
#include "format/key_header/first_bytes.h"
#include "format/key_header/sniffing.h"
#include "platform/kernel/destination_links.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"

namespace cipherdesk::cli {
namespace {

// Where --force keeps the original.
constexpr const char* kKeptSuffix = ".before-recrypt";

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file's folder and name, the file opened there without following a
// link, and its state now; nullopt after saying why not.
std::optional<CheckedFile> OpenChecked(const std::string& path) {
  CheckedFile file;
  file.path = path;
  // Walked from a folder opened once, as every path is: the folder the
  // file is replaced in is the one it was found in.
  kernel::WalkedPath walked = kernel::WalkPath(path, kernel::LastName::kKeep);
  if (walked.error != 0) {
    PrintMessage(CatalogId::kCannotInspectSource, {path, SystemReason(walked.error)});
    return std::nullopt;
  }
  if (!walked.entry) {
    PrintMessage(CatalogId::kCannotInspectSource, {path, SystemReason(ENOENT)});
    return std::nullopt;
  }
  if (!S_ISREG(walked.entry->st_mode) || walked.name == ".") {
    PrintMessage(CatalogId::kRecryptNotRegular, {path});
    return std::nullopt;
  }
  file.name = walked.name;
  file.folder = std::move(walked.folder);
  file.fd = kernel::OpenAtWithoutFollowing(file.folder.Get(), file.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file.fd.Valid() || ::fstat(file.fd.Get(), &file.status) != 0) {
    PrintMessage(errno == ELOOP ? CatalogId::kRecryptNotRegular : CatalogId::kCannotInspectSource,
                 {path, SystemReason(errno)});
    return std::nullopt;
  }
  if (!S_ISREG(file.status.st_mode)) {
    PrintMessage(CatalogId::kRecryptNotRegular, {path});
    return std::nullopt;
  }
  return file;
}

// Gives the checked file a second name beside it, exactly that file (its
// bytes, its rights), never replacing anything.
int KeepOriginal(const CheckedFile& file, const std::string& keptName) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.fd.Get());
  if (::linkat(AT_FDCWD, self, file.folder.Get(), keptName.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  if (!kernel::SyncToDisk(file.folder.Get())) return errno;
  return 0;
}

// The working folders that recrypt once kept beside a file, with the whole
// plaintext in them, and that a kill left behind: said, never removed,
// since only the user knows whether anything there is still wanted.
std::vector<std::string> EarlierWorkingFolders(int folder) {
  std::vector<std::string> found;
  const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return found;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(".cipherdesk-recrypt-") && name.size() == 26) found.emplace_back(name);
  }
  ::closedir(entries);
  return found;
}

enum class Result { kRecrypted, kAlreadyOwn, kFailed };

class Recrypter {
 public:
  Recrypter(const CommandOptions& options, const char* password) : options_(options), password_(password) {}

  Result Recrypt(const std::string& path) {
    std::optional<CheckedFile> file = OpenChecked(path);
    if (!file) return Result::kFailed;
    SayEarlierWorkingFolders(*file);
    const std::optional<std::vector<std::uint8_t>> start =
        key_header::ReadStart(file->fd.Get(), key_header::kHeaderRoom);
    if (!start) {
      PrintMessage(CatalogId::kCannotInspectSource, {path, SystemReason(errno)});
      return Result::kFailed;
    }
    const std::uint32_t blobLength = key_header::KeyBlobLength(*start);
    if (blobLength != 0 && password_ != nullptr) {
      PrintMessage(CatalogId::kKeyHeaderWithPassword, {path});
      return Result::kFailed;
    }
    if (blobLength == 0 && password_ == nullptr) {
      PrintMessage(CatalogId::kRecryptNeedsPassword, {path});
      return Result::kFailed;
    }
    KeystreamGuess guess;
    if (blobLength != 0 && start->size() >= 4 + std::size_t{blobLength}) {
      guess = GuessKeystream(std::span(start->data() + 4, blobLength));
      if (guess.opened && !guess.byDecryptOnlyKey) return Result::kAlreadyOwn;
    }
    SetUpKeys();

    RecryptPass pass = RunRecryptPass(*file, password_, DecryptionChoices(options_.compat));
    // Where the key cannot tell the keystream rule and this one showed no
    // sense, the other one may.
    bool otherRule = false;
    if (pass.outcome == RecryptPass::Outcome::kWritten && OtherRuleWorthTrying(guess.doubt, pass.verdict)) {
      RecryptPass other = RunRecryptPass(*file, nullptr, DecryptionChoices({}, ImportedAs(!guess.restarted)));
      if (other.outcome == RecryptPass::Outcome::kWritten && other.verdict.ruleShown) {
        pass = std::move(other);
        otherRule = true;
      }
    }
    switch (pass.outcome) {
      case RecryptPass::Outcome::kWritten:
        break;
      case RecryptPass::Outcome::kFailed:
        if (password_ == nullptr) HintAtMissingKey(start, path);
        return Result::kFailed;
      case RecryptPass::Outcome::kMismatch:
        PrintMessage(CatalogId::kRecryptMismatch, {path});
        return Result::kFailed;
      case RecryptPass::Outcome::kNoWorkspace:
        PrintMessage(CatalogId::kRecryptCannotWork, {path, SystemReason(pass.error)});
        return Result::kFailed;
    }
    if (otherRule && !options_.quiet) SayReadUnderOtherRule(guess, path);
    const bool shown = ShownRight(pass.verdict, blobLength != 0, guess);
    if (!shown && !options_.force) {
      SayWhyNotShown(pass.verdict, blobLength != 0, path);
      return Result::kFailed;
    }
    return PutInPlace(*file, *pass.content, !shown);
  }

 private:
  void SayEarlierWorkingFolders(const CheckedFile& file) {
    const std::string folder = kernel::FolderOf(file.path);
    if (!foldersLookedAt_.insert(folder).second) return;
    for (const std::string& name : EarlierWorkingFolders(file.folder.Get())) {
      PrintMessage(CatalogId::kRecryptEarlierWorkingFolder, {folder + "/" + name});
    }
  }

  // The key setup, once for the run and only when something is to be
  // written: the first encryption makes the pairs that are missing. A step
  // that failed on the way (a lookup that failed once) while the container
  // still ends up whole was only a warning, as for init; otherwise it is the
  // error, and the encryption that follows fails on it.
  void SetUpKeys() {
    if (keysSetUp_) return;
    keysSetUp_ = true;
    ConsoleMessageBox box({}, {options_.quiet, true});
    CipherProcedures(box).InitUser();
    box.Settle(KeyContainerReady());
  }

  // Whether nothing but the right key and rule gives such a plaintext. A
  // key-header's key is shown by its unwrapping; a password only by what it
  // decrypts to. The rule matters past the first chunk only.
  static bool ShownRight(const sense::Verdict& verdict, bool keyHeader, const KeystreamGuess& guess) {
    const bool keyShown = keyHeader || verdict.keyShown;
    const bool ruleShown = (keyHeader && guess.doubt == RuleDoubt::kNone) || verdict.ruleShown;
    return keyShown && ruleShown;
  }

  void SayWhyNotShown(const sense::Verdict& verdict, bool keyHeader, const std::string& path) const {
    const bool compat = options_.compat.Given();
    if (!keyHeader && verdict.sense == sense::Sense::kImplausible) {
      PrintMessage(compat ? CatalogId::kRecryptRandomWithCompat : CatalogId::kRecryptRandom, {path});
    } else if (!keyHeader && verdict.sense == sense::Sense::kFirstChunkOnly) {
      PrintMessage(compat ? CatalogId::kRecryptFirstChunkWithCompat : CatalogId::kRecryptFirstChunkWithoutCompat,
                   {path});
    } else {
      PrintMessage(CatalogId::kRecryptCannotShow, {path, path + kKeptSuffix});
    }
  }

  // The new file in the checked one's place, if it is still there and
  // unchanged; `keep`: the original stays beside it.
  Result PutInPlace(const CheckedFile& file, kernel::AtomicFile& content, bool keep) const {
    struct stat now {};
    const std::optional<kernel::FileIdentity> named = kernel::IdentityAt(file.folder.Get(), file.name.c_str());
    if (::fstat(file.fd.Get(), &now) != 0 || !SameState(file.status, now) || !named ||
        *named != kernel::FileIdentity{now.st_dev, now.st_ino}) {
      PrintMessage(CatalogId::kRecryptChanged, {file.path});
      return Result::kFailed;
    }
    const std::string keptName = file.name + kKeptSuffix;
    if (keep) {
      if (const int error = KeepOriginal(file, keptName); error != 0) {
        PrintMessage(error == EEXIST ? CatalogId::kRecryptKeptExists : CatalogId::kRecryptCannotKeep,
                     {file.path, file.path + kKeptSuffix, SystemReason(error)});
        return Result::kFailed;
      }
    }
    switch (content.Commit()) {
      case kernel::CommitResult::kDone:
        break;
      case kernel::CommitResult::kPlacedNotSynced:
        PrintMessage(CatalogId::kRecryptNotSynced, {file.path});
        break;
      case kernel::CommitResult::kChanged:
      case kernel::CommitResult::kNameTaken:
        if (keep) (void)::unlinkat(file.folder.Get(), keptName.c_str(), 0);
        PrintMessage(CatalogId::kRecryptChanged, {file.path});
        return Result::kFailed;
      case kernel::CommitResult::kFailed:
        if (keep) (void)::unlinkat(file.folder.Get(), keptName.c_str(), 0);
        PrintMessage(CatalogId::kRecryptCannotReplace, {file.path, SystemReason(content.Error())});
        return Result::kFailed;
    }
    if (keep) PrintMessage(CatalogId::kRecryptKeptOriginal, {file.path, file.path + kKeptSuffix});
    return Result::kRecrypted;
  }

  const CommandOptions& options_;
  const char* password_;
  bool keysSetUp_ = false;
  std::set<std::string> foldersLookedAt_;
};

std::size_t RecryptEach(const std::vector<std::string>& files, const CommandOptions& options,
                        const LoadedPassword& password);

}  // namespace

int RunRecrypt(const std::vector<std::string>& files, const CommandOptions& options) {
  if (options.compat.value && !options.password.Given()) {
    PrintMessage(CatalogId::kCompatNeedsPassword);
    return kExitUsage;
  }
  // Checked as any --compat is; each run is then told its rules.
  if (const int usage = CheckCompat(options.compat, false, options.password.Given(), true)) return usage;
  const LoadedPassword password =
      LoadPassword(options.password, false, options.terminal != nullptr ? *options.terminal : ControllingTerminal());
  if (password.status != kExitSuccess) return password.status;

  const KeyNotes notes(false, options.quiet);
  const std::size_t failed = RecryptEach(files, options, password);
  notes.Print();
  return failed == 0 ? kExitSuccess : kExitFailure;
}

namespace {

// Recrypts every file in turn and says how it went; the number that failed.
std::size_t RecryptEach(const std::vector<std::string>& files, const CommandOptions& options,
                        const LoadedPassword& password) {
  Recrypter recrypter(options, password.secret ? password.secret->c_str() : nullptr);
  std::size_t done = 0;
  std::size_t failed = 0;
  for (const std::string& file : files) {
    Result result = Result::kFailed;
    try {
      result = recrypter.Recrypt(file);
    } catch (...) {
      const MessageRoles roles{file, file};
      PrintCurrentException(&roles);
    }
    switch (result) {
      case Result::kRecrypted:
        ++done;
        if (!options.quiet) PrintMessage(CatalogId::kRecrypted, {file});
        break;
      case Result::kAlreadyOwn:
        ++done;
        if (!options.quiet) PrintMessage(CatalogId::kRecryptAlreadyOwn, {file});
        break;
      case Result::kFailed:
        ++failed;
        PrintMessage(CatalogId::kRecryptLeftAsItWas, {file});
        break;
    }
  }
  if (failed > 0 || (!options.quiet && files.size() > 1)) {
    PrintMessage(CatalogId::kRecryptSummary,
                 {std::to_string(done), std::to_string(files.size()), std::to_string(failed)});
  }
  return failed;
}

class RecryptCommand final : public Command {
 public:
  std::string_view Name() const override { return "recrypt"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpRecryptSummary,
            CatalogId::kHelpRecryptSteps,
            {{"cipherdesk-cli key import old.privblob && cipherdesk-cli recrypt *.EnCrypt", {}},
             {"cipherdesk-cli recrypt --compat windows --password-file pw old.bin", {}}},
            {CatalogId::kHelpRecryptCheckNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positionals("FILE", CatalogId::kHelpRecryptFiles, files_);
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, true, false);
    options.Flag("-f,--force", CatalogId::kHelpRecryptForce, options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  int Run() override { return RunRecrypt(files_, options_); }

 private:
  std::vector<std::string> files_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeRecryptCommand() { return std::make_unique<RecryptCommand>(); }

}  // namespace cipherdesk::cli
