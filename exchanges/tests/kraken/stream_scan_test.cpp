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

// The venue's figures are JSON numbers with every digit it means, and its checksum is made of
// them: both readings keep them, trailing zeros included, in the spot and the futures messages.
TEST(KrakenStreamScan, BothReadingsKeepTheDigitsTheVenueSent) {
    const std::string_view book =
        R"({"channel":"book","type":"snapshot","data":[{"symbol":"BTC/USD","bids":[{"price":41999.9,"qty":2.5}],)"
        R"("asks":[{"price":42000.1,"qty":1.50}],"checksum":2439117997}]})";
    const auto scanned = kraken_scan_hot_message(book);
    const auto general = kraken_decode_message(book, {}, {});
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(general);
    EXPECT_EQ(written(*scanned), written(*general));
    EXPECT_EQ(std::get<model::OrderBookSnapshot>(general->at(0).value).asks.at(0).quantity.to_string(), "1.50");

    const SymbolMap products = symbol_map({{"PF_XBTUSD", model::Symbol{"BTC", "USD"}}});
    struct Case {
        std::string_view text;
        std::string_view figures;  // the price and quantity of the first event, as read
    };
    const Case cases[] = {
        {R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":0.10000000,"qty":12345678.123456789012}]})",
         "0.10000000 12345678.123456789012"},
        {R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":1,"price":42000.50,"qty":0.10000000})",
         "42000.50 0.10000000"},
        {R"({"feed":"trade","product_id":"PF_XBTUSD","side":"buy","price":42000.0,"qty":2.000,"time":1})", "42000.0 2.000"},
    };
    for (const Case& c : cases) {
        const auto events = kraken_decode_message(c.text, products, {});
        ASSERT_TRUE(events) << c.text;
        ASSERT_FALSE(events->empty()) << c.text;
        std::string figures;
        if (const auto* trade = std::get_if<model::TradePrint>(&events->front().value))
            figures = trade->price.to_string() + " " + trade->quantity.to_string();
        else if (const auto* delta = std::get_if<model::BookDelta>(&events->front().value))
            figures = delta->asks.at(0).price.to_string() + " " + delta->asks.at(0).quantity.to_string();
        EXPECT_EQ(figures, c.figures) << c.text;
        if (const auto one_pass = kraken_scan_hot_message(c.text)) {
            EXPECT_EQ(written(*one_pass), written(*events));
        }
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
             R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":1234567890123456789012345678901234567890,"qty":1}]})",
             R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[{"price":1}],"asks":[]}]})",
             R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"extra":{"a":1}}]})",
             R"({"channel":"book","type":5,"data":[]})",
             R"({"channel":"trade","data":[]} x)",
         })
        EXPECT_FALSE(kraken_scan_hot_message(text)) << text;
}

}  // namespace kraken_stream_scan_test
}  // namespace tarvex::exchanges::kraken
