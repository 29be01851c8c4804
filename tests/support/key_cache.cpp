#include "tests/support/key_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/kernel/unique_fd.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

const char* KindName(KeyKind kind) { return kind == KeyKind::Signature ? "signature" : "exchange"; }

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Every missing folder on the way, 0700 like the provider makes them.
void MakePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("mkdir " + partial.string());
  }
}

}  // namespace

std::filesystem::path CachedPairPem(KeyKind kind, unsigned variant) {
  const std::filesystem::path cache = CIPHERDESK_KEY_CACHE_DIR;
  std::filesystem::create_directories(cache);
  const std::filesystem::path pem = cache / (std::string(KindName(kind)) + "-" + std::to_string(variant) + ".pem");

  // One generator at a time across processes; the others then find the file.
  const kernel::UniqueFd lock(::open((cache / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.Valid()) ThrowErrno("open key cache lock");
  while (::flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) ThrowErrno("flock key cache");
  }
  if (std::filesystem::exists(pem)) return pem;

  const std::filesystem::path partial = pem.string() + ".partial";
  const std::string command = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out '" +
                              partial.string() + "' 2>/dev/null";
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
  MakePrivateFolders(folder);
  const std::filesystem::path file = folder / (std::string(KindName(kind)) + ".pem");
  const kernel::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.Valid()) ThrowErrno("open " + file.string());
  if (::fchmod(out.Get(), 0600) != 0) ThrowErrno("fchmod " + file.string());
  if (::write(out.Get(), pem.data(), pem.size()) != static_cast<ssize_t>(pem.size())) {
    ThrowErrno("write " + file.string());
  }
  return file;
}

}  // namespace cipherdesk::testing
