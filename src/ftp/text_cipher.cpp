/*
 * Enciphers and deciphers stored password text with libsodium's secretbox. TextCipher starts the
 * library once, hashes the pass phrase into a key on each call, and hands off to Encipher or
 * Decipher. Both use one layout: the nonce followed by secretbox's tag and ciphertext, base64
 * encoded and placed behind kCipherPrefix.
 */
#include "ftp/text_cipher.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace luma {
namespace {

constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

// sodium_init is itself safe to call from several threads; the static makes it run once.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

using TKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

TKey KeyFor(std::string_view passPhrase) {
    TKey key{};
    // The hash output length is set to the key size, so a pass phrase of any length yields exactly
    // one key.
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(passPhrase.data()),
                       passPhrase.size(), nullptr, 0);
    return key;
}

std::string Encipher(std::string_view plain, const TKey& key) {
    // The box holds the nonce, then the tag and ciphertext that crypto_secretbox_easy writes
    // together; a 5-byte password fills nonce + tag + 5 bytes.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key.data());

    std::string text(sodium_base64_encoded_len(box.size(), kBase64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64Variant);
    text.resize(text.size() - 1);  // the terminating zero
    return std::string(kCipherPrefix) + text;
}

std::string Decipher(std::string_view stored, const TKey& key) {
    // A text without the prefix, an empty one included, is refused before any decoding.
    if (stored.substr(0, kCipherPrefix.size()) != kCipherPrefix) return {};
    const std::string_view text = stored.substr(kCipherPrefix.size());

    // Three bytes for every four characters, plus slack, bounds the decoded size.
    std::vector<unsigned char> box(text.size() / 4 * 3 + 3);
    std::size_t boxSize = 0;
    const char* end = nullptr;
    // end must reach the end of the text, so trailing characters that are not base64 make the
    // value undecipherable rather than being ignored.
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxSize, &end,
                          kBase64Variant) != 0 ||
        end != text.data() + text.size())
        return {};
    // Anything shorter than a nonce plus a tag cannot be a box.
    if (boxSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return {};

    const unsigned char* nonce = box.data();
    const unsigned char* sealed = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t sealedSize = boxSize - crypto_secretbox_NONCEBYTES;
    // An empty password enciphers to a valid box and deciphers to an empty text, which looks the
    // same as a failure.
    std::string plain(sealedSize - crypto_secretbox_MACBYTES, '\0');
    // A wrong key or a changed byte fails the tag check, and the result is empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), sealed, sealedSize, nonce,
                                   key.data()) != 0)
        return {};
    return plain;
}

}  // namespace

std::string TextCipher(std::string_view text, std::string_view key, bool encipher) {
    if (!SodiumReady()) return {};
    const TKey boxKey = KeyFor(key);
    return encipher ? Encipher(text, boxKey) : Decipher(text, boxKey);
}

std::string EncipherPassword(std::string_view plain) { return TextCipher(plain, kPasswordPassPhrase, true); }

std::string DecipherPassword(std::string_view stored) { return TextCipher(stored, kPasswordPassPhrase, false); }

}  // namespace luma
