// The stream decoders on the venue's wire texts: spot v2 channels (the account channels among
// them), Futures v1 feeds for subscribed products, and the Futures account feeds.
#include "kraken/fixture.hpp"
#include "support/unread_members.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_stream_decoding_test {

using model::BookLevel;
using model::Event;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// The product map the Futures cases decode with. PF_XBTUSD comes out as btc_usdt, while the spot
// cases, whose texts carry their own symbol, come out as btc_usd with the same map passed.
// PF_ETHUSD is left out, so it serves as the product nobody subscribed.
const SymbolMap products = symbol_map({{"PF_XBTUSD", btc_usdt}});
// An empty list of derivatives feeds: a ticker decoded with it gives its Ticker and no funding or
// mark and index event.
const DerivativesWatch no_feeds;

// Decodes a text that should read. A refusal is recorded as a test failure and then turned into an
// empty list, so a case that expects no events still fails when the decoder returned an error.
std::vector<Event> decoded(std::string_view text, const DerivativesWatch& feeds = no_feeds) {
    auto events = kraken_decode_message(text, products, feeds);
    // The streamed text is evaluated just when the expectation fails, so error() is not asked of a
    // result that holds events.
    EXPECT_TRUE(events) << text << ": " << events.error().to_string();
    return events ? *events : std::vector<Event>{};
}

// The counterpart of decoded() for texts that should be refused: it hands back the error itself,
// so cases can compare the kind and the wording together.
model::ExchangeError failure(std::string_view text) { return failure_of(kraken_decode_message(text, products, no_feeds)); }

TEST(KrakenSpotDecoding, TradesBooksAndTickers) {
    // One event for each element of "data", in the message's order. TradePrint takes price before
    // quantity, and its time is in milliseconds since the epoch.
    EXPECT_EQ(decoded(spot_trade_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usd, dec("42000.5"), dec("0.25"), Side::Buy, 1695628116925}},
                                  Event{model::TradePrint{btc_usd, dec("41999.9"), dec("1.5"), Side::Sell, 1695628116925}}}));
    // The two zeros are the sequence number, before the levels, and the time, after them. A spot
    // snapshot comes out with neither, whereas a Futures one fills both.
    EXPECT_EQ(decoded(spot_book_snapshot),
              (std::vector<Event>{Event{model::OrderBookSnapshot{
                  btc_usd, 0, {{dec("41999.9"), dec("2.5")}, {dec("41999.8"), dec("0.1")}}, {{dec("42000.1"), dec("1.25")}}, 0}}}));
    // A delta keeps a level of quantity zero, because that is how the receiver learns that 41999.9
    // has left the bids. Both sequence fields are 0 on spot, but unlike the snapshot the delta has
    // a time.
    EXPECT_EQ(decoded(spot_book_update),
              (std::vector<Event>{Event{model::BookDelta{btc_usd, 0, 0, {{dec("41999.9"), dec("0")}}, {}, 1696613755440}}}));
    // The figures are last, bid, ask and volume, in that order, then a time of 0.
    EXPECT_EQ(decoded(spot_ticker_message),
              (std::vector<Event>{Event{model::Ticker{btc_usd, dec("42000"), dec("41999.9"), dec("42000.1"), dec("1234.5"), 0}}}));
    // Two snapshot elements give two snapshots; a book without a type is a delta.
    const auto two = decoded(
        R"({"channel":"book","type":"snapshot","data":[{"symbol":"btc-usd","bids":[],"asks":[]},{"symbol":"ETH/USD","bids":[],"asks":[]}]})");
    // Fatal, because the next line indexes the list; with a plain expectation a failed decode
    // would read past its end.
    ASSERT_EQ(two.size(), 2u);
    // The symbol was written "btc-usd": lower case and a dash are read as the same market as
    // "BTC/USD". Empty sides still make a snapshot, which tells the receiver that the book is
    // empty.
    EXPECT_EQ(two[0], (Event{model::OrderBookSnapshot{btc_usd, 0, {}, {}, 0}}));
    // at(0) throws on an empty list, so a failed decode ends as a reported failure and not as a
    // read out of bounds.
    EXPECT_EQ(decoded(R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[]}]})").at(0).kind(),
              model::EventKind::BookDelta);
}

TEST(KrakenSpotDecoding, AFaultyElementLosesTheWholeMessage) {
    // Each text has one fault and expects that fault's wording. 4294967296 is 2^32, one more than
    // a 32-bit checksum can hold, and a checksum in quotes is refused although prices in quotes
    // are read. In the two-trade case the first trade is good and is lost with the second, since
    // "Buy" is not "buy". A book whose "data" is no array is an error, while a trade message like
    // that is quiet, as the last loop of this test shows.
    const std::pair<std::string_view, std::string> cases[] = {
        {R"({"channel":"book","type":"snapshot","data":[{"symbol":"BTC/USD","bids":[]}]})", "missing depth levels"},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[{"price":1}],"asks":[]}]})", "missing field \"qty\""},
        {R"({"channel":"book","type":"update","data":{}})", "missing book data"},
        {R"({"channel":"book","type":"update"})", "missing book data"},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"checksum":4294967296}]})", "checksum not a 32-bit integer"},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"checksum":"381623784"}]})", "checksum not a 32-bit integer"},
        {R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"checksum":-1}]})", "checksum not a 32-bit integer"},
        {R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":1,"qty":1},{"symbol":"BTC/USD","side":"Buy","price":1,"qty":1}]})",
         "unknown side \"Buy\""},
        {R"({"channel":"trade","data":[{"symbol":"BTC/USD","price":1,"qty":1}]})", "unknown side \"\""},
        {R"({"channel":"trade","data":[{"side":"buy","price":1,"qty":1}]})", "missing ws symbol"},
        {R"({"channel":"trade","data":[{"symbol":"BTCUSD","side":"buy","price":1,"qty":1}]})", "bad ws symbol \"BTCUSD\""},
        {R"({"channel":"trade","data":[{"symbol":"/USD","side":"buy","price":1,"qty":1}]})", "bad ws symbol \"/USD\""},
        {R"({"channel":"ticker","data":[{"symbol":"BTC/USD","last":1,"bid":1,"ask":1}]})", "missing field \"volume\""},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(failure(text), model::ExchangeError::deserialization(error)) << text;
    // A figure that does not parse carries parse_decimal's own error through unchanged, so the
    // expectation is taken from that function and not from a copied text.
    EXPECT_EQ(failure(R"({"channel":"ticker","data":[{"symbol":"BTC/USD","last":"x","bid":1,"ask":1,"volume":1}]})"),
              parse_decimal("x").error());
    // Just the kind of error is checked for broken JSON, which leaves the parser free to word it.
    EXPECT_TRUE(failure("{").is<model::ExchangeError::Deserialization>());
    // Replies, heartbeats, other channels and other documents give nothing.
    for (std::string_view quiet : {R"({"method":"subscribe","success":true})", R"({"channel":"heartbeat"})",
                                   R"({"channel":"status","data":[{"system":"online"}]})", "[1,2]", R"({"channel":5})",
                                   R"({"channel":"trade","data":{}})"})
        EXPECT_EQ(decoded(quiet), (std::vector<Event>{})) << quiet;
}

TEST(KrakenSpotDecoding, ExecutionsAndBalances) {
    // The figures at the end are quantity, filled quantity, limit price and average price. The
    // last is absent here because nothing has been filled.
    const Order base{"OK4GJX-KSTLS-7DZZO5", "c-1", btc_usd, Side::Buy, OrderType::Limit, OrderStatus::New, dec("2"), dec("0"),
                     dec("100"), std::nullopt};
    EXPECT_EQ(decoded(spot_execution_message), (std::vector<Event>{Event{base}}));
    // Both spellings of cancelled are accepted, and pending_new is reported as New, so the host
    // sees no separate state for an order the venue has yet to confirm.
    const std::pair<std::string_view, OrderStatus> statuses[] = {
        {"partially_filled", OrderStatus::PartiallyFilled}, {"filled", OrderStatus::Filled}, {"canceled", OrderStatus::Canceled},
        {"cancelled", OrderStatus::Canceled}, {"expired", OrderStatus::Expired}, {"pending_new", OrderStatus::New}};
    for (const auto& [status, expected] : statuses) {
        // The same order is sent with each status in turn. Its empty cl_ord_id and its limit_price
        // of 0 stand for no value and must come out as nullopt; passed on as they are, they would
        // look like a real client id and a limit of zero.
        const std::string text = R"({"channel":"executions","data":[{"order_id":"o","symbol":"BTC/USD","side":"sell","order_type":"market","order_status":")" +
                                 std::string(status) + R"(","cl_ord_id":"","order_qty":"1","cum_qty":"0.5","avg_price":"10","limit_price":0}]})";
        const auto events = decoded(text);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], (Event{Order{"o", std::nullopt, btc_usd, Side::Sell, OrderType::Market, expected, dec("1"), dec("0.5"),
                                          std::nullopt, dec("10")}}))
            << status;
    }
    // An element without a side or type is passed over; a stop order loses the message.
    EXPECT_EQ(decoded(R"({"channel":"executions","data":[5,{"order_id":"x","exec_type":"trade"},)"
                      R"({"order_id":"o","symbol":"BTC/USD","side":"buy","order_type":"limit"}]})"),
              (std::vector<Event>{Event{Order{"o", std::nullopt, btc_usd, Side::Buy, OrderType::Limit, OrderStatus::New,
                                              dec("0"), dec("0"), std::nullopt, std::nullopt}}}));
    // This element has a side and a type, so it is not passed over as the incomplete ones above
    // are. A type that cannot be mapped is an error, since dropping it quietly would hide a live
    // order from the host.
    EXPECT_EQ(failure(R"({"channel":"executions","data":[{"order_id":"o","symbol":"BTC/USD","side":"buy","order_type":"stop-loss"}]})"),
              model::ExchangeError::deserialization("unknown order type \"stop-loss\""));
    // An order without an id is refused on spot. The Futures account feed differs: there a missing
    // order_id gives an empty id.
    EXPECT_EQ(failure(R"({"channel":"executions","data":[{"symbol":"BTC/USD","side":"buy","order_type":"limit"}]})"),
              model::ExchangeError::deserialization("missing order_id"));

    // All assets of the message go into one event, and the asset name stays XBT: the exchange of
    // XBT for BTC that markets get is not applied to balances.
    EXPECT_EQ(decoded(spot_balances_message),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USD", dec("1000.5"), dec("0")}, {"XBT", dec("0.5"), dec("0")}}}}));
    // No balances is still news, so an empty list gives an event holding an empty vector and not
    // an empty list of events.
    EXPECT_EQ(decoded(R"({"channel":"balances","data":[]})"), (std::vector<Event>{Event{std::vector<model::Balance>{}}}));
    // An asset without a name and one without an amount each refuse the message, as passing over
    // either would report an incomplete account as if it were complete.
    EXPECT_EQ(failure(R"({"channel":"balances","data":[{"balance":1}]})"), model::ExchangeError::deserialization("missing balance asset"));
    EXPECT_EQ(failure(R"({"channel":"balances","data":[{"asset":"USD"}]})"),
              model::ExchangeError::deserialization("missing field \"balance\""));
}

TEST(KrakenFuturesDecoding, BooksTradesAndTickersOfSubscribedProducts) {
    // The snapshot carries the venue's sequence number and time, and its market is the one the
    // product map gives for PF_XBTUSD.
    EXPECT_EQ(decoded(futures_book_snapshot),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 326072249,
                                                                 {{dec("34892.5"), dec("6385")}, {dec("34892"), dec("10924")}},
                                                                 {{dec("34911.5"), dec("20598")}}, 1612269825817}}}));
    // A Futures update holds a single level, so its one sequence number fills both the first and
    // the last of the delta. "sell" puts the level among the asks and leaves the bids empty.
    EXPECT_EQ(decoded(futures_book_update),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 7, 7, {}, {{dec("100.5"), dec("0")}}, 1612269953629}}}));
    // Figures written as texts read; a message without a time has 0.
    EXPECT_EQ(decoded(R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":9,"price":"1","qty":"2"})"),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 9, 9, {{dec("1"), dec("2")}}, {}, 0}}}));
    EXPECT_EQ(decoded(futures_trade_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("34969.5"), dec("15000"), Side::Sell, 1612266317519}}}));
    // Rows of a trade snapshot stand alone: the one with side "up" and the one without a quantity
    // are dropped, and the first and the fourth are kept. The fourth has no time and gets 0. The
    // text gives qty before price, the event price before quantity, so the first row reads as
    // price 2, quantity 1.
    EXPECT_EQ(decoded(R"({"feed":"trade_snapshot","product_id":"PF_XBTUSD","trades":[{"side":"buy","qty":1,"price":2,"time":3},)"
                      R"({"side":"up","qty":1,"price":2},{"side":"sell","price":5},{"side":"sell","qty":"4","price":"5"}]})"),
              (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("2"), dec("1"), Side::Buy, 3}},
                                  Event{model::TradePrint{btc_usdt, dec("5"), dec("4"), Side::Sell, 0}}}));
    // This message also holds a funding rate, a mark price and an index, but with no feeds listed
    // just the Ticker comes out.
    EXPECT_EQ(decoded(futures_ticker_message),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("34852"), dec("34832.5"), dec("34847.5"), dec("262306237"),
                                                      1612270825253}}}));
    // A book snapshot without levels has empty sides.
    EXPECT_EQ(decoded(R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[]})"),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 0, {}, {}, 0}}}));
    // The product is looked up exactly, so "pf_xbtusd" is as unknown as PF_ETHUSD. An unknown
    // product is passed over before its level is judged: the PF_ETHUSD book row has a price of -1
    // and no seq, yet gives no error. The replies name the feed "book" too, so they must be told
    // from book data, or they would be refused for lacking a product_id. A trade with a bad side
    // or no quantity is dropped without an error.
    for (std::string_view quiet : {R"({"feed":"trade","product_id":"PF_ETHUSD","side":"buy","qty":1,"price":1})",
                                   R"({"feed":"trade","product_id":"pf_xbtusd","side":"buy","qty":1,"price":1})",
                                   R"({"event":"subscribed","feed":"trade","product_ids":["PF_XBTUSD"]})",
                                   R"({"feed":"trade","product_id":"PF_XBTUSD","side":"short","qty":1,"price":1})",
                                   R"({"feed":"trade","product_id":"PF_XBTUSD","side":"buy","price":1})",
                                   R"({"feed":"book","product_id":"PF_ETHUSD","side":"sell","price":-1})",
                                   R"({"event":"subscribed","feed":"book","product_ids":["PF_XBTUSD"]})",
                                   R"({"event":"unsubscribed","feed":"book","product_ids":["PF_XBTUSD"]})",
                                   R"({"feed":"ticker","product_id":"PF_XBTUSD","markPrice":1,"index":2,"relative_funding_rate":3})",
                                   R"({"feed":"heartbeat","time":1})"})
        EXPECT_EQ(decoded(quiet), (std::vector<Event>{})) << quiet;
}

// A book message that does not read whole is refused whole: a level that does not read or that no
// book can hold, a "seq" or a time that does not read, a side that is neither, a product that is
// not named.
TEST(KrakenFuturesDecoding, ABookMessageThatDoesNotReadIsRefusedWhole) {
    // An update must have a whole, non-negative, unquoted "seq", although its price and quantity
    // may be quoted. A snapshot may leave "seq" out and gets 0, but one that is present and wrong,
    // such as 1.5, is refused. The time follows the same pattern: absent gives 0, while null, a
    // fraction or a quoted number is an error. One bad level refuses a snapshot even when its
    // neighbour is good, because a book with a gap would look complete.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":-1,"price":1,"qty":2})", "missing seq"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":"7","price":1,"qty":2})", "missing seq"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","price":1,"qty":2})", "missing seq"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":7,"price":1,"qty":2,"timestamp":1.5})",
         "timestamp not a time in milliseconds"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":7,"price":1,"qty":2,"timestamp":"1612269953629"})",
         "timestamp not a time in milliseconds"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"bid","seq":7,"price":1,"qty":2})", R"(unknown side "bid")"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","seq":7,"price":1,"qty":2})", R"(unknown side "")"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":1})", R"(missing field "qty")"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":true,"qty":0})", "not a number: true"},
        {R"({"feed":"book","side":"sell","seq":7,"price":1,"qty":0})", "missing product_id"},
        {R"({"feed":"book_snapshot","product_id":5,"bids":[]})", "missing product_id"},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[{"price":1},{"price":2,"qty":3}]})", R"(missing field "qty")"},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[{"price":2,"qty":3},7]})", R"(missing field "price")"},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","asks":{"price":2,"qty":3}})", "missing depth levels"},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","seq":1.5,"bids":[]})", "missing seq"},
        {R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":null,"bids":[]})", "timestamp not a time in milliseconds"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(failure(text), model::ExchangeError::deserialization(std::string(error))) << text;
    // As on spot, the number parser's own error comes through unchanged.
    EXPECT_EQ(failure(R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":1,"qty":"x"})"),
              parse_decimal("x").error());
}

TEST(KrakenFuturesDecoding, TickersGiveDerivativesForTheFeedsListed) {
    // The list names mark and index before funding and also holds a product this message is not
    // about. The events below show that neither matters: PF_ETHUSD adds nothing, and funding comes
    // out ahead of mark and index.
    const DerivativesWatch feeds{{"PF_ETHUSD", DerivativeStream::Funding},
                                 {"PF_XBTUSD", DerivativeStream::MarkIndex},
                                 {"PF_XBTUSD", DerivativeStream::Funding}};
    const auto events = decoded(futures_ticker_message, feeds);
    // Fatal, since the lines below index three events: the Ticker and one for each of the two
    // feeds listed for PF_XBTUSD.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Ticker);
    // The funding event carries the mark price beside the rate, and the mark and index event
    // starts with that same 34844.25. That is why a ticker without a mark price gives neither.
    EXPECT_EQ(events[1], (Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("0.000135651"), dec("34844.25"), 1612270825253}}}));
    EXPECT_EQ(events[2], (Event{model::DerivativesEvent{model::MarkIndex{btc_usdt, dec("34844.25"), dec("34803.45"), 1612270825253}}}));
    // Without the mark price neither derivatives event can be made.
    EXPECT_EQ(decoded(R"({"feed":"ticker","product_id":"PF_XBTUSD","index":2,"relative_funding_rate":3,"time":1})", feeds),
              (std::vector<Event>{}));
}

TEST(KrakenFuturesDecoding, TheAccountFeeds) {
    // The account decoder takes no product map. It derives the market from the instrument's name,
    // so PF_XBTUSD is btc_usd here, where the market data cases above give btc_usdt.
    const auto account = [](std::string_view text) {
        auto events = kraken_decode_futures_private(text);
        EXPECT_TRUE(events) << text;
        return events ? *events : std::vector<Event>{};
    };
    // Direction 1 is Sell and 0 is Buy. A "stop" order comes out as Market but keeps its limit
    // price of 100, and is_cancel turns the status into Canceled although 0.5 of 2 was filled.
    EXPECT_EQ(account(R"({"feed":"open_orders","order":{"instrument":"PF_XBTUSD","time":1,"qty":"2","filled":"0.5","limit_price":"100",)"
                      R"("stop_price":0,"type":"stop","order_id":"o-1","cli_ord_id":"c","direction":1},"is_cancel":true,"reason":"x"})"),
              (std::vector<Event>{Event{Order{"o-1", "c", btc_usd, Side::Sell, OrderType::Market, OrderStatus::Canceled, dec("2"),
                                              dec("0.5"), dec("100"), std::nullopt}}}));
    // is_cancel counts just as a JSON true: the text "true" leaves the order New. Absent
    // quantities become 0, a limit price of 0 becomes none, and a missing order_id gives an empty
    // id.
    EXPECT_EQ(account(R"({"feed":"open_orders","order":{"instrument":"PF_ETHUSD","type":"lmt","limit_price":0,"direction":0},"is_cancel":"true"})"),
              (std::vector<Event>{Event{Order{"", std::nullopt, {"ETH", "USD"}, Side::Buy, OrderType::Limit, OrderStatus::New,
                                              dec("0"), dec("0"), std::nullopt, std::nullopt}}}));
    // A direction other than 0 or 1 is an error and not a default, since guessing could turn a
    // sell into a buy.
    EXPECT_EQ(failure_of(kraken_decode_futures_private(R"({"feed":"open_orders","order":{"direction":2}})")),
              model::ExchangeError::deserialization("missing order direction"));
    // With no "order" object there is no market, side or size to report, so this form gives no
    // event even though it says the order is cancelled.
    EXPECT_EQ(account(R"({"feed":"open_orders","order_id":"x","is_cancel":true})"), (std::vector<Event>{}));
    // The instrument is read with or without a prefix and with or without a suffix: XBTUSD and
    // PI_XBTUSD_X both come out as btc_usd.
    const auto snapshot = account(R"({"feed":"open_orders_snapshot","orders":[{"instrument":"XBTUSD","direction":0},)"
                                  R"({"instrument":"PI_XBTUSD_X","direction":1,"cli_ord_id":""}]})");
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(std::get<Order>(snapshot[0].value).symbol, btc_usd);
    EXPECT_EQ(std::get<Order>(snapshot[1].value).symbol, btc_usd);
    EXPECT_FALSE(std::get<Order>(snapshot[1].value).client_order_id);
    // A row that does not read refuses the whole order snapshot, unlike a trade snapshot, which
    // drops the row and keeps the rest.
    EXPECT_FALSE(kraken_decode_futures_private(R"({"feed":"open_orders_snapshot","orders":[{"direction":0},{"direction":"1"}]})"));
    // Asset names keep the venue's lower case. The text lists xbt before usd and the event has usd
    // first, so a caller must not count on the message's order.
    EXPECT_EQ(account(R"({"feed":"balances_snapshot","holding":{"xbt":"0.5","usd":10}})"),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"usd", dec("10"), dec("0")}, {"xbt", dec("0.5"), dec("0")}}}}));
    // An empty holding reports an account with no assets, while a balances message with no holding
    // at all, in the loop below, reports nothing.
    EXPECT_EQ(account(R"({"feed":"balances","holding":{}})"), (std::vector<Event>{Event{std::vector<model::Balance>{}}}));
    EXPECT_FALSE(kraken_decode_futures_private(R"({"feed":"balances","holding":{"usd":"x"}})"));
    for (std::string_view quiet : {R"({"feed":"balances","flex_futures":{}})", R"({"feed":"fills","fills":[]})",
                                   R"({"event":"subscribed","feed":"open_orders"})", "[]"})
        EXPECT_EQ(account(quiet), (std::vector<Event>{})) << quiet;
    // Text that is no JSON is an error, whereas valid JSON of an unexpected shape, such as the
    // "[]" above, is merely quiet.
    EXPECT_FALSE(kraken_decode_futures_private("nope"));
}

// The venue's stream has sent trades of price -1 and of quantities -1 and -18446744073709551616:
// no trade or level that cannot exist is read, by the one-pass reading or the general reader. A
// book message that holds one is refused whole; a Futures trade row that holds one is passed
// over, as a trade row that does not read is.
TEST(KrakenDecoding, TradesAndLevelsThatCannotExistAreRefused) {
    // The figures go into the JSON as they are given, so a case that wants a quoted number has to
    // bring its own quotes.
    const auto spot_trade = [](std::string_view price, std::string_view qty) {
        return R"({"channel":"trade","type":"update","data":[{"symbol":"BTC/USD","side":"buy","price":)" + std::string(price) +
               R"(,"qty":)" + std::string(qty) + R"(,"ord_type":"market","trade_id":1,"timestamp":"2023-09-25T07:48:36.925533Z"}]})";
    };
    // The bid is good and just the ask varies, so a refusal shows that one bad level costs the
    // whole message. The checksum stays 1 whatever the ask is, and such texts still decode:
    // comparing it with the book is not the decoder's work.
    const auto spot_book = [](std::string_view type, std::string_view price, std::string_view qty) {
        return R"({"channel":"book","type":")" + std::string(type) + R"(","data":[{"symbol":"BTC/USD","bids":[{"price":41999.9,"qty":2.5}],)"
               R"("asks":[{"price":)" + std::string(price) + R"(,"qty":)" + std::string(qty) + R"(}],"checksum":1}]})";
    };
    // Trades need a price and a quantity above zero; levels need a price above zero and a quantity
    // that is not negative. -18446744073709551616 is -2^64, which would become 0 if it were
    // wrapped into 64 bits, and for a level 0 is a valid quantity, so it has to be caught as
    // negative.
    const std::pair<std::string, std::string_view> spot_cases[] = {
        {spot_trade("-1", "1.5"), "trade price not positive"},
        {spot_trade("0", "1.5"), "trade price not positive"},
        {spot_trade("42000.5", "-1"), "trade quantity not positive"},
        {spot_trade("42000.5", "-18446744073709551616"), "trade quantity not positive"},
        {spot_trade("42000.5", "0"), "trade quantity not positive"},
        {spot_trade(R"("42000.5")", R"("-0.5")"), "trade quantity not positive"},
        {spot_book("snapshot", "-99", "1"), "depth price not positive"},
        {spot_book("update", "0", "1"), "depth price not positive"},
        {spot_book("update", "42000.1", "-0.5"), "depth quantity negative"},
        {spot_book("snapshot", "42000.1", "-18446744073709551616"), "depth quantity negative"},
    };
    for (const auto& [text, error] : spot_cases) {
        // The one-pass reader has no error to give: it returns nothing. The wording checked on the
        // next line comes from kraken_decode_message.
        EXPECT_FALSE(kraken_scan_hot_message(text)) << text;
        EXPECT_EQ(failure(text), model::ExchangeError::deserialization(std::string(error))) << text;
    }

    // A zero quantity removes a level in an update; in a snapshot it is no level. -0 alike.
    for (std::string_view zero : {"0", "-0", "0.00000000"}) {
        // Both readings are put into the same optional type so that one set of checks covers them.
        // decoded() may hand over an empty list after a failure, which the size check below stops
        // before front() is called.
        for (const auto& read : {kraken_scan_hot_message(spot_book("snapshot", "42000.1", zero)),
                                 std::optional(decoded(spot_book("snapshot", "42000.1", zero)))}) {
            ASSERT_TRUE(read) << zero;
            ASSERT_EQ(read->size(), 1u);
            EXPECT_EQ(read->front(), (Event{model::OrderBookSnapshot{btc_usd, 0, {{dec("41999.9"), dec("2.5")}}, {}, 0}})) << zero;
        }
        // The same level in an update has to survive, as dropping it would leave a removed price
        // standing in the receiver's book.
        const auto update = decoded(spot_book("update", "42000.1", zero));
        ASSERT_EQ(update.size(), 1u);
        EXPECT_EQ(std::get<model::BookDelta>(update[0].value).asks, (std::vector<BookLevel>{{dec("42000.1"), dec(zero)}})) << zero;
    }

    // Futures: a book message with an impossible level is refused; the zero levels of a snapshot go.
    const auto futures_snapshot = [](std::string_view level) {
        // A level passed in is placed ahead of the others and must end with its own comma. Of the
        // three fixed bids, those at 34891 and 34890 have a quantity of 0 and -0, so just 34892
        // remains.
        return R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","seq":3,"bids":[)" + std::string(level) +
               R"({"price":34892,"qty":10924},{"price":34891,"qty":0},{"price":34890,"qty":-0}],"asks":[{"price":34912,"qty":5}]})";
    };
    EXPECT_EQ(decoded(futures_snapshot("")), (std::vector<Event>{Event{model::OrderBookSnapshot{
                                                 btc_usdt, 3, {{dec("34892"), dec("10924")}}, {{dec("34912"), dec("5")}}, 0}}}));
    // The price is judged even when the quantity is 0: a removal at price -1 is refused, since no
    // book can hold that level to begin with.
    const std::pair<std::string, std::string_view> futures_cases[] = {
        {futures_snapshot(R"({"price":-99,"qty":1},)"), "depth price not positive"},
        {futures_snapshot(R"({"price":0,"qty":1},)"), "depth price not positive"},
        {futures_snapshot(R"({"price":34911.5,"qty":-1},)"), "depth quantity negative"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":-1,"qty":1})", "depth price not positive"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":-1,"qty":0})", "depth price not positive"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":0,"qty":1})", "depth price not positive"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","seq":7,"price":100.5,"qty":-0.5})", "depth quantity negative"},
    };
    for (const auto& [text, error] : futures_cases)
        EXPECT_EQ(failure(text), model::ExchangeError::deserialization(std::string(error))) << text;
    // These are the figures that refuse a whole message on spot. On Futures the trade is left out
    // without an error.
    for (std::string_view quiet : {
             R"({"feed":"trade","product_id":"PF_XBTUSD","side":"sell","time":1,"qty":15000,"price":-1})",
             R"({"feed":"trade","product_id":"PF_XBTUSD","side":"sell","time":1,"qty":-1,"price":34969.5})",
             R"({"feed":"trade","product_id":"PF_XBTUSD","side":"sell","time":1,"qty":-18446744073709551616,"price":34969.5})",
             R"({"feed":"trade","product_id":"PF_XBTUSD","side":"sell","time":1,"qty":0,"price":34969.5})",
         })
        EXPECT_EQ(decoded(quiet), (std::vector<Event>{})) << quiet;
    // -0 is not negative: it is read as 0 and removes the level at 100.5.
    EXPECT_EQ(decoded(R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":7,"price":100.5,"qty":-0})"),
              (std::vector<Event>{Event{model::BookDelta{btc_usdt, 7, 7, {}, {{dec("100.5"), dec("0")}}, 0}}}));
    // The first row has a bad quantity and the second a bad price. Both go, and the third is kept
    // with its time of 4.
    EXPECT_EQ(decoded(R"({"feed":"trade_snapshot","product_id":"PF_XBTUSD","trades":[{"side":"buy","qty":-1,"price":2,"time":3},)"
                      R"({"side":"buy","qty":1,"price":-1,"time":3},{"side":"sell","qty":"4","price":"5","time":4}]})"),
              (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("5"), dec("4"), Side::Sell, 4}}}));
}

// A row of price and quantity zero is no level: every reader passes over it and keeps the
// message's other levels, spot snapshots and updates in both readings, Futures snapshots; a
// Futures update whose one level it is changes nothing. A price of zero with a quantity, and a
// negative figure, stay refused (above).
TEST(KrakenPlaceholders, ARowOfPriceAndQuantityZeroIsPassedOverAndTheOtherLevelsKept) {
    // The placeholder first among the bids and last among the asks.
    const auto spot_book = [](std::string_view type, std::string_view placeholder) {
        // The comma belongs to the placeholder, so the text without one remains valid JSON and can
        // serve as the model for comparison.
        const std::string before = placeholder.empty() ? "" : std::string(placeholder) + ",";
        const std::string after = placeholder.empty() ? "" : "," + std::string(placeholder);
        return R"({"channel":"book","type":")" + std::string(type) + R"(","data":[{"symbol":"BTC/USD","bids":[)" + before +
               R"({"price":41999.9,"qty":2.5}],"asks":[{"price":42000.1,"qty":1.25})" + after +
               R"(],"checksum":381623784,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
    };
    for (std::string_view type : {"snapshot", "update"}) {
        // The expected events come from decoding the same message without the placeholder, so the
        // test demands that the row leaves no trace, in the levels or anywhere else in the event.
        const std::vector<Event> without = decoded(spot_book(type, ""));
        // Zero is written as a whole number, with decimals, in quotes and with a minus sign, and
        // once with qty ahead of price. A reader that compared the text with "0" or relied on the
        // order of members would miss some of them.
        for (std::string_view placeholder : {R"({"price":0,"qty":0})", R"({"price":0.0,"qty":0.00000000})",
                                             R"({"price":"0","qty":"0"})", R"({"price":-0,"qty":0})", R"({"qty":-0,"price":0.0})"}) {
            const std::string text = spot_book(type, placeholder);
            EXPECT_EQ(decoded(text), without) << text;
            const auto scanned = kraken_scan_hot_message(text);
            // The one-pass reader must handle the placeholder itself. Giving up and leaving the
            // message to the general reader fails here, though kraken_decode_message alone would
            // not show it.
            ASSERT_TRUE(scanned) << text;
            EXPECT_EQ(*scanned, without) << text;
        }
    }

    // Placeholders stand on both sides of the good bid and ahead of the good ask, in mixed
    // notations, and one level is left on each side.
    const std::string_view futures_placeholders =
        R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":1612269825817,"seq":326072249,)"
        R"("bids":[{"price":0,"qty":0},{"price":34892.5,"qty":6385},{"price":0.0,"qty":-0}],"asks":[{"price":"0","qty":"0"},{"price":34911.5,"qty":20598}]})";
    EXPECT_EQ(decoded(futures_placeholders),
              (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 326072249, {{dec("34892.5"), dec("6385")}},
                                                                 {{dec("34911.5"), dec("20598")}}, 1612269825817}}}));
    // No event means that sequence number 8 does not reach the caller through this list either.
    // Compare the removal at 100.5 with quantity 0 in the test above, which has a real price and
    // does give a delta.
    EXPECT_EQ(decoded(R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":8,"price":0,"qty":0,"timestamp":1612269953630})"),
              (std::vector<Event>{}));
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still refuses the message as the whole reading does.
TEST(KrakenDecoding, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const auto decode = [&](std::string_view text) { return kraken_decode_message(text, products, no_feeds); };
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        // failure_of needs a result that failed, so this is meant for faulty texts. The reader's
        // error is wrapped in the decoder's result type, which lets the two be compared directly.
        return std::expected<std::vector<Event>, model::ExchangeError>(std::unexpected(failure_of(read_document(text))));
    };
    // The list takes in spot and Futures market data and the spot account channels, so a new
    // member the venue adds to one of these messages should not disturb decoding. The Futures
    // account feeds have a decoder of their own and are not in it.
    for (std::string_view message : {spot_trade_message, spot_book_snapshot, spot_book_update, spot_ticker_message, spot_execution_message, spot_balances_message, futures_book_snapshot, futures_book_update, futures_trade_message, futures_ticker_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

// What the texts that give no events say of the stream's requests: spot answers each symbol of a
// request, Futures each request; a refusal for the venue's rate, of either; nothing for the rest.
TEST(KrakenStreamAnswers, EachAnswerIsReadForWhatItSaysOfTheRequests) {
    // A rate refusal takes precedence over the kind of request: "Exceeded msg rate" gives
    // RateRefused with a method, without one and as a Futures error event. Other refusals, such as
    // "Already subscribed", still count as an answer for their channel. The Futures reply naming
    // two products is a single Request, so answers there cannot be counted by product. A method
    // that is no text and JSON that is cut short give None and no error.
    const std::pair<std::string_view, StreamAnswer> cases[] = {
        {R"({"method":"subscribe","result":{"channel":"book","depth":10,"snapshot":true,"symbol":"BTC/USD"},"success":true,"time_in":"2023-09-25T09:04:31.742599Z","time_out":"2023-09-25T09:04:31.742648Z"})",
         StreamAnswer::Channel},
        {R"({"method":"unsubscribe","result":{"channel":"trade","symbol":"BTC/USD"},"success":true})", StreamAnswer::Channel},
        {R"({"error":"Currency pair not supported BTC/USDX","method":"subscribe","success":false,"symbol":"BTC/USDX"})",
         StreamAnswer::Channel},
        {R"({"error":"Already subscribed","method":"subscribe","success":false,"symbol":"BTC/USD"})", StreamAnswer::Channel},
        {R"({"error":"Exceeded msg rate","method":"subscribe","success":false,"time_in":"2023-09-25T09:04:31.742599Z","time_out":"2023-09-25T09:04:31.742648Z"})",
         StreamAnswer::RateRefused},
        {R"({"error":"Exceeded msg rate","success":false})", StreamAnswer::RateRefused},
        {R"({"event":"subscribed","feed":"book","product_ids":["PF_XBTUSD","PF_ETHUSD"]})", StreamAnswer::Request},
        {R"({"event":"unsubscribed","feed":"trade","product_ids":["PF_XBTUSD"]})", StreamAnswer::Request},
        {R"({"event":"error","message":"Invalid product id"})", StreamAnswer::Request},
        {R"({"event":"error","message":"Exceeded msg rate"})", StreamAnswer::RateRefused},
        {R"({"event":"error","message":"apiLimitExceeded"})", StreamAnswer::RateRefused},
        {R"({"method":"pong","req_id":1})", StreamAnswer::None},
        {R"({"event":"info","version":1})", StreamAnswer::None},
        {R"({"event":"challenge","message":"c094497e"})", StreamAnswer::None},
        {R"({"channel":"heartbeat"})", StreamAnswer::None},
        {R"({"feed":"heartbeat","time":1612269825817})", StreamAnswer::None},
        {R"({"channel":"status","type":"update","data":[{"api_version":"v2","system":"online"}]})", StreamAnswer::None},
        {R"({"method":7,"error":"Exceeded"})", StreamAnswer::None},
        {R"(["event","subscribed"])", StreamAnswer::None},
        {R"({"event":"subscribed")", StreamAnswer::None},
    };
    for (const auto& [text, answer] : cases) EXPECT_EQ(kraken_stream_answer(text), answer) << text;
}

}  // namespace kraken_stream_decoding_test
}  // namespace tarvex::exchanges::kraken
