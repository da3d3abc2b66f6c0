// NakedPoc: the points of control of past blocks of candles that no later candle has touched;
// the answer is the one nearest the last close.
#include <iterator>
#include <map>

#include "kind.hpp"
#include "tarvex/indicators/candle_profile.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class NakedPoc final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, bins
    CandleProfile block;                     // the candles of the block being gathered
    uint64_t period = 0;
    // The naked levels by price, each with the age of the oldest level at that price (ages count
    // up as levels are made). Ordered by price, a candle drops the levels it touches and the
    // nearest level is found in logarithmic time however many levels a market leaves behind;
    // levels at one price always leave together, and of them only the oldest can win a tie.
    std::map<double, uint64_t> levels;
    uint64_t next_age = 0;
    double last_close = 0.0;
    bool block_completed = false;

    static std::expected<NakedPoc, IndicatorError> create(uint64_t period, uint64_t bins) {
        if (auto ok = CandleProfile::check_window_and_bins(period, bins); !ok) return std::unexpected(ok.error());
        NakedPoc kind;
        kind.block = CandleProfile(period, bins);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        if (c.low <= c.high) levels.erase(levels.lower_bound(c.low), levels.upper_bound(c.high));
        last_close = c.close;
        // The block's own last candle comes before its level exists, so it cannot touch it.
        block.push(c);
        if (block.full()) {
            const ProfileRange range = block.range();
            const double poc =
                range.flat ? range.lo : range.centre(CandleProfile::point_of_control(block.volume_profile(range)));
            // A point of control that is not a number is no price level: nothing can touch or near it.
            if (!std::isnan(poc)) levels.emplace(poc, next_age++);
            block.clear();
            block_completed = true;
        }
        if (!block_completed) return std::nullopt;
        if (levels.empty()) return only_finite(last_close);
        return only_finite(nearest(last_close));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    // The level of the smallest distance to `close`, the older on ties. Distances grow away from
    // the close on either side, so only the levels next to it can be nearest; the walks go on
    // only past levels whose rounded distance equals the nearest one's.
    double nearest(double close) const {
        struct Pick {
            double level, distance;
            uint64_t age;
        };
        std::optional<Pick> best;
        const auto consider = [&](const std::pair<const double, uint64_t>& level) {
            const double d = std::fabs(level.first - close);
            if (!best || d < best->distance || (d == best->distance && level.second < best->age))
                best = Pick{level.first, d, level.second};
        };
        const auto above = levels.lower_bound(close);
        for (auto it = above; it != levels.end(); ++it) {
            if (it != above && !(std::fabs(it->first - close) == std::fabs(above->first - close))) break;
            consider(*it);
        }
        if (above != levels.begin()) {
            const auto below = std::make_reverse_iterator(above);
            for (auto it = below; it != levels.rend(); ++it) {
                if (it != below && !(std::fabs(it->first - close) == std::fabs(below->first - close))) break;
                consider(*it);
            }
        }
        return best->level;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(NakedPoc)
