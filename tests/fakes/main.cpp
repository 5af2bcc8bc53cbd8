// fake_platform: a local, in-memory stand-in for the platform API on 127.0.0.1.
//
//   fake_platform [--port N] [--token T] [--refresh-token R] [--polls N]
//                 [--registry DOMAIN] [--app-domain DOMAIN]
//
// With port 0 (the default) the system picks a free port. The chosen port is printed on
// stdout as one line once the server accepts connections. Stops on SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: fake_platform [--port N] [--token T] [--refresh-token R] [--polls N] "
                 "[--registry DOMAIN] [--app-domain DOMAIN]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fake::Settings settings;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (arg == "--port") {
            port = std::atoi(value.c_str());
        } else if (arg == "--token") {
            settings.token = value;
        } else if (arg == "--refresh-token") {
            settings.refresh_token = value;
        } else if (arg == "--polls") {
            settings.polls_to_settle = std::atoi(value.c_str());
        } else if (arg == "--registry") {
            settings.registry_domain = value;
        } else if (arg == "--app-domain") {
            settings.app_domain = value;
        } else {
            return usage();
        }
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    fake::Platform platform(settings);
    platform.install(server);

    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                          : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "fake_platform: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        server.stop();
    });
    stopper.detach();

    // The socket is listening once bound: connections queue until the loop runs.
    std::printf("%d\n", bound);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
