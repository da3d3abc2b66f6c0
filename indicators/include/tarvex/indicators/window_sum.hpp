#pragma once
// The last n terms of a series with their running sum, formed anew from the window (oldest first,
// from -0.0) every `rebuild_every` pushes, or never. A sum that a zero test guards reads through
// `for_zero_test`: the running sum keeps residue from terms that have left, so the window counts
// its non-zero terms and reads exactly 0 while it holds none.
#include <cstdint>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class WindowSum {
public:
    static constexpr uint64_t NEVER = 0;

    WindowSum() = default;
    // n at least 1; the owner's constructor has applied its period checks.
    WindowSum(uint64_t n, uint64_t rebuild_every) : terms_(n), rebuild_every_(rebuild_every) {}

    // The oldest term leaves when the window is full, then the term enters; the push is counted
    // towards the next rebuild.
    void push(double term) {
        evict();
        append(term);
        if (rebuild_every_ != NEVER && ++pushes_ >= rebuild_every_) rebuild();
    }
    // The two halves of a push, for an owner whose rebuild falls between them; neither counts.
    void evict() {
        if (!terms_.full()) return;
        const double oldest = terms_.pop();
        sum_ = sum_ - oldest;
        nonzero_.leave(oldest);
    }
    void append(double term) {
        terms_.push(term);
        sum_ = sum_ + term;
        nonzero_.enter(term);
    }
    void rebuild() {
        sum_ = sum_from_negative_zero(terms_);
        pushes_ = 0;
    }

    bool full() const { return terms_.full(); }
    uint64_t size() const { return terms_.size(); }
    uint64_t capacity() const { return terms_.capacity(); }
    const Ring<double>& terms() const { return terms_; }
    double sum() const { return sum_; }
    // The sum, or exactly 0 while every term in the window is 0.
    double for_zero_test() const { return nonzero_.all_zero() ? 0.0 : sum_; }
    // How many terms in the window are not 0.
    uint64_t nonzero_count() const { return nonzero_.count(); }

private:
    Ring<double> terms_;
    double sum_ = 0.0;
    uint64_t pushes_ = 0;
    uint64_t rebuild_every_ = NEVER;
    NonZeroTerms nonzero_;
};

}  // namespace tarvex::indicators
