#pragma once
// What an interrupted run puts right before it ends. SIGINT, SIGTERM and
// SIGHUP (each unless it was ignored when the program started, as nohup and
// background jobs arrange) remove every temporary file still registered
// here, give the terminal back its settings if echo was turned off for a
// question, and end the process with status 128 + the signal's number (130,
// 143, 129).
//
// The handler makes only async-signal-safe calls (unlinkat, tcsetattr,
// write, _exit) on fixed slots that are claimed and released with atomic
// operations, so it may run on any thread at any moment. A slot it has taken
// is never handed out again: the process is ending.

#include <termios.h>

namespace cipherdesk::kernel {

// Installs the handler for the three signals. Call once, early in main().
void InstallInterruptCleanup() noexcept;

// A pipe whose reader went away (a pager quit, a log reader gone) must not
// end a run half-way, between two steps that belong together: SIGPIPE is
// ignored, so a write to it fails with EPIPE instead, which each writer
// handles (a message is dropped, an output fails with its reason). Call once,
// early in main().
void IgnoreBrokenPipes() noexcept;

// Registers `name` in the open folder `folder` for removal; the folder
// descriptor must stay open until the name is forgotten. Returns the slot,
// or -1 when every slot is taken (the file is then only not removed on an
// interrupt).
[[nodiscard]] int RegisterTemporaryFile(int folder, const char* name) noexcept;

// Registers the folder `name` in the open folder `parent` for removal, after
// the files registered: a private working folder whose files are registered
// too, so that it is empty by then.
[[nodiscard]] int RegisterTemporaryFolder(int parent, const char* name) noexcept;

// Registers the settings the terminal `fd` had before echo was turned off.
// Returns the slot, or -1.
[[nodiscard]] int RegisterTerminalSettings(int fd, const termios& saved) noexcept;

// Ends a registration of either kind, before the file's name is gone or
// its folder closed, or once the terminal's settings are back. -1 is
// ignored.
void ForgetRegistration(int slot) noexcept;

}  // namespace cipherdesk::kernel
