/*
 * Drives a RetryingTransport against queued replies and a simulated clock, so that resends,
 * back-off and request budgets are checked without network traffic or real waiting. A test queues
 * results in the script, makes calls, then looks at the requests sent and the sleeps recorded.
 * Transport errors are resent for GET alone, while 429 and 418 replies are resent for any method
 * after the delay the server asks for. Sleeps and resends draw on one allowance per call, 30
 * seconds unless changed, and a budget can hold a request back before it is sent. The last tests
 * check the Retry-After parser and the real clock, jitter and sleep functions.
 */
#include "tarvex/exchanges/retrying_transport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_transport.hpp"
#include "support/simulated_time.hpp"

namespace tarvex::exchanges {
namespace retrying_transport_test {

using net::Duration;
using net::HttpMethod;
using net::HttpRequest;
using testing::ScriptedTransport;
using testing::SimulatedTime;
using testing::TransportScript;

Duration ms(uint64_t n) { return Duration::from_millis(n); }

// The script is shared with the transport, so a test can queue results and read what was sent
// after the transport has taken ownership of its inner one. SimulatedTime is declared before the
// transport and so outlives it.
class Retrying : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so script_ must stay above
    // transport_, whose initialiser copies it.
    Retrying() : script_(std::make_shared<TransportScript>()), transport_(std::make_unique<ScriptedTransport>(script_)) {
        time_.install(transport_);
    }

    net::HttpResult call(HttpMethod method = HttpMethod::Get) const {
        return transport_.execute(HttpRequest(method, "https://api.example.com/v1/x?a=1"));
    }
    // The window starts out unopened, unblocked and with nothing spent; the first request opens it
    // at the current time. Call this before the first request, as it throws away any earlier
    // count.
    void with_budget(uint32_t limit, int64_t window_ms) {
        transport_.rate_limit = RateWindow{.window_start = {}, .blocked_until = {}, .window_ms = window_ms,
                                           .limit = limit, .used = 0};
    }

    std::shared_ptr<TransportScript> script_;
    SimulatedTime time_;
    RetryingTransport transport_;
};

// Each delay is the jitter times a term that starts at 250 ms and doubles, cut down to whole
// milliseconds: 0.999 x 250 = 249.75 gives 249, 0.5 x 500 gives 250, and 0.1234 x 1000 gives 123.
// Three resends follow the first send, hence four requests.
TEST_F(Retrying, TransientGetFailuresBackOffWithJitteredExponentialDelays) {
    script_->repeat(4, std::unexpected(model::ExchangeError::timeout()));
    time_.jitters = {0.999, 0.5, 0.1234};
    auto result = call();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), model::ExchangeError::timeout());
    EXPECT_EQ(script_->sent.size(), 4u);
    EXPECT_EQ(time_.sleeps, (std::vector<Duration>{ms(249), ms(250), ms(123)}));
}

TEST_F(Retrying, EveryTransientKindIsResentAndTheLastErrorReturned) {
    script_->fail(model::ExchangeError::network("reset"))
        .fail(model::ExchangeError::rate_limited(Duration::from_secs(30)))
        .fail(model::ExchangeError::timeout())
        .fail(model::ExchangeError::network("last"));
    // With no jitter the formula gives zero, so any longer sleep would have to come from the 30
    // seconds in the error.
    time_.jitters = {0.0, 0.0, 0.0};
    auto result = call();
    EXPECT_EQ(result.error(), model::ExchangeError::network("last"));
    // The delay a RateLimited error carries is not consulted: only the back-off formula is.
    EXPECT_EQ(time_.sleeps, (std::vector<Duration>{ms(0), ms(0), ms(0)}));
}

TEST_F(Retrying, JitterIsClampedAndNaNGivesNoDelay) {
    script_->repeat(4, std::unexpected(model::ExchangeError::network("down")));
    // The terms are 250, 500 and 1000 ms. -3 counts as 0 and 7 as 1, which gives the full 500;
    // NaN, which an ordinary clamp would let through, counts as 0.
    time_.jitters = {-3.0, 7.0, std::numeric_limits<double>::quiet_NaN()};
    call();
    EXPECT_EQ(time_.sleeps, (std::vector<Duration>{ms(0), ms(500), ms(0)}));
}

TEST_F(Retrying, BackOffTermIsCappedAndSaturates) {
    // The terms are 3000, 6000 and then 12000, which the cap cuts to 8000. By the seventieth delay
    // the doubling has gone far past 64 bits, so it must stay at the cap instead of wrapping round
    // to a small number.
    transport_.base_backoff_ms = 3000;
    transport_.max_retries = 70;
    transport_.max_wait = Duration::from_secs(1'000'000);  // room for every resend the formula makes
    script_->repeat(71, std::unexpected(model::ExchangeError::timeout()));
    time_.jitters.assign(70, 1.0);
    call();
    ASSERT_EQ(time_.sleeps.size(), 70u);
    EXPECT_EQ(time_.sleeps[0], ms(3000));
    EXPECT_EQ(time_.sleeps[1], ms(6000));
    EXPECT_EQ(time_.sleeps[2], ms(8000));
    EXPECT_EQ(time_.sleeps[69], ms(8000));
}

TEST_F(Retrying, SucceedsAfterResendsWithZeroJitter) {
    // The success comes on the last attempt allowed, so one resend fewer would return the timeout.
    script_->repeat(3, std::unexpected(model::ExchangeError::timeout())).reply(200, "ok");
    time_.jitters = {0.0, 0.0, 0.0};
    auto result = call();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "ok");
    EXPECT_EQ(script_->sent.size(), 4u);
}

// After a broken connection nobody knows whether the server acted on the request, and sending an
// order again could place it twice. The queued 200 would show up as a success if a resend did
// happen.
TEST_F(Retrying, OnlyGetIsResentAfterATransportError) {
    for (HttpMethod method : {HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch, HttpMethod::Delete}) {
        script_->sent.clear();
        script_->fail(model::ExchangeError::network("connection reset")).reply(200);
        auto result = call(method);
        EXPECT_EQ(result.error(), model::ExchangeError::network("connection reset"));
        EXPECT_EQ(script_->sent.size(), 1u);
        EXPECT_TRUE(time_.sleeps.empty());
        // The unused 200 must go, or the next method would receive it in place of its own failure.
        script_->results.clear();
    }
}

// Server errors such as 503 come back as replies for the caller to judge; they count neither as
// transport failures nor as rate limits.
TEST_F(Retrying, FinalErrorsAndOrdinaryStatusesReturnAtOnce) {
    script_->fail(model::ExchangeError::deserialization("x"));
    EXPECT_EQ(call().error(), model::ExchangeError::deserialization("x"));
    for (uint16_t status : {uint16_t{503}, uint16_t{500}, uint16_t{404}, uint16_t{200}}) {
        script_->reply(status, "b");
        auto result = call();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, status);
    }
    EXPECT_EQ(script_->sent.size(), 5u);
    EXPECT_TRUE(time_.sleeps.empty());
    EXPECT_EQ(time_.clock_reads, 0u);  // without a budget the clock is never read
}

// Without a Retry-After header each wait is one second, with no jitter. Once the resends are used
// up the caller gets the 429 itself as a reply, not an error, and it is the fourth one, numbered
// 3.
TEST_F(Retrying, FourRateLimitedRepliesSleepOneSecondAndReturnTheLastReply) {
    for (int i = 0; i < 4; ++i) script_->reply(429, "limit " + std::to_string(i));
    auto result = call();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->body, "limit 3");
    EXPECT_EQ(time_.sleeps, std::vector<Duration>(3, Duration::from_secs(1)));
}

// A 429 or 418 means the server turned the request away, so even a POST may go again. 2.5 becomes
// 2 s and 500,000,000 ns, and a delay of zero still goes through the sleep function.
TEST_F(Retrying, RetryAfterIsSleptExactlyAndAppliesToEveryMethod) {
    script_->reply(418, "", {{"Retry-After", "2.5"}}).reply(429, "", {{"retry-after", "0"}}).reply(200, "done");
    auto result = call(HttpMethod::Post);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "done");
    EXPECT_EQ(script_->sent.size(), 3u);
    EXPECT_EQ(time_.sleeps, (std::vector<Duration>{Duration{2, 500'000'000}, Duration{0, 0}}));
}

// A caller with a better fallback than waiting (a book that resynchronises on a later poll) asks
// for one attempt: neither a transport failure nor a 429 is sent again.
TEST_F(Retrying, ARequestThatMayNotBeResentIsSentOnce) {
    // The 200 at the end stays in the queue; a resend in either call would push the count of sent
    // requests past two.
    script_->fail(model::ExchangeError::timeout()).reply(429, "limit", {{"Retry-After", "1"}}).reply(200);
    HttpRequest request(HttpMethod::Get, "https://api.example.com/v1/depth");
    request.resend = false;
    EXPECT_EQ(transport_.execute(request).error(), model::ExchangeError::timeout());
    auto limited = transport_.execute(request);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(script_->sent.size(), 2u);
    EXPECT_TRUE(time_.sleeps.empty());
}

// Sleeping for whatever a server asks would freeze the host thread (an hour for "3600", three
// minutes for three capped minutes); a delay the call may no longer wait is reported at once.
TEST_F(Retrying, RetryAfterBeyondTheAllowanceIsRateLimitedWithoutSleeping) {
    // Even 30 is refused, although it equals the allowance: sleeping it would leave no time for
    // the resend. 29 is slept and leaves one second, which becomes the deadline of the resend.
    for (const char* asked : {"3600", "60", "30"}) {
        // Each refused round leaves its 200 unread, so the queue is emptied before the next.
        script_->results.clear();
        script_->sent.clear();
        script_->reply(429, "slow down", {{"Retry-After", asked}}).reply(200);
        auto result = call(HttpMethod::Post);
        ASSERT_FALSE(result.has_value()) << asked;
        EXPECT_EQ(result.error(), model::ExchangeError::rate_limited(retry_after({{"Retry-After", asked}}))) << asked;
        EXPECT_EQ(script_->sent.size(), 1u);
        EXPECT_TRUE(time_.sleeps.empty());
    }
    script_->results.clear();
    script_->reply(429, "", {{"Retry-After", "29"}}).reply(200);
    ASSERT_EQ(call()->status, 200);
    EXPECT_EQ(time_.sleeps, std::vector<Duration>{Duration::from_secs(29)});
    EXPECT_EQ(script_->sent.back().deadline, Duration::from_secs(1));  // what the allowance has left
}

// Sleeps and resends share one allowance, each resend charged its whole deadline; the call ends
// with the error of the delay it could not wait for.
TEST_F(Retrying, SleepsAndResendsNeverExceedTheAllowance) {
    // Twenty resends are more than the allowance can pay for in these cases, so time and not the
    // count ends each call.
    transport_.max_retries = 20;
    struct Case {
        std::string name;
        std::function<void(TransportScript&)> script;
        std::optional<Duration> deadline;  // of the caller's request
        size_t sends;
        model::ExchangeError error;
    };
    // In the second case a round costs 2 s of sleep and 0.5 s of deadline, so twelve rounds use
    // the 30 s exactly: thirteen sends with the first. In the third, one sleep of 20 s leaves 10,
    // too little for another. The error follows the source of the delay: a server's delay gives
    // rate_limited, a back-off gives the transport error itself.
    const std::vector<Case> cases = {
        {"429 every 5 s", [](TransportScript& s) { s.repeat(21, net::HttpResponse{{{"retry-after", "5"}}, "", 429}); },
         std::nullopt, 3, model::ExchangeError::rate_limited(Duration::from_secs(5))},
        {"429 every 2 s, short deadlines",
         [](TransportScript& s) { s.repeat(21, net::HttpResponse{{{"retry-after", "2"}}, "", 429}); }, ms(500), 13,
         model::ExchangeError::rate_limited(Duration::from_secs(2))},
        {"GET timeouts with long back-off", [](TransportScript& s) { s.repeat(21, std::unexpected(model::ExchangeError::timeout())); },
         std::nullopt, 2, model::ExchangeError::timeout()},
    };
    for (const auto& c : cases) {
        script_->results.clear();
        script_->sent.clear();
        time_.sleeps.clear();
        // The long back-off matters to the timeout case alone; the 429 cases take their delay from
        // the header.
        transport_.base_backoff_ms = 20'000;
        transport_.max_backoff_ms = 20'000;
        time_.jitters.assign(21, 1.0);
        c.script(*script_);
        HttpRequest request(HttpMethod::Get, "https://api.example.com/v1/x");
        request.deadline = c.deadline;
        auto result = transport_.execute(request);
        EXPECT_EQ(script_->sent.size(), c.sends) << c.name;
        if (!result) {
            EXPECT_EQ(result.error(), c.error) << c.name;
        } else {
            // A reply here would mean that the resends ran out before the allowance did.
            ADD_FAILURE() << c.name << ": the last reply came back, status " << result->status;
        }
        uint64_t charged_ms = 0;
        for (const Duration& d : time_.sleeps) charged_ms += d.as_millis_saturating();
        // The count starts at 1 because the first send is not charged. Each resend must carry a
        // deadline even when the caller set none, or it could run on past the allowance.
        for (size_t i = 1; i < script_->sent.size(); ++i) {
            ASSERT_TRUE(script_->sent[i].deadline.has_value()) << c.name;
            charged_ms += script_->sent[i].deadline->as_millis_saturating();
        }
        EXPECT_LE(charged_ms, 30'000u) << c.name;
        EXPECT_EQ(script_->sent.front().deadline, c.deadline) << c.name;  // the first send is the caller's
    }
}

// Each resend is the request the caller's closure builds anew (a signed request is signed again);
// a closure that fails sends nothing more.
TEST_F(Retrying, ExecuteFreshBuildsEveryAttempt) {
    // The counter runs on across both calls: the first builds requests 1 to 3, the second builds 4
    // and fails on 5. The url carries the number, which shows that each attempt was built anew and
    // not copied.
    int built = 0;
    const auto build = [&]() -> net::RequestBuild::Result {
        ++built;
        if (built == 5) return std::unexpected(model::ExchangeError::invalid_credentials("cannot sign"));
        return HttpRequest(HttpMethod::Post, "https://api.example.com/v1/order?attempt=" + std::to_string(built));
    };
    script_->reply(429).reply(418).reply(200, "placed");
    auto placed = transport_.execute_fresh(build);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->body, "placed");
    ASSERT_EQ(script_->sent.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(script_->sent[i].url.ends_with("attempt=" + std::to_string(i + 1)));

    script_->reply(429).reply(200);
    // The failure to build replaces the 429 as the result, and the count of four shows that
    // request 4 was the last one sent.
    EXPECT_EQ(transport_.execute_fresh(build).error(), model::ExchangeError::invalid_credentials("cannot sign"));
    EXPECT_EQ(script_->sent.size(), 4u);
    // The 200 meant for the fifth attempt is still queued and would otherwise answer the plain
    // transport below.
    script_->results.clear();

    // A transport that never sends again builds once.
    ScriptedTransport plain(script_);
    script_->reply(429);
    int once = 0;
    ASSERT_EQ(plain.execute_fresh([&]() -> net::RequestBuild::Result {
                  ++once;
                  return HttpRequest(HttpMethod::Get, "https://api.example.com/v1/x");
              })->status,
              429);
    EXPECT_EQ(once, 1);
}

TEST_F(Retrying, BudgetBlockBeyondTheAllowanceIsReportedAsRateLimited) {
    with_budget(10, 1000);
    const int64_t start = time_.now_ms;
    script_->reply(429, "", {{"Retry-After", "3600"}}).reply(200);
    EXPECT_EQ(call().error(), model::ExchangeError::rate_limited(Duration::from_secs(3600)));
    // The block is noted in the window although the call failed. The next call therefore learns of
    // the full hour and is turned back before anything is sent.
    EXPECT_EQ(transport_.rate_window()->blocked_until, start + 3'600'000);
    auto held = call();
    ASSERT_FALSE(held.has_value());
    EXPECT_EQ(held.error(), model::ExchangeError::rate_limited(Duration::from_secs(3600)));
    EXPECT_EQ(script_->sent.size(), 1u);
    EXPECT_TRUE(time_.sleeps.empty());
}

TEST_F(Retrying, BudgetMakesTheEleventhRequestWaitForTheNextWindow) {
    with_budget(10, 1000);
    const int64_t start = time_.now_ms;
    script_->repeat(11, net::HttpResponse{{}, "", 200});
    for (int i = 0; i < 10; ++i) {
        // All ten requests fall within the first 90 ms, so they share one window and use it up.
        time_.now_ms = start + 10 * i;
        ASSERT_TRUE(call().has_value());
    }
    EXPECT_TRUE(time_.sleeps.empty());
    time_.now_ms = start + 400;
    ASSERT_TRUE(call().has_value());
    // The window opened at start, so at start + 400 there are 600 ms left to wait. The new window
    // begins at start + 1000 and has counted this one request.
    EXPECT_EQ(time_.sleeps, std::vector<Duration>{ms(600)});
    const auto window = *transport_.rate_window();
    EXPECT_EQ(window.window_start, start + 1000);
    EXPECT_EQ(window.used, 1u);
    EXPECT_EQ(script_->sent.size(), 11u);
}

TEST_F(Retrying, RequestHeavierThanTheBudgetWaitsAtEveryCheckThenGoesUncounted) {
    with_budget(10, 1000);
    // A weight of 20 cannot fit a limit of 10 in any window. After four full waits the request
    // goes out anyway, so an oversized request is delayed but not stuck, and the window records
    // nothing for it.
    transport_.weigh = [](const HttpRequest&) { return 20u; };
    script_->reply(200);
    ASSERT_TRUE(call().has_value());
    EXPECT_EQ(time_.sleeps, std::vector<Duration>(4, ms(1000)));
    EXPECT_EQ(transport_.rate_window()->used, 0u);
    EXPECT_EQ(script_->sent.size(), 1u);
}

TEST_F(Retrying, ServerBlockHoldsBackTheNextCaller) {
    with_budget(10, 1000);
    // Without resends the 429 is returned at once and nothing sleeps, yet the block is still
    // stored for whoever calls next.
    transport_.max_retries = 0;
    const int64_t start = time_.now_ms;
    script_->reply(429, "", {{"Retry-After", "2"}}).reply(200, "after");
    ASSERT_EQ(call()->status, 429);
    EXPECT_EQ(transport_.rate_window()->blocked_until, start + 2000);
    EXPECT_TRUE(time_.sleeps.empty());
    transport_.max_retries = 3;
    auto next = call();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->body, "after");
    EXPECT_EQ(time_.sleeps, std::vector<Duration>{ms(2000)});
    // The block is cleared once it has been waited out, so later calls do not stop for it again.
    EXPECT_EQ(transport_.rate_window()->blocked_until, std::nullopt);
}

// The one reading serves the check before sending; a plain success needs no second one.
TEST_F(Retrying, ImmediateSuccessWithABudgetReadsTheClockOnce) {
    with_budget(10, 1000);
    script_->reply(200);
    ASSERT_TRUE(call().has_value());
    EXPECT_EQ(time_.clock_reads, 1u);
}

// Two transports of one venue spend one weight per address: the second waits for the first's
// window, a poll's request is told the wait instead of sleeping it, and a 429 to one holds both.
TEST_F(Retrying, TransportsSharingTheAddressBudgetWaitForEachOther) {
    // Ten units per 1000 ms, and each request weighs four: two fit (8), a third would make 12.
    auto shared = std::make_shared<WeightedWindow>(TextWindow{10, 1'000});
    auto other_script = std::make_shared<TransportScript>();
    RetryingTransport other(std::make_unique<ScriptedTransport>(other_script));
    time_.install(other);
    transport_.shared_budget = other.shared_budget = shared;
    transport_.weigh = other.weigh = [](const HttpRequest&) { return 4u; };
    script_->reply(200).reply(200).reply(200).reply(429, "", {{"Retry-After", "3"}});
    other_script->reply(200).reply(200);
    ASSERT_TRUE(call());
    ASSERT_TRUE(call());
    ASSERT_TRUE(other.execute(HttpRequest(HttpMethod::Get, "https://api.example.com/v1/y")));
    // This wait was made by the other transport, because the first had already spent 8 of the
    // shared 10.
    EXPECT_EQ(time_.sleeps, std::vector<Duration>{ms(1000)});

    HttpRequest in_poll(HttpMethod::Get, "https://api.example.com/v1/y");
    in_poll.resend = false;
    ASSERT_TRUE(call());  // 4 + 4 in the new window
    // The window holds 8 again and the clock has not moved since it opened, so the wait reported
    // is the full 1000 ms. Because resend is off, the request is refused instead of sleeping, and
    // nothing is sent.
    EXPECT_EQ(other.execute(in_poll), std::unexpected(model::ExchangeError::rate_limited(ms(1000))));
    EXPECT_EQ(other_script->sent.size(), 1u);

    time_.now_ms += 1'000;
    // With resends the first transport would sleep the three seconds itself, and the block would
    // be over before the other one is tried.
    transport_.max_retries = 0;
    ASSERT_EQ(call()->status, 429);
    EXPECT_EQ(other.execute(in_poll), std::unexpected(model::ExchangeError::rate_limited(ms(3000))));
}

// Fractions are rounded to the nearest nanosecond, ties to even: 1/1024 s is 976562.5 ns and gives
// 976562, while 3/1024 s is 2929687.5 and gives 2929688. The largest value accepted is the last
// double below 2^64 seconds; 2^64 itself no longer fits. A number too small to represent counts as
// zero, one too large as no delay. The date form of the header is not read.
TEST(RetryAfter, ReadsTheFirstUsableHeaderValueInSeconds) {
    struct Case {
        net::HeaderList headers;
        std::optional<Duration> expected;
    };
    const std::optional<Duration> none;
    const std::vector<Case> cases = {
        {{}, none},
        {{{"Retry-After", "2.5"}}, Duration{2, 500'000'000}},
        {{{"retry-after", "0"}}, Duration{0, 0}},
        {{{"RETRY-AFTER", "-0"}}, Duration{0, 0}},
        {{{"Retry-After", "  3  "}}, Duration{3, 0}},
        {{{"Retry-After", "\xE2\x80\x83" "4\xC2\xA0"}}, Duration{4, 0}},  // Unicode spaces trimmed
        {{{"Retry-After", "3s"}}, none},
        {{{"Retry-After", "-1"}}, none},
        {{{"Retry-After", "nan"}}, none},
        {{{"Retry-After", "inf"}}, none},
        {{{"Retry-After", "Infinity"}}, none},
        {{{"Retry-After", "1e30"}}, none},
        {{{"Retry-After", "1e400"}}, none},
        {{{"Retry-After", "soon"}}, none},
        {{{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}, none},
        {{{"Retry-After", "."}}, none},
        {{{"Retry-After", "1e"}}, none},
        {{{"Retry-After", "+.5"}}, Duration{0, 500'000'000}},
        {{{"Retry-After", "7."}}, Duration{7, 0}},
        {{{"Retry-After", "1.5E1"}}, Duration{15, 0}},
        {{{"Retry-After", "1e-10"}}, Duration{0, 0}},
        {{{"Retry-After", "1e-400"}}, Duration{0, 0}},
        {{{"Retry-After", "0.0000000016"}}, Duration{0, 2}},   // nearest nanosecond
        {{{"Retry-After", "0.0009765625"}}, Duration{0, 976562}},   // 1/1024 s: a tie, to even
        {{{"Retry-After", "0.0029296875"}}, Duration{0, 2929688}},  // 3/1024 s: a tie, to even
        {{{"Retry-After", "18446744073709549568"}}, Duration{18446744073709549568ull, 0}},
        {{{"Retry-After", "18446744073709551616"}}, none},  // 2^64 seconds
        {{{"Retry-After", "5"}, {"retry-after", "1"}}, Duration{5, 0}},
        {{{"Retry-After", "x"}, {"retry-after", "1"}}, none},  // only the first one counts
        {{{"Retry-After-Extra", "1"}}, none},
        {{{"X-Other", "1"}, {"retry-after", "9"}}, Duration{9, 0}},
    };
    for (const auto& c : cases) {
        // The label is the first header's value; an empty list needs its own text because front()
        // may not be called on it.
        const std::string shown = c.headers.empty() ? "(none)" : c.headers.front().second;
        EXPECT_EQ(retry_after(c.headers), c.expected) << shown;
    }
}

TEST(SystemClosures, BehaveAsDocumented) {
    EXPECT_EQ(request_weight(HttpRequest(HttpMethod::Post, "https://h/")), 1u);
    const int64_t now = unix_time_ms();
    // The bound is in milliseconds: a clock that counted in seconds would stay far below it.
    EXPECT_GT(now, int64_t{1'600'000'000'000});
    // Jitter may be 0 but not 1, so a real back-off stays below its full term. One hundred draws
    // check the range, not the spread.
    for (int i = 0; i < 100; ++i) {
        const double j = clock_jitter();
        EXPECT_GE(j, 0.0);
        EXPECT_LT(j, 1.0);
    }
    sleep_for(Duration{0, 0});
}

}  // namespace retrying_transport_test
}  // namespace tarvex::exchanges
