#pragma once
// RSA public keys with numbers of a test's choosing, made by
// `openssl asn1parse -genconf` without any check of them: what someone could
// hand over as a recipient's key (an exponent of 1, an even modulus...).

#include <filesystem>
#include <string>

namespace cipherdesk::testing {

// The modulus of the RSA public key file `pem`, in hex (as
// `openssl rsa -pubin -modulus` prints it).
[[nodiscard]] std::string ModulusHex(const std::filesystem::path& pem);

// A PEM SubjectPublicKeyInfo of the RSA key (n, e), each a genconf INTEGER
// value ("0x1F", "-0x1F", "65537"); `work` is a folder for the files the
// openssl command reads and writes.
[[nodiscard]] std::string MadeUpPublicKeyPem(const std::string& n, const std::string& e,
                                             const std::filesystem::path& work);

}  // namespace cipherdesk::testing
