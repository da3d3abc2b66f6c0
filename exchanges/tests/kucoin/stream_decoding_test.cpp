// The stream decoder: every topic row to its exact record, the messages that give nothing, and
// the failures of required fields.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_stream_decoding_test {

using model::BookDelta;
using model::BookLevel;
using model::Event;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Both venue texts in symbols() lead to this one symbol, so a record that carries it for
// "XBTUSDTM" shows that the name came through the map or the contract rule and not straight from
// the text.
const model::Symbol mapped_btc{"BTC", "USDT"};

const SymbolMap& symbols() {
    // Built at the first call and kept until the program ends, so the reference stays good for
    // every test.
    static const SymbolMap map = symbol_map({{"BTC-USDT", mapped_btc}, {"XBTUSDTM", mapped_btc}});
    return map;
}

using Decoded = std::expected<std::optional<Event>, model::ExchangeError>;
// Success without an event, which differs from an error: a message may be readable and still have
// nothing to tell. Comparing with this value therefore also fails when the decoder reports an
// error.
const Decoded nothing_decoded{std::optional<Event>{}};
Decoded decoded(Event event) { return std::optional<Event>(std::move(event)); }

// With the default empty watch, instrument messages give nothing; a test that expects derivatives
// has to pass a watch of its own.
Decoded decode(std::string_view text, const DerivativesWatch& watch = {}) {
    return kucoin_decode_message(text, symbols(), watch);
}

// The order of type, topic and data matters to the hot scan, which leaves a message with its data
// in front to the general reader. The data goes in as it is, so it can be "null" or a broken row,
// and extra has to bring its own leading comma.
std::string message(std::string_view topic, std::string_view data, std::string_view extra = "") {
    return R"({"type":"message","topic":")" + std::string(topic) + "\"" + std::string(extra) + R"(,"data":)" +
           std::string(data) + "}";
}

TEST(KucoinDecoding, EveryTopicRowGivesItsRecord) {
    // KCS-USDT is not in symbols(), so its symbol comes from splitting the text at the dash. The
    // order is partially filled, with 0.04 of 0.1 done.
    Order spot_order{"5efab07953bdea00089e1234", "1593487481000906", {"KCS", "USDT"}, Side::Buy,
                     OrderType::Limit, OrderStatus::PartiallyFilled, dec("0.1"), dec("0.04"), dec("0.937"), std::nullopt};
    // A market order without a client id: the absent id and price stay empty instead of turning
    // into an empty text or a zero.
    Order futures_order{"5cdfc138b21023a909e5ad55", std::nullopt, {"BTC", "USDT"}, Side::Sell, OrderType::Market,
                        OrderStatus::Canceled, dec("20"), dec("0"), std::nullopt, std::nullopt};
    // Whole records are compared, so a field that is lost, swapped or scaled wrongly fails its
    // row. The spot book change covers a range, 14103844 to 14103847, while the futures change has
    // one sequence that serves as both its first and its final id. The futures match and the
    // futures order show XBTUSDTM and BTC meeting in one symbol.
    const std::pair<std::string_view, Event> cases[] = {
        {spot_match, Event{model::TradePrint{mapped_btc, dec("0.082"), dec("0.01022222"), Side::Buy, 1545913818099}}},
        {futures_execution, Event{model::TradePrint{mapped_btc, dec("23456.5"), dec("2"), Side::Sell, 1731898619520}}},
        {spot_ticker, Event{model::Ticker{mapped_btc, dec("0.08"), dec("0.049"), dec("0.08"), dec("0"), 1704873323416}}},
        {futures_ticker, Event{model::Ticker{mapped_btc, dec("3600.0"), dec("3200.0"), dec("3600.0"), dec("0"), 1553846081210}}},
        {spot_level2, Event{BookDelta{mapped_btc, 14103844, 14103847, {BookLevel{dec("18891.9"), dec("0.15688")}},
                                      {BookLevel{dec("18906"), dec("0.00331")}, BookLevel{dec("18907.3"), dec("0.58751503")}},
                                      1663747970273}}},
        {futures_level2, Event{BookDelta{mapped_btc, 18, 18, {}, {BookLevel{dec("5000.0"), dec("83")}}, 1551770400000}}},
        {spot_balance, Event{std::vector<model::Balance>{{"USDT", dec("5923"), dec("0.5")}}}},
        {futures_wallet, Event{std::vector<model::Balance>{{"USDT", dec("5923"), dec("2312")}}}},
        {spot_order_change, Event{spot_order}},
        {futures_order_change, Event{futures_order}},
    };
    for (const auto& [text, event] : cases) EXPECT_EQ(decode(text), decoded(event)) << text;
}

TEST(KucoinDecoding, UnknownMarketsAreSplitOrKeptWhole) {
    // A spot text that is not in the map is split at its separator, here a slash, and put in upper
    // case. A futures text on this path has no separator, so the whole contract becomes the base
    // and the quote stays empty. With nothing after the colon both parts are empty, and the
    // message is still decoded.
    auto spot = decode(message("/market/ticker:eth/usdc", R"({"price":"1"})"));
    EXPECT_EQ((*spot)->symbol(), (model::Symbol{"ETH", "USDC"}));
    auto futures = decode(message("/contractMarket/ticker:ETHUSDTM", R"({"price":"1"})"));
    EXPECT_EQ((*futures)->symbol(), (model::Symbol{"ETHUSDTM", ""}));
    auto no_colon = decode(message("/market/ticker:", R"({"price":"1"})"));
    EXPECT_EQ((*no_colon)->symbol(), (model::Symbol{"", ""}));
}

TEST(KucoinDecoding, MessagesThatCarryNoEventGiveNothing) {
    // None of these may count as an error. They are other message types, JSON that is not an
    // object, a topic that is not decoded, and "/account/balance:x", which is not the balance
    // topic because that one is matched without a suffix. The last two are well-formed instrument
    // messages that give nothing only because the default watch is empty.
    const std::string texts[] = {
        R"({"id":"1700000000000","type":"welcome"})",
        R"({"id":"1700000000000","type":"ack"})",
        R"({"type":"pong","topic":"/market/match:BTC-USDT","data":{}})",
        R"([1,2])",
        "\"message\"",
        message("/market/snapshot:BTC-USDT", "{}"),
        message("/account/balance:x", R"({"currency":"USDT"})"),
        // Instrument messages of markets not watched, or without their numbers.
        std::string(mark_index_message),
        std::string(funding_message),
    };
    for (const std::string& text : texts) EXPECT_EQ(decode(text), nothing_decoded) << text;
}

TEST(KucoinDecoding, TheEdgeCasesOfTheTopicRows) {
    // "sequenceStart" and "sequenceEnd" as texts; a futures "sequence" taken by its magnitude.
    auto spot = decode(message("/market/level2:BTC-USDT",
                               R"({"changes":{"bids":[],"asks":[]},"sequenceStart":"+40","sequenceEnd":"+42"})"));
    // The leading plus sign is accepted in a quoted sequence: "+40" reads as 40.
    EXPECT_EQ(std::get<BookDelta>((*spot)->value).first_update_id, 40u);
    EXPECT_EQ(std::get<BookDelta>((*spot)->value).final_update_id, 42u);
    auto futures = decode(message("/contractMarket/level2:XBTUSDTM", R"({"sequence":-7,"change":" 100.5 , buy ,0"})"));
    // The parts of a change are trimmed, so " 100.5 , buy ,0" is a bid at 100.5. Its size of 0 is
    // kept as a level and not dropped, since that is how the removal of a price reaches the book.
    // The missing timestamp becomes 0.
    EXPECT_EQ(**futures, (Event{BookDelta{mapped_btc, 7, 7, {BookLevel{dec("100.5"), dec("0")}}, {}, 0}}));
    // Parts beyond the third are ignored: "1,sell,2,3" is an ask of 2 at price 1.
    auto extra_parts = decode(message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1,"change":"1,sell,2,3"})"));
    EXPECT_EQ(std::get<BookDelta>((*extra_parts)->value).asks, (std::vector<BookLevel>{{dec("1"), dec("2")}}));
    // A spot match's time text and a futures execution's "ts" count nanoseconds: they become
    // milliseconds, truncated.
    auto nanos = decode(message("/market/match:BTC-USDT", R"({"price":"1","size":"1","side":"sell","time":"1545913818099033203"})"));
    // 1545913818099033203 divided by 1,000,000 leaves 1545913818099; the remaining 033203
    // nanoseconds are dropped.
    EXPECT_EQ(std::get<model::TradePrint>((*nanos)->value).timestamp, 1545913818099);
    auto captured = decode(message("/market/match:BTC-USDT", R"({"price":"1","size":"1","side":"buy","time":"1619378327739050725"})"));
    EXPECT_EQ(std::get<model::TradePrint>((*captured)->value).timestamp, 1619378327739);
    // A spot match whose time is the number 1 ends with a timestamp of 0 and the trade is kept.
    // Book changes are stricter, as an unreadable time fails them.
    auto no_time = decode(message("/market/match:BTC-USDT", R"({"price":"1","size":"1","side":"sell","time":1})"));
    EXPECT_EQ(std::get<model::TradePrint>((*no_time)->value).timestamp, 0);
    auto before_epoch = decode(message("/contractMarket/execution:XBTUSDTM", R"({"price":"1","size":3,"side":"buy","ts":-1999999})"));
    EXPECT_EQ(std::get<model::TradePrint>((*before_epoch)->value).quantity, dec("3"));
    // Truncation goes towards zero: -1999999 nanoseconds become -1 millisecond, where rounding
    // down would give -2.
    EXPECT_EQ(std::get<model::TradePrint>((*before_epoch)->value).timestamp, -1);
    // A text "size" reads as no contracts, and a trade of none cannot have happened.
    auto text_size = decode(message("/contractMarket/execution:XBTUSDTM", R"({"price":"1","size":"3","side":"buy","ts":-1999999})"));
    // The size is wanted as a number here, so "3" in quotes counts as 0, and the check for a
    // positive quantity turns the message into an error instead of a trade of nothing.
    EXPECT_EQ(text_size, std::unexpected(model::ExchangeError::deserialization("trade quantity not positive")));
    // A ticker without a best bid has a zero bid.
    auto no_bid = decode(message("/market/ticker:BTC-USDT", R"({"price":"5","bestBid":7})"));
    // A bestBid that is a number and not a text is treated as absent, and the ticker still comes
    // through with its price.
    EXPECT_EQ(std::get<model::Ticker>((*no_bid)->value).bid, dec("0"));
}

TEST(KucoinDecoding, OrderRowsReadStatusesAndContracts) {
    // Only status and type vary. The row has no price and its symbol has no separator, which the
    // last two spot checks make use of.
    auto spot = [](std::string_view status, std::string_view type) {
        auto event = decode(message("/spotMarket/tradeOrders",
                                    R"({"symbol":"BTCUSDT","orderId":"1","side":"sell","orderType":"market","size":"1","status":")" +
                                        std::string(status) + R"(","type":")" + std::string(type) + "\"}"));
        return std::get<Order>((*event)->value);
    };
    // On spot the status decides first, and the type matters only once the status is "done". So
    // "match" stays partially filled even with type "canceled", and "open" stays new even with
    // type "filled".
    EXPECT_EQ(spot("match", "canceled").status, OrderStatus::PartiallyFilled);
    EXPECT_EQ(spot("done", "canceled").status, OrderStatus::Canceled);
    EXPECT_EQ(spot("done", "filled").status, OrderStatus::Filled);
    EXPECT_EQ(spot("open", "filled").status, OrderStatus::New);
    // Without a separator the text is kept whole as the base, with an empty quote.
    EXPECT_EQ(spot("done", "x").symbol, (model::Symbol{"BTCUSDT", ""}));
    EXPECT_EQ(spot("done", "x").price, std::nullopt);

    // The row mixes a size given as a number with a filledSize given as text, and both have to be
    // read.
    auto futures = [](std::string_view symbol, std::string_view status, std::string_view type) {
        auto event = decode(message("/contractMarket/tradeOrders", R"({"orderId":"1","symbol":")" + std::string(symbol) +
                                                                       R"(","side":"buy","orderType":"limit","size":5,"filledSize":"2","price":"10","status":")" +
                                                                       std::string(status) + R"(","type":")" + std::string(type) + "\"}"));
        return std::get<Order>((*event)->value);
    };
    // On futures the order of the two is reversed: type "canceled" or "filled" settles the result
    // whatever the status says. Only for other types does the status count, with "done" as filled,
    // "match" as partially filled and "open" as new.
    EXPECT_EQ(futures("XBTUSDTM", "match", "canceled").status, OrderStatus::Canceled);
    EXPECT_EQ(futures("XBTUSDTM", "done", "match").status, OrderStatus::Filled);
    EXPECT_EQ(futures("XBTUSDTM", "match", "update").status, OrderStatus::PartiallyFilled);
    EXPECT_EQ(futures("XBTUSDTM", "open", "filled").status, OrderStatus::Filled);
    EXPECT_EQ(futures("XBTUSDTM", "open", "open").status, OrderStatus::New);
    EXPECT_EQ(futures("XBTUSDTM", "open", "open").quantity, dec("5"));
    EXPECT_EQ(futures("XBTUSDTM", "open", "open").filled_quantity, dec("2"));
    EXPECT_EQ(futures("XBTUSDTM", "open", "open").price, dec("10"));

    // The final M is dropped, then a quote of USDT, USDC or USD is split off, and XBT becomes BTC.
    // XBTUSDTM goes to XBTUSDT and then to BTC and USDT. XBTM has no quote, so XBT keeps its name,
    // and USDTM stays whole because nothing would be left as the base. Lower case does not match
    // the rule: the text is only put in upper case, with its M. SOLUSDT shows that the M is not
    // required for the split.
    const std::pair<std::string_view, model::Symbol> contracts[] = {
        {"XBTUSDTM", {"BTC", "USDT"}}, {"ETHUSDCM", {"ETH", "USDC"}}, {"XBTUSDM", {"BTC", "USD"}},
        {"ABCM", {"ABC", ""}},         {"XBTM", {"XBT", ""}},         {"USDTM", {"USDT", ""}},
        {"xbtusdtm", {"XBTUSDTM", ""}}, {"", {"", ""}},               {"M", {"", ""}},
        {"SOLUSDT", {"SOL", "USDT"}}};
    for (const auto& [contract, symbol] : contracts) EXPECT_EQ(kucoin_contract_symbol(contract), symbol) << contract;
}

TEST(KucoinDecoding, WatchedInstrumentMessagesGiveDerivatives) {
    // A watch names a contract together with one stream, so the same contract is listed once for
    // each kind of message. The contract is the venue's text, not the mapped symbol.
    const DerivativesWatch watch = {{"XBTUSDTM", DerivativeStream::MarkIndex}, {"XBTUSDTM", DerivativeStream::Funding}};
    using model::DerivativesEvent;
    EXPECT_EQ(decode(mark_index_message, watch),
              decoded(Event{DerivativesEvent{model::MarkIndex{mapped_btc, dec("4010.52"), dec("4000.23"), 1551770400000}}}));
    EXPECT_EQ(decode(funding_message, watch),
              decoded(Event{DerivativesEvent{model::FundingRate{mapped_btc, dec("-0.002966"), dec("0"), 1551770400000}}}));
    // Even on a watched contract these give nothing and no error, unlike a book change with an
    // unreadable field. They are an index price given as text, a rate of 1e30, a subject that is
    // not a text and a subject that is not decoded.
    const std::string nothing[] = {
        message("/contract/instrument:XBTUSDTM", R"({"markPrice":1,"indexPrice":"2"})", R"(,"subject":"mark.index.price")"),
        message("/contract/instrument:XBTUSDTM", R"({"fundingRate":1e30})", R"(,"subject":"funding.rate")"),
        message("/contract/instrument:XBTUSDTM", R"({"fundingRate":1})", R"(,"subject":7)"),
        message("/contract/instrument:XBTUSDTM", R"({"fundingRate":1})", R"(,"subject":"premium.index")"),
    };
    for (const std::string& text : nothing) EXPECT_EQ(decode(text, watch), nothing_decoded) << text;
    // A whole number is accepted as a rate just as a fraction is.
    auto integer = decode(message("/contract/instrument:XBTUSDTM", R"({"fundingRate":2})", R"(,"subject":"funding.rate")"), watch);
    EXPECT_EQ(std::get<model::FundingRate>(std::get<DerivativesEvent>((*integer)->value).value).rate, dec("2"));
}

TEST(KucoinDecoding, RequiredFieldsFailTheMessageWithTheirTexts) {
    // Each text is paired with the start of its error. Several rows fix the order of the checks:
    // with a bad price and a size of the wrong type, the price is reported. Sides are matched by
    // exact case, so "BUY" is unknown. In the book rows an absent sequenceStart is accepted, while
    // one that is present but unreadable, such as "7a" or -0, fails the message. In the same way
    // "time":null is an error although a futures change without a timestamp is not.
    const std::pair<std::string, std::string> cases[] = {
        {message("/market/ticker:BTC-USDT", R"({"bestBid":"1"})"), "missing string field \"price\""},
        {message("/market/match:BTC-USDT", R"({"price":"1","size":"1","side":"BUY"})"), "unknown side \"BUY\""},
        {message("/market/match:BTC-USDT", R"({"price":"1","size":"1","side":"b\"\\"})"), R"(unknown side "b\"\\")"},
        {message("/market/match:BTC-USDT", R"({"price":"x","size":1})"), "invalid decimal x: "},
        {message("/contractMarket/execution:XBTUSDTM", R"({"price":"1","size":1})"), "missing string field \"side\""},
        {message("/market/level2:BTC-USDT", R"({"changes":{"asks":[]}})"), "missing depth levels"},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[1],"asks":[]}})"), "depth level not an array"},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[[1,"2"]],"asks":[]}})"), "depth price missing"},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[["1"]]}})"), "depth quantity missing"},
        {message("/market/level2:BTC-USDT", "null"), "missing depth levels"},
        // A sequence or time that does not read leaves the change's place in the book unknown.
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[["1","0"]]},"sequenceEnd":"+9","time":"x"})"),
         "unreadable time \"time\""},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceEnd":-3,"time":-5})"),
         "unreadable sequence \"sequenceEnd\""},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceStart":"7a","sequenceEnd":9})"),
         "unreadable sequence \"sequenceStart\""},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceStart":-0,"sequenceEnd":9})"),
         "unreadable sequence \"sequenceStart\""},
        {message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceEnd":9,"time":null})"),
         "unreadable time \"time\""},
        // A futures change that does not read is a change the book missed.
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1,"change":"100.5,hold,3"})"),
         "unreadable change \"100.5,hold,3\""},
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1,"change":"100.5,sell"})"),
         "unreadable change \"100.5,sell\""},
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1,"change":"x,sell,3"})"), "unreadable change \"x,sell,3\""},
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1})"), "missing string field \"change\""},
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":"1","change":"100.5,sell,3"})"),
         "unreadable sequence \"sequence\""},
        {message("/contractMarket/level2:XBTUSDTM", R"({"sequence":1,"change":"100.5,sell,3","timestamp":1.5})"),
         "unreadable time \"timestamp\""},
        // A message whose topic does not read may have been of any topic.
        {R"({"type":"message","data":{}})", "missing string field \"topic\""},
        {R"({"type":"message","topic":7,"data":{}})", "missing string field \"topic\""},
        {message("/account/balance", R"({"available":"1"})"), "missing string field \"currency\""},
        {message("/spotMarket/tradeOrders", R"({"orderId":"1"})"), "missing string field \"symbol\""},
        {message("/spotMarket/tradeOrders", R"({"symbol":"A-B","orderId":"1","side":"buy","orderType":"stop"})"),
         "unknown order type \"stop\""},
        {message("/spotMarket/tradeOrders", R"({"symbol":"A-B","orderId":"1","side":"buy","orderType":"limit"})"),
         "missing string field \"size\""},
        // The futures row reads its id before its market.
        {message("/contractMarket/tradeOrders", R"({"side":"buy"})"), "missing string field \"orderId\""},
        {"{\"type\":\"message\"", "EOF while parsing an object at line 1 column 17"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, error] : cases) {
        // This local result hides the helper of the same name inside the loop.
        auto decoded = decode(text);
        ASSERT_FALSE(decoded) << text;
        // The next check dereferences the pointer from get_if, so a wrong kind of error has to
        // stop the test here.
        ASSERT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
        // Only the start is compared because some errors go on with details, as "invalid decimal
        // x: " does.
        EXPECT_TRUE(decoded.error().get_if<model::ExchangeError::Deserialization>()->text.starts_with(error))
            << text << " gave " << decoded.error().to_string();
    }
}

TEST(KucoinHotScan, TakesTheUsualMatchesAndChangesAndLeavesTheRestToTheGeneralReader) {
    // These show how far the scan reaches: a market that is not in the map, an unknown field with
    // a plain value, a missing sequenceStart, sequences as text or as number, and a negative time.
    const std::string taken[] = {
        std::string(spot_match),
        std::string(spot_level2),
        message("/market/match:ETH-USDT", R"({"price":"1","size":"2","side":"sell","time":7,"x":null})"),
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[["1","0"]]},"sequenceEnd":"+9","time":-5})"),
        message("/market/level2:BTC-USDT",
                R"({"changes":{"bids":[],"asks":[]},"sequenceStart":"7","sequenceEnd":9,"time":1})"),
    };
    for (const std::string& text : taken) {
        auto scanned = kucoin_scan_hot_message(text, symbols());
        ASSERT_TRUE(scanned) << text;
        // The scan is a second way to the same result, so it is held to the general decoder and
        // not to figures written here. A change to one reader that the other does not follow fails
        // at this line.
        EXPECT_EQ(decoded(*scanned), decode(text)) << text;
    }
    // Being left is not a verdict on the message: the two futures fixtures decode well in the
    // general reader, while others here are errors there too. The scan steps back from an escape
    // inside a string, a repeated key, a fractional time, a nested value in an unknown field or
    // level, a missing side of the book, a price that is no decimal, data ahead of the topic,
    // another message type, and text after the closing brace.
    const std::string left[] = {
        std::string(futures_execution),
        std::string(futures_level2),
        message("/market/match:BTC-USDT", R"({"price":"1","size":"2","side":"b\u0075y"})"),
        message("/market/match:BTC-USDT", R"({"price":"1","price":"2","size":"2","side":"buy"})"),
        message("/market/match:BTC-USDT", R"({"price":"1","size":"2","side":"buy","time":1.5})"),
        message("/market/match:BTC-USDT", R"({"price":"1","size":"2","side":"buy","meta":{}})"),
        message("/market/match:BTC-USDT", R"({"price":"x","size":"2","side":"buy"})"),
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[["1","2",["x"]]],"asks":[]}})"),
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[]}})"),
        // The general reader refuses these: an unreadable time or sequence.
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[["1","0"]]},"sequenceEnd":"+9","time":"x"})"),
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceEnd":-3,"time":-5})"),
        message("/market/level2:BTC-USDT", R"({"changes":{"bids":[],"asks":[]},"sequenceEnd":9,"time":-0})"),
        R"({"data":{"price":"1","size":"2","side":"buy"},"type":"message","topic":"/market/match:BTC-USDT"})",
        R"({"type":"notice","topic":"/market/match:BTC-USDT","data":{"price":"1","size":"2","side":"buy"}})",
        std::string(spot_match) + " x",
    };
    // An empty result is all the scan reports; it gives no reason, so the caller has to go on to
    // kucoin_decode_message() for the event or the error.
    for (const std::string& text : left) EXPECT_FALSE(kucoin_scan_hot_message(text, symbols())) << text;
}

}  // namespace kucoin_stream_decoding_test
}  // namespace tarvex::exchanges::kucoin
