// A venue that writes a level no book can hold or a trade no market can have: every reader (the
// REST book, the general stream reader and the one-pass scan alike) refuses it, the stream loses
// that message alone, and a whole book keeps no empty level.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_impossible_levels_test {

using model::Event;
using model::Side;
using namespace testing;

std::string trade_push(std::string_view price, std::string_view amount) {
    return R"({"ch":"market.btcusdt.trade.detail","ts":1630994963175,"tick":{"id":1,"ts":1630994963173,"data":[)"
           R"({"id":1,"ts":1630994963173,"tradeId":1,"amount":1,"price":100,"direction":"buy"},)"
           R"({"id":2,"ts":1630994963174,"tradeId":2,"amount":)" +
           std::string(amount) + R"(,"price":)" + std::string(price) + R"(,"direction":"sell"}]}})";
}

std::string written(const std::vector<Event>& events) {
    std::string text;
    for (const Event& e : events) model::append_json(text, e);
    return text;
}

// What one poll gives after the venue pushed `texts` on the public stream.
std::vector<Event> polled(const std::vector<std::string>& texts) {
    ScriptedHtx venue;
    EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    for (const std::string& text : texts) venue.streams->connections.at(0)->incoming.emplace_back(std::optional<std::string>(text));
    return venue.adapter->poll_events();
}

// Levels no book can hold, as the venue could write them, with the text that refuses them.
const std::pair<std::string_view, std::string_view> impossible_levels[] = {
    {"[0,1]", "depth price not positive"},          {"[-0,1]", "depth price not positive"},
    {"[-50,1]", "depth price not positive"},        {R"(["0.000","1"])", "depth price not positive"},
    {"[100,-0.5]", "depth quantity negative"},      {R"(["100","-2"])", "depth quantity negative"},
};

TEST(HtxImpossibleLevels, ALevelNoBookCanHoldRefusesTheSnapshotAndTheDepthPush) {
    for (const auto& [level, text] : impossible_levels) {
        const model::ExchangeError refused = model::ExchangeError::deserialization(std::string(text));
        for (bool bid : {true, false}) {
            const std::string side = "[[100,1]," + std::string(level) + "]";
            const std::string bids = bid ? side : "[[99,1]]";
            const std::string asks = bid ? "[[101,1]]" : side;
            ScriptedHtx venue;
            venue.reply(depth_rest(bids, asks));
            EXPECT_EQ(venue.adapter->order_book(btc_usdt, 20), std::unexpected(refused)) << level;
            const std::string push = depth_push(bids, asks);
            EXPECT_EQ(htx_decode_message(push, btc_usdt_symbols()), std::unexpected(refused)) << level;
            EXPECT_EQ(htx_scan_hot_message(push, btc_usdt_symbols()), std::nullopt) << level;
        }
    }
    // On the stream the refused push is lost alone; the book after it still arrives.
    const auto events = polled({depth_push("[[0,1]]", "[[101,1]]"), depth_push("[[99,2]]", "[[101,1]]")});
    EXPECT_EQ(events, (std::vector<Event>{Event{model::OrderBookSnapshot{
                          btc_usdt, 7, {{dec("99"), dec("2")}}, {{dec("101"), dec("1")}}, 1630983549503}}}));
}

TEST(HtxImpossibleLevels, AWholeBookKeepsNoLevelOfZeroQuantity) {
    const std::string bids = R"([[100,0],[99,1.5],["98","0.000"],[97,-0],["96","-0"],[95,2]])";
    const std::string asks = R"([[101,0],["102","3"]])";
    const std::vector<model::BookLevel> kept_bids{{dec("99"), dec("1.5")}, {dec("95"), dec("2")}};
    const std::vector<model::BookLevel> kept_asks{{dec("102"), dec("3")}};

    ScriptedHtx venue;
    venue.reply(depth_rest(bids, asks));
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 20), (model::OrderBookSnapshot{btc_usdt, 7, kept_bids, kept_asks, 2}));

    const Event book{model::OrderBookSnapshot{btc_usdt, 7, kept_bids, kept_asks, 1630983549503}};
    EXPECT_EQ(htx_decode_message(depth_push(bids, asks), btc_usdt_symbols()), std::vector<Event>{book});
    // The one-pass scan gives the same book wherever it takes the text.
    for (const std::string& push : {depth_push(bids, asks), depth_push(R"([[100,0],[99,1.5],[95,"2"]])", R"([["101","0"],[102,3]])")}) {
        const auto general = htx_decode_message(push, btc_usdt_symbols());
        ASSERT_TRUE(general) << push;
        if (const auto scanned = htx_scan_hot_message(push, btc_usdt_symbols())) {
            EXPECT_EQ(written(*scanned), written(*general)) << push;
        }
    }
    ASSERT_TRUE(htx_scan_hot_message(depth_push(R"([[100,0],[99,1.5],[95,"2"]])", "[]"), btc_usdt_symbols()));
    EXPECT_EQ(*htx_scan_hot_message(depth_push(R"([[100,0],[99,1.5],[95,"2"]])", "[]"), btc_usdt_symbols()),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 7, kept_bids, {}, 1630983549503}}}));
}

// Before: a row of price 0 and amount 0, which fills no level, refused the whole book.
TEST(HtxImpossibleLevels, APlaceholderRowIsPassedOverByEveryReader) {
    const std::vector<model::BookLevel> kept_bids{{dec("99"), dec("1.5")}, {dec("95"), dec("2")}};
    const std::vector<model::BookLevel> kept_asks{{dec("102"), dec("3")}};
    // The scan takes the first book and leaves the second, with its signed zeros, to the general reader.
    for (const auto& [bids, asks, scanned] : {std::tuple{R"([[0,0],[99,1.5],[95,2]])", R"([[102,3],["0","0"]])", true},
                                              std::tuple{R"([[99,1.5],[-0,0.0],[95,"2"]])", R"([["0.00","-0"],[102,3]])", false}}) {
        SCOPED_TRACE(bids);
        ScriptedHtx venue;
        venue.reply(depth_rest(bids, asks));
        EXPECT_EQ(venue.adapter->order_book(btc_usdt, 20), (model::OrderBookSnapshot{btc_usdt, 7, kept_bids, kept_asks, 2}));
        const std::vector<Event> book{Event{model::OrderBookSnapshot{btc_usdt, 7, kept_bids, kept_asks, 1630983549503}}};
        const std::string push = depth_push(bids, asks);
        EXPECT_EQ(htx_decode_message(push, btc_usdt_symbols()), book);
        EXPECT_EQ(htx_scan_hot_message(push, btc_usdt_symbols()), scanned ? std::optional(book) : std::nullopt);
    }
}

TEST(HtxImpossibleLevels, ATradeNoMarketCanHaveRefusesTheMessageInBothReaders) {
    const std::tuple<std::string_view, std::string_view, std::string_view> trades[] = {
        {"0", "1", "trade price not positive"},       {"-100", "1", "trade price not positive"},
        {R"("0.0")", "1", "trade price not positive"}, {"100", "0", "trade quantity not positive"},
        {"100", "-0", "trade quantity not positive"}, {"100", R"("-0.5")", "trade quantity not positive"},
    };
    for (const auto& [price, amount, text] : trades) {
        const std::string push = trade_push(price, amount);
        EXPECT_EQ(htx_decode_message(push, btc_usdt_symbols()), std::unexpected(model::ExchangeError::deserialization(std::string(text))))
            << push;
        EXPECT_EQ(htx_scan_hot_message(push, btc_usdt_symbols()), std::nullopt) << push;
    }
    // The refused message is lost alone.
    const auto events = polled({trade_push("0", "1"), trade_push("100.5", "2")});
    EXPECT_EQ(events, (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("100"), dec("1"), Side::Buy, 1630994963173}},
                                          Event{model::TradePrint{btc_usdt, dec("100.5"), dec("2"), Side::Sell, 1630994963174}}}));
}

}  // namespace htx_impossible_levels_test
}  // namespace tarvex::exchanges::htx
