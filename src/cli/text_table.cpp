/*
 * Lays rows out in padded, left-aligned columns for terminal listings.
 */
#include "cli/text_table.h"

#include <algorithm>

namespace luma::cli {

// Widths come from all rows, even those with fewer cells. A row's last cell is not padded and
// trailing blanks are cut, so {{"a","bb"},{"ccc","d"}} gives "a    bb" and "ccc  d".
std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, const std::string& firstGap) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            if (column > 0) line += column == 1 ? firstGap : "  ";
            line += row[column];
            if (column + 1 < row.size()) line.append(widths[column] - row[column].size(), ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace luma::cli
