#pragma once
// The public stream connection every venue adapter keeps: the slot for the connection, the
// channels subscribed on it (restored on every new connection), the one queue through which every
// text leaves within the venue's budget, the keep-alive the venue expects, the draining of what it
// received, and its supervision. Each adapter holds one per public stream and calls, in its
// subscribe operations, `subscribe`; in `poll_events`, `drain` first and `supervise` last, with
// its private stream (where it has one) handled in between.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/outbound_queue.hpp"
#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

// Where one new connection goes, and what the venue said of it there (a token reply's ping
// interval and timeout, which replace the conduct's).
struct StreamTarget {
    std::string url;
    std::optional<uint64_t> keep_alive_ms;
    std::optional<uint64_t> answer_ms;
};
// Asked before each connection; an error is a failed connection.
using StreamTargetSource = std::function<std::expected<StreamTarget, model::ExchangeError>()>;

struct PublicStreamOptions {
    StreamConduct conduct;  // with the keep-alive's figures
    RequestWriter writer;   // the venue's subscription and unsubscription requests
    TextWriter keep_alive;  // the keep-alive's text; none: the venue expects none (or a ping frame)
    StreamTargetSource target;  // none: every connection goes to the stream's URL
    // Connection attempts as the venue counts them per address (shared by its adapters); none:
    // not counted.
    std::shared_ptr<AddressBudget> connects;
    // Subscribed on every connection before the markets' channels, and never left (heartbeats).
    std::vector<StreamChannel> connection_channels;
    // Stream texts as the venue counts them per address, which every text spends besides the
    // connection's budget (shared by its adapters); none: not counted.
    std::shared_ptr<AddressBudget> address_texts = nullptr;
};

class PublicStream {
public:
    PublicStream() = default;
    // `url` is the stream the adapter's venue, market and test mode choose, fixed from then on;
    // `clock` the adapter's wall clock, which the budgets and keep-alives are timed by.
    PublicStream(std::string url, WallClock clock, PublicStreamOptions options);

    const std::string& url() const { return url_; }

    // Remembers `channel` and queues its subscription. When no connection is open, one is opened
    // through `connector` first, and every channel remembered is queued on it (`NotConnected`
    // without a connector); when the venue's count of connection attempts, or of the address's
    // texts, has no room, the connection opens at a later poll. A failed connection, or a failed
    // send of what was queued, returns its error, and a channel not remembered before is not
    // remembered.
    std::expected<void, model::ExchangeError> subscribe(net::WsConnector* connector, StreamChannel channel);
    // Forgets every channel of `market`: the venue hears the unsubscription of those it has (at a
    // venue that takes a whole set, the new set), and no new connection restores them.
    void unsubscribe(const model::Symbol& market);
    // Forgets `channel` alone, as `unsubscribe` forgets a market's.
    void leave(const StreamChannel& channel);
    // Asks the venue for the remembered `channel` afresh on the open connection: its
    // unsubscription, then its subscription. False when there is no open connection or the
    // channel is not remembered. When the connection's request budget has no room for them, the
    // connection is replaced instead, which restores every channel (the last resort).
    bool resubscribe(const StreamChannel& channel);
    // Queues `text` as it stands (an answer to the venue's own ping). `NotConnected` when there is
    // no connection.
    std::expected<void, model::ExchangeError> send(std::string text);

    // Hands every text received since the last drain to `decode`, in arrival order, until nothing
    // is waiting or the connection has reported its end or failure. The end and the failure are
    // not reported: the connection then reads closed, and `supervise` replaces it.
    template <class Decode>
    void drain(Decode&& decode) {
        while (connection_) {
            net::WsReceived item = connection_->recv();
            if (!item || !item->has_value()) return;
            received_ = true;
            decode(std::as_const(**item));
        }
    }

    // The last step of a poll. A connection that has ended is released, with `Disconnected`
    // appended to `events`, and a new one is opened as the venue's count of attempts allows, with
    // every remembered channel queued on it; `Reconnected` follows once it is open when the one
    // that ended had delivered messages (a live stream that dropped). An attempt that fails
    // appends `Disconnected` too, so that the live source's back-off grows while the venue stays
    // out of reach, and is tried again at a later poll. Then the keep-alive is queued when due, and
    // the queue sends what the budget allows.
    void supervise(net::WsConnector* connector, std::vector<model::Event>& events);

    // Asks the connection to end, so that the poll's `supervise` replaces it and restores every
    // channel: a stream whose content can no longer be trusted (a book that missed updates) is
    // repaired the way a dropped one is, and the venue sends its snapshots afresh.
    void restart();

    // The venue's answers to the requests sent (OutboundQueue).
    void answered(size_t channels = 1) { queue_.answered(channels); }
    void answered_request() { queue_.answered_request(); }
    // The venue refused a request for its rate: it is queued again, and the queue waits.
    void refused_for_rate();
    // Takes what a venue's reader of its answers made of a text; false when it was no answer.
    bool take_answer(StreamAnswer answer);
    // The venue refused the oldest request unanswered for good, for what the connection holds
    // (a cap of products on one connection): the remembered channels it would have subscribed,
    // and that no later request of theirs decides, are forgotten here, with no unsubscription,
    // since the venue holds none of them, and returned as dropped, so that the adapter can
    // subscribe them on another connection. Any other request (an unsubscription, the
    // connection's own channels) is taken as answered.
    RefusedSubscription refused_subscription();
    // The channels the venue holds on the open connection, as far as it has answered (OutboundQueue).
    std::span<const StreamChannel> held() const { return queue_.held(); }

    // How many connections have been opened so far. What a stream delivered over an earlier
    // connection may have missed messages since (a book, say), so a change here tells the
    // adapter to take a fresh snapshot.
    uint64_t generation() const { return generation_; }

    // The channels remembered, in the order in which they were first subscribed.
    std::span<const StreamChannel> channels() const { return channels_; }
    bool connected() const { return connection_ != nullptr; }
    // How many texts wait for the budget.
    size_t waiting() const { return queue_.waiting(); }
    // How many requests have been written (RequestWriter's `number` of the latest).
    uint64_t requests_written() const { return queue_.written(); }

private:
    // Opens a connection and queues every remembered channel on it, unless the venue's count of
    // attempts has no room, which leaves it wanted.
    std::expected<void, model::ExchangeError> open(net::WsConnector& connector, uint64_t now_ms);
    void queue_channels();
    void keep_alive(uint64_t now_ms);
    std::expected<void, model::ExchangeError> flush(uint64_t now_ms);
    bool remembered(const StreamChannel& channel) const;
    // Forgets every channel `gone` holds true of, and tells the venue.
    void forget_where(const std::function<bool(const StreamChannel&)>& gone);

    std::string url_;
    WallClock clock_;
    PublicStreamOptions options_;
    OutboundQueue queue_;
    std::unique_ptr<net::WsConnection> connection_;
    std::vector<StreamChannel> channels_;
    uint64_t generation_ = 0;
    bool wanted_ = false;        // a connection is to be opened as the attempts allow
    bool lost_was_live_ = false;  // the connection it replaces had delivered
    bool received_ = false;      // a text came since the last supervision
    // The keep-alive of the open connection.
    uint64_t keep_alive_ms_ = 0;
    uint64_t answer_ms_ = 0;
    uint64_t opened_ms_ = 0;
    uint64_t last_keep_alive_ms_ = 0;
    uint64_t last_received_ms_ = 0;
    std::optional<uint64_t> unanswered_since_;  // a keep-alive went out and nothing came since
};

}  // namespace tarvex::exchanges
