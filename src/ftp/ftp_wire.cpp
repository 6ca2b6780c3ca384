/*
 * Turns raw control-connection text into what the FTP control shows and tracks: command words,
 * connection states, masked command lines, PWD folders and whole server replies. The free
 * functions keep no state. TFtpReplyAssembler keeps unfinished lines in pending_ between Add calls
 * and hands out one complete reply at a time through Code and Text.
 */
#include "ftp/ftp_wire.h"

#include <array>
#include <cctype>
#include <utility>

namespace luma {

namespace {

// Strips every trailing CR and LF in any mix, so "PWD\r\n" and "PWD\n" both become "PWD".
std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FtpCommandWord(std::string_view line) {
    line = WithoutLineEnd(line);
    // Counting stops at five capitals, so a longer word such as "CONNECT" gives n = 5 and is
    // rejected, and lowercase "stor" gives n = 0.
    std::size_t n = 0;
    while (n < line.size() && n < 5 && line[n] >= 'A' && line[n] <= 'Z') ++n;
    if (n < 3 || n > 4) return {};
    // The word must end the line or be followed by a space, so "HTTP/1.1" (n = 4, then "/") gives
    // an empty word.
    if (n < line.size() && line[n] != ' ') return {};
    return std::string(line.substr(0, n));
}

std::optional<int> FtpStateForCommand(std::string_view word) {
    struct TEntry {
        std::string_view word;
        int state;
    };
    static constexpr std::array<TEntry, 24> table = {{
        {"AUTH", 2}, {"PBSZ", 2}, {"PROT", 2}, {"CCC", 2},
        {"USER", 3}, {"PASS", 3}, {"ACCT", 3},
        {"CWD", 7}, {"CDUP", 7},
        {"EPSV", 5}, {"PASV", 5}, {"PORT", 5}, {"EPRT", 5},
        {"SIZE", 8}, {"REST", 9}, {"MKD", 10}, {"RMD", 11}, {"DELE", 11},
        {"RNFR", 12}, {"RNTO", 12}, {"TYPE", 13},
        {"LIST", 14}, {"NLST", 14}, {"MLSD", 14},
    }};
    // RETR, STOR and APPE are matched before the table; any non-empty word found nowhere gives 17.
    if (word.empty() || word == "PWD" || word == "QUIT") return std::nullopt;
    if (word == "RETR") return 15;
    if (word == "STOR" || word == "APPE") return 16;
    for (const TEntry& entry : table)
        if (entry.word == word) return entry.state;
    return 17;
}

std::string MaskedCommand(std::string_view line) {
    line = WithoutLineEnd(line);
    const std::string word = FtpCommandWord(line);
    // Only the word is kept, so "PASS secret" is shown as "PASS ****".
    if (word == "PASS" || word == "ACCT") return word + " ****";
    // An HTTP proxy's credentials ("Proxy-Authorization: Basic ...").
    static constexpr std::string_view proxyAuth = "Proxy-Authorization:";
    if (line.size() >= proxyAuth.size()) {
        // The header name is compared without regard to case, and everything after it is replaced.
        bool same = true;
        for (std::size_t i = 0; i < proxyAuth.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(proxyAuth[i]));
        if (same) return std::string(proxyAuth) + " ****";
    }
    return std::string(line);
}

std::optional<std::string> FolderFromPwdReply(std::string_view replyText) {
    // Example: for 257 "/a""b" is current, copying starts after the first quote, the doubled quote
    // adds one quote and the next single quote ends the name, giving /a"b.
    const std::size_t open = replyText.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    std::string folder;
    for (std::size_t i = open + 1; i < replyText.size(); ++i) {
        if (replyText[i] != '"') {
            folder += replyText[i];
            continue;
        }
        if (i + 1 < replyText.size() && replyText[i + 1] == '"') {
            folder += '"';
            ++i;
            continue;
        }
        return folder;
    }
    return std::nullopt;  // no closing quote
}

bool TFtpReplyAssembler::Add(std::string_view chunk) {
    // The previous reply is cleared only here, so Text stays readable until the next Add.
    if (complete_) {
        text_.clear();
        complete_ = false;
    }
    pending_.append(chunk);
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
        // A reply starts with its code; anything else before one (a proxy's HTTP answer) is not FTP.
        if (text_.empty() && !coded) continue;
        const bool opening = text_.empty();
        if (!opening) text_ += '\n';
        text_ += line;
        // Example: "230-Hi\r\n230 OK\r\n" sets code_ to 230 on the first line, which "-" keeps
        // open; the second line has 230 and a space, so Text becomes "230-Hi\n230 OK". An uncoded
        // middle line gets -1 and cannot end the reply.
        const int code = coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : -1;
        if (opening) code_ = code;
        // A multi-line reply ends with its own code followed by a blank.
        if (code == code_ && (line.size() == 3 || line[3] == ' ')) {
            complete_ = true;
            // A further reply in the same chunk is left for the next call.
            return true;
        }
    }
    return false;
}

}  // namespace luma
