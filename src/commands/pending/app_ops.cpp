// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

// Every handler here ignores its arguments, so nothing is resolved or contacted before the failure
// is returned.
Status cmd_status(const Cli&, Output&) {
    return fail(CliError::failure("`status` is not available in this build yet"));
}

Status cmd_open(const Cli&, Output&) {
    return fail(CliError::failure("`open` is not available in this build yet"));
}

// The command's name in backticks lets the message say which command was refused.
Status cmd_releases(const Cli&, Output&) {
    return fail(CliError::failure("`releases` is not available in this build yet"));
}

Status cmd_runs(const Cli&, Output&) {
    return fail(CliError::failure("`runs` is not available in this build yet"));
}

Status cmd_rollback(const Cli&, const OptI64&, Output&) {
    return fail(CliError::failure("`rollback` is not available in this build yet"));
}

// Unlike pg destroy, no --yes check comes first: the refusal is the same with or without
// confirmation.
Status cmd_destroy(const Cli&, bool, Output&) {
    return fail(CliError::failure("`destroy` is not available in this build yet"));
}

Status cmd_run(const Cli&, const OptText&, const Texts&, Output&) {
    return fail(CliError::failure("`run` is not available in this build yet"));
}

// The replica count and size are not checked, so a bad value still gets this same failure.
Status cmd_scale(const Cli&, const OptI64&, const OptText&, Output&) {
    return fail(CliError::failure("`scale` is not available in this build yet"));
}

Status cmd_sizes(Output&) {
    return fail(CliError::failure("`sizes` is not available in this build yet"));
}

Status cmd_validate(const Cli&, Output&) {
    return fail(CliError::failure("`validate` is not available in this build yet"));
}

Status cmd_diff(const Cli&, Output&) {
    return fail(CliError::failure("`diff` is not available in this build yet"));
}

Status cmd_events(const Cli&, bool, Output&) {
    return fail(CliError::failure("`events` is not available in this build yet"));
}

// All of these use CliError::failure, not usage or not_found, so the refusal is never reported as
// a mistake in the typed command.
Status cmd_doctor(const Cli&, Output&) {
    return fail(CliError::failure("`doctor` is not available in this build yet"));
}

}  // namespace tavro
