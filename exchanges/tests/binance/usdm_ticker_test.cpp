// The USD-M ticker, which the venue sends in two halves: its ticker event carries the last price
// and the volume, its book ticker event the best bid and ask. Each ticker event goes out with the
// latest book ticker's bid and ask once one is known, and neither half outlives its connection.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_usdm_ticker_test {

using exchanges::testing::ConnectionScript;
using model::Event;
using model::MarketKind;
using model::Ticker;
using namespace testing;

const model::Symbol bnb_usdt{"BNB", "USDT"};
constexpr std::string_view public_url = "wss://futures.stream.test/public/ws";
constexpr std::string_view market_url = "wss://futures.stream.test/market/ws";

// `text` with its member `from` written `to` instead.
std::string with(std::string_view text, std::string_view from, const std::string& to) {
    std::string out(text);
    out.replace(out.find(from), from.size(), to);
    return out;
}

// The documented texts with other figures: a ticker event at `time` with its last price, and a
// book ticker with its bid and ask.
std::string day(std::string_view last, int64_t time) {
    return with(with(futures_ticker_message, R"("c":"0.0025")", R"("c":")" + std::string(last) + "\""), R"("E":123456789)",
                R"("E":)" + std::to_string(time));
}
std::string book(std::string_view bid, std::string_view ask) {
    return with(with(book_ticker_message, R"("b":"25.35190000")", R"("b":")" + std::string(bid) + "\""),
                R"("a":"25.36520000")", R"("a":")" + std::string(ask) + "\"");
}

Event ticker(std::string_view last, std::string_view bid, std::string_view ask, int64_t time) {
    return Event{Ticker{bnb_usdt, dec(last), dec(bid), dec(ask), dec("10000"), time}};
}
const Event documented = ticker("0.0025", "25.3519", "25.3652", 123456789);

class BinanceUsdMTicker : public ::testing::Test {
protected:
    BinanceUsdMTicker() { EXPECT_TRUE(adapter().subscribe_ticker(bnb_usdt)); }

    BinanceAdapter& adapter() { return *venue_.adapter; }
    ConnectionScript& latest_at(std::string_view url) { return testing::latest_at(*venue_.streams, url); }
    // A ticker event arrives on the market connection, a book ticker on the public one.
    std::vector<Event> receive(const std::string& text) {
        const bool book_ticker = text.find(R"("e":"bookTicker")") != std::string::npos;
        latest_at(book_ticker ? public_url : market_url).incoming.push_back(text);
        return adapter().poll_events();
    }

    ScriptedBinance venue_{config_for(MarketKind::UsdMFutures)};
};

TEST_F(BinanceUsdMTicker, SubscribesTheTickerOnTheMarketPathAndTheBookTickerOnThePublicPath) {
    EXPECT_EQ(BinanceAdapterAccess::market_subscriptions(adapter()), std::vector<std::string>{"bnbusdt@ticker"});
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()), std::vector<std::string>{"bnbusdt@bookTicker"});
}

// Whether the book ticker comes first.
class BinanceUsdMTickerOrder : public BinanceUsdMTicker, public ::testing::WithParamInterface<bool> {};

// From the documented texts in either order, the first ticker comes once both are known, and
// every later ticker event gives one with the latest bid and ask; a book ticker gives none.
TEST_P(BinanceUsdMTickerOrder, EachTickerEventCarriesTheLatestBookTicker) {
    const std::string first(GetParam() ? book_ticker_message : futures_ticker_message);
    const std::string second(GetParam() ? futures_ticker_message : book_ticker_message);
    EXPECT_TRUE(receive(first).empty());
    EXPECT_EQ(receive(second), std::vector<Event>{documented});

    EXPECT_EQ(receive(day("0.0030", 123456790)), std::vector<Event>{ticker("0.0030", "25.3519", "25.3652", 123456790)});
    EXPECT_TRUE(receive(book("25.40", "25.41")).empty());
    EXPECT_TRUE(receive(book("25.38", "25.42")).empty());
    EXPECT_EQ(receive(day("0.0031", 123456791)), std::vector<Event>{ticker("0.0031", "25.38", "25.42", 123456791)});
    EXPECT_EQ(receive(day("0.0032", 123456792)), std::vector<Event>{ticker("0.0032", "25.38", "25.42", 123456792)});
}

INSTANTIATE_TEST_SUITE_P(Binance, BinanceUsdMTickerOrder, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "BookTickerFirst" : "TickerFirst");
});

TEST_F(BinanceUsdMTicker, BookTickersAloneGiveNoTicker) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(receive(book("25." + std::to_string(10 + i), "26")).empty());
    // Several in one poll, and in the combined stream's form.
    latest_at(public_url).incoming.push_back(std::string(book_ticker_message));
    latest_at(public_url).incoming.push_back(R"({"stream":"bnbusdt@bookTicker","data":)" + std::string(book_ticker_message) + "}");
    EXPECT_TRUE(adapter().poll_events().empty());
}

// Where both come in one poll, the ticker follows the order of the connections' texts.
TEST_F(BinanceUsdMTicker, BothHalvesInOnePollGiveOneTicker) {
    latest_at(market_url).incoming.push_back(std::string(futures_ticker_message));
    latest_at(public_url).incoming.push_back(std::string(book_ticker_message));
    EXPECT_EQ(adapter().poll_events(), std::vector<Event>{documented});
}

// A lost connection takes its halves along: no ticker carries a bid and ask, or a last price,
// from before the gap. The public connection's loss holds the tickers back until a book ticker
// comes on its replacement; the market connection's until a ticker event comes on its own.
TEST_F(BinanceUsdMTicker, ALostConnectionForgetsTheHalvesThatCameOverIt) {
    ASSERT_TRUE(receive(std::string(futures_ticker_message)).empty());
    ASSERT_EQ(receive(std::string(book_ticker_message)), std::vector<Event>{documented});

    latest_at(public_url).end();
    venue_.streams->fail_connect = model::ExchangeError::network("unreachable");
    ASSERT_EQ(adapter().poll_events(), std::vector<Event>{Event{Event::Disconnected{}}});
    // While the public path is out of reach, ticker events give nothing; each poll tries again.
    EXPECT_EQ(receive(day("0.0030", 123456790)), std::vector<Event>{Event{Event::Disconnected{}}});
    venue_.streams->fail_connect.reset();
    ASSERT_EQ(adapter().poll_events(), std::vector<Event>{Event{Event::Reconnected{}}});
    EXPECT_TRUE(receive(day("0.0031", 123456791)).empty());
    // The book ticker that completes the pair gives the latest ticker event's ticker.
    EXPECT_EQ(receive(book("25.40", "25.41")), std::vector<Event>{ticker("0.0031", "25.40", "25.41", 123456791)});
    EXPECT_EQ(receive(day("0.0032", 123456792)), std::vector<Event>{ticker("0.0032", "25.40", "25.41", 123456792)});

    latest_at(market_url).end();
    ASSERT_EQ(adapter().poll_events(), (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    EXPECT_TRUE(receive(book("25.38", "25.42")).empty());
    EXPECT_EQ(receive(day("0.0033", 123456793)), std::vector<Event>{ticker("0.0033", "25.38", "25.42", 123456793)});
}

// Unsubscribed, the market's halves are forgotten: subscribed again, it starts afresh.
TEST_F(BinanceUsdMTicker, AnUnsubscribeForgetsTheHalves) {
    ASSERT_EQ(receive(std::string(book_ticker_message)), std::vector<Event>{});
    ASSERT_EQ(receive(std::string(futures_ticker_message)), std::vector<Event>{documented});
    adapter().unsubscribe(bnb_usdt);
    EXPECT_TRUE(receive(std::string(futures_ticker_message)).empty());  // sent before the venue had the unsubscription
    ASSERT_TRUE(adapter().subscribe_ticker(bnb_usdt));
    EXPECT_TRUE(receive(day("0.0030", 123456790)).empty());
    EXPECT_EQ(receive(book("25.40", "25.41")), std::vector<Event>{ticker("0.0030", "25.40", "25.41", 123456790)});
}

// A market whose ticker was not subscribed keeps no halves, and a half that fails to read costs
// no book and no ticker.
TEST_F(BinanceUsdMTicker, HalvesOfOtherMarketsAndUnreadableHalvesGiveNothing) {
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    EXPECT_TRUE(receive(with(futures_ticker_message, "BNBUSDT", "BTCUSDT")).empty());
    EXPECT_TRUE(receive(with(book_ticker_message, "BNBUSDT", "BTCUSDT")).empty());
    EXPECT_TRUE(receive(R"({"e":"bookTicker","s":"BNBUSDT","b":25.3,"a":"25.4"})").empty());
    EXPECT_TRUE(receive(R"({"e":"24hrTicker","E":1,"s":"BNBUSDT","v":"1"})").empty());
    EXPECT_TRUE(venue_.rest->sent.empty());  // no book was put in doubt
    EXPECT_TRUE(receive(std::string(futures_ticker_message)).empty());  // no bid and ask stood in
}

// The testnet's one connection carries both halves; they are put together all the same.
TEST(BinanceUsdMTestnetTicker, BothHalvesOnOneConnectionMakeTheTicker) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures, true));
    ASSERT_TRUE(venue.adapter->subscribe_ticker(bnb_usdt));
    auto& incoming = venue.streams->connections.back()->incoming;
    incoming.push_back(std::string(book_ticker_message));
    incoming.push_back(std::string(futures_ticker_message));
    EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{documented});
}

// ---- the readers -------------------------------------------------------------------------------

const SymbolMap& subscribed() {
    static const SymbolMap map = symbol_map({{"BNBUSDT", bnb_usdt}});
    return map;
}

using Half = std::expected<std::optional<BinanceTickerHalf>, model::ExchangeError>;

// What the general reader makes of a text read as USD-M's: the half, or the error; an event of
// another kind stands in the half's place as a failure of the test.
Half general_half(std::string_view text) {
    static const DerivativesWatch none;
    std::vector<Event> derivatives;
    std::optional<BinanceTickerHalf> half;
    const auto read = binance_read_message(text, subscribed(), none, derivatives, nullptr, &half);
    if (!read) return std::unexpected(read.error());
    EXPECT_FALSE(*read) << text;
    return half;
}

struct HalfCase {
    const char* name;
    std::string text;
    Half expected;
    bool one_pass;  // the scan takes it
};

Half half_of(BinanceTickerHalf half) { return std::optional<BinanceTickerHalf>{std::move(half)}; }
Half fault(std::string text) { return std::unexpected(model::ExchangeError::deserialization(std::move(text))); }

std::vector<HalfCase> half_cases() {
    const BinanceBookTicker documented_book{bnb_usdt, dec("25.3519"), dec("25.3652")};
    return {
        {"book_ticker", std::string(book_ticker_message), half_of(documented_book), true},
        {"book_ticker_combined", R"({"stream":"bnbusdt@bookTicker","data":)" + std::string(book_ticker_message) + "}",
         half_of(documented_book), false},
        {"ticker", std::string(futures_ticker_message),
         half_of(BinanceDayTicker{bnb_usdt, dec("0.0025"), dec("10000"), 123456789}), false},
        // A bid or ask beside the day figures is no part of them: the book ticker's are.
        {"spot_shaped_ticker", std::string(ticker_message),
         half_of(BinanceDayTicker{{"BTCUSDT", ""}, dec("0.0025"), dec("10000"), 1672515782136}), false},
        {"book_ticker_bid_not_text", R"({"e":"bookTicker","s":"BNBUSDT","b":25.3,"a":"25.4"})",
         fault("missing string field b"), false},
        {"book_ticker_bad_ask", R"({"e":"bookTicker","s":"BNBUSDT","b":"25.3","a":"x"})",
         fault("invalid decimal x: invalid character"), false},
        {"book_ticker_without_pair", R"({"e":"bookTicker","b":"25.3","a":"25.4"})", fault("missing string field s"), false},
        {"ticker_without_last", R"({"e":"24hrTicker","E":1,"s":"BNBUSDT","v":"1"})", fault("missing string field c"), false},
        {"ticker_without_volume", R"({"e":"24hrTicker","E":1,"s":"BNBUSDT","c":"1"})", fault("missing string field v"), false},
    };
}

class BinanceUsdMTickerReader : public ::testing::TestWithParam<HalfCase> {};

// The general reader gives the half or its fault; where the one-pass reading takes a book
// ticker, it gives the same half and no event.
TEST_P(BinanceUsdMTickerReader, GivesTheHalfOrItsFaultInEitherReading) {
    const HalfCase& c = GetParam();
    EXPECT_EQ(general_half(c.text), c.expected);
    std::optional<BinanceTickerHalf> scanned;
    EXPECT_FALSE(binance_scan_hot_message(c.text, subscribed(), nullptr, &scanned));
    EXPECT_EQ(scanned.has_value(), c.one_pass);
    if (scanned) {
        EXPECT_EQ(Half(scanned), c.expected);
    }
    // Read as spot's, a book ticker is no event of interest.
    if (c.one_pass) {
        EXPECT_FALSE(binance_scan_hot_message(c.text, subscribed()));
        const auto read = binance_decode_message(c.text, subscribed());
        ASSERT_TRUE(read);
        EXPECT_FALSE(*read);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BinanceUsdMTickerReader, ::testing::ValuesIn(half_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace binance_usdm_ticker_test
}  // namespace tarvex::exchanges::binance
