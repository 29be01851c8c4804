#include "app/command_line.h"

#include <string_view>

namespace cipherdesk {

ProgramRequest ParseArguments(int argc, const char* const* argv) {
  ProgramRequest request;
  if (argc <= 1) return request;
  const std::string_view first = argv[1];
  if (first == "--version" && argc == 2) {
    request.version = true;
    return request;
  }
  if (first == "--encrypt" || first == "--decrypt") {
    request.action = first == "--encrypt" ? FileAction::kEncrypt : FileAction::kDecrypt;
    int next = 2;
    if (next < argc && std::string_view(argv[next]) == "--") ++next;
    for (; next < argc; ++next) request.files.emplace_back(argv[next]);
    if (request.files.empty()) request.usageError = std::string(first) + " needs at least one file";
    return request;
  }
  if (first == "--version") {
    request.usageError = "--version takes nothing after it";
  } else if (first.size() > 1 && first[0] == '-') {
    request.usageError = "unknown option " + std::string(first);
  } else {
    request.usageError = "a file needs --encrypt or --decrypt before it";
  }
  return request;
}

const char* UsageText() {
  return "usage: cipherdesk                      open the window\n"
         "       cipherdesk --encrypt FILE...    encrypt each FILE into FILE.EnCrypt\n"
         "       cipherdesk --decrypt FILE...    decrypt each X.EnCrypt into X\n"
         "       cipherdesk --version\n";
}

}  // namespace cipherdesk
