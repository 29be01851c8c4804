// The commands people wait for: `init` on a fresh store against making two
// RSA-3072 keys with openssl, one after the other; `encrypt-text` of a short
// text in the key-header form against openssl wrapping under the same public
// key, and in the password mode against `openssl version` and against
// `openssl enc` of a short file under the same password (its MD5 key
// derivation without salt is ours).

#include <cstdlib>
#include <fstream>

#include "bench/figures.h"
#include "bench/process_runs.h"

namespace cipherdesk::bench {
namespace {

namespace fs = std::filesystem;

// A run of `command` with HOME and XDG_DATA_HOME in a new empty folder, which
// is removed after the run.
double InFreshHome(const fs::path& parent, int& counter, const std::vector<std::string>& command) {
  const fs::path home = parent / ("fresh-" + std::to_string(counter++));
  fs::create_directories(home / "data");
  fs::permissions(home, fs::perms::owner_all);
  const std::string savedHome = std::getenv("HOME");
  const std::string savedData = std::getenv("XDG_DATA_HOME");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const double seconds = Run(command);
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  fs::remove_all(home);
  return seconds;
}

}  // namespace

void PrintShortCommandRows(const Setup& s) {
  const fs::path work = s.memory / "short";
  fs::create_directories(work);
  int counter = 0;

  const fs::path keyA = work / "a.pem";
  const fs::path keyB = work / "b.pem";
  const Paired init = Alternate(
      s.initRuns,
      [&] {
        return InFreshHome(work, counter, {s.cli, "init", "-q"});
      },
      [&] {
        return Run({"openssl", "genrsa", "-out", keyA.string(), "3072"}) +
               Run({"openssl", "genrsa", "-out", keyB.string(), "3072"});
      });
  PrintRow("`init` on a fresh store (two RSA-3072 pairs)", Milliseconds(init.ours),
           "`openssl genrsa 3072` twice, one after the other: " + Milliseconds(init.peer), Ratio(init.ratio), "≤ 0.6");

  // The public half of the store's own exchange pair.
  const fs::path exchange = s.home / "data" / "cipherdesk" / "keys";
  fs::path pair;
  for (const auto& container : fs::directory_iterator(exchange)) pair = container.path() / "exchange.pem";
  const fs::path publicKey = work / "exchange.pub.pem";
  Run({"openssl", "pkey", "-in", pair.string(), "-pubout", "-out", publicKey.string()});
  const fs::path hello = work / "hello";
  std::ofstream(hello) << "hello";
  const fs::path password = work / "password";
  std::ofstream(password) << "benchmark\n";

  const Paired wrapped = Alternate(
      s.shortRuns,
      [&] {
        return Run({s.cli, "encrypt-text"}, hello.c_str());
      },
      [&] {
        return Run({"openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", publicKey.string(), "-in", hello.string()});
      });
  PrintRow("`encrypt-text` of \"hello\"", Milliseconds(wrapped.ours),
           "`openssl pkeyutl -encrypt` under the same public key: " + Milliseconds(wrapped.peer), Ratio(wrapped.ratio),
           "≤ 1.5");

  const std::vector<std::string> passwordForm = {s.cli, "encrypt-text", "-q", "--password-file", password.string()};
  const Paired version = Alternate(
      s.shortRuns, [&] { return Run(passwordForm, hello.c_str()); },
      [&] {
        return Run({"openssl", "version"});
      });
  PrintRow("`encrypt-text -q --password-file` (no RSA at all)", Milliseconds(version.ours),
           "`openssl version`: " + Milliseconds(version.peer), Ratio(version.ratio), "—");
  const Paired enc = Alternate(
      s.shortRuns, [&] { return Run(passwordForm, hello.c_str()); },
      [&] {
        return Run({"openssl", "enc", "-rc4", "-provider", "legacy", "-provider", "default", "-nosalt", "-md", "md5",
                    "-pass", "file:" + password.string(), "-in", hello.string(), "-out",
                    (work / "hello.enc").string()});
      });
  PrintRow("`encrypt-text -q --password-file` (no RSA at all)", Milliseconds(enc.ours),
           "`openssl enc -rc4` of the same text under the same password: " + Milliseconds(enc.peer), Ratio(enc.ratio),
           "near 1");
  fs::remove_all(work);
}

}  // namespace cipherdesk::bench
