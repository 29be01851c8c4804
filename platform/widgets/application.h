#pragma once
// The application object: its title, the forms it owns, the message loop with
// its per-message guard, and the error display.

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <memory>
#include <vector>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/errors.h"

class TForm;

class TApplication {
 public:
  // Makes the Qt application, unless one exists already, and becomes
  // `Application`; the title comes from the executable's name (argv[0]).
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();

  // Constructs a form with this application as owner and stores it in
  // `reference`; the first form created becomes the main window.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(this);
    reference = form.get();
    AddForm(std::move(form));
  }

  // Shows the main window and dispatches messages until it is closed.
  void Run();

  // The guard around the handling of one message: EAbort is dropped without a
  // word, every other toolkit error goes to the error display, std::bad_alloc
  // as "Out of memory", anything else as an internal error (which exception
  // means what is DescribeCurrentException's); any mouse or keyboard grab is
  // released. Call from a catch block only.
  void HandleCurrentException();

  // The error display (period rule, stop icon, the title as caption).
  void ShowException(const Exception& error);

  [[nodiscard]] const ByteString& Title() const { return title_; }
  [[nodiscard]] TForm* MainForm() const { return mainForm_; }

  // The title rule: after the last path separator, cut before the first ".",
  // every character after the first in lower case; a code page 950 double-
  // byte character counts as one, and its trail byte is never a separator.
  [[nodiscard]] static ByteString TitleFromExeName(const ByteString& exePath);

  // The error display's text: a "." is appended when the text is not empty and
  // its last character sorts after "." in byte order.
  [[nodiscard]] static ByteString WithClosingPeriod(const ByteString& message);

 private:
  void AddForm(std::unique_ptr<TForm> form);
  // Qt's own texts in Traditional Chinese.
  void LoadQtTranslations();

  // Null when the Qt application was there before (a test program's).
  std::unique_ptr<QApplication> qt_;
  // Null when Qt's catalogue for Taiwan is missing.
  std::unique_ptr<QTranslator> translator_;
  // The application object in place before this one, back when this goes.
  TApplication* previous_ = nullptr;
  ByteString title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The one application object, set while it exists.
extern TApplication* Application;
