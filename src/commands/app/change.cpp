// Request bodies of the commands that change an app: run, rollback, scale; and sizes.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "core/text.h"
#include "session/resolve.h"

namespace tavro::views {

Texts run_words(const Texts& command) {
    std::size_t first = 0;
    while (first < command.size() && command[first] == "--") ++first;
    return Texts(command.begin() + static_cast<std::ptrdiff_t>(first), command.end());
}

Json run_body(const Texts& words, const OptText& image) {
    Json spec = Json::object();
    spec["command"] = Json::array();
    for (const std::string& w : words) spec["command"].push_back(w);
    if (image) spec["image"] = *image;
    return Json{{"spec", spec}};
}

Json rollback_body(const OptI64& to) {
    Json spec = Json::object();
    spec["toVersion"] = to ? Json(*to) : Json(nullptr);
    return Json{{"spec", spec}};
}

Json scale_body(const OptI64& replicas, const OptText& size) {
    Json spec = Json::object();
    if (replicas) spec["replicas"] = *replicas;
    if (size) {
        spec["size"] = *size;
        auto [cpu, mem] = resolve_size(size);
        if (cpu > 0) {
            spec["cpuMillis"] = cpu;
            spec["memoryMb"] = mem;
        }
    }
    return Json{{"spec", spec}};
}

std::vector<std::string> size_lines() {
    std::vector<std::string> lines;
    lines.push_back(pad_right("SIZE", 10) + " " + pad_left("vCPU", 8) + " " +
                    pad_left("MEMORY", 10));
    for (const SizeRow& row : SIZE_CATALOG) {
        lines.push_back(pad_right(row.name, 10) + " " +
                        pad_left(std::to_string(row.cpu_millis), 7) + "m " +
                        pad_left(std::to_string(row.memory_mib), 8) + "Mi");
    }
    return lines;
}

Json sizes_data() {
    Json rows = Json::array();
    for (const SizeRow& row : SIZE_CATALOG) {
        rows.push_back(
            Json{{"cpuMillis", row.cpu_millis}, {"memoryMb", row.memory_mib}, {"name", row.name}});
    }
    return rows;
}

}  // namespace tavro::views
