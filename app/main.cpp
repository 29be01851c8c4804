// The entry of the window program: initialise the application, create the main
// window and run the message loop, all inside one guard for the toolkit's
// errors. Closing the window ends the loop; nothing is saved at exit. Asked
// for --encrypt or --decrypt, it works on the files given with the window's
// boxes instead, and no window.

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "app/Unit1.h"
#include "app/app_icon.h"
#include "app/command_line.h"
#include "app/desktop_files.h"
#include "app/display_check.h"
#include "platform/kernel/interrupt_cleanup.h"
#include "platform/kernel/process_privacy.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/application.h"

int main(int argc, char** argv) {
  const cipherdesk::ProgramRequest request = cipherdesk::ParseArguments(argc, argv);
  if (request.usageError) {
    std::fprintf(stderr, "cipherdesk: %s\n%s", request.usageError->c_str(), cipherdesk::UsageText());
    return 2;
  }
  // Answered before anything needs a display, so that packagers and scripts
  // can ask on any machine.
  if (request.version) {
    std::puts("cipherdesk " CIPHERDESK_VERSION);
    return 0;
  }
  (void)cipherdesk::kernel::KeepMemoryPrivate();  // no core dump holds a text or a key
  // SIGINT, SIGTERM and SIGHUP end the program as before, leaving no
  // temporary file of an output in progress.
  cipherdesk::kernel::InstallInterruptCleanup();
  cipherdesk::kernel::IgnoreBrokenPipes();
  // Qt would abort with a message about platform plugins; say plainly what is
  // missing instead.
  if (!cipherdesk::DisplayAvailable()) {
    std::fputs(cipherdesk::NoDisplayMessage(), stderr);
    return 1;
  }

  TApplication application(argc, argv);
  // The desktop knows the program's windows by their desktop entry (on
  // Wayland, the app id), whatever its file is called.
  QGuiApplication::setDesktopFileName(QStringLiteral("cipherdesk"));
  cipherdesk::InstallApplicationIcon();
  if (request.action) {
    // Files from the desktop: the boxes, no window. A box that closes is not
    // the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
      return cipherdesk::ExitStatus(cipherdesk::RunFileAction(*request.action, request.files));
    } catch (...) {
      Application->HandleCurrentException();
      return 1;
    }
  }
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    // An error while the window is built, or outside any message: shown as
    // the guard of a message shows it, and the program ends.
    Application->HandleCurrentException();
  }
  return 0;
}
