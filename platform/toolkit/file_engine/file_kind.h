#pragma once
// What a stream's descriptor is, decided once when the stream is opened: a
// regular file can be read ahead, written behind and synced to the disk; a
// pipe or a terminal (standard input and output) is moved on the caller's
// thread only, since a read(2) or write(2) of it could block a second
// thread's end for ever, and has no disk to be synced to. Internal to the
// toolkit layer.

namespace cipherdesk::toolkit::detail {

enum class FileKind { kRegular, kOther };

}  // namespace cipherdesk::toolkit::detail
