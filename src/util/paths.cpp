/*
 * Works out the folders the program uses (its own, settings, data, help, documents and pictures)
 * from the environment, the user's XDG folder list, the passwd entry and /proc, and supplies small
 * file-name helpers. ProgramFolder, SettingsFolder and DataFolder end in the path separator, while
 * the documents and pictures folders are returned without one. EnsureFolder creates a folder and,
 * when that fails, tells the user through the given TUserPrompt. SameFile compares two paths by
 * file identity when both exist and by normalised text otherwise.
 */
#include "util/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "util/ascii_case.h"
#include "util/user_prompt.h"

namespace fs = std::filesystem;

// The data folder relative to the installed program's folder; the build passes its install layout.
#ifndef LUMA_DATA_FROM_PROGRAM
#define LUMA_DATA_FROM_PROGRAM "../share/lumatrans"
#endif

namespace luma {

namespace {

// An unset variable and an empty one both give the empty text, and callers treat both as absent.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// HOME is used first, then the passwd entry of the real user id, then the root folder, so the
// result is never empty.
std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = "/";
    return home;
}

// A lone "/" is kept, so the root folder never becomes the empty text.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string ExecutablePath() {
    std::error_code ec;
    // The link target is the running executable's absolute path; an error or an empty result falls
    // through to the next way.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.string();
    // Without /proc, fall back to the path the program was started with.
    if (program_invocation_name && *program_invocation_name) {
        const fs::path started = fs::absolute(program_invocation_name, ec);
        // Made absolute against the current folder and normalised by text alone, without resolving
        // links.
        if (!ec) return started.lexically_normal().string();
    }
    // An empty result makes ProgramFolder use the current folder.
    return {};
}

// Reads one entry of the user's XDG folder list (user-dirs.dirs), e.g. XDG_PICTURES_DIR="$HOME/Pictures".
// Returns the empty text when the entry is missing, malformed or points at the home folder itself
// (the way the list marks a disabled folder).
std::string XdgUserDir(std::string_view name) {
    // Follows the same rule as SettingsFolder: a relative XDG_CONFIG_HOME is ignored.
    std::string configHome = Env("XDG_CONFIG_HOME");
    if (configHome.empty() || configHome.front() != '/') configHome = HomeFolder() + "/.config";
    // A missing file leaves the stream failed, so the loop never runs and the result is empty.
    std::ifstream in(configHome + "/user-dirs.dirs");
    const std::string home = HomeFolder();
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view view(line);
        const std::size_t start = view.find_first_not_of(" \t");
        if (start == std::string_view::npos || view[start] == '#') continue;
        view.remove_prefix(start);
        // The name must open the line and be followed directly by '=' and a double quote; a line
        // with blanks around the '=' does not match.
        if (view.substr(0, name.size()) != name || view.substr(name.size(), 2) != "=\"") continue;
        view.remove_prefix(name.size() + 2);
        // The last double quote ends the value, so any text after it is dropped.
        const std::size_t end = view.rfind('"');
        if (end == std::string_view::npos) continue;
        view = view.substr(0, end);
        std::string value;
        // With HOME set to /home/u, "$HOME/Pictures" gives /home/u/Pictures.
        if (view.substr(0, 5) == "$HOME") {
            value = home;
            view.remove_prefix(5);
        } else if (view.empty() || view.front() != '/') {
            continue;  // only absolute or $HOME-relative paths are valid
        }
        // A backslash makes the next character literal, such as an escaped double quote; a
        // backslash that is the value's last character is kept.
        for (std::size_t i = 0; i < view.size(); ++i) {
            if (view[i] == '\\' && i + 1 < view.size()) ++i;
            value += view[i];
        }
        found = value;  // a later line overrides an earlier one
    }
    // Both sides are compared without trailing separators, so "$HOME/" also counts as the home
    // folder and yields the empty text.
    if (found.empty() || WithoutTrailingSeparators(found) == WithoutTrailingSeparators(home)) return {};
    return WithoutTrailingSeparators(found);
}

std::string LowerAscii(std::string text) {
    for (char& c : text) c = luma::LowerAscii(c);
    return text;
}

// Keeps the given text when absolute fails. lexically_normal removes "." and ".." parts without
// resolving links and can leave a trailing separator, which is trimmed.
std::string NormalisedAbsolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    std::string normal = p.lexically_normal().string();
    return WithoutTrailingSeparators(normal);
}

}  // namespace

std::string ProgramFolder() {
    const std::string exe = ExecutablePath();
    if (exe.empty()) {
        std::error_code ec;
        // If current_path also fails, its empty text stays empty through AddTrailingSeparator.
        return AddTrailingSeparator(fs::current_path(ec).string());
    }
    return AddTrailingSeparator(fs::path(exe).parent_path().string());
}

std::string SettingsFolder() {
    // LUMATRANS_CONFIG_DIR is used as given, even when relative. Example: HOME /home/u with no
    // XDG_CONFIG_HOME gives /home/u/.config/lumatrans/.
    std::string folder = Env("LUMATRANS_CONFIG_DIR");
    if (folder.empty()) {
        std::string configHome = Env("XDG_CONFIG_HOME");
        // The XDG rules ignore a relative value.
        if (configHome.empty() || configHome.front() != '/') configHome = HomeFolder() + "/.config";
        folder = AddTrailingSeparator(configHome) + "lumatrans";
    }
    return AddTrailingSeparator(folder);
}

// The installed layout wins, then the source folder; when neither exists the installed path is
// still returned. Example: program folder /usr/bin/ with the default layout gives
// /usr/share/lumatrans/.
std::string DataFolderFor(const std::string& programFolder, const std::string& sourceDataFolder) {
    const fs::path installed = (fs::path(programFolder) / LUMA_DATA_FROM_PROGRAM).lexically_normal();
    if (IsFolder(installed.string())) return AddTrailingSeparator(installed.string());
    if (IsFolder(sourceDataFolder)) return AddTrailingSeparator(sourceDataFolder);
    return AddTrailingSeparator(installed.string());
}

std::string DataFolder() {
#ifdef LUMA_SOURCE_DATA_DIR
    return DataFolderFor(ProgramFolder(), LUMA_SOURCE_DATA_DIR);
#else
    // The empty source folder never passes IsFolder, so only the installed layout can be found.
    return DataFolderFor(ProgramFolder(), {});
#endif
}

std::string HelpPage() { return DataFolder() + "help/help.html"; }

std::string DocumentsFolder(bool /*common*/) {
    // Tries the XDG entry, then a Documents folder in the home folder, then the home folder
    // itself.
    if (std::string dir = XdgUserDir("XDG_DOCUMENTS_DIR"); IsFolder(dir)) return dir;
    const std::string home = WithoutTrailingSeparators(HomeFolder());
    if (std::string dir = AddTrailingSeparator(home) + "Documents"; IsFolder(dir)) return dir;
    return home;
}

// Falls back to the documents folder when neither the XDG entry nor a Pictures folder in the home
// folder exists.
std::string PicturesFolder(bool common) {
    if (std::string dir = XdgUserDir("XDG_PICTURES_DIR"); IsFolder(dir)) return dir;
    if (std::string dir = AddTrailingSeparator(WithoutTrailingSeparators(HomeFolder())) + "Pictures";
        IsFolder(dir))
        return dir;
    return DocumentsFolder(common);
}

std::string AddTrailingSeparator(const std::string& path) {
    // Empty text stays empty, so an unknown folder is never turned into the root folder.
    if (path.empty() || path.back() == kPathSeparator) return path;
    return path + kPathSeparator;
}

bool HasInvalidFileNameChars(const std::string& text) {
    return text.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

std::string ExtractFileExt(const std::string& fileName) {
    // Searching for '.' and '/' together ignores dots in folder names: "a.tar.gz" gives ".gz",
    // "dir.x/file" gives nothing and ".profile" gives ".profile". The dot is part of the result.
    const std::size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.') return {};
    return fileName.substr(dot);
}

bool ExtensionInList(const std::string& fileName, const std::string& list) {
    const std::string ext = ExtractFileExt(fileName);
    if (ext.empty()) return false;
    // Each list entry must have the form "*.ext;" including the closing ';', and matching ignores
    // ASCII case: "Photo.JPG" matches "*.png;*.jpg;".
    return LowerAscii(list).find("*" + LowerAscii(ext) + ";") != std::string::npos;
}

std::string EnsureFolderMessage(const std::string& path) {
    return "The Folder: \n\n" + path +
           "\n\n"
           "does not exist and could not be created.\n\n"
           "Please check that the path name does not contain the following characters:\n\n"
           "/ * ? \" < > |";
}

bool EnsureFolder(const std::string& path, TUserPrompt& prompt) {
    if (IsFolder(path)) return true;
    std::string reason = "the folder name is empty";
    if (!path.empty()) {
        std::error_code ec;
        fs::create_directories(path, ec);
        // Success is judged by the folder existing afterwards, not by the error code.
        if (IsFolder(path)) return true;
        // create_directories reports no error when the last part exists as a file.
        reason = ec ? ec.message() : std::generic_category().message(ENOTDIR);
    }
    // The message's character hint is seldom the cause; the system's reason follows it.
    prompt.MessageBox("Could Not Create Output Folder", EnsureFolderMessage(path) + "\n\nReason: " + reason,
                      TMsgIcon::Warning, TMsgButtons::OK);
    return false;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ecA;
    std::error_code ecB;
    const bool existsA = fs::exists(a, ecA);
    const bool existsB = fs::exists(b, ecB);
    // File identity is checked only when both paths exist; it follows symbolic links, so a link
    // and its target compare equal.
    if (existsA && existsB) {
        std::error_code ec;
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    // Otherwise the texts are compared after being made absolute and normalised, without following
    // links and with letter case significant: "a/../b.txt" and "./b.txt" match.
    return NormalisedAbsolute(a) == NormalisedAbsolute(b);
}

}  // namespace luma
