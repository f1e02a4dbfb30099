#include "core/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(core::cp1251::encode(core::cp1251::decode(all)), all);
    EXPECT_EQ(core::cp1251::encodeFromUtf8(core::cp1251::decodeToUtf8(all)), all);
}
