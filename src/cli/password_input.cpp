/*
 * Reads one password line from standard input. When that input is a terminal whose settings can be
 * read, it prompts on stderr and switches echo off for the read, then restores the saved settings.
 */
#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace luma::cli {

bool ReadPasswordLine(std::string& password, const char* prompt) {
    termios saved{};
    // Piped input gets no prompt and no terminal changes.
    const bool hideEcho = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hideEcho) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also drops input typed before the switch.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (hideEcho) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed, so the newline is written here.
        std::fputc('\n', stderr);
    }
    // Strips the carriage return left by CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    password = std::move(line);
    // getline fails only when input ends before any character; an empty line returns true with an
    // empty password.
    return read;
}

}  // namespace luma::cli
