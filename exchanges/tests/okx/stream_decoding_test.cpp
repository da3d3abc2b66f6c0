// The stream decoder: every channel from the venue's texts to the exact events, the lenient and
// strict readers, and the texts that carry no event.
#include "okx/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::okx {
namespace okx_stream_decoding_test {

using model::BookLevel;
using model::Event;
using namespace testing;

// Market table that `decoded` and most of the scan tests share, with one entry. An id outside it
// is still decoded, with its market named from the id itself, so tests may use ids such as "X" or
// "ETH-USDT" freely.
const SymbolMap subscribed = symbol_map({{"BTC-USDT", btc_usdt}});

// A refusal is recorded here as a failed expectation and comes back as an empty list, so the test
// goes on. A test that expects no events therefore still fails when the text was refused. Callers
// that index the result must check for empty first.
std::vector<Event> decoded(std::string_view text, const DerivativesWatch& derivatives = {}) {
    auto events = okx_decode_message(text, subscribed, derivatives);
    EXPECT_TRUE(events) << text << " " << failure_of(events).to_string();
    return events ? std::move(*events) : std::vector<Event>{};
}

// Decodes with the same market table as `decoded` and an empty derivatives watch, then hands back
// the error so that a test can compare its exact wording.
model::ExchangeError refused(std::string_view text) { return failure_of(okx_decode_message(text, subscribed, {})); }

// Covers the plain case of each public channel, using sample messages from the fixture. The
// expected events are written out in full, so a field that lands in the wrong place shows up as a
// mismatch.
TEST(OkxDecoding, TradesTickersAndBooks) {
    EXPECT_EQ(decoded(trades_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("42219.9"), dec("0.12060306"), model::Side::Buy,
                                                         1630048897897}}}));
    EXPECT_EQ(decoded(tickers_message),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("9999.99"), dec("8888.88"), dec("9999.99"),
                                                     dec("2222"), 1597026383085}}}));
    const std::vector<BookLevel> asks{{dec("8476.98"), dec("415")}, {dec("8477"), dec("7")}};
    const std::vector<BookLevel> bids{{dec("8476.97"), dec("256")}};
    // The row's time serves twice in the expected snapshot, as the book's update id and as its
    // timestamp, hence 1597026383085 at both ends.
    EXPECT_EQ(decoded(books_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 1597026383085, bids, asks, 1597026383085}}}));
    // A delta carries a first and a last update id, and one row fills both with its time. The
    // level of quantity 0 must survive decoding, because it is what tells the book to drop the
    // price 8476.98.
    EXPECT_EQ(decoded(books_update_message),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 1597026383086, 1597026383086, {},
                                                        {BookLevel{dec("8476.98"), dec("0")}}, 1597026383086}}}));
}

// The action decides whether the book is replaced or changed, so the match is exact and
// case-sensitive: "snapshot" replaces, "update" or no action changes, and other values are
// refused. The last case uses the time 18446744073709551615, which fits an unsigned 64-bit id but
// not a signed timestamp, so the timestamp becomes 0.
TEST(OkxDecoding, ABookIsASnapshotOnlyForTheActionSnapshot) {
    const std::string row = R"([{"asks":[["101","2"]],"bids":[["100","1"]],"ts":"77"}])";
    // Splices `action_member` between "arg" and "data". It must bring its own leading comma, and
    // an empty string leaves the action out altogether.
    const auto book = [&](std::string_view action_member) {
        return decoded(R"({"arg":{"channel":"books","instId":"BTC-USDT"})" + std::string(action_member) +
                       R"(,"data":)" + row + "}");
    };
    const std::vector<BookLevel> asks{{dec("101"), dec("2")}};
    const std::vector<BookLevel> bids{{dec("100"), dec("1")}};
    const Event snapshot{model::OrderBookSnapshot{btc_usdt, 77, bids, asks, 77}};
    const Event delta{model::BookDelta{btc_usdt, 77, 77, bids, asks, 77}};
    EXPECT_EQ(book(R"(,"action":"snapshot")"), std::vector<Event>{snapshot});
    EXPECT_EQ(book(R"(,"action":"update")"), std::vector<Event>{delta});
    // A missing action reads as a change, not as a whole book, so a message without one cannot
    // wipe the levels already held.
    EXPECT_EQ(book(""), std::vector<Event>{delta});
    // An action that says neither could only be guessed at, which could leave the book wrong.
    EXPECT_EQ(refused(R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"Snapshot","data":)" + row + "}"),
              model::ExchangeError::deserialization(R"(unknown book action "Snapshot")"));
    // An action that is not a string is refused too. The error prints the value as JSON, so the
    // number appears without quotes, unlike "Snapshot" above.
    EXPECT_EQ(refused(R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":1,"data":)" + row + "}"),
              model::ExchangeError::deserialization("unknown book action 1"));
    // Without an instrument id the book is no known market's.
    EXPECT_EQ(refused(R"({"arg":{"channel":"books"},"action":"snapshot","data":)" + row + "}"),
              model::ExchangeError::deserialization("missing string field instId"));
    // An update id beyond the signed range keeps its id and has no time.
    EXPECT_EQ(decoded(R"({"arg":{"channel":"books","instId":"BTC-USDT"},"data":[{"asks":[],"bids":[],"ts":"18446744073709551615"}]})"),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, UINT64_MAX, UINT64_MAX, {}, {}, 0}}}));
}

// A trade's time is informative, so one that does not read costs only the time and not the trade.
// A book's time doubles as its update id and is held to a stricter rule in the book tests below.
TEST(OkxDecoding, TimesReadLenientlyAndTickerPricesToo) {
    // Returns -1 when nothing was decoded. That keeps a refused message apart from a trade whose
    // time did not read, which gives 0.
    const auto trade_at = [](std::string_view ts_member) {
        auto events = decoded(R"({"arg":{"channel":"trades"},"data":[{"instId":"BTC-USDT","px":"1","sz":"2","side":"sell")" +
                              std::string(ts_member) + "}]}");
        return events.empty() ? -1 : std::get<model::TradePrint>(events[0].value).timestamp;
    };
    EXPECT_EQ(trade_at(R"(,"ts":"+7")"), 7);
    EXPECT_EQ(trade_at(R"(,"ts":"-5")"), -5);
    // Each of these keeps the trade and gives time 0: no member, an empty string, a lone sign, an
    // exponent, a JSON number instead of a string, a value past 64 bits, and a leading blank.
    for (std::string_view absent : {"", R"(,"ts":"")", R"(,"ts":"-")", R"(,"ts":"1e3")", R"(,"ts":12)",
                                    R"(,"ts":"99999999999999999999")", R"(,"ts":" 1")"})
        EXPECT_EQ(trade_at(absent), 0) << absent;

    // Blanks around a price are dropped, so " 5 " reads as 5, although a blank spoils a time. The
    // bid, ask and volume are optional: an empty string, "n/a" and null each leave the field unset
    // without refusing the ticker.
    auto ticker = decoded(R"({"arg":{"channel":"tickers"},"data":[{"instId":"BTC-USDT","last":" 5 ","bidPx":"","askPx":"n/a","vol24h":null}]})");
    ASSERT_EQ(ticker.size(), 1u);
    EXPECT_EQ(ticker[0], (Event{model::Ticker{btc_usdt, dec("5"), {}, {}, {}, 0}}));
}

TEST(OkxDecoding, MarketsOutsideTheSubscriptionsAreNamedFromTheirIds) {
    // "arg" names no instrument here, so the market can come only from the row's own "instId". An
    // empty symbol stands for a failed decode and matches none of the expected ones.
    const auto market_of = [](std::string_view id) {
        auto events = decoded(R"({"arg":{"channel":"trades"},"data":[{"instId":")" + std::string(id) +
                              R"(","px":"1","sz":"1","side":"buy"}]})");
        return events.empty() ? model::Symbol{} : std::get<model::TradePrint>(events[0].value).symbol;
    };
    EXPECT_EQ(market_of("ETH-USDT"), (model::Symbol{"ETH", "USDT"}));
    // The derived name is put in upper case and loses its "-SWAP" ending, so a swap and the spot
    // pair of the same currencies give the same symbol.
    EXPECT_EQ(market_of("eth-usdt-swap"), (model::Symbol{"ETH", "USDT"}));
    // Without a dash there is nothing to split on: the whole id becomes the base and the quote
    // stays empty.
    EXPECT_EQ(market_of("ETHUSDT"), (model::Symbol{"ETHUSDT", ""}));
}

TEST(OkxDecoding, TheFirstBadRowLosesTheWholeMessage) {
    // This row reads on its own. Placed before a bad one, it shows that rows already decoded are
    // thrown away with the message.
    const std::string good = R"({"instId":"BTC-USDT","px":"1","sz":"1","side":"buy"})";
    const auto trades = [](std::string rows) { return R"({"arg":{"channel":"trades"},"data":[)" + rows + "]}"; };
    // Sides match in lower case only, so "SELL" is an unknown side and not a sale.
    EXPECT_EQ(refused(trades(good + R"(,{"instId":"BTC-USDT","px":"1","sz":"1","side":"SELL"})")),
              model::ExchangeError::deserialization("unknown side SELL"));
    // Instrument, price, size and side are all needed. This row lacks three of them and the error
    // names "instId", the one reported first.
    EXPECT_EQ(refused(trades(R"({"px":"1"})")), model::ExchangeError::deserialization("missing string field instId"));
    // A member of the wrong type counts as missing: the price 1 as a JSON number gives the same
    // error as no price at all.
    EXPECT_EQ(refused(trades(R"({"instId":"X","px":1,"sz":"1","side":"buy"})")),
              model::ExchangeError::deserialization("missing string field px"));
    EXPECT_EQ(refused(trades(R"({"instId":"X","px":"1","side":"buy"})")),
              model::ExchangeError::deserialization("missing string field sz"));
    EXPECT_EQ(refused(trades(R"({"instId":"X","px":"1","sz":"1"})")), model::ExchangeError::deserialization("missing string field side"));
    // The decimal parser's own error comes through unchanged, so the expectation is taken from the
    // parser instead of repeating its wording.
    EXPECT_EQ(refused(trades(R"({"instId":"X","px":"abc","sz":"1","side":"buy"})")),
              failure_of(parse_decimal("abc")));
    // A row that is not an object has no members, so it fails on the first one asked for.
    EXPECT_EQ(refused(trades("[1]")), model::ExchangeError::deserialization("missing string field instId"));
    // The last price is the ticker's required field. A readable bid does not make up for it.
    EXPECT_EQ(refused(R"({"arg":{"channel":"tickers"},"data":[{"instId":"BTC-USDT","bidPx":"1"}]})"),
              model::ExchangeError::deserialization("missing string field last"));
    // These book texts also lack an "instId", yet the error speaks of the levels, so a fault in a
    // row's levels is reported ahead of the missing id. Both sides must be present, even if empty.
    EXPECT_EQ(refused(R"({"arg":{"channel":"books"},"data":[{"bids":[]}]})"),
              model::ExchangeError::deserialization("missing depth levels"));
    EXPECT_EQ(refused(R"({"arg":{"channel":"books"},"data":[{"bids":[["1"]],"asks":[]}]})"),
              model::ExchangeError::deserialization("depth quantity missing"));
    // As with trades, a number where a string is due counts as missing. A level needs a price and
    // a quantity, both as strings.
    EXPECT_EQ(refused(R"({"arg":{"channel":"books"},"data":[{"bids":[[1,"2"]],"asks":[]}]})"),
              model::ExchangeError::deserialization("depth price missing"));
    EXPECT_EQ(refused(R"({"arg":{"channel":"books"},"data":[{"bids":["1"],"asks":[]}]})"),
              model::ExchangeError::deserialization("depth level not an array"));
    // The bare keep-alive answer is not JSON, so the decoder refuses it like any other broken
    // text.
    EXPECT_EQ(refused("pong"), model::ExchangeError::deserialization("expected value at line 1 column 1"));
}

// Yielding nothing differs from being refused: `decoded` would record a refusal as a failure.
// Trades whose "data" is an object give nothing here, while a book message of that shape is
// refused, since a lost book change matters more. Rows of a channel the decoder does not handle
// are not checked, so the empty "bbo-tbt" row passes.
TEST(OkxDecoding, AcknowledgementsEventsAndOtherChannelsGiveNothing) {
    for (std::string_view text :
         {subscribe_acknowledgement, login_reply, error_event, port_notice, std::string_view(R"({"arg":{"channel":"bbo-tbt"},"data":[{}]})"),
          std::string_view(R"({"arg":{"channel":"trades"},"data":{}})"), std::string_view(R"({"arg":{"channel":1},"data":[]})"),
          std::string_view(R"({"arg":"trades","data":[{}]})"), std::string_view(R"([{"arg":{"channel":"trades"}}])"),
          std::string_view(R"({"arg":{"channel":"trades"},"data":[]})"), std::string_view("null")}) {
        EXPECT_EQ(decoded(text), std::vector<Event>{}) << text;
    }
}

// The mark price stays unset instead of being given as zero. The watch is empty here, so funding
// rates pass without being registered, unlike liquidations.
TEST(OkxDecoding, FundingRatesCarryNoMarkPrice) {
    EXPECT_EQ(decoded(funding_message),
              (std::vector<Event>{Event{model::DerivativesEvent{
                  model::FundingRate{{"BTC", "USD"}, dec("0.0001875391284828"), {}, 1700724675402}}}}));
}

// Three watches are tried on one message: none, the right instrument under another stream, and the
// right instrument under liquidations. Only the last lets the event through, so both the id and
// the stream must match.
TEST(OkxDecoding, LiquidationsOfRegisteredMarketsOnlySkippingWhatDoesNotRead) {
    EXPECT_EQ(decoded(liquidation_message), std::vector<Event>{});
    const DerivativesWatch funding_only{{"IOST-USDT-SWAP", DerivativeStream::Funding}};
    EXPECT_EQ(decoded(liquidation_message, funding_only), std::vector<Event>{});
    const DerivativesWatch registered{{"IOST-USDT-SWAP", DerivativeStream::Liquidation}};
    const Event liquidation{model::DerivativesEvent{
        model::Liquidation{{"IOST", "USDT"}, model::Side::Buy, dec("0.007831"), dec("13"), 1692266434010}}};
    EXPECT_EQ(decoded(liquidation_message, registered), std::vector<Event>{liquidation});
    // Five of the six parts are unreadable: a numeric id, details that are no list, an unknown
    // side, a price of "x", and a detail without a size. The good one, a sale of 3 at 2 with time
    // 4, follows several of them and precedes another, so a bad part is skipped and does not end
    // the reading. Trades, by contrast, lose the whole message.
    const std::string mixed =
        R"({"arg":{"channel":"liquidation-orders"},"data":[{"instId":7},{"instId":"IOST-USDT-SWAP","details":{}},)"
        R"({"instId":"IOST-USDT-SWAP","details":[{"side":"hold","bkPx":"1","sz":"1"},{"side":"sell","bkPx":"x","sz":"1"},)"
        R"({"side":"sell","bkPx":"2","sz":"3","ts":"4"},{"side":"buy","bkPx":"1"}]}]})";
    EXPECT_EQ(decoded(mixed, registered),
              (std::vector<Event>{Event{model::DerivativesEvent{
                  model::Liquidation{{"IOST", "USDT"}, model::Side::Sell, dec("2"), dec("3"), 4}}}}));
}

TEST(OkxDecoding, OrderAndAccountRows) {
    // Fields not set below keep their defaults, and the comparison covers the whole order, so the
    // decoder must leave those at their defaults as well.
    model::Order order;
    order.id = "452197707845865472";
    order.symbol = btc_usdt;
    order.side = model::Side::Buy;
    order.order_type = model::OrderType::Market;
    order.status = model::OrderStatus::Filled;
    order.quantity = dec("0.001");
    order.filled_quantity = dec("0.001");
    order.average_price = dec("31527.1");
    EXPECT_EQ(decoded(orders_message), std::vector<Event>{Event{order}});
    EXPECT_EQ(decoded(account_message),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("4734.371190691436"), dec("0")}}}}));
    // An account row without balances still gives one event, holding an empty list. That is not
    // the same as giving no event.
    EXPECT_EQ(decoded(R"({"arg":{"channel":"account"},"data":[{"details":[]}]})"),
              std::vector<Event>{Event{std::vector<model::Balance>{}}});
    // The order's market is named from its own id, not from the subscriptions.
    const SymbolMap renamed = symbol_map({{"BTC-USDT", model::Symbol{"XBT", "USDT"}}});
    // The table maps the id to XBT, but the order must still come out as BTC. The assertion on the
    // next line guards the access to the first event.
    auto events = okx_decode_message(orders_message, renamed, {});
    ASSERT_TRUE(events);
    EXPECT_EQ(std::get<model::Order>(events->at(0).value).symbol, btc_usdt);

    // Private rows are read strictly: a missing size, an unknown order type, a balance given as a
    // number and a row that is no object each refuse the message with an error naming the cause.
    EXPECT_EQ(refused(R"({"arg":{"channel":"orders"},"data":[{"ordId":"1","side":"buy","ordType":"limit","state":"live"}]})"),
              model::ExchangeError::deserialization("missing field `sz`"));
    EXPECT_EQ(refused(R"({"arg":{"channel":"orders"},"data":[{"ordId":"1","side":"buy","ordType":"conditional","state":"live","sz":"1"}]})"),
              model::ExchangeError::deserialization("unknown order type conditional"));
    EXPECT_EQ(refused(R"({"arg":{"channel":"account"},"data":[{"details":[{"ccy":"BTC","availBal":12}]}]})"),
              model::ExchangeError::deserialization("invalid type: integer `12`, expected a string"));
    EXPECT_EQ(refused(R"({"arg":{"channel":"account"},"data":[7]})"),
              model::ExchangeError::deserialization("invalid type: integer `7`, expected struct RawBalance"));
}

TEST(OkxScan, TheOnePassReadingGivesTheGeneralReadersEventsOrLeavesTheText) {
    // Forms the one-pass reading must accept: "action" after "data", an id outside the table, a
    // row without a time, an empty list, blanks between tokens, and a third string in a level. In
    // these texts "arg" comes before "data".
    const std::vector<std::string> taken = {
        std::string(trades_message), std::string(books_snapshot_message), std::string(books_update_message),
        R"({"arg":{"channel":"books","instId":"BTC-USDT"},"data":[{"bids":[],"asks":[["1","2"]]}],"action":"snapshot"})",
        R"({"arg":{"channel":"trades","instId":"X"},"data":[{"instId":"ETH-USDT","px":"1","sz":"2","side":"sell"},)"
        R"({"instId":"BTC-USDT","px":"3","sz":"4","side":"buy","ts":"-9"}]})",
        R"({"arg":{"channel":"trades"},"data":[]})",
        R"( { "arg" : { "channel" : "books" , "instId" : "BTC-USDT" } , "data" : [ { "bids" : [ [ "1" , "2" , "3" ] ] , "asks" : [ ] , "ts" : "18446744073709551615" } ] } )",
    };
    for (const std::string& text : taken) {
        // An empty optional means the text was not taken, so it is asserted before the value is
        // used. The result is compared with the general reader's and not with written-out events,
        // because agreement between the two is the rule to keep.
        auto scanned = okx_scan_hot_message(text, subscribed);
        ASSERT_TRUE(scanned) << text;
        EXPECT_EQ(*scanned, decoded(text)) << text;
    }
    // Left to the general reader: other channels, other forms, repeated keys and every failure.
    const std::vector<std::string> left = {
        std::string(tickers_message), std::string(orders_message), std::string(subscribe_acknowledgement),
        R"({"data":[],"arg":{"channel":"trades"}})",
        R"({"arg":{"channel":"trades"},"arg":{"channel":"books"},"data":[]})",
        R"({"arg":{"channel":"trades"},"data":[],"data":[]})",
        R"({"arg":{"channel":"trades"},"data":[{"instId":"A","instId":"B","px":"1","sz":"1","side":"buy"}]})",
        R"({"arg":{"channel":"trades"},"data":[{"instId":"A","px":"1","sz":"1","side":"SELL"}]})",
        R"({"arg":{"channel":"trades"},"data":[{"instId":"A","px":"x","sz":"1","side":"buy"}]})",
        R"({"arg":{"channel":"trades"},"data":[{"instId":"A","px":"1","sz":"1","side":"buy","ts":1}]})",
        R"({"arg":{"channel":"trades"},"data":[{"instId":"A\u0042","px":"1","sz":"1","side":"buy"}]})",
        R"({"arg":{"channel":"books"},"data":[{"bids":[["1","2",3]],"asks":[]}]})",
        R"({"arg":{"channel":"books"},"data":[{"bids":[["1"]],"asks":[]}]})",
        R"({"arg":{"channel":"books"},"data":[{"bids":[]}]})",
        R"({"arg":{"channel":"books"},"action":7,"data":[]})",
        R"({"arg":{"channel":"books"},"data":{}})",
        R"({"arg":{"channel":"books"},"data":[{"bids":[],"asks":[["1","2"]]}],"action":"snapshot"})",
        R"({"arg":{"channel":"trades"},"data":[]} x)",
        R"({"arg":{"channel":"trades"},"data":[])",
    };
    // Being left is not an error. Some of these are good messages, such as the ticker or the
    // trades whose "data" precedes "arg", and the general reader decodes them. The scan must give
    // up whenever it is unsure, because a wrong event from it would not be checked again.
    for (const std::string& text : left) EXPECT_FALSE(okx_scan_hot_message(text, subscribed)) << text;
}

// Trades and levels that cannot exist are unreadable in both readings: the general reader
// refuses the whole message, and the one-pass reading leaves it to the general reader.
TEST(OkxDecoding, NoTradeOrLevelThatCannotExist) {
    // The row under test comes second, after a good one, so a scan that returned the rows read so
    // far would be caught.
    const auto trade = [](std::string_view px, std::string_view sz) {
        return R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","px":"1","sz":"1","side":"buy"},)"
               R"({"instId":"BTC-USDT","px":")" + std::string(px) + R"(","sz":")" + std::string(sz) + R"(","side":"sell","ts":"1"}]})";
    };
    const auto book = [](std::string_view action, std::string_view bids, std::string_view asks) {
        return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":")" + std::string(action) + R"(","data":[{"asks":)" +
               std::string(asks) + R"(,"bids":)" + std::string(bids) + R"(,"ts":"9","checksum":0}]})";
    };
    // Trades need a price and a quantity above zero, and "-0" counts as zero. Levels need a price
    // above zero, but their quantity may be zero and only a negative one is refused. The price
    // rule is tried under both actions.
    const std::pair<std::string, std::string_view> refused_texts[] = {
        {trade("0", "1"), "trade price not positive"},
        {trade("-1", "1"), "trade price not positive"},
        {trade("-0", "1"), "trade price not positive"},
        {trade("1", "0"), "trade quantity not positive"},
        {trade("1", "-0"), "trade quantity not positive"},
        {trade("1", "-0.5"), "trade quantity not positive"},
        {book("update", R"([["-99","1","0","1"]])", "[]"), "depth price not positive"},
        {book("snapshot", R"([["0","1","0","1"]])", "[]"), "depth price not positive"},
        {book("update", "[]", R"([["101","-1","0","1"]])"), "depth quantity negative"},
        {book("snapshot", "[]", R"([["101","-0.5","0","1"]])"), "depth quantity negative"},
    };
    for (const auto& [text, why] : refused_texts) {
        EXPECT_EQ(refused(text), model::ExchangeError::deserialization(std::string(why))) << text;
        EXPECT_FALSE(okx_scan_hot_message(text, subscribed)) << text;
    }
    // In a snapshot a level of no quantity (-0 too) is no level; in an update it removes its price.
    const std::string levels = R"([["100","0","0","0"],["99","-0","0","0"],["98","2","0","1"]])";
    // The expected delta keeps all three levels in the order received, the zero ones included,
    // because dropping them would leave stale prices in the book.
    const std::vector<BookLevel> emptied{{dec("100"), dec("0")}, {dec("99"), dec("-0")}, {dec("98"), dec("2")}};
    // From the same three levels the snapshot keeps just 98 with quantity 2. It has that level on
    // both sides, so decoding does not require bids to lie below asks.
    const std::pair<std::string, Event> kept[] = {
        {book("snapshot", levels, levels), Event{model::OrderBookSnapshot{btc_usdt, 9, {{dec("98"), dec("2")}},
                                                                         {{dec("98"), dec("2")}}, 9}}},
        {book("update", levels, "[]"), Event{model::BookDelta{btc_usdt, 9, 9, emptied, {}, 9}}},
    };
    for (const auto& [text, event] : kept) {
        EXPECT_EQ(decoded(text), std::vector<Event>{event}) << text;
        // Comparing with a filled optional requires the scan to take the text itself; leaving it
        // to the general reader would fail here.
        EXPECT_EQ(okx_scan_hot_message(text, subscribed), std::optional(std::vector<Event>{event})) << text;
    }
}

// A "books" message is taken whole or refused whole: any part that does not read refuses it, in
// both readings, since laying the rest would leave the book wrong. An answer naming the channel
// holds no book.
TEST(OkxDecoding, ABookMessageWithAPartThatDoesNotReadIsRefused) {
    // The levels given here are readable, so a refusal can come only from the members added by
    // `tail`, which brings its own leading comma.
    const auto book = [](std::string_view tail) {
        return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[],"bids":[["100","1"]])" +
               std::string(tail) + "}]}";
    };
    // A book's time must be a string of an unsigned number: "-1" and "" are refused, though a
    // trade accepts the first and reads the second as 0. The chain ids must be JSON integers, so
    // "2", null and 2.5 fail, and -0 fails because it parses as the floating-point -0.0. A numeric
    // "instId" is refused even when there are no rows.
    const std::pair<std::string, std::string_view> refused_texts[] = {
        {book(R"(,"ts":"16x")"), R"(book ts not a time: "16x")"},
        {book(R"(,"ts":"-1")"), R"(book ts not a time: "-1")"},
        {book(R"(,"ts":"")"), R"(book ts not a time: "")"},
        {book(R"(,"ts":1597026383086)"), "book ts not a time: 1597026383086"},
        {book(R"(,"ts":"1","prevSeqId":1,"seqId":"2")"), R"(book seqId not an integer: "2")"},
        {book(R"(,"ts":"1","prevSeqId":null,"seqId":2)"), "book prevSeqId not an integer: null"},
        {book(R"(,"ts":"1","prevSeqId":1,"seqId":2.5)"), "book seqId not an integer: 2.5"},
        {book(R"(,"ts":"1","prevSeqId":-0,"seqId":2)"), "book prevSeqId not an integer: -0.0"},
        {R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update"})", "missing book data"},
        {R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":{}})", "missing book data"},
        {R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[7]})", "missing depth levels"},
        {R"({"arg":{"channel":"books","instId":7},"action":"update","data":[]})", "missing string field instId"},
    };
    for (const auto& [text, why] : refused_texts) {
        EXPECT_EQ(refused(text), model::ExchangeError::deserialization(std::string(why))) << text;
        EXPECT_FALSE(okx_scan_hot_message(text, subscribed)) << text;
    }
    // A row without its ids is not placed in the chain; one without a time has the id 0.
    EXPECT_EQ(decoded(book(R"(,"seqId":2)")),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 0, 0, {BookLevel{dec("100"), dec("1")}}, {}, 0}}}));
    // The last answer carries a row with both sides and would pass for a book but for its "event"
    // member. That member alone must keep it from being decoded as one.
    for (std::string_view answer :
         {books_subscribe_answer, books_unsubscribe_answer,
          std::string_view(R"({"arg":{"channel":"books","instId":"BTC-USDT"},"event":"subscribe","data":[{"asks":[],"bids":[]}]})")}) {
        EXPECT_EQ(decoded(answer), std::vector<Event>{}) << answer;
        EXPECT_FALSE(okx_scan_hot_message(answer, subscribed)) << answer;
    }
}

// What a refused text says of the books: of its market where "arg" names a "books" instrument, of
// every market where the text or its routing does not read, of none for any other text.
TEST(OkxDecoding, ARefusedTextNamesTheBookItWasOf) {
    const SymbolMap swaps = symbol_map({{"BTC-USDT-SWAP", btc_usdt}});
    // The first market is not in the table and is named from its id. The cut-off text does name
    // BTC-USDT, but since it does not parse the name is not relied on and every book is meant.
    // "pong" does not parse either, yet counts as none, unlike the empty text. An error event that
    // mentions "books" is about a request, so it touches no book.
    const std::pair<std::string_view, RefusedBook> texts[] = {
        {R"({"arg":{"channel":"books","instId":"ETH-USDT"},"action":"update","data":[{"asks":[],"bids":[["-5","1"]]}]})",
         RefusedBook::of({"ETH", "USDT"})},
        {R"({"arg":{"channel":"books","instId":"BTC-USDT-SWAP"},"data":{}})", RefusedBook::of(btc_usdt)},
        {R"({"arg":{"channel":"books"},"data":[]})", RefusedBook::every()},
        {R"({"arg":{"channel":"books","instId":7},"data":[]})", RefusedBook::every()},
        {R"({"arg":{"instId":"BTC-USDT"},"data":[]})", RefusedBook::every()},
        {R"({"arg":7,"data":[]})", RefusedBook::every()},
        {R"({"data":[]})", RefusedBook::every()},
        {R"({"arg":{"channel":"books","instId":"BTC-USDT"},"data":[)", RefusedBook::every()},
        {"", RefusedBook::every()},
        {R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","px":"-1"}]})", RefusedBook::none()},
        {R"({"arg":{"channel":"tickers","instId":"BTC-USDT"},"data":[{}]})", RefusedBook::none()},
        {R"({"event":"error","code":"60012","msg":"Invalid request","arg":{"channel":"books"}})", RefusedBook::none()},
        {books_unsubscribe_answer, RefusedBook::none()},
        {port_notice, RefusedBook::none()},
        {"pong", RefusedBook::none()},
    };
    // The function works from the raw text and the market table, not from the decoder's error, so
    // a caller has to keep the text that was refused.
    for (const auto& [text, book] : texts) EXPECT_EQ(okx_refused_book(text, swaps), book) << text;
}

}  // namespace okx_stream_decoding_test
}  // namespace tarvex::exchanges::okx
