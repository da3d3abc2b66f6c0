#pragma once
// The one way out of a stream connection: every text it sends (subscriptions and unsubscriptions,
// book repairs, keep-alives, answers to the venue's pings, what a reconnection restores) waits
// here and leaves within the venue's budget for the connection. A text the budget allows leaves at
// once, as written; what the budget holds back leaves at a later poll, oldest first, never with
// the host thread sleeping for it. Requests that wait together are joined into one where the venue
// reads several channels in one request, within its size per request.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/stream_answer.hpp"
#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

enum class StreamOp : uint8_t { Subscribe, Unsubscribe };

// One channel of a stream as its venue subscribes it: one argument of a subscription request.
struct StreamChannel {
    // The requests it may be joined with: those of the same operation and group (the venue's
    // topic or channel name where a request names one; empty where a request takes any channel).
    std::string group;
    // Its argument as the venue's request holds it ("btcusdt@depth", "BTC-USDT").
    std::string part;
    // The market whose channel it is; none for a channel of the connection itself (heartbeats).
    std::optional<model::Symbol> market;

    bool same_channel(const StreamChannel& other) const { return part == other.part && group == other.group; }
    friend bool operator==(const StreamChannel&, const StreamChannel&) = default;
};

// Whether `list` holds `channel`, by its channel alone (its market aside).
inline bool lists_channel(std::span<const StreamChannel> list, const StreamChannel& channel) {
    return std::ranges::any_of(list, [&](const StreamChannel& listed) { return listed.same_channel(channel); });
}
// Takes `channel` out of `list`, by its channel alone.
inline void forget_channel(std::vector<StreamChannel>& list, const StreamChannel& channel) {
    std::erase_if(list, [&](const StreamChannel& listed) { return listed.same_channel(channel); });
}

// What the venue's refusal for good of a subscription takes back: the channels the request
// named, and those of them it leaves unsubscribed on the connection. A channel requested again
// since (left, or subscribed afresh) is not among the latter: the venue's answer to that later
// request decides it.
struct RefusedSubscription {
    std::vector<StreamChannel> asked;
    std::vector<StreamChannel> dropped;
};

// Writes the request of `op` for `channels` as it is sent: one channel, several of one group
// joined, or (for a venue that takes a whole set) every channel of the connection. `number`
// counts the requests the stream has written, this one included, over all its connections (a
// venue's request id). A writer outlives moves of the adapter that made it, so it holds copies
// of what it needs, never the adapter.
using RequestWriter = std::function<std::expected<std::string, model::ExchangeError>(
    StreamOp op, std::span<const StreamChannel> channels, uint64_t number)>;
// Writes a keep-alive as it is sent.
using TextWriter = std::function<std::string()>;

class OutboundQueue {
public:
    // How a flush ended.
    enum class Flushed : uint8_t {
        Sent,   // everything the budget allows has left
        Spent,  // a request waits that the connection's request budget has no room for
    };

    OutboundQueue() = default;
    // `keep_alive` writes the keep-alive where the conduct's is a text; `address_texts`, when
    // given, is a budget the venue counts per address, which every text spends besides the
    // connection's own.
    OutboundQueue(const StreamConduct& conduct, RequestWriter writer, TextWriter keep_alive = {},
                  std::shared_ptr<AddressBudget> address_texts = {});

    // A subscription or unsubscription of `channel`. A subscription of a channel that the waiting
    // requests already leave subscribed is not queued twice.
    void request(StreamOp op, StreamChannel channel);
    // The channel is left: a subscription of it still waiting is dropped, and its unsubscription
    // is queued when the venue has it (or is about to).
    void leave(const StreamChannel& channel);
    // The connection's whole set, written as it leaves (once, however often it changed meanwhile).
    void whole_set();
    // A text sent as it stands (an answer to the venue, a login). It may carry a secret, so it is
    // held wiped once it leaves or is dropped, and `text` is wiped here.
    void text(std::string text);
    // A keep-alive, unless one waits already: the conduct's ping frame, or its text.
    void keep_alive();
    // Whether the venue expects a keep-alive that this queue can send.
    bool has_keep_alive() const {
        return conduct_.keep_alive.form == KeepAliveForm::PingFrame || static_cast<bool>(keep_alive_);
    }

    // Sends on `connection` what the budget allows at `now_ms`, oldest first; `set` is what a
    // whole set holds. A failed send ends the flush with its error (the connection has ended); a
    // request that cannot be written is dropped, and its error returned once the rest is sent.
    std::expected<Flushed, model::ExchangeError> flush(net::WsConnection& connection, uint64_t now_ms,
                                                std::span<const StreamChannel> set = {});
    // A new connection: nothing waits, nothing is subscribed or awaits an answer, and the budget
    // starts afresh.
    void reset();

    bool empty() const { return waiting_.empty(); }
    size_t waiting() const { return waiting_.size(); }
    // Whether `count` more requests fit the connection's request budgets at `now_ms`.
    bool requests_fit(uint64_t now_ms, size_t count) const;
    // Whether the venue holds, or is about to hold, the channel subscribed on this connection.
    bool subscribed(const StreamChannel& channel) const;
    // The channels the venue holds on this connection as far as it has answered the requests of
    // them (a whole set's are not followed); a request it never answers counts as taken once it
    // is no longer awaited.
    std::span<const StreamChannel> held() const { return held_; }
    // When the latest text left, if one has.
    std::optional<uint64_t> last_sent_ms() const { return last_sent_; }
    // How many requests have been written, over every connection.
    uint64_t written() const { return written_; }

    // The venue's answers to the requests, which it answers in the order they were sent. Venues
    // that answer each channel of a joined request say `answered(1)` per answer; those that answer
    // a request once, `answered_request()`. A request the venue refused for its rate is queued
    // again ahead of everything queued after it, and nothing leaves for the conduct's pause.
    void answered(size_t channels = 1);
    void answered_request();
    void refused_for_rate(uint64_t now_ms);
    // The venue refused the oldest request unanswered for good (a cap of the connection's): a
    // subscription's channels that no later request decides are not subscribed on this
    // connection and are returned, so that they can go elsewhere; any other request is taken as
    // answered, and nothing is returned.
    RefusedSubscription refused_subscription();

private:
    struct Entry {
        enum class Kind : uint8_t { Request, WholeSet, Text, KeepAlive };
        Kind kind = Kind::Text;
        StreamOp op = StreamOp::Subscribe;
        StreamChannel channel;
        SecretString text;  // of a Text
        // When it was queued, counted over the queue's life; a request refused for the rate keeps
        // its count when it is queued again, so the waiting entries stay in the order queued.
        uint64_t queued = 0;

        bool is_request() const { return kind == Kind::Request || kind == Kind::WholeSet; }
    };
    // A request sent and not yet answered.
    struct Awaited {
        bool whole_set = false;
        StreamOp op = StreamOp::Subscribe;
        std::vector<StreamChannel> channels;
        std::vector<uint64_t> queued;  // each channel's entry's (a whole set's one)
        size_t unanswered = 0;
        uint64_t sent_ms = 0;
    };

    bool allows(uint64_t now_ms, bool request) const;
    // Whether anything may wait to be joined with another: some budget holds texts back.
    bool paced() const;
    // Sends the front entry (with those `taken` with it): true once sent, false when it could not
    // be written, which leaves its error in `unwritten`; a failed send is the error.
    std::expected<bool, model::ExchangeError> send_front(net::WsConnection& connection,
                                                  std::vector<size_t>& taken, std::span<const StreamChannel> set,
                                                  std::optional<model::ExchangeError>& unwritten);
    void spend(uint64_t now_ms, bool request);
    // The waiting requests joined with the front one: their positions, front first.
    std::vector<size_t> joined_with_front() const;
    // The text of the front entry and of those joined with it (`taken`, trimmed to the venue's size).
    std::expected<std::string, model::ExchangeError> write_front(std::vector<size_t>& taken,
                                                          std::span<const StreamChannel> set);
    void mark_sent(const Entry& entry, std::span<const size_t> taken, uint64_t now_ms);
    void forget_answered(uint64_t now_ms);
    // The oldest request awaited is answered, or no longer awaited: what it asked of its channels
    // is what the venue holds of them.
    void settle_oldest();
    // Whether a request of `channel` waits, or was sent after the oldest awaited one.
    bool requested_later(const StreamChannel& channel) const;
    // Queues `entry` last, counting it.
    void queue(Entry entry);
    // Queues `entry` again where its count puts it among those waiting.
    void requeue(Entry entry);
    // The last waiting request of the channel, if one waits.
    const Entry* last_request_of(const StreamChannel& channel) const;

    StreamConduct conduct_;
    RequestWriter writer_;
    TextWriter keep_alive_;
    std::shared_ptr<AddressBudget> address_texts_;
    std::deque<Entry> waiting_;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    std::vector<SlidingWindow> windows_;
    std::optional<uint64_t> last_sent_;
    uint64_t paused_until_ = 0;
    std::vector<StreamChannel> live_;  // subscribed on this connection, as far as was sent
    std::vector<StreamChannel> held_;  // subscribed on this connection, as far as the venue answered
    std::deque<Awaited> awaited_;
};

}  // namespace tarvex::exchanges
