#pragma once
// A virtual clock for in-process tests of the program's waits: time stands still except
// when the code sleeps, and each sleep is recorded and added to the time instead of
// slept. The clock is the process clock (platform::clock()) for the life of the object.
//
//   VirtualClock clock;                 // wall clock at 1'700'000'000 s, monotonic at 0
//   ... run a wait ...
//   EXPECT_EQ(clock.sleeps.size(), 3u);
//   EXPECT_EQ(clock.elapsed, std::chrono::seconds(6));
//
// A test that needs other readings overrides unix_secs() or monotonic().
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace tavro::test {

class VirtualClock : public platform::Clock {
  public:
    explicit VirtualClock(std::int64_t unix_start = 1'700'000'000)
        : unix_start(unix_start), previous_(platform::replace_clock_for_tests(this)) {}
    ~VirtualClock() override { platform::replace_clock_for_tests(previous_); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::int64_t unix_secs() override {
        return unix_start + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    }
    MonoTime monotonic() override { return MonoTime{} + elapsed; }
    void sleep(std::chrono::milliseconds d) override {
        sleeps.push_back(d);
        elapsed += d;
    }

    const std::int64_t unix_start;
    std::chrono::milliseconds elapsed{0};  // the sum of the sleeps so far
    std::vector<std::chrono::milliseconds> sleeps;

  private:
    platform::Clock* previous_;
};

}  // namespace tavro::test
