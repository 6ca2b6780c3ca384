#pragma once
// What the FTP control reads off the wire: the state a command puts the connection in, the
// command text as it may be shown, and the folder named by a PWD reply.

#include <optional>
#include <string>
#include <string_view>

namespace luma {

// The FTP command word of a line the client sent ("STOR a.jpg\r\n" -> "STOR"); empty when the line
// is not an FTP command (a proxy's HTTP request line or header, for instance).
std::string FtpCommandWord(std::string_view line);

// The connection state (0..17) that sending the command word enters; nullopt for a command that
// leaves the state as it is (PWD, QUIT).
std::optional<int> FtpStateForCommand(std::string_view word);

// The command line without its line end, with the argument of PASS, ACCT and proxy credentials
// replaced by "****".
std::string MaskedCommand(std::string_view line);

// The folder named between double quotes in a 257 reply ("" inside stands for one quote);
// nullopt when the reply names none.
std::optional<std::string> FolderFromPwdReply(std::string_view replyText);

// Assembles server replies from the lines libcurl reports: a reply ends with the line whose
// three-digit code is followed by a space (multi-line replies use "-" before that).
class TFtpReplyAssembler {
public:
    // Adds one or more lines; returns true when a complete reply is ready (Code, Text).
    bool Add(std::string_view chunk);
    int Code() const { return code_; }
    const std::string& Text() const { return text_; }

private:
    std::string pending_;
    std::string text_;
    int code_ = 0;
    bool complete_ = false;
};

}  // namespace luma
