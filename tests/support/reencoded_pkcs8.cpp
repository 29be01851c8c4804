#include "tests/support/reencoded_pkcs8.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

void Replace(std::string& text, const std::string& name, const std::string& value) {
  for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
}

// The hex of every OCTET STRING of a DER structure, in order, as
// `openssl asn1parse` shows them.
std::vector<std::string> OctetStrings(const std::filesystem::path& pem) {
  constexpr std::string_view kHexDump = "[HEX DUMP]:";
  std::vector<std::string> found;
  std::istringstream lines(ShellOutput("openssl asn1parse -in " + Quoted(pem)));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t hex = line.find(kHexDump);
    if (line.find("OCTET STRING") != std::string::npos && hex != std::string::npos) {
      found.push_back(line.substr(hex + kHexDump.size()));
    }
  }
  return found;
}

}  // namespace

std::string Pbes2Pbkdf2(std::uint64_t iterations) {
  return "[algorithm]\noid=OID:PBES2\nparams=SEQUENCE:pbes2\n"
         "[pbes2]\nkdf=SEQUENCE:kdf\ncipher=SEQUENCE:cipher\n"
         "[kdf]\noid=OID:PBKDF2\nparams=SEQUENCE:pbkdf2\n"
         "[pbkdf2]\nsalt=FORMAT:HEX,OCTETSTRING:{salt}\niterations=INTEGER:" +
         std::to_string(iterations) +
         "\nprf=SEQUENCE:prf\n"
         "[prf]\noid=OID:hmacWithSHA256\nparams=NULL\n"
         "[cipher]\noid=OID:aes-256-cbc\niv=FORMAT:HEX,OCTETSTRING:{iv}\n";
}

std::string Pbes2Scrypt(std::uint64_t n, std::uint64_t r, std::uint64_t p) {
  return "[algorithm]\noid=OID:PBES2\nparams=SEQUENCE:pbes2\n"
         "[pbes2]\nkdf=SEQUENCE:kdf\ncipher=SEQUENCE:cipher\n"
         "[kdf]\noid=OID:id-scrypt\nparams=SEQUENCE:scrypt\n"
         "[scrypt]\nsalt=FORMAT:HEX,OCTETSTRING:{salt}\nn=INTEGER:" +
         std::to_string(n) + "\nr=INTEGER:" + std::to_string(r) + "\np=INTEGER:" + std::to_string(p) +
         "\n"
         "[cipher]\noid=OID:aes-256-cbc\niv=FORMAT:HEX,OCTETSTRING:{iv}\n";
}

std::string Pkcs12TripleDes(std::uint64_t iterations) {
  return "[algorithm]\noid=OID:pbeWithSHA1And3-KeyTripleDES-CBC\nparams=SEQUENCE:pbe\n"
         "[pbe]\nsalt=FORMAT:HEX,OCTETSTRING:{salt}\niterations=INTEGER:" +
         std::to_string(iterations) + "\n";
}

std::string Reencoded(const std::string& block, const std::string& algorithm, const std::filesystem::path& work) {
  const std::filesystem::path in = work / "reencode-in.pem";
  const std::filesystem::path conf = work / "reencode.conf";
  const std::filesystem::path der = work / "reencode.der";
  WriteFile(in, block);
  // The salt, the IV when the scheme carries one, and the ciphertext last.
  const std::vector<std::string> octets = OctetStrings(in);
  if (octets.size() < 2) throw std::runtime_error("not an encrypted PKCS #8 block:\n" + block);
  std::string sections = algorithm;
  Replace(sections, "{salt}", octets.front());
  Replace(sections, "{iv}", octets.size() > 2 ? octets[1] : "");
  WriteFile(conf, "asn1=SEQUENCE:sealed\n[sealed]\nalgorithm=SEQUENCE:algorithm\ndata=FORMAT:HEX,OCTETSTRING:" +
                      octets.back() + "\n" + sections);
  ShellOutput("openssl asn1parse -genconf " + Quoted(conf) + " -noout -out " + Quoted(der));
  return "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + ShellOutput("openssl base64 -in " + Quoted(der)) +
         "-----END ENCRYPTED PRIVATE KEY-----\n";
}

}  // namespace cipherdesk::testing
