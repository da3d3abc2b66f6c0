/*
 * Pins the exact results of the helpers that stand between a caller's market or symbol and a
 * venue's own spelling of it. A market or an order feature that cannot be served gives an
 * "unsupported" error, compared here word for word. Symbols are built from two parts, split at a
 * separator or split by a known quote suffix; the separator split can fail, while the suffix split
 * falls back to the whole text as base. Two kinds of lookup then turn venue texts back into
 * symbols, and they differ in which of two pairs with the same text is kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/symbols.hpp"

namespace tarvex::exchanges {
namespace market_symbols_test {

using model::MarketKind;
using model::Symbol;

// The expected messages hold this run of blanks in mid-sentence. They are compared exactly, so a
// change to the spacing of the message fails these tests.
const std::string eighteen_blanks(18, ' ');

TEST(RequireMarket, PassesSupportedMarketsAndNamesTheRefusedOne) {
    EXPECT_TRUE(require_market("Binance", MarketKind::Spot, {MarketKind::Spot, MarketKind::UsdMFutures}).has_value());
    EXPECT_TRUE(require_market("Binance", MarketKind::UsdMFutures, {MarketKind::Spot, MarketKind::UsdMFutures}));
    const std::vector<std::pair<MarketKind, std::string>> refused = {
        {MarketKind::Margin, "the margin market"},
        {MarketKind::CoinMFutures, "coin-margined (inverse) futures"},
    };
    // Both kinds are missing from the allowed list, and each has its own wording in the message,
    // so the caller learns which market was refused.
    for (const auto& [market, description] : refused) {
        auto result = require_market("HTX", market, {MarketKind::Spot, MarketKind::UsdMFutures});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(),
                  model::ExchangeError::exchange("unsupported", "HTX: " + description +
                                                             " is not routed by this client; the request would reach" +
                                                             eighteen_blanks +
                                                             "a different market than the one asked for"));
    }
    // The same kind that passes above is refused here, because the list given for this venue holds
    // spot alone. The text form puts the code in parentheses before the message.
    auto futures = require_market("Coinbase", MarketKind::UsdMFutures, {MarketKind::Spot});
    EXPECT_EQ(futures.error().to_string(),
              "exchange error (code unsupported): Coinbase: USD-margined (linear) futures is not routed by this "
              "client; the request would reach" + eighteen_blanks + "a different market than the one asked for");
}

// The venue opens the message, the feature follows the colon and the reason stands in parentheses,
// so callers pass the last two as phrases that fit into the sentence.
TEST(UnsupportedFeature, FillsVenueFeatureAndReason) {
    EXPECT_EQ(unsupported_feature("Coinbase", "a FOK time-in-force on a market order",
                                  "Coinbase's market configuration is `market_market_ioc`"),
              model::ExchangeError::exchange("unsupported",
                                      "Coinbase: a FOK time-in-force on a market order cannot be expressed on this "
                                      "order path (Coinbase's market configuration is `market_market_ioc`);" +
                                          eighteen_blanks +
                                          "sending the order without it would place a different order than requested"));
}

TEST(CreateSymbol, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(create_symbol("btc", "usdt"), (Symbol{"BTC", "USDT"}));
    // The two bytes above the ASCII range pass through unchanged while the x after them becomes X.
    // A conversion that depended on the locale could alter those bytes and break the text.
    EXPECT_EQ(create_symbol("caf\xC3\xA9x", "eur"), (Symbol{"CAF\xC3\xA9X", "EUR"}));
    EXPECT_EQ(create_symbol("1000pepe_", ""), (Symbol{"1000PEPE_", ""}));
}

TEST(SplitSymbol, SplitsAtTheFirstSeparator) {
    // What follows the first separator stays whole, even with another one in it: "A-B-C" gives A
    // and "B-C", and "a/b-c" gives A and "B-C". Both parts come out in upper case.
    const std::vector<std::pair<std::string, Symbol>> good = {
        {"btc-usdt", {"BTC", "USDT"}}, {"BTC/USD", {"BTC", "USD"}}, {"A-B-C", {"A", "B-C"}}, {"a/b-c", {"A", "B-C"}}};
    for (const auto& [text, symbol] : good) EXPECT_EQ(split_symbol(text), symbol) << text;
    // A side left empty is refused just as a text without a separator is: "/-x" splits at the
    // slash and leaves no base. The error carries the text as it was given.
    for (std::string text : {"-USDT", "BTC-", "BTCUSDT", "", "/-x", "-", "/"})
        EXPECT_EQ(split_symbol(text).error(), model::ExchangeError::invalid_symbol(text)) << text;
}

// A suffix counts when something is left before it: "USDCUSDT" gives USDC and USDT, but "USDT"
// alone stays a base with an empty quote. Matching is by case, so "btcusdt" finds no suffix and is
// upper-cased whole afterwards. An empty quote therefore marks a text that was not split.
TEST(SplitByQuoteSuffix, TriesTheSuffixesInOrder) {
    const std::vector<std::pair<std::string, Symbol>> cases = {
        {"BTCUSDT", {"BTC", "USDT"}}, {"USDCUSDT", {"USDC", "USDT"}}, {"ETHUSDC", {"ETH", "USDC"}},
        {"ETHBTC", {"ETH", "BTC"}},   {"BTCUSD", {"BTC", "USD"}},     {"XUSD", {"X", "USD"}},
        {"BTCEUR", {"BTC", "EUR"}},   {"LINKETH", {"LINK", "ETH"}},   {"USDT", {"USDT", ""}},
        {"USD", {"USD", ""}},         {"btcusdt", {"BTCUSDT", ""}},   {"BTCJPY", {"BTCJPY", ""}},
    };
    for (const auto& [text, symbol] : cases) EXPECT_EQ(split_by_quote_suffix(text), symbol) << text;
}

TEST(SymbolMap, FindsVenueTextsAndTheLaterPairWins) {
    // Three pairs but two texts: the last pair replaces the symbol of the first, so the size is 2
    // and BTCUSDT finds X and Y.
    const auto map = symbol_map({{"BTCUSDT", {"BTC", "USDT"}}, {"ETH-USD", {"ETH", "USD"}}, {"BTCUSDT", {"X", "Y"}}});
    EXPECT_EQ(map.size(), 2u);
    ASSERT_NE(map.find("BTCUSDT"), nullptr);
    EXPECT_EQ(*map.find("BTCUSDT"), (Symbol{"X", "Y"}));
    EXPECT_EQ(*map.find("ETH-USD"), (Symbol{"ETH", "USD"}));
    EXPECT_EQ(map.find("btcusdt"), nullptr);
    EXPECT_EQ(SymbolMap().find("BTCUSDT"), nullptr);
}

// A text the map holds gives the stored symbol exactly (even a lower-case one); any other gives
// the whole text upper-cased as base and no quote.
TEST(SymbolMap, ResolvesStreamTextsToTheStoredSymbolOrTheWholeText) {
    const auto map = symbol_map({{"BTCUSDT", {"BTC", "USDT"}}, {"ethbtc", {"eth", "btc"}}});
    EXPECT_EQ(resolve_symbol(map, "BTCUSDT"), (Symbol{"BTC", "USDT"}));
    EXPECT_EQ(resolve_symbol(map, "ethbtc"), (Symbol{"eth", "btc"}));
    EXPECT_EQ(resolve_symbol(map, "eth_btc"), (Symbol{"ETH_BTC", ""}));
    EXPECT_EQ(resolve_symbol(map, "btcusdt"), (Symbol{"BTCUSDT", ""}));
    EXPECT_EQ(resolve_symbol(SymbolMap(), ""), (Symbol{"", ""}));
}

// The opposite rule to symbol_map above: a text added again keeps its first symbol, so a later
// registration cannot change what a known text means.
TEST(VenueSymbols, TheFirstRegistrationOfATextWinsAndTheLookupFollowsAdditions) {
    VenueSymbols symbols;
    EXPECT_EQ(symbols.lookup().find("BTCUSDT"), nullptr);
    symbols.add("BTCUSDT", {"BTC", "USDT"});
    symbols.add("BTCUSDT", {"BTCU", "SDT"});
    ASSERT_NE(symbols.lookup().find("BTCUSDT"), nullptr);
    EXPECT_EQ(*symbols.lookup().find("BTCUSDT"), (Symbol{"BTC", "USDT"}));
    symbols.add("ETHUSDT", {"ETH", "USDT"});
    EXPECT_EQ(symbols.lookup().size(), 2u);
    // The ignored second pair leaves no trace here either: three calls to add give two entries.
    EXPECT_EQ(symbols.entries(), (std::vector<std::pair<std::string, Symbol>>{{"BTCUSDT", {"BTC", "USDT"}},
                                                                             {"ETHUSDT", {"ETH", "USDT"}}}));
}

}  // namespace market_symbols_test
}  // namespace tarvex::exchanges
