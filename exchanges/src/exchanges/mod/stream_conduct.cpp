#include "tarvex/exchanges/stream_conduct.hpp"

#include <algorithm>

namespace tarvex::exchanges {

void SlidingWindow::follow_clock(uint64_t now_ms) {
    if (times_.empty()) return;
    const uint64_t newest = at(times_.size() - 1);
    if (now_ms >= newest) return;
    const uint64_t back = newest - now_ms;
    for (uint64_t& time : times_) time = time > back ? time - back : 0;
}

bool SlidingWindow::fits(uint64_t now_ms, size_t count) const {
    if (count > rule_.limit) return false;
    // The times are held oldest first: those still inside the window are a tail of them.
    const uint64_t newest = times_.empty() ? 0 : at(times_.size() - 1);
    const uint64_t now = std::max(now_ms, newest);
    size_t low = 0;
    size_t high = times_.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (now - at(mid) >= rule_.window_ms) low = mid + 1;
        else high = mid;
    }
    return times_.size() - low + count <= rule_.limit;
}

uint64_t SlidingWindow::next_at(uint64_t now_ms) const {
    if (fits(now_ms)) return now_ms;
    // Only a full ring does not fit, and then its oldest time is the one to leave; a clock set
    // back moves it back as far.
    const uint64_t newest = at(times_.size() - 1);
    const uint64_t back = newest > now_ms ? newest - now_ms : 0;
    return (at(0) > back ? at(0) - back : 0) + rule_.window_ms;
}

void SlidingWindow::spend(uint64_t now_ms) {
    if (rule_.limit == 0) return;
    follow_clock(now_ms);
    if (times_.size() < rule_.limit) {
        times_.push_back(now_ms);
        return;
    }
    times_[head_] = now_ms;
    head_ = (head_ + 1) % times_.size();
}

bool AddressBudget::take(uint64_t now_ms) {
    std::lock_guard lock(mutex_);
    if (!window_.fits(now_ms)) return false;
    window_.spend(now_ms);
    return true;
}

bool AddressBudget::fits(uint64_t now_ms) const {
    std::lock_guard lock(mutex_);
    return window_.fits(now_ms);
}

uint64_t AddressBudget::next_at(uint64_t now_ms) const {
    std::lock_guard lock(mutex_);
    return window_.next_at(now_ms);
}

void WeightedWindow::forget_before(int64_t now_ms) {
    // A clock set back moves what was counted back with it.
    if (!spent_.empty() && now_ms < spent_.back().first) {
        const int64_t back = spent_.back().first - now_ms;
        for (auto& [time, weight] : spent_) time -= back;
    }
    while (!spent_.empty() && now_ms - spent_.front().first >= static_cast<int64_t>(rule_.window_ms)) {
        sum_ -= spent_.front().second;
        spent_.pop_front();
    }
}

uint64_t WeightedWindow::admit(int64_t now_ms, uint32_t weight) {
    std::lock_guard lock(mutex_);
    if (blocked_until_) {
        if (*blocked_until_ > now_ms) return static_cast<uint64_t>(*blocked_until_ - now_ms);
        blocked_until_.reset();
    }
    forget_before(now_ms);
    if (sum_ + weight <= rule_.limit || spent_.empty()) {
        spent_.emplace_back(now_ms, weight);
        sum_ += weight;
        return 0;
    }
    // The oldest weights leave first: the wait is until enough of them have.
    uint64_t left = sum_;
    for (const auto& [time, spent] : spent_) {
        left -= spent;
        if (left + weight <= rule_.limit || left == 0)
            return static_cast<uint64_t>(time + static_cast<int64_t>(rule_.window_ms) - now_ms);
    }
    return rule_.window_ms;
}

void WeightedWindow::block_until(int64_t until_ms) {
    std::lock_guard lock(mutex_);
    if (!blocked_until_ || *blocked_until_ < until_ms) blocked_until_ = until_ms;
}

uint64_t WeightedWindow::used(int64_t now_ms) {
    std::lock_guard lock(mutex_);
    forget_before(now_ms);
    return sum_;
}

}  // namespace tarvex::exchanges
