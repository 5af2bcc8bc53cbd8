#pragma once
// Test tokens and the wall clock they are measured against.
#include <cstdint>
#include <string>

#include "core/json.h"
#include "harness/encode.h"

namespace tavro::test {

// "header.payload.sig" with the payload {"exp":exp,"sub":"test-user"} ("alg":"none").
std::string make_jwt(std::int64_t exp);
// With any payload object.
std::string make_jwt_payload(const Json& payload);
// Seconds since the Unix epoch.
std::int64_t unix_now();
// Waits until the wall clock has just started a new second, so that a run that follows
// reads the same second as the test.
void align_to_second();

}  // namespace tavro::test
