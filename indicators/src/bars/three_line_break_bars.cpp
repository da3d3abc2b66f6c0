// Line-break charts from closing prices: a close beyond the last line's end extends the trend
// with a new line, and a close beyond every point of the last `lines` lines reverses it. Each
// new line is a bar.
#include <optional>
#include <vector>

#include "bars/bar_kinds.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

struct Line {
    double start = 0.0;
    double end = 0.0;
    int8_t direction = 0;
};

// A fixed-capacity double-ended queue, allocated once.
template <class T>
class FixedDeque {
public:
    explicit FixedDeque(size_t capacity) : slots_(capacity) {}
    bool empty() const { return count_ == 0; }
    const T& front() const { return slots_[head_]; }
    const T& back() const { return slots_[wrap(head_ + count_ - 1)]; }
    void push_back(const T& value) { slots_[wrap(head_ + count_++)] = value; }
    void pop_back() { --count_; }
    void pop_front() {
        head_ = wrap(head_ + 1);
        --count_;
    }

private:
    size_t wrap(size_t i) const { return i >= slots_.size() ? i - slots_.size() : i; }
    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

// The lowest and the highest end among the held lines, kept by two monotonic queues so that a
// reversal check costs the same whatever the number of lines.
class HeldEnds {
public:
    explicit HeldEnds(size_t lines) : lows_(lines + 1), highs_(lines + 1) {}

    void add(uint64_t number, double end, uint64_t oldest_held) {
        while (!lows_.empty() && lows_.back().value >= end) lows_.pop_back();
        lows_.push_back({number, end});
        while (!highs_.empty() && highs_.back().value <= end) highs_.pop_back();
        highs_.push_back({number, end});
        while (lows_.front().number < oldest_held) lows_.pop_front();
        while (highs_.front().number < oldest_held) highs_.pop_front();
    }
    double lowest() const { return lows_.front().value; }
    double highest() const { return highs_.front().value; }

private:
    struct Entry {
        uint64_t number = 0;  // the line's position in the order of adding
        double value = 0.0;
    };
    FixedDeque<Entry> lows_;
    FixedDeque<Entry> highs_;
};

class ThreeLineBreakBars final : public BarBuilder {
public:
    explicit ThreeLineBreakBars(uint64_t lines) : lines_(lines), ends_(lines) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        if (lines_.empty()) {
            if (!first_close_) {
                first_close_ = close;
            } else if (close > *first_close_) {
                add(bars, *first_close_, close, 1);
            } else if (close < *first_close_) {
                add(bars, *first_close_, close, -1);
            }
            return;
        }
        const Line& last = lines_.back();
        if (last.direction > 0) {
            if (close > last.end) {
                add(bars, last.end, close, 1);
            } else if (close < lowest_point()) {
                add(bars, last.end, close, -1);
            }
        } else {
            if (close < last.end) {
                add(bars, last.end, close, -1);
            } else if (close > highest_point()) {
                add(bars, last.end, close, 1);
            }
        }
    }

private:
    // Every line starts where the one before it ended, so the held lines' starts and ends are
    // the oldest held line's start and every held line's end.
    double lowest_point() const {
        const double start = lines_.front().start;
        const double end = ends_.lowest();
        return start < end ? start : end;
    }
    double highest_point() const {
        const double start = lines_.front().start;
        const double end = ends_.highest();
        return start > end ? start : end;
    }

    void add(Ring<Bar>& bars, double start, double end, int8_t direction) {
        if (lines_.full()) lines_.pop();
        lines_.push(Line{start, end, direction});
        const uint64_t number = added_++;
        ends_.add(number, end, added_ - lines_.size());
        append_bar(bars, span_bar(start, end, direction));
    }

    std::optional<double> first_close_;
    Ring<Line> lines_;  // the newest `lines` lines, oldest first
    HeldEnds ends_;
    uint64_t added_ = 0;  // lines added so far
};

}  // namespace

BuilderResult make_three_line_break_bars(uint64_t lines) {
    if (auto ok = check_period(lines); !ok) return std::unexpected(ok.error());
    return std::make_unique<ThreeLineBreakBars>(lines);
}

}  // namespace tarvex::indicators::bars
