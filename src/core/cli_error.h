#pragma once
#include <string>
#include <utility>

#include "core/exit.h"

namespace tavro {

// The one failure value of every command. The message is shown unchanged; the
// "error: " prefix and the line end belong to Output::error.
struct CliError {
    Exit code = Exit::Failure;
    std::string message;

    static CliError make(Exit code, std::string message) { return {code, std::move(message)}; }
    static CliError failure(std::string m) { return {Exit::Failure, std::move(m)}; }
    static CliError usage(std::string m) { return {Exit::Usage, std::move(m)}; }
    static CliError auth(std::string m) { return {Exit::Auth, std::move(m)}; }
    static CliError not_found(std::string m) { return {Exit::NotFound, std::move(m)}; }

    bool operator==(const CliError&) const = default;
};

}  // namespace tavro
