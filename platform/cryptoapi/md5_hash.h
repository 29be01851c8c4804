#pragma once
// An MD5 computation fed in pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct evp_md_ctx_st;

namespace cipherdesk::cryptoapi {

class Md5Hash {
 public:
  static constexpr std::size_t kDigestBytes = 16;
  using Digest = std::array<std::uint8_t, kDigestBytes>;

  [[nodiscard]] static std::optional<Md5Hash> Create();

  [[nodiscard]] bool Update(std::span<const std::uint8_t> data);
  // Ends the computation into `digest` (written in place, so that no copy of
  // the value is left behind on the stack); no Update() may follow.
  [[nodiscard]] bool Finish(Digest& digest);

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  explicit Md5Hash(std::unique_ptr<evp_md_ctx_st, ContextDeleter> context) : context_(std::move(context)) {}

  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

}  // namespace cipherdesk::cryptoapi
