#pragma once
// The main window: ten controls built from the form description TFORM1 and
// the six click handlers bound to them by name.

#include <memory>

#include "crypto/cipher_procedures.h"
#include "crypto/procedure_messages.h"
#include "platform/toolkit/byte_string.h"
#include "platform/widgets/button.h"
#include "platform/widgets/file_drop.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/message_dialog.h"
#include "platform/widgets/open_dialog.h"

class TApplication;

// The procedures keep a reference to what they speak through, so the
// message box has to exist before them and outlive them. A member of the
// window would be made after every base; held in a base of its own, placed
// before the procedures, it is constructed before them and destroyed after
// them. The procedures' messages reach the box as the system's exact texts.
class TForm1MessageBox {
 protected:
  MessageDialog messageDialog_;
  cipherdesk::SystemTextMessages procedureMessages_{messageDialog_};
};

// TForm1 and the procedures: the original program defined InitUser,
// FileEncrypt, FileDecrypt, StringEncrypt and StringDecrypt as methods of its
// main window. Here they live in crypto/ as CipherProcedures, which knows
// nothing of windows and is run as well by the command line and the tests;
// TForm1 inherits them, so the click handlers call them by their own names,
// as the original's did, and hands them its message box. The hex codec
// (BytesToHex, HexToBytes) is text/'s, called by the string procedures.
//
// The QObject-derived base comes first, as moc requires of a class with
// Q_OBJECT.
class TForm1 : public TForm, private TForm1MessageBox, public cipherdesk::CipherProcedures {
 public:
  explicit TForm1(TApplication* owner);

  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TMemo* Memo1 = nullptr;
  TMemo* Memo2 = nullptr;
  TMemo* Memo3 = nullptr;
  TButton* Button3 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button5 = nullptr;
  TButton* Button6 = nullptr;

  // The click handlers, bound through the form description.
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  void Button6Click(TObject* Sender);

 private:
  // FileEncrypt and FileDecrypt with no password, under a progress box when
  // the source is large (the window stays live and the work can be
  // cancelled); the flag they return is not looked at.
  void WatchedFileEncrypt(const char* sourcePath, const char* destinationPath);
  void WatchedFileDecrypt(const char* sourcePath, const char* destinationPath);

  // The any-file command once its file F is known: F to F.EnCrypt, back to
  // F.DeCrypt, and the final message.
  void EncryptAndRestore(const ByteString& picked);

  // The control `name` of the description; raises Exception when the
  // description lacks it, so a broken resource stops the start-up clearly.
  template <class T>
  [[nodiscard]] T* Control(const char* name) const;

  // Files dropped onto the window run the any-file command, as if picked in
  // its dialog.
  std::unique_ptr<cipherdesk::widgets::FileDrop> fileDrop_;
};

// The main window, set when the application creates it.
extern TForm1* Form1;
