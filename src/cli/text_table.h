#pragma once
// Plain-text tables for terminal listings.

#include <string>
#include <vector>

namespace luma::cli {

// The rows in left-aligned columns two blanks apart (firstGap between the first two), without
// trailing blanks, one line each.
std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, const std::string& firstGap = "  ");

}  // namespace luma::cli
