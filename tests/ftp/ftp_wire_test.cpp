// What the FTP control reads off the wire, and the LIST and line-end handling.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ftp/ftp_wire.h"
#include "ftp/remote_listing.h"
#include "ftp/text_line_ends.h"

namespace luma {
namespace {

// FtpCommandWord takes the first word of a line, and FtpStateForCommand maps that word to an
// optional state; PWD and QUIT have no state, and a proxy's request and header lines give an empty
// word.
TEST(FtpWire, CommandsGiveTheirStatesAndNonCommandsNone) {
    struct TCase {
        const char* line;
        const char* word;
        std::optional<int> state;
    };
    const TCase cases[] = {
        {"USER alice\r\n", "USER", 3}, {"PASS x\r\n", "PASS", 3},   {"AUTH TLS\r\n", "AUTH", 2},
        {"CWD /www\r\n", "CWD", 7},    {"EPSV\r\n", "EPSV", 5},     {"TYPE I\r\n", "TYPE", 13},
        {"MKD //p\r\n", "MKD", 10},    {"LIST /\r\n", "LIST", 14},  {"STOR a.jpg\r\n", "STOR", 16},
        {"SIZE a\r\n", "SIZE", 8},     {"REST 0\r\n", "REST", 9},   {"NOOP\r\n", "NOOP", 17},
        {"PWD\r\n", "PWD", std::nullopt}, {"QUIT\r\n", "QUIT", std::nullopt},
        // A proxy's HTTP request and headers are not FTP commands.
        {"CONNECT 127.0.0.1:21 HTTP/1.1\r\n", "", std::nullopt}, {"Host: 127.0.0.1:21\r\n", "", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FtpCommandWord(c.line), c.word);
        EXPECT_EQ(FtpStateForCommand(FtpCommandWord(c.line)), c.state);
    }
}

TEST(FtpWire, PasswordsAreMasked) {
    // The argument of PASS or ACCT is masked and the CRLF dropped, a proxy authorization header
    // comes back with its name capitalized, and STOR is left alone because only the command word
    // decides.
    EXPECT_EQ(MaskedCommand("PASS s3cret\r\n"), "PASS ****");
    EXPECT_EQ(MaskedCommand("ACCT s3cret\r\n"), "ACCT ****");
    EXPECT_EQ(MaskedCommand("proxy-authorization: Basic YWxpY2U6czNjcmV0\r\n"), "Proxy-Authorization: ****");
    EXPECT_EQ(MaskedCommand("STOR PASS.txt\r\n"), "STOR PASS.txt");
}

TEST(FtpWire, FolderOfAPwdReply) {
    EXPECT_EQ(FolderFromPwdReply("257 \"/www/images\" is the current directory."), "/www/images");
    // Inside the quoted path, a doubled quote stands for one quote.
    EXPECT_EQ(FolderFromPwdReply("257 \"/say \"\"hi\"\"\" is current"), "/say \"hi\"");
    // Without an opening quote, or without a closing one, no folder can be read.
    EXPECT_EQ(FolderFromPwdReply("257 no quotes here"), std::nullopt);
    EXPECT_EQ(FolderFromPwdReply("257 \"/unterminated"), std::nullopt);
}

TEST(FtpWire, RepliesAreAssembledAcrossChunksAndLines) {
    TFtpReplyAssembler replies;
    // An HTTP proxy's answer before the greeting is no FTP reply.
    EXPECT_FALSE(replies.Add("HTTP/1.1 200 Connection established\r\n"));
    // A "211-" line opens a reply that runs on until the "211 " line; the text is joined with LF
    // and the CRs are dropped.
    EXPECT_FALSE(replies.Add("211-Features:\r\n EPSV\r\n"));
    ASSERT_TRUE(replies.Add("211 End\r\n"));
    EXPECT_EQ(replies.Code(), 211);
    EXPECT_EQ(replies.Text(), "211-Features:\n EPSV\n211 End");
    // Two replies in one chunk come out one after the other.
    ASSERT_TRUE(replies.Add("150 Opening\r\n226 Done\r\n"));
    EXPECT_EQ(replies.Code(), 150);
    ASSERT_TRUE(replies.Add({}));
    EXPECT_EQ(replies.Code(), 226);
    EXPECT_EQ(replies.Text(), "226 Done");
    EXPECT_FALSE(replies.Add({}));
}

TEST(TextLineEnds, LoneLfBecomesCrlfAndCrlfStaysSingleEvenWhenSplit) {
    TCrlfEncoder encoder;
    std::string out;
    // The encoder remembers a CR that ends one chunk, so the LF opening the next chunk gets no
    // second CR; a lone CR, as in "\r\r\n", passes through unchanged.
    for (const std::string chunk : {"a\nb\r", "\nc\r\r\n", "\n"}) {
        // Twice the chunk size covers the worst case, in which every byte is a lone LF that
        // becomes two bytes.
        std::string buffer(chunk.size() * 2, '\0');
        buffer.resize(encoder.Encode(chunk.data(), chunk.size(), buffer.data()));
        out += buffer;
    }
    EXPECT_EQ(out, "a\r\nb\r\nc\r\r\n\r\n");
}

TEST(RemoteListing, UnixAndDosFormsWithLinksAndNoise) {
    const std::string text =
        "total 12\r\n"
        "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 images\r\n"
        "-rw-r--r--   1 owner    group     1048576 Dec 13  2025 big photo.jpg\r\n"
        "lrwxrwxrwx   1 owner    group           9 Mar  3 08:05 latest -> big photo.jpg\r\n"
        "-rw-r--r--   1 owner             12 Mar  3 08:05 nogroup.txt\r\n"
        "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 .\r\n"
        "01-31-24  09:15PM       <DIR>          Old Stuff\r\n"
        "01-31-24  09:16PM                 1234 index.html\r\n"
        "garbage line\r\n";
    // The "total" line, the "." entry and the garbage line are dropped, leaving six entries; a
    // link is named by the text before " -> ", a line with no group column still parses, a DOS
    // "<DIR>" line gives a folder of size 0, and the double space in "Dec 13  2025" becomes one.
    const std::vector<TRemoteEntry> entries = ParseRemoteListing(text);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], (TRemoteEntry{"images", true, false, 4096, "Jan 01 12:00"}));
    EXPECT_EQ(entries[1], (TRemoteEntry{"big photo.jpg", false, false, 1048576, "Dec 13 2025"}));
    EXPECT_EQ(entries[2].name, "latest");
    EXPECT_TRUE(entries[2].isLink);
    EXPECT_EQ(entries[3].name, "nogroup.txt");
    EXPECT_EQ(entries[3].size, 12);
    EXPECT_EQ(entries[4], (TRemoteEntry{"Old Stuff", true, false, 0, "01-31-24 09:15PM"}));
    EXPECT_EQ(entries[5], (TRemoteEntry{"index.html", false, false, 1234, "01-31-24 09:16PM"}));
}

}  // namespace
}  // namespace luma
