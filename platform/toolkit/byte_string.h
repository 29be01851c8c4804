#pragma once
// Texts of the system are counted 8-bit strings that may hold any byte, zero
// bytes included; their characters are code page 950.

#include <string>

using ByteString = std::string;
