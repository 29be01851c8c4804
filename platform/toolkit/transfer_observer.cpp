#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::toolkit {
namespace {

thread_local TransferObserver* currentObserver = nullptr;

}  // namespace

ScopedTransferObserver::ScopedTransferObserver(TransferObserver& observer) : previous_(currentObserver) {
  currentObserver = &observer;
}

ScopedTransferObserver::~ScopedTransferObserver() { currentObserver = previous_; }

TransferObserver* CurrentTransferObserver() noexcept { return currentObserver; }

}  // namespace cipherdesk::toolkit
