#pragma once
// The notes on the password form that the help of the commands taking a
// password ends with.

namespace cipherdesk::cli {

inline constexpr const char* kPasswordFormNote =
    "A password selects the password form. The format stores no salt, so every file encrypted under\n"
    "one password shares one keystream: two such files taken together give away each other's\n"
    "plaintext. Without a password, a new random key, wrapped for your key container, travels with\n"
    "the data and there is no such weakness.";

inline constexpr const char* kWrongPasswordNote =
    "A wrong password cannot be detected: the password form carries no check, so the output is\n"
    "simply wrong (and the exit status 0). The data carries no integrity check either.";

}  // namespace cipherdesk::cli
