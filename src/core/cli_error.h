#pragma once
#include <string>
#include <utility>

#include "core/exit.h"

namespace tavro {

// The one failure value of every command. The message goes into the JSON envelope
// unchanged; the human error line shows it as one line, its control characters escaped
// (it may quote a server's text), unless it is a report laid out by the program itself.
// The "error: " prefix and the line end belong to Output::error.
struct CliError {
    Exit code = Exit::Failure;
    std::string message;
    // The message is laid out on several lines by the program (a parse error with the
    // line it points at, a failure with advice below it): the human error line keeps its
    // tabs and line ends.
    bool multiline = false;

    static CliError make(Exit code, std::string message) { return {code, std::move(message)}; }
    static CliError failure(std::string m) { return {Exit::Failure, std::move(m)}; }
    static CliError usage(std::string m) { return {Exit::Usage, std::move(m)}; }
    static CliError auth(std::string m) { return {Exit::Auth, std::move(m)}; }
    static CliError not_found(std::string m) { return {Exit::NotFound, std::move(m)}; }

    bool operator==(const CliError&) const = default;
};

}  // namespace tavro
