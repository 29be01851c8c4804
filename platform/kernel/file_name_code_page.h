#pragma once
// The code page of the file names the program is given, process-wide, as
// Windows has its ANSI code page. The window works in code page 950 (the
// default): its paths are code page 950 texts and become UTF-8 names on the
// way to the file system. The command line sets UTF-8 once, before anything
// runs: its paths are then the file system's own byte strings, passed on
// unchanged, while texts stay code page 950.

namespace cipherdesk::kernel {

enum class FileNameCodePage { kCodePage950, kUtf8 };

void SetFileNameCodePage(FileNameCodePage codePage) noexcept;
[[nodiscard]] FileNameCodePage CurrentFileNameCodePage() noexcept;

}  // namespace cipherdesk::kernel
