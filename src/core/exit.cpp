/*
 * Turns each exit code into the short text that a JSON error envelope carries as its "code", so
 * scripts can match on words instead of numbers.
 */
#include "core/exit.h"

namespace tavro {

const char* slug(Exit code) {
    switch (code) {
        case Exit::Ok:
            return "ok";
        case Exit::Failure:
            return "failure";
        case Exit::Usage:
            return "usage";
        case Exit::Auth:
            return "auth";
        case Exit::NotFound:
            return "not_found";
        case Exit::Conflict:
            return "conflict";
        case Exit::DeployFailed:
            return "deploy_failed";
        case Exit::Timeout:
            return "timeout";
        case Exit::Network:
            return "network";
        case Exit::Budget:
            // This is the one slug that does not simply follow its enumerator's name.
            return "budget_exhausted";
    }
    // Any value that matches no enumerator, such as an integer cast to Exit, falls back to
    // "failure".
    return "failure";
}

}  // namespace tavro
