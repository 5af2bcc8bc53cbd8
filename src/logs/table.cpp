/*
 * Renders an SQL reply as fixed-width text. Each column's width is the widest of its header and
 * its cells, counted in characters and capped at kMaxWidth. The one line lambda writes the header
 * and every row, cutting and padding each cell to its width, and a rule of "─" separates them.
 */
#include "logs/table.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace tavro::logs {

namespace {

constexpr std::size_t kMaxWidth = 60;

// A non-object row, or a missing or null member, gives "—"; strings print unquoted, and other
// values as compact JSON.
std::string cell(const Json& row, const std::string& col) {
    if (!row.is_object()) return "—";
    auto it = row.find(col);
    if (it == row.end() || it->is_null()) return "—";
    if (it->is_string()) return it->get<std::string>();
    return dump_compact(*it);
}

}  // namespace

std::string render_table(const Json& v) {
    std::vector<std::string> cols;
    const Json* rows = nullptr;
    if (v.is_object()) {
        // Column names that are not strings are dropped, and cells are looked up by name.
        if (auto c = v.find("columns"); c != v.end() && c->is_array()) {
            for (const Json& name : *c) {
                if (name.is_string()) cols.push_back(name.get<std::string>());
            }
        }
        if (auto r = v.find("rows"); r != v.end() && r->is_array()) rows = &*r;
    }

    // Widths must be known before any output, because every line pads to them. For example, header
    // "id" with cells "1" and "12345" gives width 5.
    std::vector<std::size_t> widths;
    for (const std::string& c : cols) {
        std::size_t w = char_count(c);
        if (rows) {
            for (const Json& r : *rows) w = std::max(w, char_count(cell(r, c)));
        }
        widths.push_back(std::min(w, kMaxWidth));
    }

    std::string out;
    auto line = [&](auto text_of) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (i > 0) out.append("  ");
            std::string text = text_of(i);
            // The text is cut to the width, then padded with spaces counted in characters, so even
            // the last column ends in trailing blanks.
            std::string_view cut = first_chars(text, widths[i]);
            out.append(cut);
            for (std::size_t n = char_count(cut); n < widths[i]; ++n) out.push_back(' ');
        }
        out.push_back('\n');
    };
    line([&](std::size_t i) { return cols[i]; });
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i > 0) out.append("  ");
        for (std::size_t n = 0; n < widths[i]; ++n) out.append("─");
    }
    out.push_back('\n');
    // Without a "rows" array only the header and the rule are printed; with no columns, each line
    // is just a line break.
    if (rows) {
        for (const Json& r : *rows) line([&](std::size_t i) { return cell(r, cols[i]); });
    }
    return out;
}

}  // namespace tavro::logs
