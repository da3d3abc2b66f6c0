#pragma once
// The transport every venue adapter talks to. Around each call of the wrapped transport it keeps
// an optional request budget, resends GET requests after transient failures with full-jitter
// exponential back-off, and waits out 429 and 418 replies as their Retry-After asks, all within
// one bounded allowance per call. Time, sleeping, jitter and request weights come in through
// closures, so tests run on simulated time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/net/duration.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

// A fixed-window request budget; times in milliseconds on the transport's clock.
struct RateWindow {
    std::optional<int64_t> window_start;   // none before the first admitted request
    std::optional<int64_t> blocked_until;  // set by a 429 or 418 reply
    int64_t window_ms = 1000;
    uint32_t limit = 0;  // total weight admitted per window
    uint32_t used = 0;   // weight admitted in the current window

    friend bool operator==(const RateWindow&, const RateWindow&) = default;
};

// The delay a reply's Retry-After header asks for, in seconds (decimal, fractions allowed);
// none when the header is absent or its value is unusable (a date, negative, not finite, or
// 2^64 seconds or more). Only the first Retry-After header counts.
std::optional<net::Duration> retry_after(const net::HeaderList& headers);

// The closures a live source's transport is built with.
uint32_t request_weight(const net::HttpRequest& request);  // 1 for every request
int64_t unix_time_ms();                                      // wall clock, 0 before the epoch
void sleep_for(net::Duration duration);                      // blocks the calling thread
double clock_jitter();  // the wall clock's nanoseconds modulo one million, as a fraction in [0, 1)

class RetryingTransport final : public net::HttpTransport {
public:
    using Weigh = std::function<uint32_t(const net::HttpRequest&)>;
    using Clock = std::function<int64_t()>;
    using Sleep = std::function<void(net::Duration)>;
    using Jitter = std::function<double()>;

    // As a live source builds it: no budget, back-off from 250 ms capped at 8000 ms, 3 resends,
    // the system closures above.
    explicit RetryingTransport(std::unique_ptr<net::HttpTransport> inner);

    net::HttpResult execute(const net::HttpRequest& request) const override;
    // The same, with `build` called again before every resend, so each attempt is signed afresh.
    net::HttpResult execute_fresh(net::RequestBuild build) const override;

    // The budget as it stands now (for inspection); none without a budget.
    std::optional<RateWindow> rate_window() const;

    // Members are destroyed in reverse order: the inner transport first (which ends its
    // client), then the budget, then the closures.
    Weigh weigh = request_weight;
    Clock clock = unix_time_ms;
    Sleep sleep = sleep_for;
    Jitter jitter = clock_jitter;
    uint64_t base_backoff_ms = 250;
    uint64_t max_backoff_ms = 8000;
    uint32_t max_retries = 3;
    // The most one call spends after its first send: every sleep (back-off, Retry-After, budget
    // wait) and every resend, charged its whole deadline. A wait that would leave no time to send
    // within it is not made: a 429 or 418 reply or a budget block returns `RateLimited` with the
    // delay asked, a failed send its error. The first send takes at most its own deadline, so one
    // call holds the caller at most that deadline plus this.
    net::Duration max_wait = net::Duration::from_secs(30);
    // The deadline a resend is charged (and sent with, when less time is left) when its request
    // names none: the inner transport's own.
    net::Duration send_deadline = net::Duration::from_secs(10);
    // Guarded by the budget mutex; fill it before the first call.
    mutable std::optional<RateWindow> rate_limit;
    // The weight the venue counts per address, shared with its other adapters' transports; when
    // set, it holds requests back in place of `rate_limit`. A request sent once (`resend` off:
    // from inside a poll) is not held: it returns `RateLimited` with the wait at once.
    std::shared_ptr<WeightedWindow> shared_budget;
    std::unique_ptr<net::HttpTransport> inner;

private:
    // The loop of one call: `first` is sent, then each resend is `build`'s new request, or a copy
    // of `first` without one.
    net::HttpResult send(const net::HttpRequest& first, const net::RequestBuild* build) const;
    // Admits the request against the budget, sleeping as the budget asks and charging the sleeps
    // to `spent_ns`. Returns the delay left when the budget wants a wait past the allowance.
    std::optional<net::Duration> admit(const net::HttpRequest& request, uint64_t& spent_ns) const;
    // Whether sleeping `wait` on top of what the call spent still leaves time for a send.
    bool leaves_time_to_send(uint64_t spent_ns, net::Duration wait) const;
    // The same against the shared budget.
    std::optional<net::Duration> admit_shared(const net::HttpRequest& request, uint64_t& spent_ns) const;
    // Sets the server's block after a 429 or 418 reply.
    void block_for(net::Duration delay) const;
    net::Duration backoff(uint32_t attempt) const;

    mutable std::mutex rate_mutex_;
};

}  // namespace tarvex::exchanges
