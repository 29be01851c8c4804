#include "tests/support/made_up_public_key.h"

#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {

std::string ModulusHex(const std::filesystem::path& pem) {
  std::string line = ShellOutput("openssl rsa -pubin -in " + Quoted(pem) + " -noout -modulus");
  while (!line.empty() && line.back() == '\n') line.pop_back();
  const std::size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

std::string MadeUpPublicKeyPem(const std::string& n, const std::string& e, const std::filesystem::path& work) {
  const std::filesystem::path conf = work / "made-up-key.conf";
  const std::filesystem::path der = work / "made-up-key.der";
  WriteFile(conf,
            "asn1=SEQUENCE:spki\n[spki]\nalgorithm=SEQUENCE:algorithm\nkey=BITWRAP,SEQUENCE:rsa\n"
            "[algorithm]\noid=OID:rsaEncryption\nparameters=NULL\n[rsa]\nn=INTEGER:" +
                n + "\ne=INTEGER:" + e + "\n");
  ShellOutput("openssl asn1parse -genconf " + Quoted(conf) + " -noout -out " + Quoted(der));
  return "-----BEGIN PUBLIC KEY-----\n" + ShellOutput("openssl base64 -in " + Quoted(der)) +
         "-----END PUBLIC KEY-----\n";
}

}  // namespace cipherdesk::testing
