#include "cli/console.h"

#include <cstdio>
#include <string>

#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {
namespace {

void WriteToStandardError(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ConsoleMessageBox::Show(const ByteString& message) { WriteToStandardError(cp950::ToUtf8(message)); }

void PrintRaisedError(const ByteString& message) { PrintError(cp950::ToUtf8(message)); }

void PrintError(std::string_view utf8) {
  std::string line = "cipherdesk-cli: ";
  line += utf8;
  line += '\n';
  WriteToStandardError(line);
}

}  // namespace cipherdesk::cli
