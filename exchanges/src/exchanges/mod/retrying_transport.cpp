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

uint64_t saturating_add_u64(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t nanos_of(Duration d) {
    uint64_t whole;
    if (__builtin_mul_overflow(d.seconds, uint64_t{1'000'000'000}, &whole)) return UINT64_MAX;
    return saturating_add_u64(whole, d.nanos);
}

Duration duration_of_nanos(uint64_t ns) {
    return Duration{ns / 1'000'000'000, static_cast<uint32_t>(ns % 1'000'000'000)};
}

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

std::optional<Duration> RetryingTransport::admit(const net::HttpRequest& request, uint64_t& spent_ns) const {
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
        // Blocking the host thread past the call's allowance would freeze the program; the
        // caller hears how long the budget still holds instead.
        if (!leaves_time_to_send(spent_ns, delay)) return delay;
        sleep(delay);
        spent_ns = saturating_add_u64(spent_ns, nanos_of(delay));
        if (check == max_retries) return std::nullopt;  // sent without counting its weight
    }
    return std::nullopt;
}

std::optional<Duration> RetryingTransport::admit_shared(const net::HttpRequest& request, uint64_t& spent_ns) const {
    const uint32_t weight = weigh(request);
    for (uint64_t check = 0; check <= max_retries; ++check) {
        const uint64_t wait = shared_budget->admit(clock(), weight);
        if (wait == 0) return std::nullopt;
        const Duration delay = Duration::from_millis(wait);
        // Other adapters of the venue spend the same weight, so a wait can be long; a poll's
        // request and one past the call's allowance hear of it instead of holding the host.
        if (!request.resend || !leaves_time_to_send(spent_ns, delay)) return delay;
        sleep(delay);
        spent_ns = saturating_add_u64(spent_ns, nanos_of(delay));
        if (check == max_retries) return std::nullopt;  // sent without counting its weight
    }
    return std::nullopt;
}

void RetryingTransport::block_for(Duration delay) const {
    const uint64_t ms = delay.as_millis_saturating();
    const int64_t span = ms > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(ms);
    if (shared_budget) {
        shared_budget->block_until(saturating_add(clock(), span));
        return;
    }
    std::lock_guard lock(rate_mutex_);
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

net::HttpResult RetryingTransport::execute(const net::HttpRequest& request) const { return send(request, nullptr); }

net::HttpResult RetryingTransport::execute_fresh(net::RequestBuild build) const {
    auto first = build();
    if (!first) return std::unexpected(std::move(first.error()));
    return send(*first, &build);
}

bool RetryingTransport::leaves_time_to_send(uint64_t spent_ns, Duration wait) const {
    return saturating_add_u64(spent_ns, nanos_of(wait)) < nanos_of(max_wait);
}

net::HttpResult RetryingTransport::send(const net::HttpRequest& first, const net::RequestBuild* build) const {
    const net::HttpRequest* current = &first;
    std::optional<net::HttpRequest> resent;  // the request of the latest resend
    // Sleeps and resends charged to this call; a resend is charged the whole deadline it goes
    // out with, since that is the longest it can take.
    uint64_t spent_ns = 0;
    uint32_t attempt = 0;
    for (;;) {
        if (shared_budget) {
            if (auto held = admit_shared(*current, spent_ns)) return std::unexpected(model::ExchangeError::rate_limited(*held));
        } else if (rate_limit) {
            if (auto held = admit(*current, spent_ns)) return std::unexpected(model::ExchangeError::rate_limited(*held));
        }
        if (current != &first) {
            const uint64_t left = nanos_of(max_wait) - std::min(spent_ns, nanos_of(max_wait));
            if (left == 0) return std::unexpected(model::ExchangeError::timeout());
            const Duration limit = std::min(resent->deadline.value_or(send_deadline), duration_of_nanos(left));
            resent->deadline = limit;
            spent_ns = saturating_add_u64(spent_ns, nanos_of(limit));
        }
        net::HttpResult result = inner->execute(*current);
        Duration wait;
        if (!result) {
            // A failure after the request left may hide a request the venue carried out, so only
            // a GET, which changes nothing there, is sent again; an order placement never is.
            const bool retryable = current->resend && result.error().is_transient() &&
                                   current->method == net::HttpMethod::Get && attempt < max_retries;
            if (!retryable) return result;
            wait = backoff(attempt);
            if (!leaves_time_to_send(spent_ns, wait)) return result;
        } else {
            if (!is_rate_limit_status(result->status)) return result;
            // The venue refused the request unprocessed, so any method may be sent again.
            const Duration delay = retry_after(result->headers).value_or(Duration::from_secs(1));
            if (rate_limit || shared_budget) block_for(delay);
            if (!current->resend || attempt >= max_retries) return result;
            // A server asking for longer than the call may still wait gets told so at once
            // rather than the host thread frozen for the whole delay.
            if (!leaves_time_to_send(spent_ns, delay)) return std::unexpected(model::ExchangeError::rate_limited(delay));
            wait = delay;
        }
        sleep(wait);
        spent_ns = saturating_add_u64(spent_ns, nanos_of(wait));
        ++attempt;
        // A signed request is built again, with a new nonce or timestamp and a new signature: the
        // venue refuses the first one's a second time.
        if (build != nullptr) {
            auto next = (*build)();
            if (!next) return std::unexpected(std::move(next.error()));
            resent = std::move(*next);
        } else {
            resent = first;
        }
        current = &*resent;
    }
}

}  // namespace tarvex::exchanges
