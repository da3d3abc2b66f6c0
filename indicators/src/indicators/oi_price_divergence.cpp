// OIPriceDivergence: the relative change of open interest over the last w inputs less the
// relative change of the mark price.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// A ring holds pairs of open interest and mark price, and once it is full the newest pair is
// compared with the oldest. Inputs without derivatives return before the push, so the window
// counts derivatives inputs only.
class OIPriceDivergence final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    struct Mark {
        double open_interest, mark_price;
    };
    Ring<Mark> marks;                 // the last w + 1
    uint64_t window = 0;

    static std::expected<OIPriceDivergence, IndicatorError> create(uint64_t window) {
        // A change over w steps needs w + 1 marks, hence the one extra slot.
        auto marks = make_window<Mark>(window, 1);
        if (!marks) return std::unexpected(marks.error());
        OIPriceDivergence kind;
        kind.marks = std::move(*marks);
        kind.window = window;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const Mark now{input.derivatives->open_interest, input.derivatives->mark_price};
        marks.push_evicting(now);
        if (!marks.full()) return std::nullopt;
        const Mark then = marks.front();
        // A start from zero open interest counts as no change, which leaves the negated price
        // change as the answer.
        const double oi_change =
            then.open_interest == 0.0 ? 0.0 : (now.open_interest - then.open_interest) / then.open_interest;
        const double price_change = (now.mark_price - then.mark_price) / then.mark_price;
        // Open interest from 100 to 110 with the mark price from 50 to 51 gives 0.10 - 0.02 =
        // 0.08.
        return only_finite(oi_change - price_change);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(window); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OIPriceDivergence)
