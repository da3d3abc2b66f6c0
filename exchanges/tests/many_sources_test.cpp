// Many adapters of one venue built at once, as a configuration of many live sources builds them:
// they count their connection attempts together, so a venue that counts attempts per address turns
// none of them away, however many subscribe in the same tick.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/simulated_venue.hpp"
#include "support/venue_fixture.hpp"
#include "tarvex/exchanges/binance.hpp"
#include "tarvex/exchanges/bitget.hpp"
#include "tarvex/exchanges/bybit.hpp"
#include "tarvex/exchanges/coinbase.hpp"
#include "tarvex/exchanges/kucoin.hpp"
#include "tarvex/exchanges/okx.hpp"
#include "tarvex/exchanges/upbit.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges {
namespace many_sources_test {

using testing::SimClock;
using testing::SimSession;
using testing::SimVenue;
using testing::TextKind;

// A venue that takes every text and serves the one REST reply a connection may need first (a
// connection token); only its count of connection attempts matters here. It answers a ping that
// wants its pong (KuCoin's), since an adapter replaces a connection whose pings go unanswered.
class AttemptsOnly final : public testing::VenueModel {
public:
    TextKind kind(std::string_view) const override { return TextKind::Other; }
    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        if (text.find(R"("type":"ping")") != std::string_view::npos) session.push(R"({"type":"pong"})", now_ms);
    }
    void step(SimVenue&, uint64_t) override {}
    net::HttpResponse answer(const net::HttpRequest&) override {
        return net::HttpResponse{{}, R"({"code":"200000","data":{"token":"t","instanceServers":[{"endpoint":"wss://sim",)"
                                     R"("encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]}})",
                                 200};
    }
    testing::BookSideTexts bids(const model::Symbol&) const override { return {}; }
    testing::BookSideTexts asks(const model::Symbol&) const override { return {}; }
    std::optional<model::Symbol> trade_of(std::string_view) const override { return std::nullopt; }
    std::string book_key(const model::Symbol&) const override { return {}; }
    std::string refused_book_text(const model::Symbol&) const override { return {}; }
    std::string unreadable_book_text() const override { return {}; }
};

// An adapter of the venue over the simulated venue, counting its attempts in `attempts`.
template <class Endpoints>
using Maker = std::unique_ptr<Exchange> (*)(AdapterSetup<Endpoints>, const AdapterConfig&, std::optional<Credentials>);

template <class Endpoints>
std::function<std::unique_ptr<Exchange>(SimVenue&, SimClock&, std::shared_ptr<AddressBudget>)> build_with(Maker<Endpoints> make) {
    return [make](SimVenue& venue, SimClock& clock, std::shared_ptr<AddressBudget> attempts) {
        AdapterSetup<Endpoints> setup;
        setup.transport = venue.transport();
        setup.connector = venue.connector();
        setup.clock = clock.wall();
        setup.connects = std::move(attempts);
        return make(std::move(setup), testing::config_for(model::MarketKind::Spot), Credentials{});
    };
}

struct Case {
    std::string_view venue;
    TextWindow documented;  // the attempts the venue documents per address
    std::function<std::unique_ptr<Exchange>(SimVenue&, SimClock&, std::shared_ptr<AddressBudget>)> build;
};

class ManySources : public ::testing::TestWithParam<Case> {};

TEST_P(ManySources, FortyAdaptersBuiltAtOnceConnectWithNoAttemptTurnedAway) {
    const Case& c = GetParam();
    const Venue& venue = *find_venue(c.venue);
    ASSERT_TRUE(venue.conduct->connects);
    AttemptsOnly model;
    auto attempts = std::make_shared<AddressBudget>(*venue.conduct->connects);
    testing::VenueRun run(model, testing::VenueRules{{}, testing::Excess::Close, c.documented},
                          [&](SimVenue& sim, SimClock& clock) { return c.build(sim, clock, attempts); });
    for (size_t i = 0; i < 40; ++i) run.subscribe(run.add_adapter(), {model::Symbol{"BTC", "USDT"}});
    const auto connected = [&] {
        return std::ranges::count_if(run.venue().sessions(), [](const auto& session) { return session->reached; });
    };
    for (size_t step = 0; step < 6'000 && connected() < 40; ++step) run.step();
    EXPECT_EQ(connected(), 40);
    EXPECT_EQ(run.venue().refused_connects, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Venues, ManySources,
    ::testing::Values(Case{"binance", {300, 300'000}, build_with(&binance::make_binance_adapter)},
                      Case{"okx", {3, 1'000}, build_with(&okx::make_okx_adapter)},
                      Case{"bitget", {300, 300'000}, build_with(&bitget::make_bitget_adapter)},
                      Case{"kucoin", {30, 60'000}, build_with(&kucoin::make_kucoin_adapter)},
                      Case{"upbit", {5, 1'000}, build_with(&upbit::make_upbit_adapter)},
                      Case{"coinbase", {8, 1'000}, build_with(&coinbase::make_coinbase_adapter)},
                      Case{"bybit", {500, 300'000}, build_with(&bybit::make_bybit_adapter)}),
    [](const auto& info) { return std::string(info.param.venue); });

}  // namespace many_sources_test
}  // namespace tarvex::exchanges
