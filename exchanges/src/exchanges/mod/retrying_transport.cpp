#include "tarvex/exchanges/retrying_transport.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tarvex::exchanges {

using net::Duration;

namespace {

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

int64_t saturating_sub(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

// A float to whole units, saturating, with NaN as 0.
uint64_t saturating_u64(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

bool is_rate_limit_status(uint16_t status) { return status == 429 || status == 418; }

}  // namespace

uint32_t request_weight(const net::HttpRequest&) { return 1; }

int64_t unix_time_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return ns / 1'000'000;  // nanoseconds of an int64 clock always fit milliseconds of an int64
}

void sleep_for(Duration duration) {
    // The standard sleep resumes after a signal until the whole time has passed.
    if (!duration.is_zero()) std::this_thread::sleep_for(duration.as_chrono_saturating());
}

double clock_jitter() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0.0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return static_cast<double>((ns % 1'000'000'000) % 1'000'000) / 1'000'000.0;
}

RetryingTransport::RetryingTransport(std::unique_ptr<net::HttpTransport> inner_transport)
    : inner(std::move(inner_transport)) {}

std::optional<RateWindow> RetryingTransport::rate_window() const {
    std::lock_guard lock(rate_mutex_);
    return rate_limit;
}

std::optional<Duration> RetryingTransport::admit(const net::HttpRequest& request) const {
    const uint32_t weight = weigh(request);
    for (uint64_t check = 0; check <= max_retries; ++check) {
        std::optional<int64_t> wait;
        {
            std::lock_guard lock(rate_mutex_);
            RateWindow& budget = *rate_limit;
            const int64_t now = clock();
            if (budget.blocked_until) {
                const int64_t left = saturating_sub(*budget.blocked_until, now);
                if (left > 0) {
                    wait = left;
                } else {
                    budget.blocked_until.reset();
                }
            }
            if (!wait) {
                const bool window_open =
                    budget.window_start && now < saturating_add(*budget.window_start, budget.window_ms);
                if (window_open) {
                    if (uint64_t{budget.used} + weight > budget.limit) {
                        wait = saturating_sub(saturating_add(*budget.window_start, budget.window_ms), now);
                    } else {
                        budget.used += weight;
                    }
                } else {
                    budget.window_start = now;
                    budget.used = 0;
                    if (weight > budget.limit) {
                        wait = budget.window_ms;
                    } else {
                        budget.used = weight;
                    }
                }
            }
        }
        if (!wait) return std::nullopt;
        const Duration delay = Duration::from_millis(static_cast<uint64_t>(std::max<int64_t>(*wait, 0)));
        // Blocking the host thread for longer would freeze the program; the caller hears how
        // long the budget still holds instead.
        if (delay > max_sleep) return delay;
        sleep(delay);
        if (check == max_retries) return std::nullopt;  // sent without counting its weight
    }
    return std::nullopt;
}

void RetryingTransport::block_for(Duration delay) const {
    std::lock_guard lock(rate_mutex_);
    const uint64_t ms = delay.as_millis_saturating();
    const int64_t span = ms > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(ms);
    rate_limit->blocked_until = saturating_add(clock(), span);
}

Duration RetryingTransport::backoff(uint32_t attempt) const {
    double j = jitter();
    if (j < 0.0) j = 0.0;
    if (j > 1.0) j = 1.0;  // NaN passes both tests and gives a zero delay below
    const uint64_t power = attempt >= 64 ? UINT64_MAX : uint64_t{1} << attempt;
    uint64_t product;
    if (__builtin_mul_overflow(base_backoff_ms, power, &product)) product = UINT64_MAX;
    const uint64_t term = std::min(max_backoff_ms, product);
    return Duration::from_millis(saturating_u64(j * static_cast<double>(term)));
}

net::HttpResult RetryingTransport::execute(const net::HttpRequest& request) const {
    uint32_t attempt = 0;
    for (;;) {
        if (rate_limit) {
            if (auto held = admit(request)) return std::unexpected(ExchangeError::rate_limited(*held));
        }
        net::HttpResult result = inner->execute(request);
        if (!result) {
            const bool retryable =
                request.resend && result.error().is_transient() && request.method == net::HttpMethod::Get &&
                attempt < max_retries;
            if (!retryable) return result;
            sleep(backoff(attempt));
            ++attempt;
            continue;
        }
        if (!is_rate_limit_status(result->status)) return result;
        const Duration delay = retry_after(result->headers).value_or(Duration::from_secs(1));
        if (rate_limit) block_for(delay);
        // A server asking for longer than the cap gets its reply handed back at once rather
        // than the host thread frozen for the whole delay.
        if (!request.resend || attempt >= max_retries || delay > max_sleep) return result;
        sleep(delay);
        ++attempt;
    }
}

}  // namespace tarvex::exchanges
