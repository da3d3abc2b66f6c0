// ThreeLineBreak: the direction of a line-break chart of the closes, +1 up and -1 down. A close
// adds a line when it passes the newest line in the current direction, or breaks beyond every
// kept line against it.
#include <cstdint>

#include "kind.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class ThreeLineBreak final : public Indicator {
public:
    using Params = ParamList<Whole>;  // lines n
    std::optional<double> last;
    Ring<double> lines;  // the closes of the last n lines, oldest first
    uint64_t n = 0;
    int8_t direction = 0;  // 0 none yet, +1 up, -1 down

    static std::expected<ThreeLineBreak, IndicatorError> create(uint64_t n) {
        auto lines = make_window<double>(n);
        if (!lines) return std::unexpected(lines.error());
        ThreeLineBreak tlb;
        tlb.lines = std::move(*lines);
        tlb.n = n;
        return tlb;
    }

    // Over every kept line, the newest included, ignoring NaN as fmin and fmax do (written out,
    // as the library calls are not inlined).
    double lowest() const {
        double low = lines.front();
        lines.for_each([&](double line) {
            if (std::isnan(low) || line < low) low = line;
        });
        return low;
    }
    double highest() const {
        double high = lines.front();
        lines.for_each([&](double line) {
            if (std::isnan(high) || line > high) high = line;
        });
        return high;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        if (lines.empty()) {
            lines.push(c);
            return std::nullopt;
        }
        const double newest = lines.back();
        int8_t added = 0;
        if (direction >= 0) {
            if (c > newest) added = 1;
            else if (c < lowest()) added = -1;
        } else {
            if (c < newest) added = -1;
            else if (c > highest()) added = 1;
        }
        if (added != 0) {
            direction = added;
            lines.push_evicting(c);  // more than n lines drop the oldest
        }
        if (direction == 0) return std::nullopt;
        const double value = static_cast<double>(direction);
        last = value;
        return value;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ThreeLineBreak)
