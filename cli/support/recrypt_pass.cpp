#include "cli/support/recrypt_pass.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "cli/support/console.h"
#include "cli/support/plaintext_pipe.h"
#include "cli/support/plaintext_watch.h"
#include "cli/support/run_choices.h"
#include "cli/support/sensed_decryption.h"
#include "crypto/cipher_procedures.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/worker_thread.h"
#include "platform/toolkit/descriptor_stream.h"

namespace cipherdesk::cli {
namespace {

// A procedure's messages kept until it is known which of them to say: when
// the decryption fails, the encryption's failure that follows from it
// (nothing more to read) would only mislead.
class HeldMessages final : public ProcedureMessages {
 public:
  void Show(const messages::Message& message) override { held_.push_back(message); }
  void SayTo(ProcedureMessages& messages) const {
    for (const messages::Message& message : held_) messages.Show(message);
  }

 private:
  std::vector<messages::Message> held_;
};

// What a procedure raised, said about the file.
void SayRaised(const std::exception_ptr& raised, const MessageRoles& roles) {
  try {
    std::rethrow_exception(raised);
  } catch (...) {
    PrintCurrentException(&roles);
  }
}

kernel::UniqueFd Duplicate(int fd) { return kernel::UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// The content file opened again for reading (the atomic writer's descriptor
// writes only), at its own offset.
kernel::UniqueFd ForReading(int fd) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return kernel::OpenFile(self, O_RDONLY);
}

// A thread that is joined on every way out.
class JoinedThread {
 public:
  explicit JoinedThread(std::thread thread) : thread_(std::move(thread)) {}
  ~JoinedThread() {
    if (thread_.joinable()) thread_.join();
  }
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;

 private:
  std::thread thread_;
};

// The content file, 0600 until it takes the original's owner and rights
// (the rights after the owner, which would clear set-id bits).
int MakeContent(const CheckedFile& file, kernel::AtomicFile& content) {
  if (const int error =
          content.Open(file.folder.Get(), file.name, kernel::FileIdentity{file.status.st_dev, file.status.st_ino});
      error != 0) {
    return error;
  }
  struct stat made {};
  const bool kept = ::fstat(content.Descriptor(), &made) == 0 &&
                    ((made.st_uid == file.status.st_uid && made.st_gid == file.status.st_gid) ||
                     ::fchown(content.Descriptor(), file.status.st_uid, file.status.st_gid) == 0) &&
                    ::fchmod(content.Descriptor(), file.status.st_mode & 07777) == 0;
  return kept ? 0 : errno;
}

}  // namespace

RecryptPass RunRecryptPass(const CheckedFile& file, const char* password, const ProcedureChoices& oldData) {
  RecryptPass pass;
  auto content = std::make_unique<kernel::AtomicFile>();
  if (const int error = MakeContent(file, *content); error != 0) {
    pass.outcome = RecryptPass::Outcome::kNoWorkspace;
    pass.error = error;
    return pass;
  }
  const MessageRoles roles{file.path, file.path};
  ConsoleMessageBox box(roles, {true, false});

  PlaintextPipe pipe;
  PlaintextDigest before;
  HeldMessages decryptionSays;
  HeldMessages encryptionSays;
  SensedDecryption old;
  std::exception_ptr decryptionRaised;
  std::exception_ptr encryptionRaised;
  bool encrypted = false;
  {
    // Made before the thread, which hands it to its procedure: gone with
    // that procedure, or here if the thread never ran, so that its reader
    // never waits for a writer that is not there.
    std::unique_ptr<TStream> writerEnd = pipe.WriterEnd();
    std::optional<std::thread> worker = kernel::StartWorkerThread([&] {
      try {
        old = DecryptSensed(
            decryptionSays, std::make_unique<TDescriptorReader>(Duplicate(file.fd.Get()), file.path),
            std::move(writerEnd), password, oldData,
            [&](const sense::Verdict&) {
              pipe.Complete();
              return true;
            },
            &before);
      } catch (...) {
        writerEnd.reset();  // if the raise came before the procedure had it
        decryptionRaised = std::current_exception();
      }
    });
    if (!worker) {
      pass.outcome = RecryptPass::Outcome::kNoWorkspace;
      pass.error = EAGAIN;
      return pass;
    }
    const JoinedThread decryption(std::move(*worker));
    // Gone before the thread is waited for, if the encryption never took
    // it, so that its writer never waits for a reader that is not there.
    std::unique_ptr<TStream> readerEnd = pipe.ReaderEnd();
    try {
      auto writer = std::make_unique<TDescriptorWriter>(Duplicate(content->Descriptor()));
      TDescriptorWriter& newFile = *writer;
      ProcedureChoices ours = EncryptionChoices({});
      ours.setUpKeys = false;  // done once for the run
      CipherProcedures procedures(encryptionSays);
      encrypted = procedures.EncryptStreams(std::move(readerEnd), std::move(writer), nullptr, ours, [&] {
        if (newFile.Flush()) return true;
        encryptionSays.Show({messages::Id::kEncryptWrite});
        return false;
      });
    } catch (...) {
      encryptionRaised = std::current_exception();
    }
  }
  // The decryption's word comes first: it is the cause when both failed.
  decryptionSays.SayTo(box);
  if (decryptionRaised) SayRaised(decryptionRaised, roles);
  if (!old.done || decryptionRaised) return pass;
  encryptionSays.SayTo(box);
  if (encryptionRaised) SayRaised(encryptionRaised, roles);
  if (!encrypted || encryptionRaised) return pass;
  pass.verdict = old.verdict;

  // What is about to take the file's place decrypts to what the old data
  // did, read back from the file itself.
  PlaintextDigest after;
  SensedDecryption check;
  try {
    check = DecryptSensed(box, std::make_unique<TDescriptorReader>(ForReading(content->Descriptor()), file.path),
                          nullptr, nullptr, DecryptionChoices({}), {}, &after);
  } catch (...) {
    PrintCurrentException(&roles);
    return pass;
  }
  const std::optional<PlaintextDigest::Value> first = before.Finish();
  const std::optional<PlaintextDigest::Value> second = after.Finish();
  if (!check.done || !first || !second || *first != *second || check.verdict.length != old.verdict.length) {
    pass.outcome = RecryptPass::Outcome::kMismatch;
    return pass;
  }
  pass.outcome = RecryptPass::Outcome::kWritten;
  pass.content = std::move(content);
  return pass;
}

}  // namespace cipherdesk::cli
