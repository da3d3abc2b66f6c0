// The stream decoder: every event kind to its exact record, every fault to its text, and the
// one-pass reading of the hot messages giving what the general reader gives.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_stream_decoding_test {

using model::Balance;
using model::BookLevel;
using model::Event;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Only BTCUSDT is mapped. The row `unknown_market` relies on ETHBTC being absent: its trade is
// still given, with the upper-cased text kept whole in the symbol's first field rather than being
// refused.
const SymbolMap& subscribed() {
    // Built on the first call and kept until the program ends, so the reference handed to every
    // test stays valid.
    static const SymbolMap map = symbol_map({{"BTCUSDT", btc_usdt}});
    return map;
}

using Decoded = std::expected<std::optional<Event>, model::ExchangeError>;

// One row of the table. The same row drives all three parameterised tests, so a message added once
// is checked against the decoder, the one-pass scan and the combined reading.
struct DecodeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores; a space or hyphen is refused by GoogleTest.
    std::string name;
    std::string text;
    // Compared whole: a row fails as much for a fault where no event was due as for a wrong field
    // in a record.
    Decoded expected;
};

// These three helpers build the three outcomes a decode can have: a record, a message read well
// that carries no event, and a refusal. The second is a success holding an empty optional, so it
// never equals a fault.
Decoded event(Event e) { return std::optional<Event>{std::move(e)}; }
Decoded nothing() { return std::optional<Event>{}; }
// Each fault in the table is a deserialization error. The text is part of what is expected, so
// rewording a message in the decoder means changing its rows here.
Decoded fault(std::string text) { return std::unexpected(model::ExchangeError::deserialization(std::move(text))); }

// Takes numbers as text so that the expected decimals never pass through a double. Quantity comes
// before filled, both plain text, so swapping them compiles: `spot_nothing_filled` passes "2" and
// then "0" for an order of 2 with nothing filled.
Order order(std::string id, std::optional<std::string> client, model::Symbol symbol, Side side, OrderType type,
            OrderStatus status, std::string_view quantity, std::string_view filled, std::optional<std::string_view> price,
            std::optional<std::string_view> average) {
    // Price and average price start out absent and are set below only when given. An absent price
    // differs from a price of zero: `spot_average` sends "p":"0" for a market order and expects no
    // price at all.
    Order o{std::move(id), std::move(client), std::move(symbol), side, type, status, dec(quantity), dec(filled), {}, {}};
    if (price) o.price = dec(*price);
    if (average) o.average_price = dec(*average);
    return o;
}

// This pair is not in the subscribed map, yet the execution report expects it split into base and
// quote, while a trade for an unmapped market expects the text unsplit.
const model::Symbol eth_btc{"ETH", "BTC"};

// The rows fix how forgiving each kind is. A trade with an unreadable time is kept with time 0,
// but a depth update with an unreadable id or time is refused, since its place in the book would
// be unknown. 9223372036854775808 is one above the largest signed 64-bit value, so it gives time 0
// in `time_too_large` and a fault in `depth_time_too_large`. Absent depth ids and times are not
// faults: they read as 0.
std::vector<DecodeCase> decode_cases() {
    // Shared by the rows `trade` and `wrapped`: the bare message and the same message under "data"
    // must give one identical record.
    const model::TradePrint trade{btc_usdt, dec("16500.10"), dec("0.250"), Side::Sell, 1672515782134};
    // Order rows show how the average comes about. Spot divides the quote total by the filled
    // quantity: Z 50 over z 2 gives 25 in `spot_average`. With z 0 there is nothing to divide by,
    // so `spot_nothing_filled` expects no average although Z is 50. Futures carry the average in
    // "ap": text that is no number, such as "n/a", leaves it absent, but a missing "ap" is a
    // fault. Numeric ids become text, sign included, while an id sent as text is refused.
    return {
        {"trade", std::string(trade_message), event(Event{trade})},
        {"ticker", std::string(ticker_message),
         event(Event{model::Ticker{btc_usdt, dec("0.0025"), dec("0.0024"), dec("0.0026"), dec("10000"), 1672515782136}})},
        {"depth", std::string(depth_message),
         event(Event{model::BookDelta{btc_usdt, 157, 160, {BookLevel{dec("0.0024"), dec("10")}},
                                      {BookLevel{dec("0.0026"), dec("100")}, BookLevel{dec("0.0027"), dec("0")}},
                                      1672515782136}})},
        {"execution_report", std::string(execution_report),
         event(Event{order("4293153", "mUcxzAyWSAHNioUH8hSVVT", eth_btc, Side::Buy, OrderType::Limit,
                           OrderStatus::PartiallyFilled, "1", "0.5", "0.1026441", "0.1026441")})},
        {"futures_order", std::string(futures_order_update),
         event(Event{order("8886774", "TEST", btc_usdt, Side::Sell, OrderType::Market, OrderStatus::Filled, "0.001",
                           "0.001", std::nullopt, "9638")})},
        {"account_position", std::string(account_position),
         event(Event{std::vector<Balance>{{"ETH", dec("10000"), dec("0")}}})},
        {"futures_account", std::string(futures_account_update),
         event(Event{std::vector<Balance>{{"USDT", dec("122624.12345678"), dec("0")}}})},
        {"wrapped", R"({"stream":"btcusdt@trade","data":)" + std::string(trade_message) + "}", event(Event{trade})},
        {"trade_defaults", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","m":"yes"})",
         event(Event{model::TradePrint{btc_usdt, dec("1"), dec("2"), Side::Buy, 0}})},
        {"unknown_market", R"({"e":"trade","s":"ethbtc","p":"1","q":"2","m":false,"T":-5})",
         event(Event{model::TradePrint{{"ETHBTC", ""}, dec("1"), dec("2"), Side::Buy, -5}})},
        {"time_not_integer", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","T":1.5})",
         event(Event{model::TradePrint{btc_usdt, dec("1"), dec("2"), Side::Buy, 0}})},
        {"time_too_large", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","T":9223372036854775808})",
         event(Event{model::TradePrint{btc_usdt, dec("1"), dec("2"), Side::Buy, 0}})},
        {"no_type", R"({"s":"BTCUSDT","p":"1"})", nothing()},
        // An event type that does not read may have been a depth update's: the text is refused.
        {"type_not_text", R"({"e":5})", fault("missing string field e")},
        {"not_an_object", R"([1,2])", nothing()},
        {"data_not_an_object", R"({"e":"trade","data":"x"})", nothing()},
        {"mark_price", std::string(mark_price_message), nothing()},
        {"force_order", std::string(force_order_message), nothing()},
        {"other_kind", R"({"e":"kline","s":"BTCUSDT"})", nothing()},
        {"not_json", "not json", fault("expected ident at line 1 column 2")},
        {"trailing", R"({"e":"trade"} x)", fault("trailing characters at line 1 column 15")},
        {"trade_without_symbol", R"({"e":"trade","p":"1","q":"1"})", fault("missing string field s")},
        {"trade_price_not_text", R"({"e":"trade","s":"BTCUSDT","p":1,"q":"1"})", fault("missing string field p")},
        {"trade_bad_price", R"({"e":"trade","s":"BTCUSDT","p":"abc","q":"1"})", fault("invalid decimal abc: invalid character")},
        // No trade at a price or of a quantity not above zero, and no level a book cannot hold.
        {"trade_zero_price", R"({"e":"trade","s":"BTCUSDT","p":"0.00","q":"1"})", fault("trade price not positive")},
        {"trade_negative_price", R"({"e":"trade","s":"BTCUSDT","p":"-1","q":"1"})", fault("trade price not positive")},
        {"trade_zero_quantity", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"0"})", fault("trade quantity not positive")},
        {"trade_negative_zero_quantity", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"-0"})",
         fault("trade quantity not positive")},
        {"trade_negative_quantity", R"({"e":"trade","s":"BTCUSDT","p":"1","q":"-0.5"})", fault("trade quantity not positive")},
        {"depth_zero_price", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[["0","1"]],"a":[]})",
         fault("depth price not positive")},
        {"depth_negative_price", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[],"a":[["-3","1"]]})",
         fault("depth price not positive")},
        {"depth_negative_quantity", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[["1","2"],["3","-1"]],"a":[]})",
         fault("depth quantity negative")},
        // A zero quantity, -0 included, removes the level.
        {"depth_negative_zero_quantity", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[["3","-0"]],"a":[]})",
         event(Event{model::BookDelta{btc_usdt, 1, 2, {BookLevel{dec("3"), dec("-0")}}, {}, 0}})},
        {"ticker_without_bid", R"({"e":"24hrTicker","s":"BTCUSDT","c":"1","a":"1","v":"1"})", fault("missing string field b")},
        // An id or time that does not read leaves the update's place in the book unknown.
        {"depth_odd_ids", R"({"e":"depthUpdate","s":"BTCUSDT","U":-3,"u":2.5,"b":[],"a":[]})",
         fault("unreadable update id 'U'")},
        {"depth_final_id_text", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":"2","b":[],"a":[]})",
         fault("unreadable update id 'u'")},
        {"depth_id_negative_zero", R"({"e":"depthUpdate","s":"BTCUSDT","U":1,"u":-0,"b":[],"a":[]})",
         fault("unreadable update id 'u'")},
        {"depth_previous_id_text", R"({"e":"depthUpdate","E":1,"s":"BTCUSDT","U":1,"u":2,"pu":"0","b":[],"a":[]})",
         fault("unreadable update id 'pu'")},
        {"depth_time_text", R"({"e":"depthUpdate","E":"1672515782136","s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})",
         fault("unreadable event time 'E'")},
        {"depth_time_null", R"({"e":"depthUpdate","E":null,"s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})",
         fault("unreadable event time 'E'")},
        {"depth_time_negative_zero", R"({"e":"depthUpdate","E":-0,"s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})",
         fault("unreadable event time 'E'")},
        {"depth_time_too_large", R"({"e":"depthUpdate","E":9223372036854775808,"s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})",
         fault("unreadable event time 'E'")},
        {"depth_zero_ids_negative_time", R"({"e":"depthUpdate","E":-5,"s":"BTCUSDT","U":0,"u":0,"pu":0,"b":[],"a":[]})",
         event(Event{model::BookDelta{btc_usdt, 0, 0, {}, {}, -5}})},
        {"depth_without_bids", R"({"e":"depthUpdate","s":"BTCUSDT","a":[]})", fault("missing depth levels")},
        {"depth_level_not_array", R"({"e":"depthUpdate","s":"BTCUSDT","b":["1"],"a":[]})", fault("depth level not an array")},
        {"depth_number_price", R"({"e":"depthUpdate","s":"BTCUSDT","b":[[1,"1"]],"a":[]})", fault("depth price missing")},
        {"depth_short_level", R"({"e":"depthUpdate","s":"BTCUSDT","b":[["1"]],"a":[]})", fault("depth quantity missing")},
        {"depth_long_level", R"({"e":"depthUpdate","s":"BTCUSDT","b":[["1","2",3]],"a":[]})",
         event(Event{model::BookDelta{btc_usdt, 0, 0, {BookLevel{dec("1"), dec("2")}}, {}, 0}})},
        {"spot_average",
         R"({"e":"executionReport","s":"BTCUSDT","z":"2","Z":"50","p":"0","i":1,"S":"SELL","o":"MARKET","X":"FILLED","q":"2"})",
         event(Event{order("1", std::nullopt, btc_usdt, Side::Sell, OrderType::Market, OrderStatus::Filled, "2", "2",
                           std::nullopt, "25")})},
        {"spot_nothing_filled",
         R"({"e":"executionReport","s":"BTCUSDT","z":"0","Z":"50","p":"3","i":-5,"c":"","S":"BUY","o":"TAKE_PROFIT","X":"NEW","q":"2"})",
         event(Event{order("-5", std::nullopt, btc_usdt, Side::Buy, OrderType::StopMarket, OrderStatus::New, "2", "0",
                           "3", std::nullopt)})},
        {"spot_bad_quote", R"({"e":"executionReport","s":"BTCUSDT","z":"1","Z":"x"})", fault("invalid decimal x: invalid character")},
        {"spot_id_text",
         R"({"e":"executionReport","s":"BTCUSDT","z":"1","p":"1","i":"5","S":"BUY","o":"LIMIT","X":"NEW","q":"1"})",
         fault("missing order id 'i'")},
        {"spot_unknown_side",
         R"({"e":"executionReport","s":"BTCUSDT","z":"1","p":"1","i":5,"S":"HOLD","o":"LIMIT","X":"NEW","q":"1"})",
         fault("unknown side HOLD")},
        {"spot_unknown_type",
         R"({"e":"executionReport","s":"BTCUSDT","z":"1","p":"1","i":5,"S":"BUY","o":"STOP_MARKET","X":"NEW","q":"1"})",
         fault("unknown order type STOP_MARKET")},
        {"spot_unknown_status",
         R"({"e":"executionReport","s":"BTCUSDT","z":"1","p":"1","i":5,"S":"BUY","o":"LIMIT","X":"GONE","q":"1"})",
         fault("unknown status GONE")},
        {"futures_average_unreadable",
         R"({"e":"ORDER_TRADE_UPDATE","o":{"s":"BTCUSDT","z":"1","ap":"n/a","p":"5","i":1,"S":"BUY","o":"LIMIT","X":"NEW","q":"1"}})",
         event(Event{order("1", std::nullopt, btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New, "1", "1", "5",
                           std::nullopt)})},
        {"futures_without_average", R"({"e":"ORDER_TRADE_UPDATE","o":{"s":"BTCUSDT","z":"1","p":"5"}})",
         fault("missing string field ap")},
        {"futures_without_payload", R"({"e":"ORDER_TRADE_UPDATE","E":1})", fault("missing order payload 'o'")},
        {"balances_empty", R"({"e":"ACCOUNT_UPDATE","a":{"B":[]}})", event(Event{std::vector<Balance>{}})},
        {"balances_without_payload", R"({"e":"ACCOUNT_UPDATE"})", fault("missing account payload 'a'")},
        {"balances_not_a_list", R"({"e":"outboundAccountPosition","B":{}})", fault("missing balances 'B'")},
        {"balance_row_fails", R"({"e":"outboundAccountPosition","B":[{"a":"BTC","f":"1","l":"0"},{"a":"ETH","f":"1"}]})",
         fault("missing string field l")},
    };
}

// Holds no state of its own; each test body below runs once for each row of the table.
class BinanceDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BinanceDecode, GivesTheExactRecordOrFault) {
    const DecodeCase& c = GetParam();
    // The previous-id argument is left out here; `expect_one_reading_as_two` covers it.
    EXPECT_EQ(binance_decode_message(c.text, subscribed()), c.expected);
}

// Where the one-pass reading takes a message, it gives exactly what the general reader gives.
TEST_P(BinanceDecode, TheOnePassReadingAgreesWithTheGeneralReader) {
    const DecodeCase& c = GetParam();
    // The scan has no way to report a fault: it either gives an event or declines, and a declined
    // message is left to the general reader.
    const auto scanned = binance_scan_hot_message(c.text, subscribed());
    // Declining is no failure here, so this test would also pass if the scan took nothing at all.
    // `TakesTheHotMessagesAndLeavesTheUnusualOnes` pins what it must take.
    if (scanned) {
        // Wrapped as a success, so for rows that expect a fault or no event the scan has to
        // decline. Taking `trade_zero_price`, for one, would fail here.
        EXPECT_EQ(Decoded(std::optional<Event>{*scanned}), c.expected);
    }
}

// One market listed once per stream. A mark price message can answer two of these entries, and
// ETHUSDT is left out so that an unwatched market can be tested.
const DerivativesWatch& every_derivative() {
    static const DerivativesWatch watch = {{"BTCUSDT", DerivativeStream::Funding},
                                           {"BTCUSDT", DerivativeStream::MarkIndex},
                                           {"BTCUSDT", DerivativeStream::Liquidation}};
    return watch;
}

// The one reading a poll makes of a message gives what the decoder and the derivative reading
// give apart, the previous update id included.
void expect_one_reading_as_two(std::string_view text) {
    // Both start empty, so a reading that leaves the id alone is told apart from one that writes
    // 0, which is a valid "pu".
    std::optional<uint64_t> previous_apart, previous_together;
    std::vector<Event> apart, together;
    // The decoder's result is kept whole, faults included, because the combined reading must
    // refuse the same texts with the same error.
    const auto decoded = binance_decode_message(text, subscribed(), &previous_apart);
    // Derivative events go into the vector rather than the return value, apart from the decoder's
    // single optional event.
    binance_derivative_events(text, subscribed(), every_derivative(), apart);
    EXPECT_EQ(binance_read_message(text, subscribed(), every_derivative(), together, &previous_together), decoded)
        << text;
    // Vector equality also checks the order, which matters when one message gives several events.
    EXPECT_EQ(together, apart) << text;
    // Checked for refused messages too, so the two roads must agree on the id even after a fault
    // such as an unreadable "pu".
    EXPECT_EQ(previous_together, previous_apart) << text;
}

// Most rows hold no derivative message; for those it shows that watching derivatives changes
// nothing in the ordinary decoding.
TEST_P(BinanceDecode, OneReadingServesTheDecoderAndTheDerivativeEvents) { expect_one_reading_as_two(GetParam().text); }

// GoogleTest calls `decode_cases` when it registers the tests, after main has started, so the
// symbols and message constants the rows use are already initialised. The lambda puts the row's
// name in place of an index, so a failing message can be picked out by filter.
INSTANTIATE_TEST_SUITE_P(Messages, BinanceDecode, ::testing::ValuesIn(decode_cases()),
                         [](const auto& info) { return info.param.name; });

// The agreement test cannot notice a scan that declines too much or takes a form it was not meant
// to take, so both sides of the line are fixed here.
TEST(BinanceDecodeScan, TakesTheHotMessagesAndLeavesTheUnusualOnes) {
    // The third text adds spaces around the tokens and an unknown key with a null value: neither
    // is reason enough to decline. An unknown key holding an object is, as the list below shows.
    for (std::string_view hot : {trade_message, depth_message,
                                 std::string_view(R"( { "e" : "trade" , "s":"BTCUSDT","p":"1","q":"2","X":null} )")})
        EXPECT_TRUE(binance_scan_hot_message(hot, subscribed())) << hot;
    for (std::string_view unusual : {
             std::string_view(R"({"e":"trade","s":"BTC\u0055SDT","p":"1","q":"2"})"),  // an escape
             std::string_view(R"({"e":"trade","e":"trade","s":"BTCUSDT","p":"1","q":"2"})"),  // a repeated key
             std::string_view(R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","T":1.0})"),  // not an integer
             std::string_view(R"({"e":"trade","s":"BTCUSDT","p":"x","q":"2"})"),  // fails: the general text
             std::string_view(R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","extra":{"a":1}})"),
             std::string_view(R"({"e":"depthUpdate","s":"BTCUSDT","b":[["1","2",3]],"a":[]})"),
             std::string_view(R"({"e":"24hrTicker","s":"BTCUSDT"})"),
         })
        EXPECT_FALSE(binance_scan_hot_message(unusual, subscribed())) << unusual;
}

// The general reader reads the event from "data" whatever it holds, so a trade beside a scalar
// "data" is no event: the scan must not give one either.
TEST(BinanceDecodeScan, ADataMemberLeavesTheMessageToTheGeneralReader) {
    // "data" stands last in one text and first in the other, so the scan may not settle on an
    // event before it has seen every key.
    for (std::string_view wrapped : {
             std::string_view(R"({"e":"trade","s":"BTCUSDT","p":"1","q":"2","data":1})"),
             std::string_view(R"({"data":"x","e":"depthUpdate","s":"BTCUSDT","U":1,"u":2,"b":[],"a":[]})"),
         }) {
        EXPECT_FALSE(binance_scan_hot_message(wrapped, subscribed())) << wrapped;
        // Without this the scan's refusal would prove little: it shows that the general reader
        // finds no event although the outer fields alone would make a full trade or depth update.
        EXPECT_EQ(binance_decode_message(wrapped, subscribed()), nothing()) << wrapped;
    }
}

TEST(BinanceDecodeDerivatives, OneReadingServesTheDerivativeMessagesToo) {
    // Covers both sides of the combined reading: derivative messages bare and wrapped, ones with
    // unusable fields or an unwatched market, a text cut short, and a depth update whose "pu" of 7
    // must come out as the previous id on both roads.
    for (std::string_view text : {
             mark_price_message,
             force_order_message,
             std::string_view(R"({"stream":"btcusdt@markPrice","data":{"e":"markPriceUpdate","E":1,"s":"BTCUSDT","p":"1","i":"2","r":"3"}})"),
             std::string_view(R"({"e":"markPriceUpdate","E":1,"s":"BTCUSDT","p":"1","i":"x"})"),  // no rate, no index
             std::string_view(R"({"e":"markPriceUpdate","E":1,"s":"ETHUSDT","p":"1","i":"1","r":"1"})"),  // not watched
             std::string_view(R"({"e":"forceOrder","o":{"s":"BTCUSDT","S":"HOLD","p":"1","q":"1"}})"),
             std::string_view(R"({"e":"markPriceUpdate","s":)"),  // unreadable
             std::string_view(R"({"e":"depthUpdate","s":"BTCUSDT","pu":7,"U":8,"u":9,"b":[],"a":[]})"),
         })
        expect_one_reading_as_two(text);
    // The helper only compares two readings with each other, and they would also agree if both
    // gave nothing. This last check fixes a real count.
    std::vector<Event> derivatives;
    // The return value speaks only for ordinary events, so a mark price message gives none there
    // even while it fills the vector.
    ASSERT_EQ(binance_read_message(mark_price_message, subscribed(), every_derivative(), derivatives), nothing());
    EXPECT_EQ(derivatives.size(), 2u);  // the funding rate and the mark and index prices
}

}  // namespace binance_stream_decoding_test
}  // namespace tarvex::exchanges::binance
