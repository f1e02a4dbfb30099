#include "core/Seam.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>

namespace {

int real(int x) { return x + 1; }
int standIn(int x) { return x * 10; }

TEST(Seam, AStandInHoldsUntilItsGuardGoesAndNestedOnesUnwindInTurn) {
    core::Seam<int (*)(int)> seam{real};
    EXPECT_EQ(seam(4), 5);
    {
        auto outer = seam.replace(standIn);
        EXPECT_EQ(seam(4), 40);
        {
            auto inner = seam.replace([](int) { return -1; });
            EXPECT_EQ(seam(4), -1);
        }
        EXPECT_EQ(seam(4), 40);
    }
    EXPECT_EQ(seam(4), 5);
}

TEST(Seam, AMovedGuardPutsTheRealOneBackOnceWhereItEnds) {
    core::Seam<std::function<std::string(const std::string&)>> seam{
        [](const std::string& s) { return "real " + s; }};
    std::optional<decltype(seam)::Replacement> kept;
    {
        auto guard = seam.replace([](const std::string& s) { return "stand-in " + s; });
        kept.emplace(std::move(guard));
    }
    // The moved-from guard ended with its scope and put nothing back.
    EXPECT_EQ(seam("call"), "stand-in call");
    kept.reset();
    EXPECT_EQ(seam("call"), "real call");
}

TEST(Seam, ASettingIsASeamToo) {
    core::Seam<bool> avoid{false};
    {
        auto on = avoid.replace(true);
        EXPECT_TRUE(avoid.get());
    }
    EXPECT_FALSE(avoid.get());
}

} // namespace
