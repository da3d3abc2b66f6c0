// Generated client order ids: consecutive values after the prefix, never one twice, also when
// several threads place at once; the caller's own id passes unchanged and takes no value.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tarvex/exchanges/client_ids.hpp"

namespace tarvex::exchanges {
namespace client_ids_test {

TEST(ClientIds, EachIdTakesTheNextValueAndAGivenIdTakesNone) {
    ClientIdCounter counter(1'700'000'000'000);
    EXPECT_EQ(counter.take("tvex"), "tvex-1700000000000");
    EXPECT_EQ(counter.given_or_take(std::string("mine"), "tvex"), "mine");
    EXPECT_EQ(counter.given_or_take(std::string(), "tvex"), "");
    EXPECT_EQ(counter.given_or_take(std::nullopt, "tvalgo"), "tvalgo-1700000000001");
    EXPECT_EQ(counter.peek(), 1'700'000'000'002u);
    const ClientIdCounter copy = counter;  // an adapter moved during its construction
    EXPECT_EQ(copy.peek(), 1'700'000'000'002u);

    ClientIdCounter top(UINT64_MAX);
    EXPECT_EQ(top.take("t"), "t-18446744073709551615");
}

TEST(ClientIds, ThreadsPlacingAtOnceNeverShareAnId) {
    ClientIdCounter counter(5);
    constexpr int threads = 4;
    constexpr int each = 2000;
    std::vector<std::vector<std::string>> taken(threads);
    std::vector<std::thread> placing;
    for (int t = 0; t < threads; ++t)
        placing.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) taken[t].push_back(counter.take("tvex"));
        });
    for (std::thread& thread : placing) thread.join();
    std::set<std::string> distinct;
    for (const auto& ids : taken) distinct.insert(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), size_t{threads * each});
    EXPECT_EQ(counter.peek(), uint64_t{5 + threads * each});
}

}  // namespace client_ids_test
}  // namespace tarvex::exchanges
