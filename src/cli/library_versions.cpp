/*
 * Builds the text printed after the program's own version line, one line per library. The JPEG
 * library and FreeType report versions from compile-time macros; libpng, zlib, libcurl, libsodium
 * and cairo report them through run-time calls.
 */
#include "cli/library_versions.h"

#include <cairo.h>
#include <curl/curl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <sodium.h>
#include <zlib.h>

#include <cstdio>

// libjpeg's headers need stdio's FILE first.
#include <jpeglib.h>

namespace luma::cli {

namespace {

// Two steps, so the argument macro is expanded before it is stringized; one step would print the
// macro's name instead of its value.
#define LUMA_STRINGIFY_VALUE(x) #x
#define LUMA_STRINGIFY(x) LUMA_STRINGIFY_VALUE(x)

}  // namespace

std::string LibraryVersions() {
    std::string text;
#ifdef LIBJPEG_TURBO_VERSION
    text += "libjpeg-turbo " LUMA_STRINGIFY(LIBJPEG_TURBO_VERSION);
#else
    text += "libjpeg";
#endif
    // JPEG_LIB_VERSION packs major and minor digits, so a value of 62 prints as 6.2.
    text += " (JPEG library version " + std::to_string(JPEG_LIB_VERSION / 10) + "." +
            std::to_string(JPEG_LIB_VERSION % 10) + ")\n";
    text += std::string("libpng ") + png_get_libpng_ver(nullptr) + "\n";
    text += std::string("zlib ") + zlibVersion() + "\n";
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    text += std::string("libcurl ") + (curl && curl->version ? curl->version : "?");
    // The TLS backend is appended only when libcurl reports one; the checks above keep a null
    // pointer out of std::string.
    if (curl && curl->ssl_version) text += std::string(" (") + curl->ssl_version + ")";
    text += "\n";
    text += std::string("libsodium ") + sodium_version_string() + "\n";
    text += std::string("cairo ") + cairo_version_string() + "\n";
    text += "FreeType " + std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) + "." +
            std::to_string(FREETYPE_PATCH) + "\n";
    return text;
}

}  // namespace luma::cli
