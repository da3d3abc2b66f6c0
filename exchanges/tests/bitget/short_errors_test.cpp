// Replies and stream messages whose values are a megabyte long: whatever each reader makes of
// them, every error it gives stays short.
#include "bitget/unified.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_short_errors_test {

using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;
using model::MarketKind;
using model::OrderType;
using namespace testing;

// Sets the stop price for a StopLimit order alone, so a plain limit order carries none. The side
// is fixed to Sell.
OrderRequest order_of(OrderType type) {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.side = model::Side::Sell;
    r.quantity = dec("1");
    r.price = dec("2");
    if (type == OrderType::StopLimit) r.stop_price = dec("3");
    return r;
}

// Each operation on its line with the data it reads.
struct Operation {
    // Goes into the trace, which names the operation when a shared check fails.
    std::string_view name;
    MarketKind market;
    // A view of a fixture text, without its envelope; the test adds the envelope or a refusal
    // around it.
    std::string_view data;
    // Gives the outcome as text, so operations with different result types share one signature.
    std::function<std::string(BitgetAdapter&)> call;
};

// Operations that exist on both markets are listed once for each where the reply differs: an order
// query reads spot_order_data on spot and mix_order_data on futures. The order book likewise has a
// second entry for the merge depth reply.
const Operation operations[] = {
    {"ticker", MarketKind::Spot, ticker_data, [](BitgetAdapter& a) { return error_text(a.ticker(btc_usdt)); }},
    {"book", MarketKind::Spot, book_data, [](BitgetAdapter& a) { return error_text(a.order_book(btc_usdt, 5)); }},
    {"merge depth", MarketKind::UsdMFutures, merge_depth_data,
     [](BitgetAdapter& a) { return error_text(a.order_book(btc_usdt, 5)); }},
    {"candles", MarketKind::Spot, candles_data, [](BitgetAdapter& a) { return error_text(a.candles(btc_usdt, "1m", 5)); }},
    {"spot order", MarketKind::Spot, spot_order_data,
     [](BitgetAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
    {"mix order", MarketKind::UsdMFutures, mix_order_data,
     [](BitgetAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
    {"unfilled", MarketKind::Spot, spot_order_data,
     [](BitgetAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
    {"pending", MarketKind::UsdMFutures, mix_pending_data,
     [](BitgetAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
    {"place", MarketKind::UsdMFutures, place_data,
     [](BitgetAdapter& a) { return error_text(a.place_order(order_of(OrderType::Limit))); }},
    {"plan", MarketKind::Spot, place_data,
     [](BitgetAdapter& a) { return error_text(a.place_order(order_of(OrderType::StopLimit))); }},
    {"cancel", MarketKind::Spot, place_data, [](BitgetAdapter& a) { return error_text(a.cancel_order(btc_usdt, "1")); }},
    {"assets", MarketKind::Spot, spot_assets_data, [](BitgetAdapter& a) { return error_text(a.balances()); }},
    {"accounts", MarketKind::UsdMFutures, mix_accounts_data, [](BitgetAdapter& a) { return error_text(a.balances()); }},
};

TEST(BitgetShortErrors, EveryReplyValueLongGivesAShortError) {
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        // Makes a reader for one HTTP status: given a body, it replies with that status and
        // returns the operation's error text. The inner lambda copies status, because that
        // parameter is gone once error_of returns, and refers to operation, which outlives the
        // calls made in this round of the loop.
        const auto error_of = [&](uint16_t status) {
            return [&operation, status](const std::string& body) {
                // Built anew for each body, so no reply or request carries over between variants.
                ScriptedBitget venue(config_for(operation.market));
                venue.rest->reply(status, body);
                return operation.call(*venue.adapter);
            };
        };
        expect_short_errors(envelope(operation.data), error_of(200));
        // The same envelope under a server error status, since the status also has a say in how an
        // unreadable body is reported.
        expect_short_errors(envelope(operation.data), error_of(500));
        // The venue's refusal of the request, each of its texts long.
        expect_short_errors(R"({"code":"40034","msg":"Parameter does not exist","data":)" + std::string(operation.data) +
                                "}",
                            error_of(400));
        // The refusal arrives with status 200 here, so it has to be recognised by its code.
        expect_short_errors(R"({"code":"40808","msg":"Parameter verification exception","data":null})", error_of(200));
    }
}

// A unified account's replies, whole as the venue writes them, each read by the operation that
// asks for it: `before` are the replies of the requests that come first.
struct UnifiedOperation {
    std::string_view name;
    // A whole configuration and not just a market, as unified_account takes one.
    AdapterConfig config;
    // Given in request order, ahead of the reply under test.
    std::vector<std::string> before;
    std::string_view reply;
    std::function<std::string(BitgetAdapter&)> call;
};

TEST(BitgetShortErrors, EveryUnifiedReplyValueLongGivesAShortError) {
    // This code reads as NotFound on the unified paths. The strategy query needs it twice: two
    // lookups have to miss before the request whose reply is under test.
    const std::string not_held = R"({"code":"25204","msg":"Order does not exist","data":null})";
    const AdapterConfig futures = config_for(MarketKind::UsdMFutures);
    const UnifiedOperation unified_operations[] = {
        {"place", futures, {}, v3_place_reply,
         [](BitgetAdapter& a) { return error_text(a.place_order(order_of(OrderType::Limit))); }},
        {"strategy", futures, {}, v3_place_reply,
         [](BitgetAdapter& a) { return error_text(a.place_order(order_of(OrderType::StopLimit))); }},
        {"cancel", futures, {}, v3_cancel_reply, [](BitgetAdapter& a) { return error_text(a.cancel_order(btc_usdt, "1")); }},
        {"order info", config_for(MarketKind::Spot), {}, v3_order_info_reply,
         [](BitgetAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
        {"strategy query", futures, {not_held, not_held}, v3_unfilled_strategy_reply,
         [](BitgetAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
        {"unfilled", futures, {}, v3_unfilled_orders_reply,
         [](BitgetAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
        {"unfilled strategy", futures, {envelope(R"({"list":[]})")}, v3_unfilled_strategy_reply,
         [](BitgetAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
        {"assets", futures, {}, v3_assets_reply, [](BitgetAdapter& a) { return error_text(a.balances()); }},
        {"refusal", futures, {}, classic_mode_refusal, [](BitgetAdapter& a) { return error_text(a.balances()); }},
    };
    // The long values go into the last reply alone; the earlier ones stay as written, so the
    // operation gets as far as the reader being tested.
    for (const UnifiedOperation& operation : unified_operations) {
        SCOPED_TRACE(operation.name);
        expect_short_errors(operation.reply, [&](const std::string& body) {
            ScriptedBitget venue = unified_account(operation.config);
            // Sent with status 400 even for the empty list that precedes the unfilled strategies.
            // That still counts as a success, because a success code in the envelope outweighs the
            // status.
            for (const std::string& earlier : operation.before) venue.rest->reply(400, earlier);
            // Queued last, since replies are handed out in the order they were added.
            venue.rest->reply(200, body);
            return operation.call(*venue.adapter);
        });
    }
}

TEST(BitgetShortErrors, EveryStreamValueLongGivesAShortError) {
    // The symbol is mapped and both of its derivative streams are watched, as in the robustness
    // test, so that variants are not passed over for an unknown instrument.
    const SymbolMap instruments = symbol_map({{"BTCUSDT", btc_usdt}});
    const DerivativesWatch watch{{"BTCUSDT", DerivativeStream::Funding}, {"BTCUSDT", DerivativeStream::MarkIndex}};
    for (std::string_view text : {trade_message, books_snapshot_message, books_update_message, ticker_message,
                                  futures_ticker_message, orders_message, account_message}) {
        // The decoder is called directly, with no venue or HTTP status, so the text of its own
        // error is what gets measured.
        expect_short_errors(text, [&](const std::string& variant) {
            return error_text(bitget_decode_message(variant, instruments, watch));
        });
    }
}

}  // namespace bitget_short_errors_test
}  // namespace tarvex::exchanges::bitget
