// The form description parser on arbitrary bytes: a description either
// builds a form or is refused with Exception naming the resource; nothing
// else escapes, nothing crashes and nothing leaks. The parser builds the
// controls as it reads them, so the form is a real one, on Qt's offscreen
// platform as in the widget tests: no display is needed.

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/toolkit/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/open_dialog.h"

namespace {

// The handler names a description may bind; any other name is refused.
const char* const kHandlerNames[] = {"Button1Click", "Button2Click", "Button3Click",
                                     "Button4Click", "Button5Click", "Button6Click"};

class FuzzedForm final : public TForm {
 public:
  explicit FuzzedForm(const QString& resource) : TForm(Application) {
    Handlers handlers;
    for (const char* name : kHandlerNames) handlers[name] = [](TObject*) {};
    LoadDescription(resource, handlers);
  }
};

// Each input is handed to the parser as the content of one in-memory file,
// opened by its /proc path, so no input reaches the disk.
int inputFd = -1;
QString inputPath;

void SetInput(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(inputFd, 0) != 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::pwrite(inputFd, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
}

// Builds a form from the current input; false when the description was
// refused.
bool BuildForm() {
  try {
    const FuzzedForm form(inputPath);
    return true;
  } catch (const Exception& refusal) {
    // Every refusal names the description it refuses.
    if (refusal.Message().rfind("Form description ", 0) != 0) std::abort();
    return false;
  }
}

// A small description with one control of each class, built once before the
// inputs so that Qt's one-time set-up (style, fonts, palette) is not taken
// for a leak of the first input.
constexpr char kWarmUp[] = R"({"name": "Form1", "class": "TForm1", "caption": "c", "left": 0, "top": 0,
  "width": 100, "height": 100, "color": "clBtnFace",
  "font": {"name": "MS Sans Serif", "height": -11, "color": "clWindowText"},
  "pixelsPerInch": 96, "textHeight": 13,
  "controls": [
    {"name": "Button1", "class": "TButton", "left": 1, "top": 1, "width": 10, "height": 10,
     "caption": "b", "tabOrder": 0, "onClick": "Button1Click"},
    {"name": "Memo1", "class": "TMemo", "left": 1, "top": 20, "width": 10, "height": 10,
     "tabOrder": 1, "lines": ["x"]},
    {"name": "OpenDialog1", "class": "TOpenDialog", "left": 1, "top": 40}]})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole run: the application keeps a reference to argc.
  static int applicationArgc = 1;
  static char* applicationArgv[] = {(*argv)[0], nullptr};
  static_cast<void>(argc);
  static const auto application = std::make_unique<TApplication>(applicationArgc, applicationArgv);

  inputFd = ::memfd_create("form-description", MFD_CLOEXEC);
  if (inputFd < 0) std::abort();
  inputPath = QString::fromStdString("/proc/self/fd/" + std::to_string(inputFd));
  SetInput(reinterpret_cast<const std::uint8_t*>(kWarmUp), sizeof kWarmUp - 1);
  if (!BuildForm()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetInput(data, size);
  static_cast<void>(BuildForm());
  return 0;
}
