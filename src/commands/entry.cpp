#include "commands/entry.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/parse.h"
#include "commands/account/account.h"
#include "commands/app/app.h"
#include "commands/pg/pg.h"
#include "commands/secrets/secrets.h"
#include "commands/self/self.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace tavro::commands {

using cli::command_name;
using cli::parse_args;
using cli::ParseExit;
using cli::ParseOutcome;

bool invoked_as_cred_helper(std::string_view program_path) {
    std::string_view name = program_path;
    // A trailing separator does not start another component ("dir/name/" names "name").
    while (name.size() > 1 && name.find_last_of(platform::kPathSeparators) == name.size() - 1) {
        name.remove_suffix(1);
    }
    if (auto slash = name.find_last_of(platform::kPathSeparators);
        slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    // The stem drops the last extension, unless the only dot leads the name.
    if (name != "..") {
        if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0)
            name = name.substr(0, dot);
    }
    return name == platform::kHelperStem;
}

namespace {

// Hands the parsed command to its handler and returns the handler's result unchanged.
// Each command struct has one handler, `run(cli, command, out)`, declared by its family's
// header; `credential-helper` ends the process with the helper's code.
Result<void> dispatch(const Cli& cli, Output& out) {
    return std::visit([&](const auto& command) { return run(cli, command, out); }, cli.cmd);
}

int run_process(int argc, char** argv, std::optional<Output>& out) {
    if (argc > 0 && invoked_as_cred_helper(argv[0])) {
        return credential_helper(argc > 1 ? argv[1] : "");
    }

    std::vector<std::string> args(argv, argv + argc);
    ParseOutcome parsed = parse_args(args);
    if (auto* exit = std::get_if<ParseExit>(&parsed)) {
        if (exit->to_stderr) {
            write_all(stderr, exit->text);
            return exit->code;
        }
        // The help and the version: text like any result, which must reach stdout.
        out.emplace("", false);
        out->raw_out(exit->text);
        Result<void> written = out->check_written();
        if (written.ok()) return exit->code;
        out->error(written.error());
        return exit_value(written.error().code);
    }
    const Cli& cli = std::get<Cli>(parsed);
    out.emplace(command_name(cli.cmd), cli.json);
    Result<void> result = dispatch(cli, *out);
    // A result that did not reach stdout is no success; a command's own error comes first.
    if (result.ok()) result = out->check_written();
    if (result.ok()) return 0;
    out->error(result.error());
    return exit_value(result.error().code);
}

// The last word of a run that an exception ended: one error line (the envelope in JSON
// mode), exit Failure. Whatever the exception held has been released by then; should
// even this line find no memory, a fixed text is written without allocating.
int report_uncaught(const std::optional<Output>& out, const char* message) noexcept {
    try {
        if (out) {
            out->error(CliError::failure(message));
        } else {
            write_all(stderr, std::string("error: ") + message + "\n");
        }
    } catch (...) {
        // Command names and these messages are plain ASCII: nothing to escape.
        const bool json = out && out->json;
        const char* pieces[] = {
            json ? "{\"command\":\"" : "error: ", json ? out->command.c_str() : "",
            json ? "\",\"error\":{\"code\":\"failure\",\"message\":\"" : "", message,
            json ? "\"},\"ok\":false}\n" : "\n"};
        std::fflush(stdout);
        for (const char* piece : pieces) std::fputs(piece, stderr);
        std::fflush(stderr);
    }
    return exit_value(Exit::Failure);
}

}  // namespace

int run_main(int argc, char** argv) {
    // A closed pipe must never kill the process: writes just fail.
    platform::ignore_broken_pipes();

    std::optional<Output> out;
    try {
        return run_process(argc, argv, out);
    } catch (const std::bad_alloc&) {
        return report_uncaught(out, "out of memory");
    } catch (...) {
        // Its text is not shown: a library's message may quote the input it choked on.
        return report_uncaught(out, "unexpected internal error");
    }
}

}  // namespace tavro::commands
