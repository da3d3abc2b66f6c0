// The one-pass reading of spot trades and books: the general reader's events for the venue's
// usual form, and no reading at all for every other form, which the general reader then takes.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_stream_scan_test {

using namespace testing;

std::string written(const std::vector<model::Event>& events) {
    std::string text;
    for (const model::Event& event : events) model::append_json(text, event);
    return text;
}

TEST(KrakenStreamScan, TheUsualFormReadsAsTheGeneralReaderReadsIt) {
    const SymbolMap none;
    for (std::string_view text :
         {spot_trade_message, spot_book_snapshot, spot_book_update,
          std::string_view(R"({"channel":"book","data":[{"symbol":"eth-usd","bids":[{"price":"1.50","qty":2e-3}],"asks":[]}],"type":"update"})"),
          std::string_view(R"({ "channel" : "trade" , "type":"snapshot", "data" : [ ] })"),
          std::string_view(R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"sell","price":0.10,"qty":1E2,"trade_id":12345678901234567890}]})")}) {
        const auto scanned = kraken_scan_hot_message(text);
        ASSERT_TRUE(scanned) << text;
        const auto general = kraken_decode_message(text, none, {});
        ASSERT_TRUE(general) << text;
        EXPECT_EQ(written(*scanned), written(*general)) << text;
    }
}

TEST(KrakenStreamScan, EveryOtherFormIsLeftToTheGeneralReader) {
    for (std::string_view text : std::initializer_list<std::string_view>{
             spot_ticker_message, spot_execution_message, futures_trade_message,
             R"({"method":"subscribe","success":true})",
             R"({"data":[],"channel":"trade"})",
             R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"Buy","price":1,"qty":1}]})",
             R"({"channel":"trade","data":[{"symbol":"BTCUSD","side":"buy","price":1,"qty":1}]})",
             R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":1,"price":2,"qty":1}]})",
             R"({"channel":"trade","data":[{"symbol":"BTC\/USD","side":"buy","price":1,"qty":1}]})",
             R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":-0,"qty":1}]})",
             R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[{"price":1}],"asks":[]}]})",
             R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"extra":{"a":1}}]})",
             R"({"channel":"book","type":5,"data":[]})",
             R"({"channel":"trade","data":[]} x)",
         })
        EXPECT_FALSE(kraken_scan_hot_message(text)) << text;
}

}  // namespace kraken_stream_scan_test
}  // namespace tarvex::exchanges::kraken
