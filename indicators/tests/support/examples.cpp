/*
 * Turns rows of inputs and expected results into running tests. The free helpers assemble Input
 * values, Input::record converts one to the form a kind reads, and the parameterised test builds
 * the row's kind through the factory and feeds it the inputs in order. A row with a refusal ends
 * once its message is compared; other rows go on to warm-up, values and components, with
 * same_value judging the numbers. One instance serves a whole row, so a result can depend on the
 * inputs before it.
 */
#include "support/examples.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <charconv>
#include <ostream>

#include "support/config_text.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {

// Callable on temporaries only, like the other with_ methods. Inside the method *this is still an
// lvalue, so without std::move the returned Input would be copied, vectors included.
Input Input::with_price(double p) && {
    price = p;
    return std::move(*this);
}

Input Input::with_candle(double open, double high, double low, double close, double volume, int64_t timestamp) && {
    candle = model::Candle{open, high, low, close, volume, timestamp};
    return std::move(*this);
}

Input Input::with_book(std::initializer_list<Level> bids, std::initializer_list<Level> asks) && {
    std::pair<std::vector<DepthLevel>, std::vector<DepthLevel>> levels;
    for (const Level& l : bids) levels.first.push_back({l.price, l.quantity});
    for (const Level& l : asks) levels.second.push_back({l.price, l.quantity});
    book = std::move(levels);
    return std::move(*this);
}

// Appends, so several calls give several references, while the other with_ methods overwrite.
Input Input::with_reference(std::string market, double reference_price) && {
    references.emplace_back(std::move(market), reference_price);
    return std::move(*this);
}

Input Input::with_derivatives(const DerivativesTick& tick) && {
    derivatives = tick;
    return std::move(*this);
}

IndicatorInput Input::record() const {
    IndicatorInput record;
    record.candle = candle;
    record.derivatives = derivatives;
    if (book) record.book = BookDepth{book->first, book->second};
    if (cross_section) record.cross_section = CrossSection{*cross_section, cross_section_time};
    record.trade = trade;
    record.tick = tick;
    record.price = price;
    // The member outlasts this call, so entries from an earlier call must go first or each market
    // would appear twice. It is mutable because this method is const.
    reference_views_.clear();
    for (const auto& [market, p] : references) reference_views_.push_back({market, p});
    // A row may name its markets in any order; the record lists them by ascending name, so ETH
    // before BTC becomes BTC, ETH.
    std::ranges::sort(reference_views_, {}, &ReferencePrice::market);
    record.references = ReferencePrices(reference_views_);
    return record;
}

Input price(double p) { return Input{}.with_price(p); }

std::vector<Input> prices(std::initializer_list<double> ps) {
    std::vector<Input> out;
    for (const double p : ps) out.push_back(price(p));
    return out;
}

Input candle(double open, double high, double low, double close, double volume, int64_t timestamp) {
    return Input{}.with_candle(open, high, low, close, volume, timestamp).with_price(close);
}

std::vector<Input> candles(std::initializer_list<Bar> bars) {
    std::vector<Input> out;
    for (const Bar& b : bars) out.push_back(candle(b.open, b.high, b.low, b.close, b.volume, b.timestamp));
    return out;
}

std::vector<Input> flat_candles(std::initializer_list<double> closes) {
    std::vector<Input> out;
    for (const double c : closes) out.push_back(candle(c, c, c, c));
    return out;
}

Input trade(double p, double quantity, Side side, int64_t timestamp) {
    Input input = price(p);
    input.trade = SignedTrade{p, quantity, timestamp, side};
    return input;
}

// Fills both trade and tick from the same numbers, and the record's price is p, not mid: mid 100
// with p 101 gives price 101.
Input quoted_trade(double mid, double p, double size, Side side, int64_t timestamp) {
    Input input = trade(p, size, side, timestamp);
    input.tick = QuotedTrade{mid, p, size, timestamp, side};
    return input;
}

Input book(std::initializer_list<Level> bids, std::initializer_list<Level> asks) {
    return Input{}.with_book(bids, asks);
}

Input derivatives(const DerivativesTick& tick, double p) { return Input{}.with_derivatives(tick).with_price(p); }

Input breadth(std::vector<CrossSectionRow> rows, int64_t timestamp) {
    Input input;
    input.cross_section = std::move(rows);
    input.cross_section_time = timestamp;
    return input;
}

Input pair(double own, std::string market, double reference_price) {
    return price(own).with_reference(std::move(market), reference_price);
}

std::vector<Input> pairs(std::string market, std::initializer_list<std::pair<double, double>> own_and_reference) {
    std::vector<Input> out;
    for (const auto& [own, ref] : own_and_reference) out.push_back(pair(own, market, ref));
    return out;
}

std::string example_name(const ::testing::TestParamInfo<Example>& info) { return info.param.name; }

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const Example& row, std::ostream* out) { *out << row.name; }

IndicatorBox build_example(const Example& row) {
    std::optional<std::string_view> reference;
    if (row.reference) reference = *row.reference;
    auto built = create_indicator(row.kind, row.params, reference);
    if (!built) {
        // Fatal assertions work only in functions that return void, so the refusal is recorded as
        // a non-fatal failure and callers must check for null.
        ADD_FAILURE() << row.kind << " refused: " << config_text(built.error());
        return nullptr;
    }
    return std::move(*built);
}

Results run_inputs(Indicator& indicator, const std::vector<Input>& inputs) {
    Results out;
    out.reserve(inputs.size());
    for (const Input& input : inputs) out.push_back(indicator.update(input.record()));
    return out;
}

bool same_value(std::optional<double> a, std::optional<double> b, uint32_t ulps) {
    if (!a || !b) return !a && !b;
    if (ulps == 0) return std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(*b);
    // Has to precede the sign test: -0.0 and 0.0 are equal here though their signs differ, and
    // equal infinities pass too.
    if (*a == *b) return true;
    if (!std::isfinite(*a) || !std::isfinite(*b) || std::signbit(*a) != std::signbit(*b)) return false;
    // With the sign cleared, neighbouring doubles have bit patterns one apart as integers, so the
    // difference counts units in the last place: 1.0 and the next larger double give 1.
    const auto ia = std::bit_cast<int64_t>(std::fabs(*a));
    const auto ib = std::bit_cast<int64_t>(std::fabs(*b));
    return static_cast<uint64_t>(ia > ib ? ia - ib : ib - ia) <= ulps;
}

namespace {

std::string describe(std::optional<double> v) {
    if (!v) return "none";
    // The shortest text that reads back to the same double needs at most 24 characters, so 32
    // suffice, and finite values that differ by one bit print differently.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, *v).ptr;
    return std::string(text, end);
}

std::string describe(const Results& values) {
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + describe(values[i]);
    return text + "}";
}

}  // namespace

TEST_P(KindExample, MatchesItsWorkedExample) {
    const Example& row = GetParam();
    if (row.refusal != nullptr) {
        std::optional<std::string_view> reference;
        if (row.reference) reference = *row.reference;
        const auto built = create_indicator(row.kind, row.params, reference);
        ASSERT_FALSE(built.has_value()) << row.kind << " was built";
        EXPECT_EQ(config_text(built.error()), row.refusal);
        return;
    }
    IndicatorBox indicator = build_example(row);
    ASSERT_NE(indicator, nullptr);
    if (row.warmup) { EXPECT_EQ(indicator->warmup(), *row.warmup); }
    // Stops here on a mismatch because the comparison below indexes row.values by input number.
    ASSERT_EQ(row.values.size(), row.inputs.size()) << "a row needs one expected value per input";

    Results got;
    std::vector<IndicatorOutput> last_fields;
    for (const Input& input : row.inputs) {
        got.push_back(indicator->update(input.record()));
        if (got.back()) {
            const IndicatorOutputs fields = indicator->outputs();
            // Copied because the next update may overwrite the components. A later input without a
            // value leaves this copy alone, so for results none, 5, none the components of the
            // second input are compared.
            last_fields.assign(fields.begin(), fields.end());
        }
    }
    bool same = true;
    for (size_t i = 0; i < got.size(); ++i) same = same && same_value(got[i], row.values[i], row.ulps);
    EXPECT_TRUE(same) << "got      " << describe(got) << "\nexpected " << describe(row.values);
    if (row.fields) {
        ASSERT_EQ(last_fields.size(), row.fields->size());
        for (size_t i = 0; i < last_fields.size(); ++i) {
            EXPECT_EQ(last_fields[i].name, (*row.fields)[i].name);
            EXPECT_TRUE(same_value(last_fields[i].value, (*row.fields)[i].value, row.ulps))
                << last_fields[i].name << ": got " << describe(last_fields[i].value) << ", expected "
                << describe((*row.fields)[i].value);
        }
    }
}

}  // namespace tarvex::indicators::testing
