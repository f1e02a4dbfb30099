#pragma once

#include "Seam.h"

#include <chrono>

namespace core {

// The clock that the pauses between a user's keys are measured by: a test moves it on by hand
// instead of waiting for the pause to pass.
using SteadyTime = std::chrono::steady_clock::time_point;
extern constinit Seam<SteadyTime (*)()> steadyNow;

} // namespace core
