// The key store reading a damaged or foreign pair file: arbitrary bytes as
// exchange.pem of a container. Whatever the file holds, loading it either
// gives a working pair or fails with an error number, and never changes the
// file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keys/key_store.h"
#include "platform/keys/store_location.h"

using namespace cipherdesk::cryptoapi;

namespace {

ContainerLocation container;
std::string pairFile;

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) std::abort();
  return info.st_size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scripts/fuzz.sh points HOME and XDG_DATA_HOME at a folder of its own.
  const std::optional<std::string> dataHome = ResolveDataHome();
  if (!dataHome) std::abort();
  container = ContainerLocation{*dataHome, "fuzz-" + std::to_string(::getpid())};
  if (const DWORD error = CreateContainer(container); error != 0 && error != NTE_EXISTS) std::abort();
  pairFile = *dataHome + "/cipherdesk/keys/" + container.name + "/" + PairFileName(PairKind::Exchange);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteWhole(pairFile, data, size);
  const Outcome<RsaKeyPair> pair = LoadPair(container, PairKind::Exchange);
  if (!pair.ok() && pair.error() == 0) std::abort();
  if (SizeOf(pairFile) != static_cast<off_t>(size)) std::abort();
  return 0;
}
