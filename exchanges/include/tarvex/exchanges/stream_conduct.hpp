#pragma once
// What a venue documents that it accepts from a client, as figures the adapters spend: the texts
// one stream connection may send in a window, how many channels one request may join, and the
// budgets the venue counts per address (connection attempts, REST weight), which every adapter of
// the venue in the process shares. The figures stand beside each venue's line in the venue list,
// with headroom below what the venue documents.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "tarvex/model/market_kind.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

// At most `limit` texts within any span of `window_ms`.
struct TextWindow {
    uint32_t limit = 0;
    uint64_t window_ms = 0;
    // Counts subscriptions and unsubscriptions only: keep-alives and answers leave it alone
    // (an hourly budget of subscription requests).
    bool requests_only = false;
};

// How a keep-alive goes out: a text of the venue's own, or a WebSocket ping frame.
enum class KeepAliveForm : uint8_t { Text, PingFrame };

// The keep-alive a venue expects of a connection that would otherwise fall quiet.
struct KeepAliveRule {
    uint64_t interval_ms = 0;  // how long after the last keep-alive (or the connection's start) the next is due; 0: none
    // The wait starts again with each text received, and with each text sent.
    bool after_received = false;
    bool after_sent = false;
    // Nothing received this long after a keep-alive: the connection is dead and is replaced
    // (0: not watched; a ping frame's pong never reaches the stream, so it is never watched).
    uint64_t answer_ms = 0;
    KeepAliveForm form = KeepAliveForm::Text;
};

// The texts of one stream connection.
struct StreamConduct {
    std::span<const TextWindow> windows;  // every one holds at once
    uint64_t spacing_ms = 0;              // the least time between two texts
    // How many channels one request may join (1: every request names one), and its most bytes
    // (0: no limit of its own).
    size_t max_parts = 1;
    size_t max_bytes = 0;
    // The venue stops a connection's earlier subscription when it receives a new one, so one
    // request carries the connection's whole set.
    bool whole_set = false;
    // A request that would overrun a `requests_only` window opens a new connection instead,
    // whose count starts afresh.
    bool renew_when_spent = false;
    // How long the queue waits after the venue refused a text for its rate.
    uint64_t refused_pause_ms = 1'000;
    KeepAliveRule keep_alive{};
};

// A venue's figures: the stream of its spot markets and of its futures markets, and what it
// counts per address: connection attempts, the REST weight of each market's service, with the
// weight of a request (1 for every request where the venue counts requests), and the stream texts
// of clients that send them unauthenticated.
struct VenueConduct {
    StreamConduct spot;
    StreamConduct futures;
    std::optional<TextWindow> connects;
    std::optional<TextWindow> spot_rest;
    std::optional<TextWindow> futures_rest;
    uint32_t (*weigh)(const net::HttpRequest& request) = nullptr;  // none: 1 for every request
    std::optional<TextWindow> unauthenticated_texts = std::nullopt;

    const StreamConduct& stream(model::MarketKind market) const {
        return market == model::MarketKind::Spot ? spot : futures;
    }
    const std::optional<TextWindow>& rest(model::MarketKind market) const {
        return market == model::MarketKind::Spot ? spot_rest : futures_rest;
    }
};

// The times of the latest texts a window counted, to tell whether one more fits. A clock set
// back moves the times recorded back with it, so the window neither frees nor blocks for it.
class SlidingWindow {
public:
    SlidingWindow() = default;
    explicit SlidingWindow(TextWindow rule) : rule_(rule) { times_.reserve(rule.limit); }

    const TextWindow& rule() const { return rule_; }
    // Whether `count` more fit at `now_ms`.
    bool fits(uint64_t now_ms, size_t count = 1) const;
    // When one more fits, at `now_ms` or later.
    uint64_t next_at(uint64_t now_ms) const;
    void spend(uint64_t now_ms);
    void clear() {
        times_.clear();
        head_ = 0;
    }

private:
    // The i-th oldest time held.
    uint64_t at(size_t i) const { return times_[(head_ + i) % times_.size()]; }
    void follow_clock(uint64_t now_ms);

    TextWindow rule_;
    std::vector<uint64_t> times_;  // a ring of the last `limit` times, oldest at `head_`
    size_t head_ = 0;
};

// A budget that the venue counts per address, shared by every adapter of the venue.
class AddressBudget {
public:
    explicit AddressBudget(TextWindow rule) : window_(rule) {}

    // Takes one unit at `now_ms` when the window has room.
    bool take(uint64_t now_ms);
    // Whether one unit would be taken at `now_ms`.
    bool fits(uint64_t now_ms) const;
    uint64_t next_at(uint64_t now_ms) const;

private:
    mutable std::mutex mutex_;
    SlidingWindow window_;
};

// The REST weight a venue counts per address: at most `limit` weight within any span of
// `window_ms`, and nothing at all while a 429 reply's wait runs. The transports of every adapter
// of the venue share one, so it locks.
class WeightedWindow {
public:
    explicit WeightedWindow(TextWindow rule) : rule_(rule) {}

    // Counts `weight` at `now_ms` when it fits and returns 0; otherwise counts nothing and returns
    // how long until it fits. A request heavier than the whole budget fits an empty window.
    uint64_t admit(int64_t now_ms, uint32_t weight);
    // The venue refused a request for its rate: nothing is admitted before `until_ms`.
    void block_until(int64_t until_ms);
    // The weight counted within the window that ends at `now_ms`.
    uint64_t used(int64_t now_ms);

private:
    void forget_before(int64_t now_ms);

    std::mutex mutex_;
    TextWindow rule_;
    std::deque<std::pair<int64_t, uint32_t>> spent_;  // oldest first
    uint64_t sum_ = 0;
    std::optional<int64_t> blocked_until_;
};

}  // namespace tarvex::exchanges
