// Every kind the factory builds answers outputs, warmup, needs_reference and needs_book as the
// shared rules say, checked with the catalogue's example parameters.
#include <cmath>

#include <gtest/gtest.h>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "support/slot_rules.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators {
namespace slots_test {

// Tests the shared slot rules on their own first, then holds real indicators to them. The first
// two tests pin the sizes of the rule lists and a set of worked warmups, so that the last test can
// take the same rules as its expectation. That test walks the factory's kind groups, builds each
// row with its example parameters, and compares the answers both before and after a run of
// candles.
TEST(SlotRules, RuleListsHaveTheirSizesAndDoNotOverlap) {
    using namespace slot_rules::lists;
    EXPECT_EQ(NAMED_OUTPUT_KINDS.size(), 92u);
    EXPECT_EQ(WARMUP_W1.size() + WARMUP_W2.size() + WARMUP_W3.size() + WARMUP_W4.size() + WARMUP_W5.size(),
              104u + 44 + 29 + 87 + 21);
    size_t listed = 0;
    for (std::string_view kind : kind_names()) {
        // An alias resolves to another name, so counting it would count its kind twice.
        if (canonical_kind(kind) != kind) continue;
        listed += slot_rules::warmup_rule(kind) != slot_rules::Warmup::Own;
    }
    // The five lists hold 285 entries, and five more kinds have a rule outside them. A kind placed
    // in two lists would add two to the sum above but only one here, so the totals would part.
    EXPECT_EQ(listed, 104u + 44 + 29 + 87 + 21 + 2 + 1 + 2);
}

TEST(SlotRules, ExpectedWarmups) {
    const auto w = [](std::string_view kind, std::vector<double> p) { return slot_rules::expected_warmup(kind, p); };
    EXPECT_EQ(w("Sma", {20}), 20u);
    EXPECT_EQ(w("Roc", {10}), 11u);
    EXPECT_EQ(w("AwesomeOscillator", {5, 34}), 34u);
    // These five rows fit max(period, period / 2 + 2) with integer division: 1 gives 2, 2 and 3
    // give 3, and from 4 on the period itself wins.
    EXPECT_EQ(w("Dpo", {1}), 2u);
    EXPECT_EQ(w("Dpo", {2}), 3u);
    EXPECT_EQ(w("Dpo", {3}), 3u);
    EXPECT_EQ(w("Dpo", {4}), 4u);
    EXPECT_EQ(w("Dpo", {10}), 10u);
    EXPECT_EQ(w("LongLine", {}), 5u);
    EXPECT_EQ(w("Obv", {}), 1u);
    // A kind without a shared rule yields nullopt, and the test below then skips its warmup
    // comparison.
    EXPECT_EQ(w("Dema", {14}), std::nullopt);
}

TEST(SlotRules, EveryBuiltKindFollowsItsRules) {
    size_t built_kinds = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        for (const arms::ArmRow& row : group.kinds) {
            SCOPED_TRACE(row.kind);
            ASSERT_EQ(canonical_kind(row.kind), row.kind);
            const auto params = example_params(row.kind);
            auto built = create_indicator(row.kind, params, std::string_view("ETH/USDT"));
            ASSERT_TRUE(built.has_value());
            const Indicator& indicator = **built;
            if (const auto warmup = slot_rules::expected_warmup(row.kind, params)) {
                EXPECT_EQ(indicator.warmup(), *warmup);
            }
            EXPECT_EQ(indicator.needs_reference(), is_pair_kind(row.kind));
            EXPECT_EQ(indicator.needs_book(), is_book_kind(row.kind));
            if (!slot_rules::has_named_outputs(row.kind)) {
                EXPECT_TRUE(indicator.outputs().empty());
            }
            // The answers are fixed when the kind is built, whatever it has seen since.
            const size_t warmup = indicator.warmup();
            for (int i = 0; i < 40; ++i) {
                const double close = 100.0 + 7.0 * std::sin(i * 0.7);
                const auto value = (*built)->update(
                    testing::candle(close - 1, close + 2, close - 3, close, 10.0 + i, 60'000 * i).record());
                if (value) { EXPECT_TRUE(std::isfinite(*value)); }
            }
            EXPECT_EQ(indicator.warmup(), warmup);
            if (!slot_rules::has_named_outputs(row.kind)) {
                EXPECT_TRUE(indicator.outputs().empty());
            }
            if (is_pair_kind(row.kind)) {
                EXPECT_FALSE(create_indicator(row.kind, params, std::nullopt).has_value());
            }
            ++built_kinds;
        }
    }
    // Without a floor on the count, an empty kind table would pass with nothing checked.
    EXPECT_GE(built_kinds, 2u);
}

}  // namespace slots_test
}  // namespace tarvex::indicators
