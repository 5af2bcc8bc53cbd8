/*
 * Runs the command entry point, flushes both streams, and exits with its code.
 */
#include <cstdio>
#include <cstdlib>

#include "commands/entry.h"

int main(int argc, char** argv) {
    int code = tavro::commands::run_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
