// Every error stays short, whatever the venue writes: each value of every reply the operations
// read, and of every stream message, made a megabyte long, gives an error of a few hundred bytes
// at most, on both interfaces.
#include "kraken/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_short_errors_test {

using model::MarketKind;
using model::OrderType;
using namespace testing;
using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;
using exchanges::testing::long_value_bytes;
using exchanges::testing::short_error_bytes;

using Operation = std::function<std::string(KrakenAdapter&)>;

// Sets the symbol, type, quantity and price and leaves the other fields at their defaults, so the
// reply, not the request, decides which error place_order gives.
OrderRequest limit_order() {
    OrderRequest r;
    r.symbol = btc_usd;
    r.order_type = OrderType::Limit;
    r.quantity = dec("1");
    r.price = dec("100");
    return r;
}

// Each constant wraps one adapter call and reduces its result to the error's text. Calls with
// different result types thus share one signature and can stand side by side in the table of
// replies.
const Operation place = [](KrakenAdapter& a) { return error_text(a.place_order(limit_order())); };
const Operation cancel = [](KrakenAdapter& a) { return error_text(a.cancel_order(btc_usd, "61ca")); };
// "OQ" is the key under which the Spot reply in the table holds its order, so the lookup by id
// finds it.
const Operation query = [](KrakenAdapter& a) { return error_text(a.query_order(btc_usd, "OQ")); };
const Operation open_orders = [](KrakenAdapter& a) { return error_text(a.open_orders(std::nullopt)); };
const Operation balances = [](KrakenAdapter& a) { return error_text(a.balances()); };
const Operation book = [](KrakenAdapter& a) { return error_text(a.order_book(btc_usd, 10)); };
const Operation ticker = [](KrakenAdapter& a) { return error_text(a.ticker(btc_usd)); };
const Operation candles = [](KrakenAdapter& a) { return error_text(a.candles(btc_usd, "1h", 10)); };

// One row of the test: a reply, the market whose adapter reads it, and the call that triggers the
// reading. The body is an owned string because several rows are concatenated at run time.
struct Reply {
    MarketKind market;
    std::string body;
    // Points at a namespace-scope constant, which outlives the table, so rows can share an
    // operation without copying its std::function.
    const Operation* operation;
};

TEST(KrakenShortErrors, EveryReplyOfEveryOperation) {
    // Used by two rows: query finds it directly under "OQ" in the result, while open_orders finds
    // it one level deeper, under "open".
    const std::string spot_order =
        R"({"status":"open","vol":"1","vol_exec":"0","price":"0","cl_ord_id":"c","descr":{"pair":"XBTUSD","type":"buy","ordertype":"limit","price":"1","price2":"0"}})";
    // Also used twice: query wraps it in an "order" object with its own "status" beside it,
    // open_orders puts it straight into the "openOrders" list.
    const std::string futures_order =
        R"({"order_id":"61ca","symbol":"PF_XBTUSD","side":"buy","orderType":"lmt","limitPrice":"1","quantity":"1","filled":"0","cliOrdId":"c","status":"untouched"})";
    // Rows cover error envelopes as well as successful ones, and refusals carried inside a
    // success, such as a "sendStatus" of "postWouldExecute". Those already take an error path
    // before a value is lengthened, so the venue's own text is quoted there. An operation that
    // learns to read another reply needs a row here.
    const Reply replies[] = {
        {MarketKind::Spot, R"({"error":["EOrder:Unknown order"]})", &cancel},
        {MarketKind::Spot, R"({"error":["EGeneral:Invalid arguments"],"result":{}})", &place},
        {MarketKind::Spot, spot_result(R"({"txid":["OUF4EM-FRGI2-MQMWZD"],"descr":{"order":"buy 1 XBTUSD @ limit 100"}})"), &place},
        {MarketKind::Spot, spot_result(R"({"count":"1","pending":"true"})"), &cancel},
        {MarketKind::Spot, spot_result(R"({"OQ":)" + spot_order + "}"), &query},
        {MarketKind::Spot, spot_result(R"({"open":{"OQ":)" + spot_order + "}}"), &open_orders},
        {MarketKind::Spot, spot_result(R"({"XXBT":{"balance":"1","hold_trade":"0.5"}})"), &balances},
        {MarketKind::Spot, spot_result(R"({"XXBTZUSD":{"asks":[["42000.1","1.5",1]],"bids":[["41999.9","2",1]]}})"), &book},
        {MarketKind::Spot, spot_result(R"({"XXBTZUSD":{"a":["1","1","1"],"b":["1","1","1"],"c":["1","1"],"v":["1","1"]}})"), &ticker},
        {MarketKind::Spot, spot_result(R"({"XXBTZUSD":[[1699999860,"100","102","99","101","100.5","5",3]],"last":1})"), &candles},
        {MarketKind::UsdMFutures, R"({"result":"error","error":"invalidArgument"})", &place},
        {MarketKind::UsdMFutures, R"({"result":"success","sendStatus":{"order_id":"61ca","status":"placed"}})", &place},
        {MarketKind::UsdMFutures, R"({"result":"success","sendStatus":{"order_id":"61ca","status":"postWouldExecute"}})", &place},
        {MarketKind::UsdMFutures, R"({"result":"success","cancelStatus":{"status":"filled","order_id":"61ca"}})", &cancel},
        {MarketKind::UsdMFutures, R"({"result":"success","orders":[{"order":)" + futures_order + R"(,"status":"placed"}]})", &query},
        {MarketKind::UsdMFutures, R"({"result":"success","openOrders":[)" + futures_order + "]}", &open_orders},
        {MarketKind::UsdMFutures, R"({"result":"success","accounts":{"flex":{"currencies":{"usd":{"quantity":"10","available":"4"}}}}})", &balances},
        {MarketKind::UsdMFutures, R"({"result":"success","orderBook":{"bids":[["34892.5","6385"]],"asks":[["34911.5","20598"]]}})", &book},
        {MarketKind::UsdMFutures, R"({"result":"success","tickers":[{"symbol":"PF_XBTUSD","last":"1","markPrice":"1","bid":"1","ask":"1","vol24h":"1"}]})", &ticker},
        {MarketKind::UsdMFutures, R"({"candles":[{"time":1,"open":"1","high":"1","low":"1","close":"1","volume":"1"}]})", &candles},
    };
    for (const Reply& reply : replies) {
        // The callback receives a changed copy of the body and must return the error's text, so it
        // has to work from any starting point, however often it is called.
        expect_short_errors(reply.body, [&](const std::string& body) {
            // A new adapter for each body keeps queued replies and the nonce of one run from
            // reaching the next.
            ScriptedKraken venue(reply.market);
            venue.reply(body);
            return (*reply.operation)(*venue.adapter);
        });
    }
}

// An asset's name is a key, not a value: one a megabyte long, whose figures do not fit a
// decimal, is quoted short too.
TEST(KrakenShortErrors, ALongAssetWhoseBalanceIsOutOfRange) {
    // The parentheses matter: braces would choose the initializer-list constructor and not repeat
    // the letter.
    const std::string asset(long_value_bytes, 'X');
    ScriptedKraken spot;
    // The balance is -(2^96 - 1), and taking the held 1 from it gives
    // -79228162514264337593543950336, one beyond that magnitude. Adding the 1 would bring it
    // nearer zero, so the sign is part of the case.
    spot.reply(spot_result(R"({")" + asset + R"(":{"balance":"-79228162514264337593543950335","hold_trade":"1"}})"));
    const std::string error = balances(*spot.adapter);
    // The X's in the expected prefix show that the name is cut and not dropped. The failure
    // message prints just 100 characters, so a broken limit does not flood the test log with a
    // megabyte.
    EXPECT_TRUE(error.starts_with("deserialization error: balance of XXXX")) << error.substr(0, 100);
    EXPECT_LE(error.size(), short_error_bytes);
    ScriptedKraken futures(MarketKind::UsdMFutures);
    // Same figures on the other interface, where assets sit under "accounts", "flex", "currencies"
    // and the pair of numbers is "quantity" and "available".
    futures.reply(R"({"result":"success","accounts":{"flex":{"currencies":{")" + asset +
                  R"(":{"quantity":"-79228162514264337593543950335","available":"1"}}}}})");
    const std::string futures_error = balances(*futures.adapter);
    EXPECT_TRUE(futures_error.starts_with("deserialization error: balance of XXXX")) << futures_error.substr(0, 100);
    EXPECT_LE(futures_error.size(), short_error_bytes);
}

TEST(KrakenShortErrors, EveryStreamMessage) {
    // The futures messages name their product as PF_XBTUSD. The map lets the decoder resolve it
    // and go on to the message's other values.
    const SymbolMap products = symbol_map({{"PF_XBTUSD", btc_usd}});
    // Each text goes through both decoders, whichever feed it belongs to, so a message one of them
    // does not expect is tested too. The two error texts are joined, and the limit therefore
    // applies to their sum.
    const auto decode = [&](const std::string& text) {
        auto events = kraken_decode_message(text, products, {});
        auto account = kraken_decode_futures_private(text);
        return error_text(events) + error_text(account);
    };
    // A braced list in a range-for needs one element type, so the two raw literals are wrapped in
    // std::string_view to match the fixture's messages.
    for (std::string_view message :
         {spot_trade_message, spot_book_snapshot, spot_book_update, spot_ticker_message, spot_execution_message,
          spot_balances_message, futures_book_snapshot, futures_book_update, futures_trade_message, futures_ticker_message,
          std::string_view(R"({"feed":"open_orders","order":{"instrument":"PF_XBTUSD","qty":"2","filled":"0.5","limit_price":"100","type":"lmt","order_id":"o-1","cli_ord_id":"c","direction":1},"is_cancel":false})"),
          std::string_view(R"({"feed":"balances_snapshot","holding":{"xbt":"0.5","usd":"10"}})")})
        expect_short_errors(message, decode);
}

}  // namespace kraken_short_errors_test
}  // namespace tarvex::exchanges::kraken
