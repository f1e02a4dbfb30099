#include "Clock.h"

namespace core {

constinit Seam<SteadyTime (*)()> steadyNow{+[] { return std::chrono::steady_clock::now(); }};

} // namespace core
