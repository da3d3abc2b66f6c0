// Request nonces: the clock when it has moved on, else one past the last; never one twice, also
// when several threads sign at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "tarvex/exchanges/request_nonce.hpp"

namespace tarvex::exchanges {
namespace request_nonce_test {

TEST(RequestNonce, FollowsTheClockAndStepsPastTheLastWhenItDoesNot) {
    RequestNonce nonce;
    EXPECT_EQ(nonce.last(), 0u);
    EXPECT_EQ(nonce.take(1'700'000'000'000), 1'700'000'000'000u);
    EXPECT_EQ(nonce.take(1'700'000'000'000), 1'700'000'000'001u);  // the same millisecond
    EXPECT_EQ(nonce.take(1'699'999'999'000), 1'700'000'000'002u);  // the clock stepped back
    EXPECT_EQ(nonce.take(1'700'000'000'500), 1'700'000'000'500u);
    EXPECT_EQ(nonce.take(0), 1'700'000'000'501u);
    const RequestNonce copy = nonce;  // an adapter moved during its construction
    EXPECT_EQ(copy.last(), 1'700'000'000'501u);

    RequestNonce top;
    EXPECT_EQ(top.take(UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(top.take(0), UINT64_MAX);  // nothing greater is left; it does not wrap to 0
}

TEST(RequestNonce, ThreadsSigningAtOnceNeverShareANonce) {
    RequestNonce nonce;
    constexpr int threads = 4;
    constexpr int each = 2000;
    std::vector<std::vector<uint64_t>> taken(threads);
    std::vector<std::thread> signing;
    for (int t = 0; t < threads; ++t)
        signing.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) taken[t].push_back(nonce.take(1000));
        });
    for (std::thread& thread : signing) thread.join();
    std::set<uint64_t> distinct;
    for (const auto& values : taken) {
        for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]);
        distinct.insert(values.begin(), values.end());
    }
    EXPECT_EQ(distinct.size(), size_t{threads * each});
    EXPECT_EQ(nonce.last(), 1000u + threads * each - 1);
}

}  // namespace request_nonce_test
}  // namespace tarvex::exchanges
