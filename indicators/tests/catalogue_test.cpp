/*
 * Checks the catalogue's lists against fixed counts, spot-checked rows and each other, then
 * against the factory. The sorted list of 499 names is the backbone: parameter rows, catalogue
 * rows and name lookup must all line up with it by position. Bollinger and Macd are aliases, which
 * is why some lists hold 497 entries and others 499. Adding or removing a kind therefore means
 * changing several numbers here together. The tests share no state and can run in any order.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/config_text.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators {
namespace catalogue_test {

// std::span has no operator==, so the values are copied into a vector that EXPECT_EQ can compare
// and print.
std::vector<double> to_vector(std::span<const double> s) { return {s.begin(), s.end()}; }

TEST(Catalogue, KindNamesAreUniqueAndInByteOrder) {
    const auto names = kind_names();
    ASSERT_EQ(names.size(), 499u);
    // is_sorted accepts equal neighbours, so a duplicate would pass here; the set's size on the
    // next line is what rules it out.
    EXPECT_TRUE(std::ranges::is_sorted(names));
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names[0], "AbandonedBaby");
    EXPECT_EQ(names[1], "Abcd");
    EXPECT_EQ(names[2], "AbsoluteBreadthIndex");
    EXPECT_EQ(names[497], "ZigZag");
    EXPECT_EQ(names[498], "Zlema");
    // Upper-case letters sort before lower-case ones.
    EXPECT_LT(std::ranges::find(names, "AdVolumeLine"), std::ranges::find(names, "AdaptiveCci"));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_GE(names[i].size(), 2u);
        EXPECT_LE(names[i].size(), 26u);
        // The cast matters because std::isalnum is undefined for a negative char.
        EXPECT_TRUE(std::ranges::all_of(names[i], [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
        // Looking a name up must give back its own position in the list.
        EXPECT_EQ(find_kind_name(names[i]), i);
    }
}

TEST(Catalogue, ExampleParametersOnePerKindInNameOrder) {
    const auto rows = kind_default_params();
    ASSERT_EQ(rows.size(), 497u);
    std::vector<std::string_view> expected;
    // Dropping the two aliases from 499 names leaves 497, so expected[i] lines up with rows[i].
    for (std::string_view n : kind_names())
        if (n != "Bollinger" && n != "Macd") expected.push_back(n);
    size_t empty = 0, longest = 0;
    std::string_view longest_kind;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i]);
        EXPECT_LE(rows[i].params.size(), 9u);
        for (double p : rows[i].params) EXPECT_TRUE(std::isfinite(p)) << rows[i].name;
        empty += rows[i].params.empty();
        // The comma keeps both assignments under the if. The strict comparison keeps the first of
        // several equally long rows, so Kst with its nine values is the earliest at the maximum.
        if (rows[i].params.size() > longest) longest = rows[i].params.size(), longest_kind = rows[i].name;
    }
    EXPECT_EQ(empty, 168u);
    EXPECT_EQ(longest_kind, "Kst");
    EXPECT_EQ(to_vector(example_params("Kst")), (std::vector<double>{3, 7, 14, 28, 35, 42, 56, 63, 70}));
    EXPECT_EQ(to_vector(example_params("Garch11")), (std::vector<double>{0.000002, 0.1, 0.88}));
    EXPECT_EQ(to_vector(example_params("Sma")), std::vector<double>{14});
    // An alias has no example row, so the answer is empty; its parameters 12, 26, 9 appear in the
    // catalogue rows instead.
    EXPECT_TRUE(example_params("Macd").empty());
}

TEST(Catalogue, PairAndBreadthKinds) {
    const auto pairs = pair_kinds();
    const auto breadth = breadth_kinds();
    EXPECT_EQ(pairs.size(), 25u);
    EXPECT_EQ(breadth.size(), 15u);
    EXPECT_TRUE(std::ranges::is_sorted(pairs));
    EXPECT_TRUE(std::ranges::is_sorted(breadth));
    // A name that is its own canonical kind is not an alias.
    for (std::string_view k : pairs) EXPECT_EQ(canonical_kind(k), k);
    for (std::string_view k : breadth) {
        EXPECT_EQ(canonical_kind(k), k);
        EXPECT_TRUE(is_breadth_kind(k));
    }
    EXPECT_TRUE(is_pair_kind("Cointegration"));
    EXPECT_FALSE(is_pair_kind("Sma"));
    EXPECT_FALSE(is_breadth_kind("Sma"));
    EXPECT_FALSE(is_breadth_kind("Trinx"));
}

TEST(Catalogue, BookKinds) {
    std::vector<std::string_view> book;
    // The book kinds are gathered by filtering all rows, so the exact comparison catches an extra
    // or missing kind as well as a changed order.
    for (const KindRow& row : kind_rows())
        if (is_book_kind(row.name)) book.push_back(row.name);
    EXPECT_EQ(book, (std::vector<std::string_view>{"DepthSlope", "Microprice", "OrderBookImbalanceFull",
                                                   "OrderBookImbalanceTop1", "OrderBookImbalanceTopN",
                                                   "OrderFlowImbalance", "QuotedSpread"}));
    EXPECT_FALSE(is_book_kind("EffectiveSpread"));
    EXPECT_FALSE(is_book_kind("Vpin"));
}

TEST(Catalogue, RowsForListIndicators) {
    const auto rows = catalogue_rows();
    ASSERT_EQ(rows.size(), 499u);
    size_t flagged = 0, aliased = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, kind_names()[i]);
        flagged += rows[i].needs_reference;
        aliased += rows[i].alias_of.has_value();
        // The flag and the predicate must agree on every row, which ties the 25 flagged rows to
        // the 25 pair kinds.
        EXPECT_EQ(rows[i].needs_reference, is_pair_kind(rows[i].kind));
    }
    EXPECT_EQ(flagged, 25u);
    EXPECT_EQ(aliased, 2u);
    // The name must be listed, since the result of find is dereferenced unchecked.
    const auto row = [&](std::string_view name) { return *std::ranges::find(rows, name, &CatalogueRow::kind); };
    EXPECT_EQ(row("Bollinger").alias_of, "BollingerBands");
    EXPECT_EQ(to_vector(row("Bollinger").params), (std::vector<double>{20, 2}));
    EXPECT_EQ(row("Macd").alias_of, "MacdIndicator");
    EXPECT_EQ(to_vector(row("Macd").params), (std::vector<double>{12, 26, 9}));
    EXPECT_FALSE(row("Macd").needs_reference);
    EXPECT_FALSE(row("Sma").alias_of.has_value());
    EXPECT_TRUE(row("Alpha").needs_reference);
}

TEST(Catalogue, BarTypesAndProfiles) {
    const auto bars = bar_types();
    const auto profiles = profile_kinds();
    // The sizes are asserted, not merely expected, because the fixed indexes below would otherwise
    // read past a shorter list.
    ASSERT_EQ(bars.size(), 10u);
    ASSERT_EQ(profiles.size(), 6u);
    EXPECT_EQ(bars[0].name, "DollarBars");
    EXPECT_EQ(to_vector(bars[0].params), std::vector<double>{50000});
    EXPECT_EQ(bars[3].name, "PointAndFigureBars");
    EXPECT_EQ(to_vector(bars[3].params), (std::vector<double>{2, 3}));
    EXPECT_EQ(profiles[0].name, "DayOfWeekProfile");
    EXPECT_EQ(to_vector(profiles[0].params), std::vector<double>{0});
    EXPECT_EQ(profiles[5].name, "VolumeProfile");
    EXPECT_EQ(to_vector(profiles[5].params), (std::vector<double>{20, 50}));
}

// Every listed name reaches its kind: it is built or refused as not available, never unknown.
TEST(Catalogue, EveryListedNameIsKnownToTheFactory) {
    for (const CatalogueRow& row : catalogue_rows()) {
        // Every kind gets the same reference name, so those that need one are not refused for
        // lacking it.
        const auto built = create_indicator(row.kind, row.params, std::string_view("ETH/USDT"));
        if (built) continue;
        const std::string text = testing::config_text(built.error());
        // Any other refusal passes. The check rests on this wording, so it has to change along
        // with the factory's message.
        EXPECT_EQ(text.find("unknown indicator"), std::string::npos) << text;
    }
}

}  // namespace catalogue_test
}  // namespace tarvex::indicators
