#pragma once
// An indicator that keeps a copy of every input it is given, for tests of what the terminal
// feeds. It reports the input's price as its value, with one named component.
#include <memory>
#include <vector>

#include "tarvex/indicators/tracked.hpp"

namespace tarvex::terminal::testing {

class SpyIndicator final : public indicators::Indicator {
public:
    SpyIndicator(std::shared_ptr<std::vector<indicators::IndicatorInput>> seen, bool book)
        : seen_(std::move(seen)), book_(book) {}

    std::optional<double> update(const indicators::IndicatorInput& input) override {
        seen_->push_back(input);
        output_[0].value = input.price;
        return input.price;
    }
    indicators::IndicatorOutputs outputs() const override { return output_; }
    size_t warmup() const override { return 0; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return book_; }

private:
    std::shared_ptr<std::vector<indicators::IndicatorInput>> seen_;
    bool book_;
    indicators::IndicatorOutput output_[1] = {{"price", 0.0}};
};

inline indicators::TrackedIndicator spy(std::shared_ptr<std::vector<indicators::IndicatorInput>> seen,
                                        bool book = false) {
    indicators::TrackedIndicator tracked;
    tracked.label = "Spy";
    tracked.indicator = std::make_unique<SpyIndicator>(std::move(seen), book);
    return tracked;
}

}  // namespace tarvex::terminal::testing
