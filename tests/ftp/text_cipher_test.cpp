/*
 * Tests for EncipherPassword and DecipherPassword. A stored value starts with "v1:", holds only
 * printable characters other than the space, and never contains the plain text. Any value that is
 * malformed, altered or enciphered under another key deciphers to the empty string.
 */
#include "ftp/text_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace luma {
namespace {

TEST(TextCipherTest, RoundTripsAnyTextAsPrintableVersionedText) {
    for (const std::string& plain : {std::string(), std::string("secret"), std::string("p\xC3\xA4ss w=rd;[x]"),
                                    std::string(300, 'z'), std::string("nul\0inside", 10)}) {
        const std::string stored = EncipherPassword(plain);
        ASSERT_EQ(stored.rfind("v1:", 0), 0u) << stored;
        for (const char c : stored) EXPECT_TRUE(c > ' ' && c < 127) << stored;
        // Only texts of four or more characters are checked, because a shorter one could turn up
        // in the encoding by chance.
        if (plain.size() >= 4) {
            EXPECT_EQ(stored.find(plain), std::string::npos);
        }
        EXPECT_EQ(DecipherPassword(stored), plain);
    }
}

TEST(TextCipherTest, SamePasswordGivesDifferentStoredTexts) {
    // Two encipherings of the same text differ, so each call mixes in a fresh random part.
    EXPECT_NE(EncipherPassword("secret"), EncipherPassword("secret"));
}

TEST(TextCipherTest, ValuesThatDoNotDecipherGiveEmptyText) {
    const std::string good = EncipherPassword("secret");
    std::string flipped = good;
    // Index 10 lies after the "v1:" prefix, inside the encoded body.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",
        "v1:",
        "secret",                              // a plain password left in the store
        "v2:" + good.substr(3),                // unknown version
        good.substr(0, good.size() - 4),       // truncated
        good.substr(0, 20),                    // shorter than nonce and tag
        flipped,                               // tampered
        good + "AAAA",                         // trailing data
        "v1:!!!not base64!!!",
        TextCipher("secret", "another pass phrase", true),  // another key
    };
    // Every bad value gives empty text and never an error.
    for (const std::string& stored : cases) EXPECT_EQ(DecipherPassword(stored), "") << stored;
}

}  // namespace
}  // namespace luma
