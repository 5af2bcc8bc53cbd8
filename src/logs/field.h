#pragma once
// The members of an API log row that the program reads: their keys, and the field of a key.
#include <array>
#include <cstdint>
#include <string_view>

namespace tavro::logs {

// The API keys read from a row, in ascending byte order.
enum Field : std::uint8_t {
    kAttributes,
    kComponent,
    kCreatedAt,
    kId,
    kInstance,
    kLevel,
    kMessage,
    kNodeId,
    kProcess,
    kResourceId,
    kSeverityNumber,
    kSource,
    kSpanId,
    kStream,
    kTraceId,
    kTsObserved,
    kTsOrigin,
    kFieldCount,
};

inline constexpr std::array<std::string_view, kFieldCount> kFieldKeys = {
    "attributes", "component", "createdAt", "id",         "instance",       "level",
    "message",    "nodeId",    "process",   "resourceId", "severityNumber", "source",
    "spanId",     "stream",    "traceId",   "tsObserved", "tsOrigin",
};

// The field of a (decoded) key, or kFieldCount for any other key.
Field field_of(std::string_view key);

}  // namespace tavro::logs
