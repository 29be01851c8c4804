// cipherdesk-cli: the program's procedures on the command line.

#include "cli/command_line.h"
#include "cli/support/console.h"
#include "platform/kernel/file_name_code_page.h"
#include "platform/kernel/interrupt_cleanup.h"
#include "platform/kernel/process_privacy.h"
#include "platform/toolkit/source_check.h"
#include "platform/toolkit/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything holds a password or plaintext.
  (void)cipherdesk::kernel::KeepMemoryPrivate();
  // Ctrl-C, a kill or a closed terminal leaves no temporary file and no
  // terminal with echo off.
  cipherdesk::kernel::InstallInterruptCleanup();
  // A closed pipe on standard error drops a message, never ends the run.
  cipherdesk::kernel::IgnoreBrokenPipes();
  // File names on the command line are the file system's own bytes, and "-"
  // names standard input or output.
  cipherdesk::kernel::SetFileNameCodePage(cipherdesk::kernel::FileNameCodePage::kUtf8);
  cipherdesk::toolkit::SetDashNamesStandardStreams(true);
  // Sources are read beside whoever else reads them, and refused if they
  // change meanwhile.
  cipherdesk::toolkit::SetSourceSharing(cipherdesk::toolkit::SourceSharing::kShared);
  try {
    return cipherdesk::cli::RunCommandLine(argc, argv);
  } catch (...) {
    cipherdesk::cli::PrintCurrentException();
  }
  return cipherdesk::cli::kExitFailure;
}
