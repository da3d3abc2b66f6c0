// The stream decoders on the venue's wire texts: market channels, spot private pushes, linear-swap
// notifications and derivatives, with their edge cases, and the answers to pings.
#include "htx/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::htx {
namespace htx_stream_decoding_test {

using model::Event;
using model::Side;
using namespace testing;

// Literal venue texts go through the decoders, and the tests compare whole event vectors or exact
// errors, so a changed field, order or error wording shows. Market and spot private texts take
// `decoded` when they should read and `refused` when they should not; both call
// `htx_decode_message` with the map below. The swap decoders start from a parsed value instead,
// which `value` makes. The map holds the spot spelling and the contract spelling of one market, so
// either form must come out as `btc_usdt`. It is the state the tests share and does not change, so
// their order does not matter.
const SymbolMap& symbols() {
    static const SymbolMap map = symbol_map({{"btcusdt", btc_usdt}, {"BTC-USDT", btc_usdt}});
    return map;
}

// The error text is streamed only when the expectation fails, so `events.error()` is not touched
// on a result that holds events. After a failure an empty vector is returned: a test that expects
// no events still fails, through the expectation recorded here.
std::vector<Event> decoded(std::string_view text) {
    auto events = htx_decode_message(text, symbols());
    EXPECT_TRUE(events) << text << ": " << events.error().to_string();
    return events ? std::move(*events) : (std::vector<Event>{});
}

// Hands back the error itself rather than a flag, so callers can compare its kind and its text
// together.
model::ExchangeError refused(std::string_view text) { return failure_of(htx_decode_message(text, symbols())); }

// Dereferences the parse result without a check, so the text must be valid JSON. Texts meant to
// fail belong in `refused`.
model::BufferedValue value(std::string_view text) { return *parse_stream_message(text); }

TEST(HtxStreamDecoding, DepthPushesAreWholeBooks) {
    // Both sides arrive in one snapshot, with the version before the levels and the venue's time
    // last.
    EXPECT_EQ(decoded(depth_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{
                  btc_usdt, 138428334960, {{dec("52690.69"), dec("0.36281")}, {dec("52690.68"), dec("0.2")}},
                  {{dec("52690.7"), dec("0.372591")}}, 1630983549503}}}));
    // A side that is absent is an error, while an empty array is a valid empty side, as `asks` is
    // in the next text.
    EXPECT_EQ(refused(R"({"ch":"market.btcusdt.depth.step0","ts":1,"tick":{"asks":[]}})"),
              model::ExchangeError::deserialization("missing depth levels"));
    // Three lenient readings in one text: levels may be quoted strings, an absent version becomes
    // 0, and a negative time is kept as -7 because the time is signed.
    const auto odd = decoded(R"({"ch":"market.btcusdt.depth.step0","ts":-7,"tick":{"bids":[["1","2"]],"asks":[]}})");
    EXPECT_EQ(odd, (std::vector<Event>{Event{model::OrderBookSnapshot{btc_usdt, 0, {{dec("1"), dec("2")}}, {}, -7}}}));
    // A time or a version that does not read refuses the whole book, as a level that does not read does.
    const std::pair<std::string_view, std::string_view> unread[] = {
        {R"("ts":1.5,"tick":{"bids":[],"asks":[],"version":1})", "depth time not an integer"},
        {R"("ts":"1","tick":{"bids":[],"asks":[],"version":1})", "depth time not an integer"},
        {R"("ts":9223372036854775808,"tick":{"bids":[],"asks":[],"version":1})", "depth time not an integer"},
        {R"("ts":1,"tick":{"bids":[],"asks":[],"version":1.5})", "depth version not an unsigned integer"},
        {R"("ts":1,"tick":{"bids":[],"asks":[],"version":-4})", "depth version not an unsigned integer"},
        {R"("ts":1,"tick":{"bids":[],"asks":[],"version":null})", "depth version not an unsigned integer"},
    };
    // Each row is spliced in after the open comma and the brace is closed here.
    // 9223372036854775808 is one above the largest signed 64-bit value, so it must be refused and
    // not wrap. A null version is refused although an absent one gives 0, and a quoted time is
    // refused although quoted prices are read.
    for (const auto& [members, text] : unread)
        EXPECT_EQ(refused(R"({"ch":"market.btcusdt.depth.step0",)" + std::string(members) + "}"),
                  model::ExchangeError::deserialization(std::string(text)))
            << members;
}

TEST(HtxStreamDecoding, TradesCarryEachRowsOwnTime) {
    // Two rows give two events in the row order, timed 1630994963173 and 1630994963174; a single
    // time for the whole message would make one of them wrong.
    EXPECT_EQ(decoded(trade_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usdt, dec("52648.62"), dec("0.006754"), Side::Buy, 1630994963173}},
                                  Event{model::TradePrint{btc_usdt, dec("52648.6"), dec("1.5"), Side::Sell, 1630994963174}}}));
    // The last quoted "sell" is swapped for a direction that does not exist; 6 counts the four
    // letters and both quotes. The first row is still good, so the refusal shows that one bad row
    // stops the whole message and its good rows are not delivered. If the fixture lost its "sell",
    // `replace` would throw instead of testing nothing.
    std::string hold(trade_message);
    hold.replace(hold.rfind("\"sell\""), 6, "\"hold\"");
    EXPECT_EQ(refused(hold), model::ExchangeError::deserialization(R"(unknown order type "hold")"));
    EXPECT_EQ(refused(R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"direction":"buy"}]}})"),
              model::ExchangeError::deserialization(R"(missing field "amount")"));
    // A `data` that is an object and not an array counts as no trades, not as an error. That is
    // milder than the depth channel, where a missing side refuses the message.
    EXPECT_EQ(decoded(R"({"ch":"market.btcusdt.trade.detail","tick":{"data":{}}})"), (std::vector<Event>{}));
}

TEST(HtxStreamDecoding, TickersTakeLastPriceElseClose) {
    // The volume is the base, "amount"; "vol" is the quote turnover.
    EXPECT_EQ(decoded(ticker_message),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("52735.63"), dec("52732.88"), dec("52732.89"),
                                                     dec("13259.24137056181"), 1630982370526}}}));
    // Without `lastPrice` the last price is the close, 7. The absent bid becomes 0, and the
    // unreadable amount "x" also becomes 0: the 9 in `vol` must not stand in for it, since it
    // counts the other currency.
    EXPECT_EQ(decoded(R"({"ch":"market.btcusdt.ticker","ts":5,"tick":{"close":"7","ask":"8","amount":"x","vol":"9"}})"),
              (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("7"), dec("0"), dec("8"), dec("0"), 5}}}));
    // A null `lastPrice` is treated as absent, so the reading falls through to `close`. The error
    // therefore names `close`, the last place looked, and a ticker without any price is refused
    // where other missing numbers become 0.
    EXPECT_EQ(refused(R"({"ch":"market.btcusdt.ticker","tick":{"lastPrice":null}})"),
              model::ExchangeError::deserialization(R"(missing field "close")"));
    // The linear-swap detail channel: bid and ask as [price, size].
    EXPECT_EQ(decoded(detail_message), (std::vector<Event>{Event{model::Ticker{btc_usdt, dec("13065.8"), dec("13065.7"),
                                                                              dec("13065.8"), dec("117.1"), 1603707934525}}}));
}

TEST(HtxStreamDecoding, UnknownMarketsStillDecodeAndOtherTextsGiveNothing) {
    // A market that is not in the map keeps its event: the text is upper-cased and put whole in
    // the base with an empty quote, since nothing says where ETHBTC divides.
    const auto events = decoded(R"({"ch":"market.ethbtc.ticker","tick":{"close":1}})");
    // An assertion and not an expectation, because the next line indexes the first event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<model::Ticker>(events[0].value).symbol, (model::Symbol{"ETHBTC", ""}));
    // Valid JSON that is not a known push must give an empty list without an error: subscription
    // and login replies, a channel with too few parts, a channel kind that is not decoded, a `ch`
    // that is a number, roots that are not objects, and private pushes with an unknown channel or
    // no data.
    for (std::string_view text : {R"({"id":"btcusdt","status":"ok","subbed":"market.btcusdt.ticker","ts":1})",
                                  R"({"action":"req","code":200,"ch":"auth","data":{}})", R"({"ch":"market"})",
                                  R"({"ch":"market.btcusdt.kline.1min","tick":{}})", R"({"ch":5})", "[1]", "7",
                                  R"({"action":"push","ch":"trade","data":{}})", R"({"action":"push","ch":"accounts"})"})
        EXPECT_EQ(decoded(text), (std::vector<Event>{})) << text;
    // Text that is not JSON is the contrast to the list above. Only the kind of error is checked,
    // so the parser's wording may change.
    EXPECT_TRUE(refused("{").is<model::ExchangeError::Deserialization>());
}

TEST(HtxStreamDecoding, SpotPrivatePushes) {
    // Fields not set here keep the defaults of `model::Order`. The comparison covers the whole
    // order, so the decoder must leave them at those defaults too.
    model::Order order;
    order.id = "27163533";
    order.client_order_id = "abc123";
    order.symbol = btc_usdt;
    order.side = Side::Sell;
    order.order_type = model::OrderType::Limit;
    order.quantity = dec("2");
    order.price = dec("77");
    EXPECT_EQ(decoded(order_push), (std::vector<Event>{Event{order}}));
    // Each row has exactly one fault, so its message does not depend on the order in which the
    // decoder checks the fields. An `orderId` may be a string or a number, but an array counts as
    // missing. For "buy-ioc" the side reads and the rest does not, and the error quotes the whole
    // text.
    const std::pair<std::string_view, std::string_view> faults[] = {
        {R"({"type":"buy-limit","orderStatus":"submitted","orderId":"1"})", "missing order symbol"},
        {R"({"symbol":"btcusdt","orderStatus":"submitted","orderId":"1"})", "missing order type"},
        {R"({"symbol":"btcusdt","type":"buy-limit","orderId":"1"})", "missing orderStatus"},
        {R"({"symbol":"btcusdt","type":"buy-limit","orderStatus":"submitted","orderId":[]})", "missing orderId"},
        {R"({"symbol":"btcusdt","type":"buy-ioc","orderStatus":"submitted","orderId":1})", R"(unknown order type "buy-ioc")"},
        {R"({"symbol":"btcusdt","type":"buy-limit","orderStatus":"gone","orderId":1})", R"(unknown state "gone")"},
    };
    for (auto [data, text] : faults)
        EXPECT_EQ(refused(R"({"action":"push","ch":"orders#btcusdt","data":)" + std::string(data) + "}"),
                  model::ExchangeError::deserialization(std::string(text)))
            << data;

    // The second amount is the balance less the available part: 5 - 3 = 2. When available exceeds
    // the balance, 5 - 6 is held at 0 instead of going to -1. With no available amount the whole
    // balance of 5 counts as available, and with nothing readable both amounts are 0.
    const std::pair<std::string_view, model::Balance> balances[] = {
        {R"({"currency":"usdt","available":"3","balance":"5"})", {"usdt", dec("3"), dec("2")}},
        {R"({"currency":"usdt","available":"6","balance":"5"})", {"usdt", dec("6"), dec("0")}},
        {R"({"currency":"usdt","balance":"5"})", {"usdt", dec("5"), dec("0")}},
        {R"({"currency":"usdt","available":"x"})", {"usdt", dec("0"), dec("0")}},
    };
    EXPECT_EQ(decoded(balance_push), (std::vector<Event>{Event{std::vector<model::Balance>{{"usdt", dec("3"), dec("2")}}}}));
    for (const auto& [data, balance] : balances)
        EXPECT_EQ(decoded(R"({"action":"push","ch":"accounts.update#2","data":)" + std::string(data) + "}"),
                  (std::vector<Event>{Event{std::vector<model::Balance>{balance}}}))
            << data;
    // Amounts have fallbacks but the currency has none: a balance that cannot be assigned to an
    // asset is refused.
    EXPECT_EQ(refused(R"({"action":"push","ch":"accounts.update#1","data":{"balance":"1"}})"),
              model::ExchangeError::deserialization("missing balance currency"));
}

TEST(HtxStreamDecoding, LinearNotificationsReadTheirOwnStatusNumbers) {
    model::Order order;
    order.id = "918800256249405440";
    order.client_order_id = "57012021022";
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::Limit;
    order.status = model::OrderStatus::Filled;
    order.quantity = dec("1");
    order.filled_quantity = dec("1");
    order.price = dec("50000");
    order.average_price = dec("50000.5");
    // This decoder takes no symbol map, so the symbol has to come from the notification's own
    // contract code.
    EXPECT_EQ(htx_decode_swap_notification(value(swap_order_notification)), (std::vector<Event>{Event{order}}));

    // Supplies the topic and the contract code, so that each case below varies only in the members
    // it passes.
    const auto with = [](std::string_view members) {
        return htx_decode_swap_notification(
            value(R"({"op":"notify","topic":"orders_cross.btc-usdt","contract_code":"BTC-USDT",)" + std::string(members) + "}"));
    };
    // The mapping does not follow the numeric order: 5 and 7 both mean canceled with filled at 6
    // between them, and 11 gives the same status as 3. A range check in place of the single values
    // would break it.
    const std::pair<int, model::OrderStatus> statuses[] = {{3, model::OrderStatus::New}, {4, model::OrderStatus::PartiallyFilled},
                                                           {5, model::OrderStatus::Canceled}, {6, model::OrderStatus::Filled},
                                                           {7, model::OrderStatus::Canceled}, {11, model::OrderStatus::New}};
    for (auto [status, expected] : statuses) {
        // The id comes as a negative number with no string form beside it. It must turn into the
        // text "-2" with its sign kept.
        const auto events = with(R"("direction":"sell","order_id":-2,"status":)" + std::to_string(status));
        ASSERT_EQ(events.size(), 1u);
        const auto& o = std::get<model::Order>(events[0].value);
        EXPECT_EQ(o.status, expected) << status;
        EXPECT_EQ(o.id, "-2");
        EXPECT_EQ(o.side, Side::Sell);
    }
    // The id string is present but empty, and that is enough for the order to be reported. Compare
    // the last of the two cases below, where 1.5 is not taken as an id and the order is dropped.
    const auto post_only = with(R"("direction":"buy","order_id_str":"","order_price_type":"post_only","client_order_id":"")");
    ASSERT_EQ(post_only.size(), 1u);
    EXPECT_EQ(std::get<model::Order>(post_only[0].value).order_type, model::OrderType::Market);
    EXPECT_EQ(std::get<model::Order>(post_only[0].value).client_order_id, "");
    EXPECT_EQ(with(R"("order_id":1)"), (std::vector<Event>{}));                 // no direction
    EXPECT_EQ(with(R"("direction":"buy","order_id":1.5)"), (std::vector<Event>{}));  // no usable id

    EXPECT_EQ(htx_decode_swap_notification(value(swap_account_notification)),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"USDT", dec("80.25"), dec("20.25")}}}}));
    // Neither row reads: one has a number as its asset name, the other is no object. The result is
    // no event at all, not an event with an empty balance list.
    EXPECT_EQ(htx_decode_swap_notification(value(R"({"op":"notify","topic":"accounts_cross","data":[{"margin_asset":1},7]})")),
              (std::vector<Event>{}));
    // Replies to the login and to subscriptions share this connection with the notifications, so
    // they must pass without an event, as must a root that is an array.
    for (std::string_view reply : {R"({"op":"auth","type":"api","err-code":0,"ts":1})",
                                   R"({"op":"sub","cid":"orders","topic":"orders_cross.*","err-code":0})", "[]"})
        EXPECT_EQ(htx_decode_swap_notification(value(reply)), (std::vector<Event>{})) << reply;
}

TEST(HtxStreamDecoding, DerivativesOnlyForWatchedContracts) {
    // A watch entry is a pair of contract and stream kind. Both kinds are watched for the one
    // contract here, so the first two notifications pass.
    const DerivativesWatch watched{{"BTC-USDT", DerivativeStream::Liquidation}, {"BTC-USDT", DerivativeStream::Funding}};
    EXPECT_EQ(htx_decode_derivatives_notification(value(liquidation_notification), symbols(), watched),
              (std::vector<Event>{Event{model::DerivativesEvent{
                  model::Liquidation{btc_usdt, Side::Sell, dec("49980.5"), dec("173"), 1639123456000}}}}));
    EXPECT_EQ(htx_decode_derivatives_notification(value(funding_notification), symbols(), watched),
              (std::vector<Event>{Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("0.0001"), dec("0"), 1639123200000}}}}));
    // Each entry matches the liquidation in one half only: the right contract with another kind,
    // then the right kind with another contract. A filter that checked the halves separately would
    // let it through.
    const DerivativesWatch other_kind{{"BTC-USDT", DerivativeStream::MarkIndex}, {"ETH-USDT", DerivativeStream::Liquidation}};
    EXPECT_EQ(htx_decode_derivatives_notification(value(liquidation_notification), symbols(), other_kind), (std::vector<Event>{}));
    EXPECT_EQ(htx_decode_derivatives_notification(value(funding_notification), symbols(), {}), (std::vector<Event>{}));
    // Rows that do not read are passed over.
    const auto rows = htx_decode_derivatives_notification(
        value(R"({"op":"notify","topic":"public.BTC-USDT.liquidation_orders","data":[{"price":"1","volume":1,"contract_code":"BTC-USDT","direction":"buy"},)"
              R"({"price":1,"volume":2,"contract_code":"BTC-USDT","direction":"hold"},{"price":1,"volume":2,"contract_code":"BTC-USDT","direction":"buy"}]})"),
        symbols(), watched);
    EXPECT_EQ(rows, (std::vector<Event>{Event{model::DerivativesEvent{model::Liquidation{btc_usdt, Side::Buy, dec("1"), dec("2"), 0}}}}));
    // A rate that does not read drops its row, but a time that does not read only becomes 0. So
    // "x" gives nothing, "+12" is read as 12 with its sign accepted, and 99999999999999999999, too
    // large for 64 bits, leaves the rate of 1 in place with time 0.
    const auto funding = htx_decode_derivatives_notification(
        value(R"({"op":"notify","topic":"public.BTC-USDT.funding_rate","data":[{"contract_code":"BTC-USDT","funding_rate":"x"},)"
              R"({"contract_code":"BTC-USDT","funding_rate":"-0.5","funding_time":"+12"},{"contract_code":"BTC-USDT","funding_rate":"1","funding_time":"99999999999999999999"}]})"),
        symbols(), watched);
    EXPECT_EQ(funding, (std::vector<Event>{Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("-0.5"), dec("0"), 12}}},
                                           Event{model::DerivativesEvent{model::FundingRate{btc_usdt, dec("1"), dec("0"), 0}}}}));
}

TEST(HtxStreamDecoding, PingsOfEveryFormAreAnsweredWithTheirValue) {
    // The value goes back with its JSON type: a quoted time stays quoted, a number stays a number,
    // and a missing one is answered with null. An object is echoed with its keys sorted, so b, a
    // comes back as a, b. A pong gets no answer, nor does an array or a text that is not JSON.
    const std::pair<std::string_view, std::optional<std::string_view>> pings[] = {
        {R"({"ping":1492420473027})", R"({"pong":1492420473027})"},
        {R"({"ping":{"b":1,"a":"x"}})", R"({"pong":{"a":"x","b":1}})"},
        {R"({"op":"ping","ts":"1492420473058"})", R"({"op":"pong","ts":"1492420473058"})"},
        {R"({"op":"ping"})", R"({"op":"pong","ts":null})"},
        {R"({"action":"ping","data":{"ts":1575537778295}})", R"({"action":"pong","data":{"ts":1575537778295}})"},
        {R"({"action":"ping"})", R"({"action":"pong","data":{"ts":null}})"},
        {R"({"op":"pong","ts":1})", std::nullopt},
        {R"(["ping"])", std::nullopt},
        {"ping", std::nullopt},
    };
    for (auto [text, pong] : pings) {
        if (pong) EXPECT_EQ(htx_pong_for(text), std::string(*pong)) << text;
        else EXPECT_EQ(htx_pong_for(text), std::nullopt) << text;
    }
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still refuses the message as the whole reading does.
TEST(HtxStreamDecoding, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillRefuse) {
    const auto decode = [&](std::string_view text) { return htx_decode_message(text, symbols()); };
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view text) {
        // Wraps the parser's error in the decoder's result type, so that the helper can compare
        // both outcomes directly. It may only be called with a text that does not parse.
        return std::expected<std::vector<Event>, model::ExchangeError>(std::unexpected(failure_of(parse_stream_message(text))));
    };
    // One message for each market channel form the decoder reads, including both ticker shapes.
    for (std::string_view message : {trade_message, depth_message, ticker_message, detail_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

}  // namespace htx_stream_decoding_test
}  // namespace tarvex::exchanges::htx
