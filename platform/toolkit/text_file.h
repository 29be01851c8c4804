#pragma once
// Whole-file transfers for the text boxes' lines: saving a box's text to a
// file and loading a file back into a box. POSIX and the C++ library only.

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

// Replaces `path` (or creates it) with a file of `bytes`, unchanged, through
// TFileStream fmCreate: written beside it, synced, then renamed into its
// place, so a failure leaves the old file as it was. Raises EFCreateError
// "Cannot create file PATH", or EWriteError when the file takes fewer bytes.
void SaveTextFile(const ByteString& path, const ByteString& bytes);

// The whole content of the existing regular file `path`, read while holding a
// shared lock: other readers may open it meanwhile, an exclusive opener (a
// TFileStream) may not, and a file that one holds is refused. Raises
// EFOpenError "Cannot open file PATH".
[[nodiscard]] ByteString LoadTextFile(const ByteString& path);

// The text a box shows for `bytes`: everything before the first zero byte,
// with each CR LF kept and each lone CR or LF turned into CR LF. (A code page
// 950 trail byte is never CR or LF, so the bytes can be scanned one by one.)
[[nodiscard]] ByteString TextBoxForm(const ByteString& bytes);

}  // namespace cipherdesk::toolkit
