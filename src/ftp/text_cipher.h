#pragma once
// Enciphering of the passwords kept in the server profile store.
//
// A value is enciphered with a secret-key authenticated cipher whose key is a hash of the pass phrase;
// every value gets a fresh random nonce, so the same password never gives the same stored text twice.
// The stored form is printable: the version prefix "v1:" followed by the base64 text of nonce and
// ciphertext. Deciphering checks the prefix and the authentication tag, so a stored value that was
// altered, cut short, written by another routine or left empty gives an empty text.

#include <string>
#include <string_view>

namespace luma {

// The pass phrase built into the program: 65 printable ASCII characters, the same for every password.
inline constexpr std::string_view kPasswordPassPhrase =
    "Lumatrans FTP store: 7Qx!mR2#vK9@pZ4wN6%tB8^hJ3&cF5*dG1(sL0)e+Yu~";
static_assert(kPasswordPassPhrase.size() == 65);

// The version prefix of the stored form.
inline constexpr std::string_view kCipherPrefix = "v1:";

// encipher true: the stored form of text under key; empty only when the cipher library cannot be
// started. encipher false: the plain text of a stored form, empty when it does not decipher.
std::string TextCipher(std::string_view text, std::string_view key, bool encipher);

// TextCipher with the built-in pass phrase.
std::string EncipherPassword(std::string_view plain);
std::string DecipherPassword(std::string_view stored);

}  // namespace luma
