#pragma once
// Passwords for the CLI come from standard input only, never from the command line (where other
// users could read them in the process list).

#include <string>

namespace luma::cli {

// One line of standard input without its line end; on a terminal it is asked for with prompt and
// not echoed. False when the input ends before anything was read.
bool ReadPasswordLine(std::string& password, const char* prompt = "Password: ");

}  // namespace luma::cli
