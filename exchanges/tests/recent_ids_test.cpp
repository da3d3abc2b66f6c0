// The recent ids: each remembered once, the oldest forgotten past the capacity.
#include <gtest/gtest.h>

#include <string>

#include "tarvex/exchanges/recent_ids.hpp"

namespace tarvex::exchanges {
namespace recent_ids_test {

TEST(RecentIds, TheLatestAreKeptAndTheOldestForgotten) {
    RecentIds ids;
    EXPECT_FALSE(ids.contains("0"));
    for (size_t i = 0; i < RecentIds::capacity; ++i) ids.remember(std::to_string(i));
    // Remembered again, an id keeps its place: it is still the oldest.
    ids.remember("0");
    EXPECT_TRUE(ids.contains("0"));
    ids.remember("new");
    EXPECT_FALSE(ids.contains("0"));
    EXPECT_TRUE(ids.contains("1"));
    EXPECT_TRUE(ids.contains("new"));
    EXPECT_TRUE(ids.contains(std::to_string(RecentIds::capacity - 1)));
}

}  // namespace recent_ids_test
}  // namespace tarvex::exchanges
