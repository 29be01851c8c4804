/*
 * Renders the new-container announcement from the message catalogue, with the container's name
 * filled in.
 */
#include "crypto/container_message.h"

#include "crypto/messages.h"

namespace cipherdesk {

ByteString ContainerCreatedMessage(const char* name) {
  return messages::Render({messages::Id::kSetupContainerCreated, ByteString(name)});
}

}  // namespace cipherdesk
