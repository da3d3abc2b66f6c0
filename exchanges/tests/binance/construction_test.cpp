// Construction: which endpoints a market and test mode choose, the settings kept, and the route
// check that refuses every operation of a market the adapter does not serve.
#include "binance/fixture.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::binance {
namespace binance_construction_test {

using model::MarketKind;
using namespace testing;

// One market and mode with the three kinds of address the adapter must settle on when it is
// constructed.
struct EndpointCase {
    MarketKind market;
    bool testnet;
    // A view, so it has to refer to text that outlives the case; the string literals below do.
    std::string_view rest;
    std::vector<std::string> streams;  // the public connection's, then the market connection's
    std::string_view user_stream;
};

class BinanceEndpointChoice : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(BinanceEndpointChoice, FollowsTheMarketAndTestMode) {
    const EndpointCase& c = GetParam();
    // Construction alone fixes the addresses, so no reply is scripted and no operation is called.
    ScriptedBinance venue(config_for(c.market, c.testnet));
    EXPECT_EQ(BinanceAdapterAccess::rest_base(*venue.adapter), c.rest);
    // Comparing whole lists pins the number of connections as well as their addresses: USD-M live
    // must give two, in public then market order, and the other cases exactly one.
    EXPECT_EQ(BinanceAdapterAccess::stream_urls(*venue.adapter), c.streams);
    EXPECT_EQ(BinanceAdapterAccess::user_stream_base(*venue.adapter), c.user_stream);
}

// USD-M live serves its public, market and user-data streams each on a path of its own; spot and
// the USD-M testnet serve everything at the root.
INSTANTIATE_TEST_SUITE_P(
    Markets, BinanceEndpointChoice,
    ::testing::Values(
        EndpointCase{MarketKind::Spot, false, "https://spot.rest.test", {"wss://spot.stream.test:9443/ws"},
                     "wss://spot.stream.test:9443/ws"},
        EndpointCase{MarketKind::Spot, true, "https://spot.testnet.test", {"wss://spot.testnet.test/ws"},
                     "wss://spot.testnet.test/ws"},
        EndpointCase{MarketKind::UsdMFutures, false, "https://futures.rest.test",
                     {"wss://futures.stream.test/public/ws", "wss://futures.stream.test/market/ws"},
                     "wss://futures.stream.test/private/ws"},
        EndpointCase{MarketKind::UsdMFutures, true, "https://futures.testnet.test",
                     {"wss://futures.testnet-stream.test/ws"}, "wss://futures.testnet-stream.test/ws"},
        // Only USD-margined futures select the futures services.
        EndpointCase{MarketKind::CoinMFutures, false, "https://spot.rest.test", {"wss://spot.stream.test:9443/ws"},
                     "wss://spot.stream.test:9443/ws"},
        EndpointCase{MarketKind::Margin, true, "https://spot.testnet.test", {"wss://spot.testnet.test/ws"},
                     "wss://spot.testnet.test/ws"}));

TEST(BinanceConstruction, ProductionEndpointsAreSecureWithTheSpotStreamOnItsOwnPort) {
    // Default-constructed on purpose: the other tests replace these endpoints with test hosts, so
    // a wrong default would go unnoticed there.
    const BinanceEndpoints production;
    for (const Endpoint* rest : {&production.spot_rest, &production.spot_testnet_rest, &production.futures_rest,
                                 &production.futures_testnet_rest}) {
        EXPECT_EQ(rest->scheme, "https");
        EXPECT_EQ(rest->port, 0);
    }
    for (const Endpoint* stream : {&production.spot_stream, &production.spot_testnet_stream,
                                   &production.futures_stream, &production.futures_testnet_stream}) {
        EXPECT_EQ(stream->scheme, "wss");
    }
    EXPECT_EQ(production.spot_stream.port, 9443);
    // The spot testnet answers REST and streams on one host, so changing one of the two defaults
    // means changing the other.
    EXPECT_EQ(production.spot_testnet_stream.host, production.spot_testnet_rest.host);
}

TEST(BinanceConstruction, NamesItselfAndTakesAConnectorLater) {
    // The last argument leaves the connector out, so the adapter starts with REST only.
    ScriptedBinance venue(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_EQ(venue.adapter->name(), "binance");
    EXPECT_FALSE(BinanceAdapterAccess::has_connector(*venue.adapter));
    // Without a connector a subscription fails with an error value and opens nothing, which the
    // URL list at the end of the test confirms.
    EXPECT_EQ(venue.adapter->subscribe_trades(btc_usdt), std::unexpected(model::ExchangeError::not_connected()));

    // with_ws_connector is called on an rvalue, so the old adapter is moved from and only
    // `connected` may be used afterwards. The new connector gets the same script, which lets
    // venue.streams still record what is opened.
    BinanceAdapter connected = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(venue.streams));
    EXPECT_TRUE(BinanceAdapterAccess::has_connector(connected));
    EXPECT_TRUE(connected.subscribe_trades(btc_usdt));
    // Exactly one URL: the refused attempt left no trace, and the accepted subscription opened a
    // single connection.
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://spot.stream.test:9443/ws"});
}

TEST(BinanceConstruction, TheVenueListBuildsIt) {
    const Venue* listed = find_venue("binance");
    // ASSERT rather than EXPECT, since the pointer is dereferenced next.
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(listed->built());
    // The factory is given a null connector and empty credentials, and must still build an
    // adapter: neither is needed until a stream or a signed request is asked for.
    auto adapter = listed->make(std::make_unique<ScriptedTransport>(std::make_shared<TransportScript>()),
                                nullptr, config_for(MarketKind::Spot), Credentials{});
    EXPECT_EQ(adapter->name(), "binance");
}

// A market the adapter's paths do not serve is refused before anything is sent or opened.
TEST(BinanceConstruction, EveryOperationOfAnUnservedMarketIsRefusedBeforeAnyIo) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        // Credentials and a connector are both present by default, so a refusal here can only be
        // put down to the market, not to a missing key or connection.
        ScriptedBinance venue(config_for(market));
        BinanceAdapter& a = *venue.adapter;
        // The expected error comes from the shared check itself, so this test pins that the
        // operations agree with it, not how it is worded. Taking error() needs the check to have
        // failed, so the loop may list only markets absent from `served`.
        const model::ExchangeError refused = require_market("Binance", market, binance_venue().served).error();
        // Only the symbol and quantity are filled in, because the market check has to answer
        // before the rest of the order matters.
        OrderRequest order;
        order.symbol = btc_usdt;
        order.quantity = dec("1");
        // The operations return different value types; failure_of reduces each result to its error
        // so that they fit in one list. A new adapter operation has to be added here by hand to be
        // covered.
        const std::vector<model::ExchangeError> results = {
            failure_of(a.ticker(btc_usdt)),
            failure_of(a.candles(btc_usdt, "1m", 10)),
            failure_of(a.order_book(btc_usdt, 5)),
            failure_of(a.subscribe_trades(btc_usdt)),
            failure_of(a.subscribe_order_book(btc_usdt)),
            failure_of(a.subscribe_ticker(btc_usdt)),
            failure_of(a.place_order(order)),
            failure_of(a.cancel_order(btc_usdt, "1")),
            failure_of(a.query_order(btc_usdt, "1")),
            failure_of(a.open_orders(std::nullopt)),
            failure_of(a.balances()),
            failure_of(BinanceAdapterAccess::open_user_data(a)),
        };
        for (const auto& result : results) EXPECT_EQ(result, refused);
        // Both routes are checked: an equal error alone would not show that nothing was sent or
        // opened first.
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
}

TEST(BinanceConstruction, TheClockReadsTheSystemTimeInMilliseconds) {
    // Taken before the adapter's clock is read, so the reading cannot be earlier unless the system
    // time is set back.
    const auto before = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const uint64_t now = binance_clock();
    EXPECT_GE(now, before);
    // Allows a minute of delay, yet still catches a wrong unit: microseconds would be about a
    // thousand times too large. The subtraction is unsigned, so a reading below `before` wraps to
    // a huge number and fails here too.
    EXPECT_LT(now - before, 60'000u);
}

}  // namespace binance_construction_test
}  // namespace tarvex::exchanges::binance
