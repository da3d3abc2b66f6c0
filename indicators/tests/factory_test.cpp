/*
 * Checks how a kind name, a list of numbers and an optional reference symbol become an indicator
 * or an error text. A request is handled in a fixed order: the name is looked up, the parameters
 * are read by index, create() checks their values, and a kind that compares two markets then asks
 * for its reference. The tests call the readers directly and run two fake kinds, picked by type
 * rather than by name, through the generic arm. Matching the error texts also fixes which failure
 * is reported first.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"

#include "kind.hpp"
#include "kind_table.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "support/config_text.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators {
namespace factory_test {

using testing::NaN;
using testing::Inf;

using testing::config_text;

// Reduces a request to text, so success and refusal are compared the same way: a fixed marker on
// success, otherwise the message without the "invalid config: " prefix that display() puts in
// front.
std::string failure(std::string_view kind, std::vector<double> params,
                    std::optional<std::string_view> reference = std::nullopt) {
    auto built = create_indicator(kind, params, reference);
    if (built) return "<built>";
    return config_text(built.error());
}

TEST(FactoryLookup, NamesMatchByteForByte) {
    // The parameter 14 is valid for Sma, so a lookup that ignored case, trimmed spaces or accepted
    // a prefix would build an indicator here and fail the comparison. The exact name after the
    // loop shows that 14 itself is not what is refused.
    for (std::string_view name : {"sma", "SMA", " Sma", "Sma ", "", "S", "Foo", "ABCDEFGHIJKLMNOPQRSTUVWXYZa"})
        EXPECT_EQ(failure(name, {14}), "unknown indicator: " + std::string(name));
    EXPECT_EQ(failure("Sma", {14}), "<built>");
}

TEST(FactoryLookup, AliasesReportUnderTheirKind) {
    // Without parameters every kind fails, built or not, and the text names the canonical kind.
    EXPECT_TRUE(failure("Macd", {}).starts_with("MacdIndicator: "));
    EXPECT_TRUE(failure("Bollinger", {}).starts_with("BollingerBands: "));
}

TEST(FactoryLookup, ListedKindsNotYetBuiltAreRefusedPlainly) {
    for (const KindRow& row : kind_rows()) {
        if (arms::find_arm(row.name) != nullptr) continue;
        // Nine numbers and a reference are passed so that a missing parameter or symbol cannot be
        // the reason for the refusal.
        EXPECT_EQ(failure(row.name, {14, 2, 3, 4, 5, 6, 7, 8, 9}, "ETH/USDT"),
                  std::string(row.name) + ": not available in this build");
    }
}

struct ReaderCase {
    double value;
    const char* message;  // nullptr: accepted
    uint64_t read = 0;
};

TEST(ParamReaders, WholeNumber) {
    // The whole-number check comes before the limit: infinity is reported as not whole, not as too
    // large. The limit itself is accepted, 1000001 is not, and -0.0 reads as 0 although -0.5 and
    // -1 are refused.
    const ReaderCase cases[] = {
        {14.0, nullptr, 14},
        {-0.0, nullptr, 0},
        {1000000, nullptr, 1000000},
        {14.5, "Kind: parameter 1 must be a non-negative whole number, got 14.5"},
        {-1, "Kind: parameter 1 must be a non-negative whole number, got -1"},
        {-0.5, "Kind: parameter 1 must be a non-negative whole number, got -0.5"},
        {NaN, "Kind: parameter 1 must be a non-negative whole number, got NaN"},
        {Inf, "Kind: parameter 1 must be a non-negative whole number, got inf"},
        {-Inf, "Kind: parameter 1 must be a non-negative whole number, got -inf"},
        {1000001, "Kind: parameter 1 is 1000001, larger than the 1000000 maximum"},
        {2e6, "Kind: parameter 1 is 2000000, larger than the 1000000 maximum"},
        {1e21, "Kind: parameter 1 is 1000000000000000000000, larger than the 1000000 maximum"},
    };
    for (const ReaderCase& c : cases) {
        // The 7 at index 0 would be accepted if read, so a reader that ignored its index would
        // show up as a wrong value or a missing error.
        const std::vector<double> params{7.0, c.value};
        const auto read = param_usize(params, 1, "Kind");
        const auto read32 = param_u32(params, 1, "Kind");
        if (c.message == nullptr) {
            ASSERT_TRUE(read.has_value()) << c.value;
            EXPECT_EQ(*read, c.read);
            EXPECT_EQ(*read32, c.read);
        } else {
            ASSERT_FALSE(read.has_value()) << c.value;
            EXPECT_EQ(config_text(read.error()), c.message);
            EXPECT_EQ(config_text(read32.error()), c.message);
        }
    }
    EXPECT_EQ(config_text(param_usize(std::vector<double>{1.0}, 1, "Kind").error()), "Kind: missing parameter 1");
}

TEST(ParamReaders, SignedWholeNumber) {
    // The bounds are those of int32_t, with no 1000000 cap. A double holds integers of this size
    // exactly, so 2147483647 and 2147483648 are distinct inputs and the edge is tested to the
    // unit.
    const struct {
        double value;
        const char* message;
        int32_t read = 0;
    } cases[] = {
        {-3, nullptr, -3},
        {-2147483648.0, nullptr, std::numeric_limits<int32_t>::min()},
        {2147483647.0, nullptr, std::numeric_limits<int32_t>::max()},
        {2.5, "Kind: parameter 0 must be a whole number, got 2.5"},
        {NaN, "Kind: parameter 0 must be a whole number, got NaN"},
        {-Inf, "Kind: parameter 0 must be a whole number, got -inf"},
        {2147483648.0, "Kind: parameter 0 is out of range"},
        {-2147483649.0, "Kind: parameter 0 is out of range"},
    };
    for (const auto& c : cases) {
        const auto read = param_i32(std::vector<double>{c.value}, 0, "Kind");
        if (c.message == nullptr) {
            ASSERT_TRUE(read.has_value()) << c.value;
            EXPECT_EQ(*read, c.read);
        } else {
            ASSERT_FALSE(read.has_value()) << c.value;
            EXPECT_EQ(config_text(read.error()), c.message);
        }
    }
    EXPECT_EQ(config_text(param_i32({}, 0, "Kind").error()), "Kind: missing parameter 0");
}

// Range checks are left to create(), so NaN and infinities pass this reader. NaN equals nothing,
// itself included, and -0.0 equals 0.0, hence isnan and signbit instead of a plain comparison.
TEST(ParamReaders, RealNumberPassesAnything) {
    const std::vector<double> params{NaN, -Inf, -0.0};
    EXPECT_TRUE(std::isnan(*param_f64(params, 0, "Kind")));
    EXPECT_EQ(*param_f64(params, 1, "Kind"), -Inf);
    EXPECT_TRUE(std::signbit(*param_f64(params, 2, "Kind")));
    EXPECT_EQ(config_text(param_f64(params, 3, "Kind").error()), "Kind: missing parameter 3");
}

TEST(FactoryFrame, ReaderAndConstructorMessagesCarryTheKind) {
    EXPECT_EQ(failure("Sma", {2.5}), "Sma: parameter 0 must be a non-negative whole number, got 2.5");
    EXPECT_EQ(failure("Sma", {}), "Sma: missing parameter 0");
    EXPECT_EQ(failure("Sma", {0}), "Sma: period must be greater than zero");
    EXPECT_EQ(failure("Ema", {0}), "Ema: period must be greater than zero");
    EXPECT_EQ(failure("Ema", {1000001}), "Ema: parameter 0 is 1000001, larger than the 1000000 maximum");
    const auto error = create_indicator("Sma", std::vector<double>{0}, std::nullopt).error();
    EXPECT_EQ(error.index(), 0u);
    EXPECT_EQ(error.display(), "invalid config: Sma: period must be greater than zero");
}

TEST(FactoryFrame, ExtraParametersAndReferencesOfSingleMarketKindsAreIgnored) {
    // Only the 14 takes effect, as the warm-up shows; 99, 7 and the symbol cause no error.
    const auto built = create_indicator("Sma", std::vector<double>{14, 99, 7}, "ETH/USDT");
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ((*built)->warmup(), 14u);
    EXPECT_FALSE((*built)->needs_reference());
}

TEST(FactoryFrame, RequireReference) {
    EXPECT_EQ(config_text(require_reference("Beta", std::nullopt).error()),
              "Beta compares two markets, so it needs a reference symbol");
    // Only an absent reference is refused; an empty string counts as given and is passed on
    // unchanged.
    EXPECT_EQ(*require_reference("Beta", ""), "");
    EXPECT_EQ(*require_reference("Beta", "ETH/USDT"), "ETH/USDT");
}

// A stand-in for a two-market kind, built by the generic arm as every pair kind is.
struct FakePair final : Indicator {
    using Params = ParamList<Whole>;
    uint64_t n = 0;
    // create() leaves this empty, and the arm is expected to fill it in after construction. It
    // owns its characters, because the reference arrives as a view of a string the caller may
    // change.
    std::string reference;
    static std::expected<FakePair, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        FakePair p;
        p.n = n;
        return p;
    }
    std::optional<double> update(const IndicatorInput& input) override {
        const auto price = input.references.find(reference);
        if (!price) return std::nullopt;
        return input.price / *price;
    }
    IndicatorOutputs outputs() const override { return {}; }
    size_t warmup() const override { return n; }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

TEST(FactoryFrame, PairKindsCheckTheReferenceAfterParametersAndConstruction) {
    const auto run = [](std::vector<double> params, std::optional<std::string_view> reference) {
        return arms::kind_arm<FakePair>(arms::ArmRequest{"Beta", params, reference});
    };
    // Each request repairs what stopped the one before: no parameter, then a period of zero, then
    // no reference. The reference is absent in all three but reported only in the last, so it is
    // checked last.
    EXPECT_EQ(config_text(run({}, std::nullopt).error()), "Beta: missing parameter 0");
    EXPECT_EQ(config_text(run({0}, std::nullopt).error()), "Beta: period must be greater than zero");
    EXPECT_EQ(config_text(run({30}, std::nullopt).error()), "Beta compares two markets, so it needs a reference symbol");
    ASSERT_TRUE(run({30}, "").has_value());

    std::string reference = "ETH/USDT";
    auto built = run({30}, reference);
    reference = "changed";  // the box keeps its own copy
    ASSERT_TRUE(built.has_value());
    IndicatorInput input;
    input.price = 6.0;
    // The two symbols differ only by the slash. The exact text gives 6 / 2 = 3, the other entry
    // would give 6 / 3 = 2, and a box still tied to the changed string would find no price.
    const ReferencePrice prices[] = {{"ETH/USDT", 2.0}, {"ETHUSDT", 3.0}};
    input.references = ReferencePrices(prices);
    EXPECT_EQ((*built)->update(input), 3.0);
}

// A kind that reads every reader type: the generic arm reads in index order and stops at the
// first failure, before anything is built.
struct FakeMixed final : Indicator {
    using Params = ParamList<Whole, Real, Whole32, Signed32>;
    // Counts calls to create(), refused ones included, and is not reset, so using FakeMixed in
    // another test would shift the totals checked below.
    static inline int built = 0;
    static std::expected<FakeMixed, IndicatorError> create(uint64_t, double real, uint32_t, int32_t) {
        ++built;
        // A negated comparison refuses NaN too: NaN > 0 is false, but so is NaN <= 0.
        if (!(real > 0)) return std::unexpected(IndicatorError::invalid_parameter("real must be positive"));
        return FakeMixed{};
    }
    std::optional<double> update(const IndicatorInput&) override { return std::nullopt; }
    IndicatorOutputs outputs() const override { return {}; }
    size_t warmup() const override { return 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

TEST(FactoryFrame, GenericArmReadsInIndexOrderThenBuilds) {
    const auto run = [](std::vector<double> params) {
        auto built = arms::kind_arm<FakeMixed>(arms::ArmRequest{"Mixed", params, std::nullopt});
        return built ? std::string("<built>") : config_text(built.error());
    };
    EXPECT_EQ(run({1.5, NaN}), "Mixed: parameter 0 must be a non-negative whole number, got 1.5");
    // NaN is a valid read at index 1, so reading goes on and stops at index 2.
    EXPECT_EQ(run({1, NaN}), "Mixed: missing parameter 2");
    EXPECT_EQ(run({1, NaN, -1, 2.5}), "Mixed: parameter 2 must be a non-negative whole number, got -1");
    EXPECT_EQ(run({1, NaN, 3, 2.5}), "Mixed: parameter 3 must be a whole number, got 2.5");
    // The four requests so far failed in the readers, so none reached create().
    EXPECT_EQ(FakeMixed::built, 0);
    EXPECT_EQ(run({1, NaN, 3, -4}), "Mixed: invalid parameter: real must be positive");
    EXPECT_EQ(run({1, 0.5, 3, -4, 99}), "<built>");
    // Two calls: the one refused for NaN and the one that succeeded with an extra 99 at the end.
    EXPECT_EQ(FakeMixed::built, 2);
}

TEST(FactoryTable, EveryGroupedKindIsBuiltAndNamesItsKind) {
    size_t grouped = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        for (const arms::ArmRow& row : group.kinds) {
            // A kind listed twice with different builders would fail here for one of its rows,
            // since the lookup gives one answer per name.
            EXPECT_EQ(arms::find_arm(row.kind), row.build) << row.kind;
            ++grouped;
        }
    }
    EXPECT_EQ(arms::find_arm("Bollinger"), nullptr);  // aliases have no arm of their own
    // With an empty table the loops would check nothing and pass, so a minimum count is required.
    EXPECT_GE(grouped, 2u);
}

}  // namespace factory_test
}  // namespace tarvex::indicators
