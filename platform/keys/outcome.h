#pragma once
// A value or the Windows error number that explains why there is none. The
// provider's internals pass these up so that each API entry point can set the
// last error from the innermost reason.

#include <optional>
#include <utility>

#include "platform/kernel/last_error.h"

namespace cipherdesk::cryptoapi {

struct Failure {
  DWORD error;
};

template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}       // NOLINT: implicit by design
  Outcome(Failure failure) : error_(failure.error) {}  // NOLINT: implicit by design

  [[nodiscard]] bool ok() const { return value_.has_value(); }
  [[nodiscard]] DWORD error() const { return error_; }
  [[nodiscard]] T& value() { return *value_; }
  [[nodiscard]] const T& value() const { return *value_; }

 private:
  std::optional<T> value_;
  DWORD error_ = 0;
};

}  // namespace cipherdesk::cryptoapi
