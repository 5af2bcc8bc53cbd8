#pragma once
// The app manifest `app.toml`: values kept exactly as written (no trimming, no range
// checks); an absent value is distinct from an empty text or an empty list.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace tavro::manifest {

struct DeployTable {
    std::optional<std::string> image;
    bool operator==(const DeployTable&) const = default;
};

struct HttpChecks {
    std::optional<std::string> path;
    std::optional<std::string> interval;
    std::optional<std::string> timeout;
    bool operator==(const HttpChecks&) const = default;
};

struct HttpTable {
    std::optional<std::int64_t> port;
    HttpChecks checks;
    bool operator==(const HttpTable&) const = default;
};

struct ScaleTable {
    std::optional<std::int64_t> replicas;
    std::optional<std::string> size;
    bool operator==(const ScaleTable&) const = default;
};

struct NetworkTable {
    std::optional<std::string> network;
    std::optional<std::vector<std::string>> security_groups;
    bool operator==(const NetworkTable&) const = default;
};

struct CronTable {
    std::optional<std::string> schedule;
    std::optional<std::vector<std::string>> command;
    bool operator==(const CronTable&) const = default;
};

struct StaticTable {
    std::optional<std::string> dir;
    bool spa = false;
    std::optional<std::string> not_found;
    std::optional<std::vector<std::string>> immutable;
    bool operator==(const StaticTable&) const = default;
};

inline constexpr const char* kKindDefault = "web";

struct AppToml {
    std::string app;
    std::optional<std::string> project;
    std::string kind = kKindDefault;
    DeployTable deploy;
    HttpTable http;
    std::map<std::string, std::string> env;  // ordered by key, byte-wise
    ScaleTable scale;
    NetworkTable network;
    CronTable cron;
    StaticTable static_site;  // TOML table "static"
    bool operator==(const AppToml&) const = default;

    // The manifest as TOML text: top-level keys, then every table as a section in
    // declared order; absent values are skipped. Reads back into an equal value.
    std::string serialize() const;
};

// The manifest's path: "app.toml" in the current directory only.
inline constexpr const char* kAppTomlPath = "app.toml";

// Reads ./app.toml. NotFound (4) "no app.toml in the current directory (run `tavro init`)"
// when it cannot be read as UTF-8 text; Usage (2) "invalid app.toml: {}" for TOML or
// shape errors.
Result<AppToml> load_app_toml();

// The manifest from the file's bytes, as load_app_toml reads them: NotFound (4) when they
// are not UTF-8, Usage (2) "invalid app.toml: {}" for TOML or shape errors.
Result<AppToml> app_toml_from_bytes(std::string_view bytes);

// Reads manifest text; the error is the reader's report (each line ended by '\n'), to be
// shown after "invalid app.toml: ".
Expected<AppToml, std::string> parse_app_toml(std::string_view text);

}  // namespace tavro::manifest
