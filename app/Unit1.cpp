#include "app/Unit1.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "crypto/output_names.h"
#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/transfer_progress.h"

TForm1* Form1 = nullptr;

using cipherdesk::widgets::TransferKind;
using cipherdesk::widgets::TransferProgress;

namespace {

constexpr const char* kDescription = ":/forms/TFORM1.json";

// The demonstration's fixed files, in the root of drive C.
constexpr const char* kPlainFile = "c:\\1.txt";
constexpr const char* kEncryptedFile = "c:\\2.txt";
constexpr const char* kDecryptedFile = "c:\\3.txt";

// The string commands' output buffer.
constexpr std::size_t kOutputBufferSize = 65536;

// What follows the restored file's path in the any-file command's last
// message: one blank first, no line feed.
const ByteString& RestoredMessage() {
  static const ByteString text = cipherdesk::cp950::Fixed(" 檔案還原產生");
  return text;
}

}  // namespace

TForm1::TForm1(TApplication* owner) : TForm(owner), cipherdesk::CipherProcedures(procedureMessages_) {
  LoadDescription(QString::fromLatin1(kDescription),
                  {
                      {"Button1Click", [this](TObject* sender) { Button1Click(sender); }},
                      {"Button2Click", [this](TObject* sender) { Button2Click(sender); }},
                      {"Button3Click", [this](TObject* sender) { Button3Click(sender); }},
                      {"Button4Click", [this](TObject* sender) { Button4Click(sender); }},
                      {"Button5Click", [this](TObject* sender) { Button5Click(sender); }},
                      {"Button6Click", [this](TObject* sender) { Button6Click(sender); }},
                  });
  Button1 = Control<TButton>("Button1");
  Button2 = Control<TButton>("Button2");
  Memo1 = Control<TMemo>("Memo1");
  Memo2 = Control<TMemo>("Memo2");
  Memo3 = Control<TMemo>("Memo3");
  Button3 = Control<TButton>("Button3");
  OpenDialog1 = Control<TOpenDialog>("OpenDialog1");
  Button4 = Control<TButton>("Button4");
  Button5 = Control<TButton>("Button5");
  Button6 = Control<TButton>("Button6");
  fileDrop_ = std::make_unique<cipherdesk::widgets::FileDrop>(
      this, std::vector<QAbstractScrollArea*>{Memo1->Editor(), Memo2->Editor(), Memo3->Editor()},
      [this](const ByteString& dropped) { EncryptAndRestore(dropped); });
}

template <class T>
T* TForm1::Control(const char* name) const {
  T* control = Find<T>(name);
  if (control == nullptr) {
    throw Exception(std::string(kDescription) + ": no control \"" + name + "\" of the expected class");
  }
  return control;
}

// "檔案加密": Memo1 through the fixed files on drive C, shown back in Memo2.
void TForm1::Button1Click(TObject* /*Sender*/) {
  Memo1->Lines.SaveToFile(kPlainFile);
  WatchedFileEncrypt(kPlainFile, kEncryptedFile);
  Memo2->Lines.LoadFromFile(kEncryptedFile);
  Button2->SetEnabled(true);
}

// "檔案解密"
void TForm1::Button2Click(TObject* /*Sender*/) {
  WatchedFileDecrypt(kEncryptedFile, kDecryptedFile);
  Memo3->Lines.LoadFromFile(kDecryptedFile);
}

// "任何檔案加解密 , 巡迴測試": a picked file F to F.EnCrypt and back to F.DeCrypt.
void TForm1::Button3Click(TObject* /*Sender*/) {
  if (!OpenDialog1->Execute()) return;
  EncryptAndRestore(OpenDialog1->FileName());
}

void TForm1::EncryptAndRestore(const ByteString& picked) {
  const ByteString encrypted = picked + ByteString(cipherdesk::kEncryptedSuffix);
  const ByteString decrypted = picked + ByteString(cipherdesk::kDecryptedSuffix);
  // A Cancel in the first half raises EAbort, which ends the command: the
  // second half never starts.
  WatchedFileEncrypt(picked.c_str(), encrypted.c_str());
  WatchedFileDecrypt(encrypted.c_str(), decrypted.c_str());
  messageDialog_.Show(decrypted + RestoredMessage());
}

// "字串加密": Memo1's text as hex text in Memo2. After a failure the procedure
// has reported, Memo2 keeps what it had.
void TForm1::Button4Click(TObject* /*Sender*/) {
  std::vector<char> output(kOutputBufferSize);
  const ByteString text = Memo1->Text();
  if (StringEncrypt(text.c_str(), output, nullptr)) Memo2->SetText(output.data());
}

// "字串解密": the hex text in Memo2 back into Memo3, which likewise keeps its
// text after a reported failure.
void TForm1::Button5Click(TObject* /*Sender*/) {
  std::vector<char> output(kOutputBufferSize);
  const ByteString hexText = Memo2->Text();
  if (StringDecrypt(hexText.c_str(), output, nullptr)) Memo3->SetText(output.data());
}

void TForm1::WatchedFileEncrypt(const char* sourcePath, const char* destinationPath) {
  const TransferProgress progress(this, TransferKind::kEncrypting);
  FileEncrypt(sourcePath, destinationPath, nullptr);
}

void TForm1::WatchedFileDecrypt(const char* sourcePath, const char* destinationPath) {
  const TransferProgress progress(this, TransferKind::kDecrypting);
  FileDecrypt(sourcePath, destinationPath, nullptr);
}

void TForm1::Button6Click(TObject* /*Sender*/) { InitUser(); }
