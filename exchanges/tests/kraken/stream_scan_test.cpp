// The one-pass reading of spot trades and books: the general reader's events for the venue's
// usual form, their own times among them, and no reading at all for every other form, which the
// general reader then takes.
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

// Both readings of a text: the same events, or the one-pass reading leaves it to the general one.
std::vector<model::Event> both_readings(std::string_view text) {
    const auto general = kraken_decode_message(text, {}, {});
    EXPECT_TRUE(general) << text << ": " << general.error().to_string();
    const auto scanned = kraken_scan_hot_message(text);
    EXPECT_TRUE(scanned) << text;
    if (!general || !scanned) return {};
    EXPECT_EQ(written(*scanned), written(*general)) << text;
    return *general;
}

// Every trade, book and ticker element carries the venue's RFC 3339 time: each event takes its
// element's own, to the millisecond, so trades fold into the candles of their own minute.
TEST(KrakenStreamTimes, EachElementTakesItsOwnTimeInBothReadings) {
    const model::Symbol matic{"MATIC", "USD"};
    EXPECT_EQ(both_readings(
                  R"({"channel":"trade","type":"update","data":[{"symbol":"MATIC/USD","side":"sell","price":0.5117,"qty":40.0,"ord_type":"market","trade_id":4665906,"timestamp":"2023-09-25T07:49:37.708706Z"}]})"),
              (std::vector<model::Event>{
                  model::Event{model::TradePrint{matic, dec("0.5117"), dec("40.0"), model::Side::Sell, 1695628177708}}}));
    // Two trades of one message, each at its own time; nine fractional digits truncate, and an
    // offset is taken off.
    const auto trades = both_readings(
        R"({"channel":"trade","type":"snapshot","data":[)"
        R"({"symbol":"BTC/USD","side":"buy","price":1,"qty":1,"timestamp":"2023-09-25T07:49:37.708999999Z"},)"
        R"({"symbol":"BTC/USD","side":"buy","price":1,"qty":1,"timestamp":"2023-09-25T09:49:38+02:00"}]})");
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(std::get<model::TradePrint>(trades[0].value).timestamp, 1695628177708);
    EXPECT_EQ(std::get<model::TradePrint>(trades[1].value).timestamp, 1695628178000);

    // Book snapshot and update elements alike; an element without a time keeps 0.
    const auto books = both_readings(
        R"({"channel":"book","type":"snapshot","data":[)"
        R"({"symbol":"BTC/USD","bids":[{"price":1,"qty":1}],"asks":[],"checksum":1,"timestamp":"2023-10-06T17:35:55.440295Z"},)"
        R"({"symbol":"ETH/USD","bids":[],"asks":[]}]})");
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0], (model::Event{model::OrderBookSnapshot{btc_usd, 0, {{dec("1"), dec("1")}}, {}, 1696613755440}}));
    EXPECT_EQ(books[1], (model::Event{model::OrderBookSnapshot{{"ETH", "USD"}, 0, {}, {}, 0}}));
    EXPECT_EQ(both_readings(spot_book_update),
              (std::vector<model::Event>{
                  model::Event{model::BookDelta{btc_usd, 0, 0, {{dec("41999.9"), dec("0")}}, {}, 1696613755440}}}));

    // Tickers have the general reader alone.
    const auto ticker = kraken_decode_message(
        R"({"channel":"ticker","type":"update","data":[{"symbol":"BTC/USD","bid":1,"ask":2,"last":1.5,"volume":3,"timestamp":"2023-10-06T17:35:55.440295Z"}]})",
        {}, {});
    ASSERT_TRUE(ticker);
    EXPECT_EQ(*ticker, (std::vector<model::Event>{
                           model::Event{model::Ticker{btc_usd, dec("1.5"), dec("1"), dec("2"), dec("3"), 1696613755440}}}));
    EXPECT_EQ(std::get<model::Ticker>(kraken_decode_message(spot_ticker_message, {}, {})->at(0).value).timestamp, 0);
}

// A time that is there but does not read is a fault of the message, as any unreadable field is:
// the general reader refuses it, and the one-pass reading leaves it to the general one.
TEST(KrakenStreamTimes, ATimeThatDoesNotReadRefusesTheMessage) {
    const std::pair<std::string_view, std::string_view> times[] = {
        {"1695628177708", "timestamp not an RFC 3339 time"},
        {"null", "timestamp not an RFC 3339 time"},
        {R"("")", R"(timestamp not an RFC 3339 time: "")"},
        {R"("2023-09-25 07:49:37Z")", R"(timestamp not an RFC 3339 time: "2023-09-25 07:49:37Z")"},
        {R"("2023-09-25T07:49:37.7087061234Z")", R"(timestamp not an RFC 3339 time: "2023-09-25T07:49:37.7087061234Z")"},
        {R"("2023-02-30T07:49:37Z")", R"(timestamp not an RFC 3339 time: "2023-02-30T07:49:37Z")"},
        {R"("2023-09-25T07:49:37")", R"(timestamp not an RFC 3339 time: "2023-09-25T07:49:37")"},
    };
    for (const auto& [time, error] : times) {
        const std::string element = R"("symbol":"BTC/USD","timestamp":)" + std::string(time);
        for (const std::string& text :
             {R"({"channel":"trade","type":"update","data":[{"side":"buy","price":1,"qty":1,)" + element + "}]}",
              R"({"channel":"book","type":"update","data":[{"bids":[],"asks":[],"checksum":1,)" + element + "}]}",
              R"({"channel":"book","type":"snapshot","data":[{"bids":[],"asks":[],)" + element + "}]}",
              R"({"channel":"ticker","data":[{"last":1,"bid":1,"ask":1,"volume":1,)" + element + "}]}"}) {
            EXPECT_FALSE(kraken_scan_hot_message(text)) << text;
            EXPECT_EQ(failure_of(kraken_decode_message(text, {}, {})), model::ExchangeError::deserialization(std::string(error)))
                << text;
        }
    }
    // A time written with an escape reads in the general reader alone, to the same time.
    const std::string_view escaped =
        R"({"channel":"trade","data":[{"symbol":"BTC/USD","side":"buy","price":1,"qty":1,"timestamp":"2023-09-25T07:49:37.708\u005a"}]})";
    EXPECT_FALSE(kraken_scan_hot_message(escaped));
    const auto general = kraken_decode_message(escaped, {}, {});
    ASSERT_TRUE(general);
    EXPECT_EQ(std::get<model::TradePrint>(general->at(0).value).timestamp, 1695628177708);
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
             R"({"channel":"book","data":[{"symbol":"BTC/USD","bids":[],"asks":[],"checksum":4294967296}]})",
             R"({"channel":"trade","data":[]} x)",
         })
        EXPECT_FALSE(kraken_scan_hot_message(text)) << text;
}

}  // namespace kraken_stream_scan_test
}  // namespace tarvex::exchanges::kraken
