// The one-pass reading of trades and depth pushes: it takes the venue's usual form and gives the
// general reader's events to the letter, decimals at their scale included; every other text it
// leaves to the general reader.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_stream_scan_test {

using namespace testing;

const SymbolMap& symbols() {
    static const SymbolMap map = symbol_map({{"btcusdt", btc_usdt}});
    return map;
}

std::string written(const std::vector<model::Event>& events) {
    std::string text;
    for (const model::Event& e : events) model::append_json(text, e);
    return text;
}

std::string depth_with(std::string_view level) {
    return R"({"ch":"market.btcusdt.depth.step0","ts":1,"tick":{"bids":[)" + std::string(level) + R"(],"asks":[],"version":2}})";
}

TEST(HtxStreamScan, TakesTheUsualFormsAndGivesTheGeneralReadersEvents) {
    std::vector<std::string> texts{std::string(trade_message), std::string(depth_message),
                                   R"({"ch":"market.ethbtc.trade.detail","tick":{"data":[]}})",
                                   R"( {"tick":{"asks":[["1.5","2"]],"bids":[],"mrid":7,"id":"x","version":4},"ts":-3,"ch":"market.BTC-USDT.depth.step0"} )"};
    // Numbers in every form the venue could write: the shortest text of their float, a text
    // that is not, integers, exponents, tiny and huge values.
    for (std::string_view number : {"52690.69", "0.10", "5", "5.0", "-0.5", "0.0001", "0.00001", "0.000001", "1e-7",
                                    "1.5E3", "123456789012345678", "0.1234567890123456789", "9007199254740993.5",
                                    "1e16", "99999999999999999", "\"0.10\"", "-7"})
        // The same number as price and as quantity, where they may take it: a price above zero, a
        // quantity never below it.
        texts.push_back(depth_with("[" + std::string(number.starts_with('-') ? number.substr(1) : number) + "," +
                                   std::string(number.starts_with('-') ? number.substr(1) : number) + ",3]"));
    for (const std::string& text : texts) {
        const auto scanned = htx_scan_hot_message(text, symbols());
        ASSERT_TRUE(scanned) << text;
        const auto general = htx_decode_message(text, symbols());
        ASSERT_TRUE(general) << text;
        EXPECT_EQ(written(*scanned), written(*general)) << text;
    }
}

TEST(HtxStreamScan, LeavesEveryOtherTextToTheGeneralReader) {
    const std::string_view others[] = {
        R"({"ping":1492420473027})",
        R"({"ch":"market.btcusdt.trade.detail","ping":1,"tick":{"data":[]}})",
        R"({"ch":"market.btcusdt.trade.detail","ch":"x","tick":{"data":[]}})",
        R"({"ch":"market.btcusdt.ticker","ts":1,"tick":{"close":1}})",
        R"({"ch":"market.btcusdt","tick":{"data":[]}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"amount":1,"direction":"hold"}]}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"amount":1,"direction":"buy-x"}]}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"direction":"buy"}]}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"price":2,"amount":1,"direction":"buy"}]}})",
        R"({"ch":"market.btcusdt.trade.detail","ts":1.5,"tick":{"data":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[[1,{}]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[[1,2,[3]]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[[12345678901234567890,2]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[[-0,2]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[[1,-0.5]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[["1\u0030",2]],"asks":[]}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[]}})",
        // A version below zero, or a time the general reader does not take as an integer.
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[],"asks":[],"version":-4}})",
        R"({"ch":"market.btcusdt.depth.step0","tick":{"bids":[],"asks":[],"version":-0}})",
        R"({"ch":"market.btcusdt.depth.step0","ts":-0,"tick":{"bids":[],"asks":[],"version":4}})",
        R"({"action":"push","ch":"orders#btcusdt","data":{}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[]}} x)",
        // A number too large for a float, passed over: the general reader refuses the text.
        R"({"ch":"market.btcusdt.depth.step0","ts":1630983549503,"tick":{"bids":[[52690.69,0.36281]],"asks":[],"version":1,"ts":1E630983549500}})",
        R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"amount":1,"direction":"buy","x":-1e400}]}})",
        "", "[]", "{",
    };
    for (std::string_view text : others) EXPECT_FALSE(htx_scan_hot_message(text, symbols())) << text;
}

}  // namespace htx_stream_scan_test
}  // namespace tarvex::exchanges::htx
