// The stream decoder channel by channel from the venue's own messages: the events each gives,
// the rows passed over (trades) against the rows that lose their message (book levels, orders,
// balances), the texts of its failures, and what a refused text says of the books.
#include "gate/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::gate {
namespace gate_stream_decoding_test {

using model::BookLevel;
using model::Event;
using model::Side;
using namespace testing;

class GateDecoding : public ::testing::Test {
protected:
    std::vector<Event> decode(std::string_view text) const {
        auto events = gate_decode_message(text, symbols_, watch_);
        EXPECT_TRUE(events) << text << ": " << events.error().to_string();
        return events ? std::move(*events) : std::vector<Event>{};
    }
    std::string failure(std::string_view text) const {
        auto events = gate_decode_message(text, symbols_, watch_);
        EXPECT_FALSE(events) << text;
        return events ? std::string() : events.error().to_string();
    }
    static std::string update(std::string_view channel, std::string_view result) {
        return R"({"event":"update","channel":")" + std::string(channel) + R"(","result":)" + std::string(result) + "}";
    }

    // The configured market keeps its own texts: the decoder gives it back, not the venue text.
    const model::Symbol configured{"btc", "usdt"};
    SymbolMap symbols_ = symbol_map({{"BTC_USDT", configured}});
    DerivativesWatch watch_;
};

BookLevel level(std::string_view price, std::string_view quantity) { return {dec(price), dec(quantity)}; }

TEST_F(GateDecoding, SpotMarketChannels) {
    // "create_time_ms" "1606292218213.4578": the milliseconds without their fraction.
    EXPECT_EQ(decode(spot_trade_message), (std::vector<Event>{Event{model::TradePrint{
                                              configured, dec("0.4705"), dec("16.47"), Side::Sell, 1'606'292'218'213}}}));
    EXPECT_EQ(decode(spot_trade_ms_message), (std::vector<Event>{Event{model::TradePrint{
                                                 configured, dec("37000.5"), dec("0.001"), Side::Buy, 1'606'292'218'213}}}));
    // A ticker is timed by its envelope's "time_ms".
    EXPECT_EQ(decode(spot_ticker_message),
              (std::vector<Event>{Event{model::Ticker{configured, dec("19106.55"), dec("19106.55"), dec("19108.71"),
                                                     dec("47236.4246"), 1'669'107'766'406}}}));
    // From "U" to "u": the next update starts where this one ends.
    EXPECT_EQ(decode(spot_book_message),
              (std::vector<Event>{Event{model::BookDelta{configured, 48776301, 48776306,
                                                        {level("19137.74", "0.0001"), level("19088.37", "0")},
                                                        {level("19137.75", "0.6135")}, 1'606'294'781'123}}}));
}

// Before: the whole book was read as a change: laid over the book held when its "U" followed on,
// refused without one. Now it is a snapshot of exactly its levels, "u" its id, "U" not read; a
// level of no quantity is none of a whole book. Anything but true or false in "full" leaves
// unknown which the update is: refused, its book out of step. The futures book reads no "full".
TEST_F(GateDecoding, ASpotBookUpdateMarkedFullIsTheWholeBook) {
    EXPECT_EQ(decode(spot_full_book_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{configured, 48776320,
                                                                {level("19137.74", "0.0002"), level("19137.5", "1.2")},
                                                                {level("19137.75", "0.6135"), level("19140", "3")},
                                                                1'606'294'790'123}}}));
    const auto spot = [](std::string_view result) { return update("spot.order_book_update", result); };
    EXPECT_EQ(decode(spot(R"({"s":"BTC_USDT","full":true,"U":"x","u":9,"t":3,"b":[["1","0"],["0.5","2"]],"a":[]})")),
              (std::vector<Event>{Event{model::OrderBookSnapshot{configured, 9, {level("0.5", "2")}, {}, 3}}}));
    const std::vector<Event> change{Event{model::BookDelta{configured, 5, 9, {level("1", "0")}, {}, 3}}};
    EXPECT_EQ(decode(spot(R"({"s":"BTC_USDT","full":false,"U":5,"u":9,"t":3,"b":[["1","0"]],"a":[]})")), change);
    EXPECT_EQ(decode(update("futures.order_book_update", R"({"s":"BTC_USDT","full":true,"U":5,"u":9,"t":3,"b":[{"p":"1","s":0}]})")),
              change);

    const std::pair<std::string, std::string_view> refused[] = {
        {spot(R"({"s":"BTC_USDT","full":"true","u":9,"b":[],"a":[]})"), "book update full not a boolean"},
        {spot(R"({"s":"BTC_USDT","full":1,"u":9,"b":[],"a":[]})"), "book update full not a boolean"},
        {spot(R"({"s":"BTC_USDT","full":null,"U":5,"u":9,"b":[],"a":[]})"), "book update full not a boolean"},
        {spot(R"({"s":"BTC_USDT","full":true,"u":-9,"b":[],"a":[]})"), "book update u not an update id"},
        {spot(R"({"s":"BTC_USDT","full":true,"u":9,"b":[]})"), "missing depth levels"},
        {spot(R"({"s":"BTC_USDT","full":true,"u":9,"b":[["-1","2"]],"a":[]})"), "depth price not positive"},
    };
    for (const auto& [text, reason] : refused) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(failure(text).starts_with("deserialization error: " + std::string(reason))) << failure(text);
        EXPECT_EQ(gate_refused_book(text, symbols_), RefusedBook::of(configured));
    }
}

TEST_F(GateDecoding, SpotFieldReaders) {
    const auto trade_time = [&](std::string_view time) {
        auto events = decode(update("spot.trades", R"({"currency_pair":"eth_btc","price":"1","amount":"2","side":"buy")" +
                                                       std::string(time) + "}"));
        return std::get<model::TradePrint>(events.at(0).value);
    };
    EXPECT_EQ(trade_time(R"(,"create_time_ms":"1606292218213")").timestamp, 1'606'292'218'213);
    EXPECT_EQ(trade_time(R"(,"create_time_ms":"-5")").timestamp, -5);
    EXPECT_EQ(trade_time(R"(,"create_time_ms":1.5)").timestamp, 0);
    EXPECT_EQ(trade_time("").timestamp, 0);
    // A market the map does not hold: the whole text as base, upper-cased, with an empty quote.
    EXPECT_EQ(trade_time("").symbol, (model::Symbol{"ETH_BTC", ""}));

    // Ids and time as integers or their digits; what does not read refuses the update (below).
    const auto book_ids = [&](std::string_view u) {
        auto events = decode(update("spot.order_book_update", R"({"s":"BTC_USDT","U":5,"u":)" + std::string(u) +
                                                                  R"(,"b":[],"a":[],"t":"9223372036854775807"})"));
        const auto& delta = std::get<model::BookDelta>(events.at(0).value);
        EXPECT_EQ(delta.timestamp, INT64_MAX);
        return std::pair{delta.first_update_id, delta.final_update_id};
    };
    EXPECT_EQ(book_ids("9"), (std::pair<uint64_t, uint64_t>{5, 9}));
    EXPECT_EQ(book_ids(R"("9")"), (std::pair<uint64_t, uint64_t>{5, 9}));
    EXPECT_EQ(book_ids(R"("+9")"), (std::pair<uint64_t, uint64_t>{5, 9}));
    EXPECT_EQ(book_ids("-0"), (std::pair<uint64_t, uint64_t>{5, 0}));

    auto ticker = decode(update("spot.tickers", R"({"currency_pair":"BTC_USDT","last":"5","highest_bid":"null","base_volume":7})"));
    EXPECT_EQ(ticker, (std::vector<Event>{Event{model::Ticker{configured, dec("5"), {}, {}, {}, 0}}}));
}

TEST_F(GateDecoding, SpotFailuresLoseTheMessage) {
    const std::pair<std::string, std::string_view> cases[] = {
        {update("spot.trades", R"({"price":"1","amount":"1","side":"buy"})"), "missing string field \"currency_pair\""},
        {update("spot.trades", R"({"currency_pair":"BTC_USDT","price":1,"amount":"1","side":"buy"})"),
         "missing string field \"price\""},
        {update("spot.trades", R"({"currency_pair":"BTC_USDT","price":"1","amount":"x","side":"buy"})"),
         "invalid decimal x: invalid character"},
        {update("spot.trades", R"({"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"BUY"})"),
         "unknown side \"BUY\""},
        {update("spot.trades", "null"), "missing string field \"currency_pair\""},
        {update("spot.tickers", R"({"currency_pair":"BTC_USDT"})"), "missing string field \"last\""},
        {update("spot.order_book_update", R"({"s":"BTC_USDT","a":[]})"), "missing depth levels"},
        {update("spot.order_book_update", R"({"s":"BTC_USDT","b":[[1,"2"]],"a":[]})"), "depth price missing"},
        {update("spot.order_book_update", R"({"s":"BTC_USDT","b":[["1"]],"a":[]})"), "depth quantity missing"},
        {update("spot.order_book_update", R"({"s":"BTC_USDT","b":[5],"a":[]})"), "depth level not an array"},
        {"not json", "expected"},
        {"", "EOF"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string shown = failure(text);
        EXPECT_TRUE(shown.starts_with("deserialization error: " + std::string(expected))) << shown;
    }
}

TEST_F(GateDecoding, MessagesThatAreNoUpdatesYieldNothing) {
    for (std::string_view text :
         {R"({"time":1,"channel":"spot.trades","event":"subscribe","result":{"status":"success"}})",
          R"({"channel":"spot.trades","result":{}})", R"({"event":"Update","channel":"spot.trades","result":{}})",
          R"({"event":"update","channel":"spot.candlesticks","result":{}})",
          R"({"event":"update","channel":"futures.trades","result":{"size":1}})",
          R"({"event":"update","channel":"futures.tickers","result":{}})", "[1,2]", "7"}) {
        EXPECT_EQ(decode(text), std::vector<Event>{}) << text;
    }
}

TEST_F(GateDecoding, FuturesTradesTakeTheAbsoluteSizeAndPassBadRowsOver) {
    EXPECT_EQ(decode(futures_trades_message),
              (std::vector<Event>{Event{model::TradePrint{configured, dec("96.4"), dec("108"), Side::Sell, 1'545'136'464'123}},
                                  Event{model::TradePrint{configured, dec("96.5"), dec("3"), Side::Buy, 1'545'136'464'124}}}));
    const auto events = decode(update("futures.trades", R"([{"size":"-3","price":"97.1","contract":"ETH_USDT"},)"
                                                        R"({"size":3,"contract":"BTC_USDT"},{"size":1.5,"price":"1","contract":"BTC_USDT"},)"
                                                        R"({"size":2,"price":1,"contract":"BTC_USDT"},{"size":2,"price":"1"},)"
                                                        R"({"size":"x","price":"1","contract":"BTC_USDT"},7,)"
                                                        R"({"size":18446744073709551615,"price":"1","contract":"BTC_USDT"}])"));
    EXPECT_EQ(events, (std::vector<Event>{Event{model::TradePrint{{"ETH_USDT", ""}, dec("97.1"), dec("3"), Side::Sell, 0}}}));
}

// Before: a negative size was read as its absolute value; then a row that did not read (a level
// no book can hold among them: a negative size, a price not above zero) was passed over and the
// rest of its update applied, so the level it changed stayed wrong with no sign. Such a row now
// refuses its side, and so its update. A placeholder (price and size zero) is no level and no
// fault; a size of 0 removes its level.
TEST_F(GateDecoding, FuturesBookLevelsKeepTheirSizesAndARowThatDoesNotReadRefusesItsSide) {
    EXPECT_EQ(decode(futures_book_message),
              (std::vector<Event>{Event{model::BookDelta{configured, 2517661101, 2517661113,
                                                        {level("54672.1", "0"), level("54664.5", "58794")},
                                                        {level("54743.6", "0"), level("54742", "95")}, 1'615'366'381'417}}}));
    const auto levels = [](std::string_view rows) {
        auto value = parse_stream_message(rows);
        return gate_futures_levels(&*value);
    };
    EXPECT_EQ(levels(R"([{"p":"100.5","s":20},{"p":"0","s":0},{"p":"100.5","s":"20"},{"p":"0.0","s":"-0"},{"p":"1","s":-0}])"),
              (std::vector<BookLevel>{level("100.5", "20"), level("100.5", "20"), level("1", "0")}));
    EXPECT_EQ(gate_futures_levels(nullptr), std::vector<BookLevel>{});
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"p":100,"s":1})", "missing string field \"p\""}, {R"({"s":1})", "missing string field \"p\""},
        {R"({"p":"x","s":1})", "invalid decimal x"},         {R"({"p":"1"})", "depth size not a number"},
        {R"({"p":"1","s":1.5})", "depth size not a number"},  {R"({"p":"1","s":"one"})", "depth size not a number"},
        {R"({"p":"1","s":"-0.5"})", "depth quantity negative"}, {R"({"p":"1","s":-3})", "depth quantity negative"},
        {R"({"p":"0","s":1})", "depth price not positive"},   {R"({"p":"-2","s":0})", "depth price not positive"},
        {"[1,2]", "depth level not an object"},              {R"("row")", "depth level not an object"},
    };
    for (const auto& [row, reason] : refused) {
        const auto read = levels(R"([{"p":"100.5","s":20},)" + std::string(row) + "]");
        ASSERT_FALSE(read) << row;
        EXPECT_TRUE(read.error().to_string().starts_with("deserialization error: " + std::string(reason)))
            << row << ": " << read.error().to_string();
    }
    EXPECT_EQ(failure_of(levels("{}")), model::ExchangeError::deserialization("depth levels not an array"));

    // An update without its first id, its time or its sides: 0, 0 and no change.
    auto bare = decode(update("futures.order_book_update", R"({"s":"BTC_USDT","u":7})"));
    EXPECT_EQ(bare, (std::vector<Event>{Event{model::BookDelta{configured, 0, 7, {}, {}, 0}}}));
}

// Before: a book update whose market, ids or time did not read was applied with the market
// empty (spot), the update passed over (futures, no market), or 0 in place of the value. A
// book update that does not read is now refused, whatever part of it fails, and so is an
// update whose event or channel does not read. What the refused text says of the books comes
// from its routing part alone.
TEST_F(GateDecoding, RefusedTextsNameTheBooksTheyMayHaveChanged) {
    const RefusedBook btc = RefusedBook::of(configured);
    const RefusedBook every = RefusedBook::every();
    const RefusedBook none = RefusedBook::none();
    const auto spot = [](std::string_view result) { return update("spot.order_book_update", result); };
    const auto futures = [](std::string_view result) { return update("futures.order_book_update", result); };
    struct Case {
        std::string text;
        std::string_view reason;
        RefusedBook book;
    };
    const Case cases[] = {
        {spot(R"({"s":"BTC_USDT","U":5,"u":-1,"b":[],"a":[]})"), "book update u not an update id", btc},
        {spot(R"({"s":"BTC_USDT","U":1.5,"u":6,"b":[],"a":[]})"), "book update U not an update id", btc},
        {spot(R"({"s":"BTC_USDT","U":5,"u":6,"t":"soon","b":[],"a":[]})"), "book update t not a time", btc},
        {spot(R"({"s":"BTC_USDT","U":5,"u":6,"t":18446744073709551615,"b":[],"a":[]})"), "book update t not a time", btc},
        {spot(R"({"s":"BTC_USDT","U":5,"u":6,"b":[["100.00","0"],["98.00","x"]],"a":[]})"), "invalid decimal x", btc},
        {spot(R"({"s":"ETH_USDT","U":5,"u":6,"b":[],"a":{}})"), "missing depth levels", RefusedBook::of({"ETH_USDT", ""})},
        {spot(R"({"U":5,"u":6,"b":[],"a":[]})"), "missing string field \"s\"", every},
        {spot(R"({"s":["BTC_USDT"],"U":5,"u":6,"b":[],"a":[]})"), "missing string field \"s\"", every},
        {spot("null"), "missing string field \"s\"", every},
        {futures(R"({"s":"BTC_USDT","U":1,"u":2,"t":"9"})"), "book update t not a time", btc},
        {futures(R"({"s":"BTC_USDT","U":"1","u":2})"), "book update U not an update id", btc},
        {futures(R"({"s":"BTC_USDT","U":1,"u":2,"b":[{"p":"100.0","s":0},{"p":"-5","s":40}]})"), "depth price not positive", btc},
        {futures(R"({"s":"BTC_USDT","U":1,"u":2,"a":null})"), "depth levels not an array", btc},
        {futures(R"({"U":1,"u":2})"), "missing string field \"s\"", every},
        {R"({"event":"update","channel":5,"result":{"s":"BTC_USDT"}})", "update without a channel", every},
        {R"({"event":"update","result":{"s":"BTC_USDT"}})", "update without a channel", every},
        {R"({"event":7,"channel":"spot.order_book_update","result":{"s":"BTC_USDT"}})", "event not a text", btc},
        {"not json", "expected", every},
        {std::string(spot_book_message.substr(0, 120)), "", every},
        // Texts of other channels say nothing of the books.
        {update("spot.trades", R"({"currency_pair":"BTC_USDT","price":"1","amount":"x","side":"buy"})"), "invalid decimal x", none},
        {update("spot.orders", "{}"), "spot.orders result not an array", none},
        {R"({"event":null,"channel":"futures.trades"})", "event not a text", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(failure(c.text).starts_with("deserialization error: " + std::string(c.reason))) << failure(c.text);
        EXPECT_EQ(gate_refused_book(c.text, symbols_), c.book);
    }
    // The answers, pongs and errors of the venue are no updates: never refused, and no book's.
    for (std::string_view text :
         {R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"subscribe","result":{"status":"success"}})",
          R"({"time":1545404023,"time_ms":1545404023123,"channel":"spot.pong","event":"","result":null})",
          R"({"time":1545404023,"channel":"futures.pong","event":"","error":null,"result":null})",
          R"({"time":1606294781,"channel":"futures.order_book_update","event":"subscribe","error":{"code":2,"message":"unknown contract BTC_XXX"},"result":null})"}) {
        EXPECT_EQ(decode(text), std::vector<Event>{}) << text;
        EXPECT_EQ(gate_refused_book(text, symbols_), none) << text;
    }
}

TEST_F(GateDecoding, FuturesTickersAndTheDerivativesOfWatchedContracts) {
    EXPECT_EQ(decode(futures_ticker_message),
              (std::vector<Event>{Event{model::Ticker{configured, dec("118.4"), {}, {}, dec("2500"), 1'541'659'086}}}));
    watch_ = {{"BTC_USDT", DerivativeStream::Funding}, {"BTC_USDT", DerivativeStream::MarkIndex}};
    const int64_t t = 1'541'659'086;
    EXPECT_EQ(decode(futures_ticker_message),
              (std::vector<Event>{Event{model::Ticker{configured, dec("118.4"), {}, {}, dec("2500"), t}},
                                  Event{model::DerivativesEvent{model::FundingRate{configured, dec("-0.000114"), dec("118.35"), t}}},
                                  Event{model::DerivativesEvent{model::MarkIndex{configured, dec("118.35"), dec("118.36"), t}}}}));
    // Without "last", or with a number there, no ticker; a watch of one kind gives that kind only.
    watch_ = {{"BTC_USDT", DerivativeStream::Funding}};
    EXPECT_EQ(decode(update("futures.tickers", R"([{"contract":"BTC_USDT","last":1,"mark_price":"2","funding_rate":"0.1","index_price":"3"},{"last":"1"}])")),
              (std::vector<Event>{Event{model::DerivativesEvent{model::FundingRate{configured, dec("0.1"), dec("2"), 0}}}}));
    EXPECT_FALSE(is_subscribed(watch_, "BTC_USDT", DerivativeStream::MarkIndex));
}

TEST_F(GateDecoding, OrderChannels) {
    EXPECT_EQ(decode(update("spot.orders", "[" + std::string(spot_order_row) + "]")),
              (std::vector<Event>{Event{model::Order{"12332324", "t-123456", {"BTC", "USDT"}, Side::Buy, model::OrderType::Limit,
                                                    model::OrderStatus::PartiallyFilled, dec("1"), dec("0.7"), dec("10001"),
                                                    std::nullopt}}}));
    EXPECT_EQ(decode(update("futures.orders", "[" + std::string(futures_order_row) + "]")),
              (std::vector<Event>{Event{model::Order{"15675394", "t-my-order", {"BTC", "USDT"}, Side::Sell,
                                                    model::OrderType::Limit, model::OrderStatus::PartiallyFilled,
                                                    dec("6024"), dec("5000"), dec("3765"), dec("3765.5")}}}));
    const auto futures = [&](std::string_view row) {
        auto events = decode(update("futures.orders", "[" + std::string(row) + "]"));
        return std::get<model::Order>(events.at(0).value);
    };
    const model::Order open = futures(R"({"id":"a","size":10,"left":"10","status":"open","contract":"btc_usdt","text":"api"})");
    EXPECT_EQ(open.status, model::OrderStatus::New);
    EXPECT_EQ(open.order_type, model::OrderType::Market);
    EXPECT_EQ(open.client_order_id, std::nullopt);
    EXPECT_EQ(open.symbol, (model::Symbol{"BTC", "USDT"}));
    EXPECT_EQ(futures(R"({"id":1,"size":10,"left":4,"contract":"X"})").filled_quantity, dec("6"));
    EXPECT_EQ(futures(R"({"id":1,"size":10,"left":10,"status":"finished","finish_as":"cancelled","contract":"X"})").status,
              model::OrderStatus::Canceled);
    EXPECT_EQ(futures(R"({"id":1,"size":1,"status":"finished","finish_as":"filled","contract":"X","price":"0"})"),
              (model::Order{"1", std::nullopt, {"X", ""}, Side::Buy, model::OrderType::Market, model::OrderStatus::Filled,
                            dec("1"), dec("1"), std::nullopt, std::nullopt}));
    EXPECT_EQ(futures(R"({"id":{"n":1},"size":1,"left":-5,"contract":"X"})").id, R"({"n":1})");
    EXPECT_EQ(futures(R"({"id":1,"size":1,"left":-5,"contract":"X"})").filled_quantity, dec("0"));
}

TEST_F(GateDecoding, BalanceChannels) {
    EXPECT_EQ(decode(update("spot.balances", R"([{"currency":"USDT","total":"10","available":"7"},)"
                                             R"({"currency":"BTC","total":"1","available":"2"},{"currency":"ETH","available":"3"}])")),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("7"), dec("3")},
                                                                   {"BTC", dec("2"), dec("0")},
                                                                   {"ETH", dec("3"), dec("0")}}}}));
    EXPECT_EQ(decode(update("futures.balances", R"([{"currency":"USDT","balance":12.5},{"currency":"BTC","balance":"x"}])")),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("12.5"), {}}, {"BTC", {}, {}}}}}));
    EXPECT_EQ(decode(update("spot.balances", "[]")), (std::vector<Event>{Event{std::vector<model::Balance>{}}}));
}

TEST_F(GateDecoding, OrderAndBalanceRowsThatDoNotReadLoseTheirMessage) {
    const std::pair<std::string, std::string_view> cases[] = {
        {update("spot.orders", "{}"), "spot.orders result not an array"},
        {update("futures.orders", "null"), "futures.orders result not an array"},
        {update("spot.balances", "{}"), "spot.balances result not an array"},
        {R"({"event":"update","channel":"futures.balances"})", "futures.balances result not an array"},
        {update("spot.orders", R"([{"id":"1"}])"), "missing string field \"currency_pair\""},
        {update("spot.orders", R"([{"currency_pair":"BTC_USDT","id":"1","side":"buy","type":"limit","status":"open"}])"),
         "missing field `amount`"},
        {update("spot.orders", R"([{"currency_pair":"BTC_USDT","id":"1","side":"buy","type":"limit","status":"canceled","amount":"1"}])"),
         "unknown status \"canceled\""},
        {update("futures.orders", R"([{"id":1,"size":"5","contract":"X"}])"), "futures order has no size"},
        {update("futures.orders", R"([7])"), "futures order has no size"},
        {update("futures.orders", R"([{"size":5,"contract":"X"}])"), "futures order has no id"},
        {update("futures.orders", R"([{"id":1,"size":5}])"), "missing string field \"contract\""},
        {update("spot.balances", R"([{"currency":"USDT","available":"1"},{"available":"2"}])"), "missing string field \"currency\""},
        {update("futures.balances", R"([{"currency":5}])"), "missing string field \"currency\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(failure(text), "deserialization error: " + std::string(expected)) << text;
    }
}

// Before: a spot trade's "create_time_ms" text with a fraction, as the venue writes it, read as
// 0, and a spot ticker had no time. Now a trade takes the integer part and a ticker the
// envelope's "time_ms", else its "time" in seconds; the one-pass scan reads trades alike.
TEST_F(GateDecoding, SpotTradesAndTickersCarryTheVenuesTimes) {
    const std::pair<std::string_view, int64_t> trade_times[] = {
        {R"("1619093543708.2642")", 1'619'093'543'708}, {R"("1619093543708")", 1'619'093'543'708},
        {R"("+17.9")", 17}, {R"("-5.5")", -5}, {R"("17.")", 0}, {R"(".5")", 0}, {R"("1.2.3")", 0}, {R"("1.5e3")", 0},
        {R"("9223372036854775808.1")", 0}, {"1619093543708", 1'619'093'543'708}, {"1.5", 0}};
    for (const auto& [time, expected] : trade_times) {
        const std::string text = update("spot.trades", R"({"currency_pair":"BTC_USDT","price":"1","amount":"2","side":"buy","create_time_ms":)" +
                                                           std::string(time) + "}");
        const auto events = decode(text);
        ASSERT_EQ(events.size(), 1u) << time;
        EXPECT_EQ(std::get<model::TradePrint>(events[0].value).timestamp, expected) << time;
        if (auto scanned = gate_scan_hot_message(text, symbols_)) {
            EXPECT_EQ(*scanned, events[0]) << time;
        }
    }
    const std::pair<std::string_view, int64_t> ticker_times[] = {
        {R"("time":1669107766,"time_ms":1669107766406,)", 1'669'107'766'406},
        {R"("time":1669107766,)", 1'669'107'766'000},
        {R"("time":1669107766,"time_ms":"1669107766406",)", 1'669'107'766'000},
        {R"("time":9223372036854776,)", 0},
        {R"("time":"1669107766",)", 0},
        {"", 0}};
    for (const auto& [envelope, expected] : ticker_times) {
        const auto events = decode(R"({)" + std::string(envelope) +
                                   R"("channel":"spot.tickers","event":"update","result":{"currency_pair":"BTC_USDT","last":"1"}})");
        ASSERT_EQ(events.size(), 1u) << envelope;
        EXPECT_EQ(std::get<model::Ticker>(events[0].value).timestamp, expected) << envelope;
    }
}

// A trade whose price or quantity is not above zero, or a spot level whose price is not above
// zero or whose quantity is negative, cannot exist: the spot messages are refused with the
// reason, the futures trade rows passed over as rows that do not read. A spot delta's zero
// quantity still removes its level.
TEST_F(GateDecoding, TradesAndLevelsThatCannotExistAreUnreadable) {
    const auto spot_trade = [](std::string_view price, std::string_view amount) {
        return update("spot.trades", R"({"currency_pair":"BTC_USDT","price":")" + std::string(price) + R"(","amount":")" +
                                         std::string(amount) + R"(","side":"buy","create_time_ms":"1"})");
    };
    const auto spot_book = [](std::string_view bids) {
        return update("spot.order_book_update", R"({"s":"BTC_USDT","U":1,"u":2,"t":3,"b":)" + std::string(bids) + R"(,"a":[]})");
    };
    const std::pair<std::string, std::string_view> refused[] = {
        {spot_trade("0", "1"), "trade price not positive"},
        {spot_trade("-1.5", "1"), "trade price not positive"},
        {spot_trade("1", "0"), "trade quantity not positive"},
        {spot_trade("1", "-0"), "trade quantity not positive"},
        {spot_trade("1", "-2"), "trade quantity not positive"},
        {spot_book(R"([["0","1"]])"), "depth price not positive"},
        {spot_book(R"([["-19137.74","1"]])"), "depth price not positive"},
        {spot_book(R"([["19137.74","-0.0001"]])"), "depth quantity negative"},
    };
    for (const auto& [text, reason] : refused) {
        EXPECT_EQ(failure(text), "deserialization error: " + std::string(reason)) << text;
        EXPECT_FALSE(gate_scan_hot_message(text, symbols_)) << text;
    }
    EXPECT_EQ(std::get<model::BookDelta>(decode(spot_book(R"([["19137.74","-0"]])")).at(0).value).bids,
              (std::vector<BookLevel>{level("19137.74", "0")}));
    EXPECT_EQ(decode(update("futures.trades", R"([{"size":0,"price":"96.4","contract":"BTC_USDT"},)"
                                              R"({"size":-3,"price":"0","contract":"BTC_USDT"},)"
                                              R"({"size":"-0","price":"96.4","contract":"BTC_USDT"},)"
                                              R"({"size":2,"price":"-96.4","contract":"BTC_USDT"},)"
                                              R"({"size":-1,"price":"96.4","contract":"BTC_USDT","create_time_ms":7}])")),
              (std::vector<Event>{Event{model::TradePrint{configured, dec("96.4"), dec("1"), Side::Sell, 7}}}));
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still refuses the message as the whole reading does.
TEST_F(GateDecoding, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const auto decode = [&](std::string_view text) { return gate_decode_message(text, symbols_, watch_); };
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        return std::expected<std::vector<Event>, model::ExchangeError>(std::unexpected(failure_of(parse_stream_message(text))));
    };
    for (std::string_view message : {spot_trade_message, spot_ticker_message, spot_book_message, spot_full_book_message,
                                     futures_trades_message, futures_ticker_message, futures_book_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

}  // namespace gate_stream_decoding_test
}  // namespace tarvex::exchanges::gate
