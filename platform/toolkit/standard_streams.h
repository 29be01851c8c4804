#pragma once
// The command line's "-" for pipes, as age and gpg have it.
//
// While switched on (process-wide; off by default, and the window never
// switches it on), the path "-" given to a TFileStream names no file:
//
// - fmOpenRead reads the process's standard input, whatever it is (a pipe,
//   a terminal, a redirected file), to its end of file. It is not locked;
//   the transfer observer is told a size of -1 unless standard input is a
//   regular file. Size() keeps the chunk loops' end test exact, as for every
//   source (file_stream.h).
// - fmCreate writes to the process's standard output straight through: no
//   temporary file, no rename. Commit() writes out what is buffered (and
//   syncs a regular file); a stream released without Commit() writes out
//   nothing more, but what it had already passed on stays passed on, so a
//   reader of the pipe must go by the exit status. Standard output that is
//   the very file being read is refused with EFCreateError (EBUSY).
//
// Raised errors name the path as given ("Cannot open file -"). Every other
// path, and "-" while this is off, names a file as usual.

namespace cipherdesk::toolkit {

void SetDashNamesStandardStreams(bool on) noexcept;
[[nodiscard]] bool DashNamesStandardStreams() noexcept;

}  // namespace cipherdesk::toolkit
