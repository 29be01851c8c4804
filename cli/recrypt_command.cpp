// `cipherdesk-cli recrypt FILE...`: moves data onto the user's own key. Each
// file is decrypted with whatever opens it (a decrypt-only key, or the
// password given, with --compat where the platform wrote it), encrypted
// again under the container's own exchange pair and our keystream, and the
// new file is decrypted and compared before it takes the old one's place
// atomically. A file that fails is left as it was, and the run goes on.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/form_sniffing.h"
#include "cli/key_notes.h"
#include "cli/language.h"
#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/cryptoapi/key_backup.h"
#include "platform/cryptoapi/unnamed_provider.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/interrupt_cleanup.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

// A private folder beside the file for the plaintext, the new ciphertext and
// its check, so that the new file is renamed into place on the same file
// system. Gone, with all it holds, on every way out, an interrupt included:
// the plaintext never outlives the run.
class WorkFolder {
 public:
  // Makes the folder, opens it, then registers it and its file names for cleanup. On failure it
  // returns nothing and leaves errno in `error`. If the folder was made but cannot be opened,
  // `work` already owns it and its destructor removes it again.
  static std::optional<WorkFolder> MakeBeside(const std::string& file, int& error) {
    // The folder part of the name: `a` gives `.`, `dir/a` gives `dir`, and `/a` gives `/`, where
    // cutting at slash 0 would leave an empty path.
    const std::size_t slash = file.rfind('/');
    const std::string parentPath = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    std::string path = parentPath + "/.cipherdesk-recrypt-XXXXXX";
    kernel::UniqueFd parent = kernel::OpenFile(parentPath.c_str(), O_RDONLY | O_DIRECTORY);
    if (!parent.Valid() || ::mkdtemp(path.data()) == nullptr) {  // 0700
      error = errno;
      return std::nullopt;
    }
    WorkFolder work(std::move(path), std::move(parent));
    work.folder_ = kernel::OpenFile(work.path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (!work.folder_.Valid()) {
      error = errno;
      return std::nullopt;
    }
    // Slot 0 is the folder and slots 1 to 3 are its files, in the order of kFiles. The names are
    // registered before any of the files exists, so an interrupt in the middle of a procedure
    // finds them already listed.
    work.slots_[0] = kernel::RegisterTemporaryFolder(work.parent_.Get(), work.Name().c_str());
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      work.slots_[i + 1] = kernel::RegisterTemporaryFile(work.folder_.Get(), kFiles[i]);
    }
    return work;
  }
  // Ownership moves with the path. The source's path is cleared explicitly, because a moved-from
  // string has no promised value and the source's destructor would otherwise delete the folder
  // still in use.
  WorkFolder(WorkFolder&& other) noexcept
      : path_(std::move(other.path_)), parent_(std::move(other.parent_)), folder_(std::move(other.folder_)) {
    std::copy(std::begin(other.slots_), std::end(other.slots_), std::begin(slots_));
    std::fill(std::begin(other.slots_), std::end(other.slots_), -1);
    other.path_.clear();
  }
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (path_.empty()) return;
    // Gone first, then forgotten: nobody else makes names in a private folder.
    if (folder_.Valid()) {
      // Results are ignored because a name may be absent: a run that stopped early never made it,
      // and after a successful rename `new` is gone. The files go before the folder, as
      // AT_REMOVEDIR removes only an empty one.
      for (const char* name : kFiles) (void)::unlinkat(folder_.Get(), name, 0);
    }
    (void)::unlinkat(parent_.Get(), Name().c_str(), AT_REMOVEDIR);
    for (const int slot : slots_) kernel::ForgetRegistration(slot);
  }

  [[nodiscard]] std::string Path(const char* name) const { return path_ + "/" + name; }

  static constexpr const char* kPlain = "plain";
  static constexpr const char* kNew = "new";
  static constexpr const char* kCheck = "check";

 private:
  static constexpr const char* kFiles[] = {kPlain, kNew, kCheck};

  WorkFolder(std::string path, kernel::UniqueFd parent) : path_(std::move(path)), parent_(std::move(parent)) {}
  [[nodiscard]] std::string Name() const { return path_.substr(path_.rfind('/') + 1); }

  std::string path_;
  kernel::UniqueFd parent_;
  kernel::UniqueFd folder_;
  // One slot for the folder plus one for each name in kFiles; a further name there needs a further
  // slot here.
  int slots_[4] = {-1, -1, -1, -1};
};

// Device and inode notice a file put in the old one's place, size and modification time notice a
// write into the same file.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Compares in blocks of 64 KiB. A difference in length shows as unequal counts: with 100000 and
// 100001 bytes the first blocks match at 65536, then 34464 meets 34465. A file that cannot be
// opened or read counts as different, so doubt never leads to a replacement.
bool SameContent(const std::string& a, const std::string& b) {
  const kernel::UniqueFd first = kernel::OpenFile(a.c_str(), O_RDONLY);
  const kernel::UniqueFd second = kernel::OpenFile(b.c_str(), O_RDONLY);
  if (!first.Valid() || !second.Valid()) return false;
  std::vector<char> left(64 * 1024);
  std::vector<char> right(left.size());
  for (;;) {
    const ssize_t got = kernel::ReadFull(first.Get(), left.data(), left.size());
    const ssize_t other = kernel::ReadFull(second.Get(), right.data(), right.size());
    if (got < 0 || got != other) return false;
    if (got == 0) return true;
    if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) return false;
  }
}

// Returns at most 2064 bytes (4 + 2048 + 12), and fewer for a shorter file. O_NONBLOCK keeps the
// open from hanging if a pipe has taken the file's place since it was inspected.
std::optional<std::vector<std::uint8_t>> FirstBytesOf(const std::string& path) {
  const kernel::UniqueFd fd = kernel::OpenFile(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd.Valid()) return std::nullopt;
  std::vector<std::uint8_t> bytes(4 + 16384 / 8 + 12);
  const ssize_t got = kernel::ReadFull(fd.Get(), bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// kAlreadyOwn counts as done, not as a failure: such a file needs no work and is not touched.
enum class Result { kRecrypted, kAlreadyOwn, kFailed };

// Takes one file at a time through the whole change. It keeps a reference to the options and a
// bare pointer to the password, so both must outlive it.
class Recrypter {
 public:
  Recrypter(const CommandOptions& options, const char* password) : options_(options), password_(password) {}

  // The checks that need no work folder come first, then decrypt, encrypt, decrypt again and
  // compare. The original is only read until the rename, so an earlier return leaves it as it was,
  // and the work folder's destructor clears away what was made.
  Result One(const std::string& file) {
    struct stat before {};
    if (::lstat(file.c_str(), &before) != 0) {
      Tell(Say::kCannotInspectSource, {file, SystemReason(errno)});
      return Result::kFailed;
    }
    if (!S_ISREG(before.st_mode)) {
      Tell(Say::kRecryptNotRegular, {file});
      return Result::kFailed;
    }
    const std::optional<std::vector<std::uint8_t>> start = FirstBytesOf(file);
    if (!start) {
      Tell(Say::kCannotInspectSource, {file, SystemReason(errno)});
      return Result::kFailed;
    }
    const std::uint32_t blobLength = KeyBlobLength(*start);
    // A key header and a password exclude each other, and one of them is needed: a blob length of
    // 0 means the data has no key header and only a password can open it.
    if (blobLength != 0 && password_ != nullptr) {
      Tell(Say::kKeyHeaderWithPassword, {file});
      return Result::kFailed;
    }
    if (blobLength == 0 && password_ == nullptr) {
      Tell(Say::kRecryptNeedsPassword, {file});
      return Result::kFailed;
    }
    // Stops before any plaintext is written when the user's own pair already opens the file.
    if (blobLength != 0 && OpenedByOwnPair(*start, blobLength)) return Result::kAlreadyOwn;

    int error = 0;
    const std::optional<WorkFolder> work = WorkFolder::MakeBeside(file, error);
    if (!work) {
      Tell(Say::kRecryptCannotWork, {file, SystemReason(error)});
      return Result::kFailed;
    }
    const std::string plain = work->Path(WorkFolder::kPlain);
    const std::string fresh = work->Path(WorkFolder::kNew);
    const std::string check = work->Path(WorkFolder::kCheck);
    // What opens the old data is the run's choice; what writes the new is
    // always our own provider and key.
    if (!Run(&CipherProcedures::FileDecrypt, file, plain, password_, ProviderForOldData())) return Result::kFailed;
    // Both steps pass no password, so the new file is in the key-header form even when the old one
    // had a password. Decrypting it again shows that the user's own key really opens it before the
    // old file is given up.
    if (!Run(&CipherProcedures::FileEncrypt, plain, fresh, nullptr, cryptoapi::UnnamedProvider::kOwn) ||
        !Run(&CipherProcedures::FileDecrypt, fresh, check, nullptr, cryptoapi::UnnamedProvider::kOwn)) {
      return Result::kFailed;
    }
    if (!SameContent(plain, check)) {
      Tell(Say::kRecryptMismatch, {file});
      return Result::kFailed;
    }
    struct stat now {};
    // Compared with the state noted at the start, so that a change made by someone else during the
    // work is not overwritten by older content.
    if (::lstat(file.c_str(), &now) != 0 || !SameFile(before, now)) {
      Tell(Say::kRecryptChanged, {file});
      return Result::kFailed;
    }
    // The new file takes the old one's permissions.
    if (::chmod(fresh.c_str(), before.st_mode & 07777) != 0 || ::rename(fresh.c_str(), file.c_str()) != 0) {
      Tell(Say::kRecryptCannotReplace, {file, SystemReason(errno)});
      return Result::kFailed;
    }
    // Syncing the folder makes the rename itself last through a crash. The file has been replaced
    // by now, so a failure here is only mentioned and the result stays kRecrypted.
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    const kernel::UniqueFd folderFd = kernel::OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (!folderFd.Valid() || !kernel::SyncToDisk(folderFd.Get())) Tell(Say::kRecryptNotSynced, {file});
    return Result::kRecrypted;
  }

 private:
  using Procedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

  // Without --compat the old data is read with our own provider. `windows-base` selects the
  // platform's base provider, and any other value, such as `windows`, its default one.
  cryptoapi::UnnamedProvider ProviderForOldData() const {
    if (!options_.compat.value) return cryptoapi::UnnamedProvider::kOwn;
    return *options_.compat.value == "windows-base" ? cryptoapi::UnnamedProvider::kPlatformBase
                                                    : cryptoapi::UnnamedProvider::kPlatformDefault;
  }

  // The blob starts after the first 4 bytes, so a blob of 268 bytes needs at least 272 in `start`.
  // No location, too few bytes or a failed unwrap all answer false, and the file then goes the
  // full way, where decryption reports the trouble. A decrypt-only key also answers false, since
  // moving data off such keys is the point.
  static bool OpenedByOwnPair(const std::vector<std::uint8_t>& start, std::uint32_t blobLength) {
    const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
    if (!location || start.size() < 4 + std::size_t{blobLength}) return false;
    const cryptoapi::Outcome<cryptoapi::UnwrappedKey> unwrapped =
        cryptoapi::UnwrapSimpleBlob(*location, std::span(start.data() + 4, blobLength));
    return unwrapped.ok() && !unwrapped.value().byDecryptOnlyKey;
  }

  // One procedure, its failures said under the file's name; what it raises
  // is said too, and ends only this file.
  bool Run(Procedure procedure, const std::string& source, const std::string& destination, const char* password,
           cryptoapi::UnnamedProvider provider) {
    // Set before each procedure, because the step before may have chosen another provider.
    cryptoapi::SetUnnamedProvider(provider);
    ConsoleMessageBox box({source, destination}, {true, false});
    CipherProcedures procedures(box);
    try {
      return (procedures.*procedure)(source.c_str(), destination.c_str(), password);
    } catch (...) {
      // Lets the message for the exception tell the source from the destination.
      const MessageRoles roles{source, destination};
      PrintCurrentException(&roles);
    }
    return false;
  }

  const CommandOptions& options_;
  // Null when the run has no password, which means the key-header form is expected.
  const char* password_;
};

// Declared ahead because RunRecrypt uses it before its definition, which follows when the unnamed
// namespace is opened again.
std::size_t RecryptEach(const std::vector<std::string>& files, const CommandOptions& options,
                        const LoadedPassword& password);

}  // namespace

int RunRecrypt(const std::vector<std::string>& files, const CommandOptions& options) {
  if (options.compat.value && !options.password.Given()) {
    Tell(Say::kCompatNeedsPassword);
    return kExitUsage;
  }
  // Checked as any --compat is; the provider is then chosen step by step.
  if (const int usage = ApplyCompat(options.compat, false, options.password.Given(), true)) return usage;
  // Read once for all files, and without confirmation, as it only opens old data and never
  // encrypts.
  const LoadedPassword password =
      LoadPassword(options.password, false, options.terminal != nullptr ? *options.terminal : ControllingTerminal());
  if (password.status != kExitSuccess) return password.status;

  // Has to be made before the first file is handled: it notes whether the key container was
  // complete beforehand, and Print() builds on that.
  const KeyNotes notes(false, options.quiet);
  const std::size_t failed = RecryptEach(files, options, password);
  notes.Print();
  return failed == 0 ? kExitSuccess : kExitFailure;
}

namespace {

// Recrypts every file in turn and says how it went; the number that failed.
std::size_t RecryptEach(const std::vector<std::string>& files, const CommandOptions& options,
                        const LoadedPassword& password) {
  // The pointer leads into the caller's `password`, which lives until this function has returned.
  Recrypter recrypter(options, password.secret ? password.secret->c_str() : nullptr);
  std::size_t done = 0;
  std::size_t failed = 0;
  for (const std::string& file : files) {
    switch (recrypter.One(file)) {
      case Result::kRecrypted:
        ++done;
        if (!options.quiet) Tell(Say::kRecrypted, {file});
        break;
      case Result::kAlreadyOwn:
        ++done;
        if (!options.quiet) Tell(Say::kRecryptAlreadyOwn, {file});
        break;
      case Result::kFailed:
        ++failed;
        // Told even in a quiet run, unlike the two good outcomes.
        Tell(Say::kRecryptLeftAsItWas, {file});
        break;
    }
  }
  // A file that failed while its old data was being decrypted can leave a platform provider
  // selected, so our own is put back for whatever runs next.
  cryptoapi::SetUnnamedProvider(cryptoapi::UnnamedProvider::kOwn);
  // Failures always bring the summary; otherwise it needs several files and a run that is not
  // quiet. Three files with one failure report 2 done, 3 in all and 1 failed.
  if (failed > 0 || (!options.quiet && files.size() > 1)) {
    Tell(Say::kRecryptSummary, {std::to_string(done), std::to_string(files.size()), std::to_string(failed)});
  }
  return failed;
}

class RecryptCommand final : public Command {
 public:
  std::string_view Name() const override { return "recrypt"; }

  CommandHelp Help() const override {
    return {Say::kHelpRecryptSummary,
            Say::kHelpRecryptSteps,
            {{"cipherdesk-cli key import old.privblob && cipherdesk-cli recrypt *.EnCrypt", {}},
             {"cipherdesk-cli recrypt --compat windows --password-file pw old.bin", {}}},
            {}};
  }

  // Parsed values land in files_ and options_, which Run() reads, so the options have to be
  // declared and parsed first.
  void DeclareOptions(OptionList& options) override {
    options.Positionals("FILE", Say::kHelpRecryptFiles, files_);
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, true, false);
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
