/*
 * Expands a template one line at a time. A marker line is replaced by the snippet of that name,
 * and every other line is copied with its own line end. Each snippet placed is recorded, so
 * afterwards any snippet left without a marker fails the fill, just as a marker without a snippet
 * does.
 */
#include <set>

#include "cli/completion/snippets.h"

namespace tavro::cli {

namespace {

// The NAME of a line "@@NAME@@" (capitals and underscores), else nothing.
std::string_view marker_name(std::string_view line) {
    // Requiring more than four characters rules out "@@" and "@@@@", so a returned name is never
    // empty.
    if (line.size() <= 4 || !line.starts_with("@@") || !line.ends_with("@@")) return {};
    std::string_view name = line.substr(2, line.size() - 4);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || c == '_')) return {};
    return name;
}

}  // namespace

Expected<std::string, std::string> fill_template(std::string_view text, const Snippets& snippets) {
    std::size_t size = text.size();
    for (const auto& [name, snippet] : snippets) size += snippet.size();
    std::string out;
    out.reserve(size);
    std::set<std::string_view> used;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is consumed whole and copied without adding one.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view name = marker_name(line);
        if (name.empty()) {
            out += line;
            if (end != std::string_view::npos) out += '\n';
            continue;
        }
        auto snippet = snippets.find(name);
        if (snippet == snippets.end())
            return Unexpected("no snippet for the marker " + std::string(line));
        // The marker line's own line end is dropped; the snippet supplies its line ends.
        out += snippet->second;
        used.insert(snippet->first);
    }
    for (const auto& [name, snippet] : snippets)
        if (!used.contains(name)) return Unexpected("no marker for the snippet " + name);
    return out;
}

}  // namespace tavro::cli
