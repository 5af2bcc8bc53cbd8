// The program itself with every sleep of its poll loops a hundred times shorter (the
// clocks still read the real time): the end-to-end tests run it to watch `logs --follow`
// and other waits over many polls in little time. Built only with the tests; the shipped
// program has no way to shorten its pauses.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "commands/entry.h"
#include "platform/clock.h"

namespace {

class QuickSleepClock final : public tavro::platform::Clock {
  public:
    explicit QuickSleepClock(tavro::platform::Clock& real) : real_(real) {}
    std::int64_t unix_secs() override { return real_.unix_secs(); }
    MonoTime monotonic() override { return real_.monotonic(); }
    void sleep(std::chrono::milliseconds d) override { real_.sleep(d / 100); }

  private:
    tavro::platform::Clock& real_;
};

}  // namespace

int main(int argc, char** argv) {
    static QuickSleepClock quick(tavro::platform::clock());
    tavro::platform::replace_clock_for_tests(&quick);
    int code = tavro::commands::run_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
