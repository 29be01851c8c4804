/*
 * Passes the data home and login name lookups on to the kernel layer, and judges container names
 * itself.
 */
#include "platform/keys/store_location.h"

#include "platform/kernel/user_folders.h"

namespace cipherdesk::cryptoapi {
namespace {

constexpr std::size_t kMaxContainerNameBytes = 255;

}  // namespace

std::optional<std::string> ResolveDataHome() { return kernel::DataHome(); }

bool IsSafeContainerName(std::string_view name) {
  // The empty test comes first because front() on an empty view is undefined.
  return !name.empty() && name.size() <= kMaxContainerNameBytes && name.front() != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> DefaultContainerName() { return kernel::LoginName(); }

}  // namespace cipherdesk::cryptoapi
