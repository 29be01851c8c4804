#include "tests/support/key_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/user_folders.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

const char* KindName(KeyKind kind) { return kind == KeyKind::Signature ? "signature" : "exchange"; }

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

std::filesystem::path CachedPairPem(KeyKind kind, unsigned variant) {
  const std::filesystem::path cache = CIPHERDESK_KEY_CACHE_DIR;
  std::filesystem::create_directories(cache);
  const std::filesystem::path pem = cache / (std::string(KindName(kind)) + "-" + std::to_string(variant) + ".pem");

  // One generator at a time across processes; the others then find the file.
  const kernel::UniqueFd lock(::open((cache / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.Valid()) ThrowErrno("open key cache lock");
  if (!kernel::Lock(lock.Get(), kernel::LockKind::kExclusive, kernel::LockWait::kBlock)) {
    ThrowErrno("flock key cache");
  }
  if (std::filesystem::exists(pem)) return pem;

  const std::filesystem::path partial = pem.string() + ".partial";
  const std::string command =
      "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out '" + partial.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl genpkey failed");
  std::filesystem::rename(partial, pem);
  return pem;
}

std::filesystem::path PlantPair(const std::filesystem::path& keyStore, const std::string& container, KeyKind kind,
                                unsigned variant) {
  return PlantPem(keyStore, container, kind, ReadFile(CachedPairPem(kind, variant)));
}

std::filesystem::path PlantPem(const std::filesystem::path& keyStore, const std::string& container, KeyKind kind,
                               const std::string& pem) {
  const std::filesystem::path folder = keyStore / container;
  // Every missing folder on the way, 0700 like the provider makes them.
  if (!kernel::MakePrivateFolders(folder.string())) ThrowErrno("mkdir -p " + folder.string());
  const std::filesystem::path file = folder / (std::string(KindName(kind)) + ".pem");
  const kernel::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.Valid()) ThrowErrno("open " + file.string());
  if (::fchmod(out.Get(), 0600) != 0) ThrowErrno("fchmod " + file.string());
  if (kernel::WriteAll(out.Get(), pem.data(), pem.size()) != pem.size()) {
    ThrowErrno("write " + file.string());
  }
  return file;
}

}  // namespace cipherdesk::testing
