// The one-pass reading of the hot messages: where it takes a text, the general reader's events;
// every text outside the usual form is left to the general reader.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_stream_scan_test {

using namespace testing;

// Holds the one-pass reading of trade and book messages against the general reader. Texts it must
// take are read both ways and have to give equal events, including entries without rows or trades.
// Texts it must leave are only checked for giving no result, since what becomes of them is the
// general reader's matter.
TEST(CoinbaseStreamScan, TheUsualTradeAndBookMessagesReadAsTheGeneralReaderReadsThem) {
    const std::string_view texts[] = {
        trades_message,
        l2_update_message,
        l2_snapshot_message,
        R"({"channel":"l2_data","events":[{"type":"update","product_id":"btc","updates":[]},{"type":"snapshot","product_id":"ETH-USD","updates":[{"side":"offer","price_level":" 1e2","new_quantity":"0"}]}]})",
        R"({"channel":"market_trades","events":[{"type":"update"},{"trades":[]}]})",
    };
    for (std::string_view text : texts) {
        const auto scanned = coinbase_scan_hot_message(text);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(scanned) << text;
        EXPECT_EQ(*scanned, *coinbase_decode_message(text)) << text;
    }
}

TEST(CoinbaseStreamScan, EverythingElseIsLeftToTheGeneralReader) {
    // Being left does not mean being invalid: the ticker message decodes well, while a side of
    // "sell" is refused by both. The rest depart in form, such as events ahead of the channel, a
    // repeated member, an escape inside a product or text after the closing brace.
    const std::string_view texts[] = {
        ticker_message,
        subscriptions_message,
        R"({"events":[],"channel":"l2_data"})",
        R"({"channel":"l2_data","channel":"l2_data","events":[]})",
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":"1","size":"1","side":"sell"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":"1","size":"1","side":"BUY","price":"2"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC\u002dUSD","price":"1","size":"1","side":"BUY"}]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":"bid","price_level":"x","new_quantity":"1"}]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":1,"price_level":"1","new_quantity":"1"}]}]})",
        R"({"channel":"l2_data","events":["x"]})",
        R"({"channel":"l2_data","events":[{"meta":{}}]})",
        R"({"channel":"l2_data","events":[]} x)",
        "not json",
    };
    for (std::string_view text : texts) EXPECT_FALSE(coinbase_scan_hot_message(text)) << text;
}

}  // namespace coinbase_stream_scan_test
}  // namespace tarvex::exchanges::coinbase
