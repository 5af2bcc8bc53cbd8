#pragma once
// The members of an API log row that the program reads: their keys, and the field of a key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro::logs {

// The API keys read from a row, in ascending byte order; `None` stands for any other key.
enum class Field : std::uint8_t {
    Attributes,
    Component,
    CreatedAt,
    Id,
    Instance,
    Level,
    Message,
    NodeId,
    Process,
    ResourceId,
    SeverityNumber,
    Source,
    SpanId,
    Stream,
    TraceId,
    TsObserved,
    TsOrigin,
    None,
};

// How many keys a row has that the program reads, and a field's place among them.
inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::None);
constexpr std::size_t index_of(Field f) {
    return static_cast<std::size_t>(f);
}

inline constexpr std::array<std::string_view, kFieldCount> kFieldKeys = {
    "attributes", "component", "createdAt", "id",         "instance",       "level",
    "message",    "nodeId",    "process",   "resourceId", "severityNumber", "source",
    "spanId",     "stream",    "traceId",   "tsObserved", "tsOrigin",
};

// The field of a (decoded) key, or Field::None for any other key.
Field field_of(std::string_view key);

}  // namespace tavro::logs
