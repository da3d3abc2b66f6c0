#pragma once
// An indicator that keeps a copy of every input it is given, for tests of what the terminal
// feeds. It reports the input's price as its value, with one named component. The record lends
// its book, cross-section and references, so the spy copies them into a record of its own.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvex/indicators/tracked.hpp"

namespace tarvex::terminal::testing {

// An input record that owns what the terminal lent.
struct SeenInput {
    struct Book {
        std::vector<indicators::DepthLevel> bids;
        std::vector<indicators::DepthLevel> asks;
    };
    struct Section {
        std::vector<indicators::CrossSectionRow> rows;
        int64_t timestamp = 0;
    };
    using References = std::map<std::string, double, std::less<>>;

    std::optional<model::Candle> candle;
    std::optional<indicators::DerivativesTick> derivatives;
    std::optional<Book> book;
    std::optional<Section> cross_section;
    std::optional<indicators::SignedTrade> trade;
    std::optional<indicators::QuotedTrade> tick;
    double price = 0.0;
    References references;

    static SeenInput copy_of(const indicators::IndicatorInput& input) {
        SeenInput seen{input.candle, input.derivatives, std::nullopt, std::nullopt, input.trade, input.tick, input.price, {}};
        if (input.book) seen.book = Book{{input.book->bids.begin(), input.book->bids.end()},
                                         {input.book->asks.begin(), input.book->asks.end()}};
        if (input.cross_section)
            seen.cross_section = Section{{input.cross_section->rows.begin(), input.cross_section->rows.end()},
                                         input.cross_section->timestamp};
        for (const indicators::ReferencePrice& reference : input.references)
            seen.references.emplace(std::string(reference.market), reference.price);
        return seen;
    }
};

using SeenInputs = std::shared_ptr<std::vector<SeenInput>>;

class SpyIndicator final : public indicators::Indicator {
public:
    SpyIndicator(SeenInputs seen, bool book) : seen_(std::move(seen)), book_(book) {}

    std::optional<double> update(const indicators::IndicatorInput& input) override {
        seen_->push_back(SeenInput::copy_of(input));
        output_[0].value = input.price;
        return input.price;
    }
    indicators::IndicatorOutputs outputs() const override { return output_; }
    size_t warmup() const override { return 0; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return book_; }

private:
    SeenInputs seen_;
    bool book_;
    indicators::IndicatorOutput output_[1] = {{"price", 0.0}};
};

inline indicators::TrackedIndicator spy(SeenInputs seen, bool book = false) {
    indicators::TrackedIndicator tracked;
    tracked.label = "Spy";
    tracked.indicator = std::make_unique<SpyIndicator>(std::move(seen), book);
    return tracked;
}

}  // namespace tarvex::terminal::testing
