#include "tarvex/exchanges/public_stream.hpp"

#include <algorithm>

namespace tarvex::exchanges {

PublicStream::PublicStream(std::string url, WallClock clock, PublicStreamOptions options)
    : url_(std::move(url)),
      clock_(std::move(clock)),
      options_(std::move(options)),
      queue_(options_.conduct, options_.writer, options_.keep_alive, options_.address_texts) {}

bool PublicStream::remembered(const StreamChannel& channel) const {
    return lists_channel(channels_, channel);
}

void PublicStream::queue_channels() {
    if (options_.conduct.whole_set) {
        if (!channels_.empty()) queue_.whole_set();
        return;
    }
    for (const StreamChannel& channel : options_.connection_channels) queue_.request(StreamOp::Subscribe, channel);
    for (const StreamChannel& channel : channels_) queue_.request(StreamOp::Subscribe, channel);
}

std::expected<void, model::ExchangeError> PublicStream::open(net::WsConnector& connector, uint64_t now_ms) {
    wanted_ = true;
    // A venue may close a connection that subscribes nothing soon after it opens: while the
    // address's texts are spent, a new connection waits until its first text can leave with it.
    if (options_.address_texts && !options_.address_texts->fits(now_ms)) return {};
    if (options_.connects && !options_.connects->take(now_ms)) return {};  // a later poll opens it
    StreamTarget target{url_, std::nullopt, std::nullopt};
    if (options_.target) {
        auto asked = options_.target();
        if (!asked) return std::unexpected(std::move(asked.error()));
        target = std::move(*asked);
    }
    auto fresh = connector.connect(target.url);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    connection_ = std::move(*fresh);
    ++generation_;
    wanted_ = false;
    received_ = false;
    keep_alive_ms_ = target.keep_alive_ms.value_or(options_.conduct.keep_alive.interval_ms);
    answer_ms_ = target.answer_ms.value_or(options_.conduct.keep_alive.answer_ms);
    opened_ms_ = last_keep_alive_ms_ = last_received_ms_ = now_ms;
    unanswered_since_.reset();
    // The new connection has nothing of the old one's: its budget, subscriptions and answers
    // start afresh, and what waited for the old one is restored or moot.
    queue_.reset();
    queue_channels();
    return {};
}

std::expected<void, model::ExchangeError> PublicStream::flush(uint64_t now_ms) {
    if (!connection_ || queue_.empty()) return {};
    auto flushed = queue_.flush(*connection_, now_ms, channels_);
    if (!flushed) return std::unexpected(std::move(flushed.error()));
    // The connection's request budget is spent: a new connection counts afresh.
    if (*flushed == OutboundQueue::Flushed::Spent) restart();
    return {};
}

std::expected<void, model::ExchangeError> PublicStream::subscribe(net::WsConnector* connector, StreamChannel channel) {
    const uint64_t now = clock_();
    const bool known = remembered(channel);
    if (!known) channels_.push_back(channel);
    const auto forget = [&](model::ExchangeError error) -> std::expected<void, model::ExchangeError> {
        if (!known) channels_.pop_back();
        return std::unexpected(std::move(error));
    };
    if (!connection_ || !connection_->is_open()) {
        // An ended connection is never reused; the new one restores every channel, this one too.
        if (connector == nullptr) return forget(model::ExchangeError::not_connected());
        connection_.reset();
        if (auto opened = open(*connector, now); !opened) return forget(std::move(opened.error()));
    } else if (options_.conduct.whole_set) {
        queue_.whole_set();
    } else {
        queue_.request(StreamOp::Subscribe, std::move(channel));
    }
    if (auto sent = flush(now); !sent) return forget(std::move(sent.error()));
    return {};
}

void PublicStream::unsubscribe(const model::Symbol& market) {
    forget_where([&](const StreamChannel& channel) { return channel.market == market; });
}

void PublicStream::leave(const StreamChannel& left) {
    forget_where([&](const StreamChannel& channel) { return channel.same_channel(left); });
}

void PublicStream::forget_where(const std::function<bool(const StreamChannel&)>& gone) {
    if (std::ranges::none_of(channels_, gone)) return;
    if (!options_.conduct.whole_set)
        for (const StreamChannel& channel : channels_)
            if (gone(channel)) queue_.leave(channel);
    std::erase_if(channels_, gone);
    if (options_.conduct.whole_set) {
        // The set sent last stays subscribed until another replaces it; an empty set is no request,
        // so the connection itself ends, and with nothing left to restore it is not replaced.
        if (channels_.empty()) restart();
        else queue_.whole_set();
    }
    (void)flush(clock_());  // a failed send ends the connection, which supervision sees
}

bool PublicStream::resubscribe(const StreamChannel& channel) {
    if (!connection_ || !connection_->is_open() || !remembered(channel)) return false;
    const uint64_t now = clock_();
    if (options_.conduct.renew_when_spent && !queue_.requests_fit(now, 2)) {
        restart();
        return true;
    }
    if (options_.conduct.whole_set) {
        queue_.whole_set();
    } else {
        queue_.request(StreamOp::Unsubscribe, channel);
        queue_.request(StreamOp::Subscribe, channel);
    }
    return flush(now).has_value();
}

std::expected<void, model::ExchangeError> PublicStream::send(std::string text) {
    if (!connection_) return std::unexpected(model::ExchangeError::not_connected());
    queue_.text(std::move(text));
    return flush(clock_());
}

void PublicStream::refused_for_rate() { queue_.refused_for_rate(clock_()); }

bool PublicStream::take_answer(StreamAnswer answer) {
    switch (answer) {
        case StreamAnswer::None: return false;
        case StreamAnswer::KeepAlive: break;
        case StreamAnswer::Channel: answered(1); break;
        case StreamAnswer::Request: answered_request(); break;
        // The request goes back to the queue, which waits before it leaves again.
        case StreamAnswer::RateRefused: refused_for_rate(); break;
    }
    return true;
}

RefusedSubscription PublicStream::refused_subscription() {
    RefusedSubscription refused = queue_.refused_subscription();
    // A channel of the connection itself is not handed back. No request of a dropped channel
    // waits, and the venue holds none of it to end.
    std::erase_if(refused.dropped, [&](const StreamChannel& channel) { return !remembered(channel); });
    for (const StreamChannel& channel : refused.dropped) forget_channel(channels_, channel);
    return refused;
}

void PublicStream::keep_alive(uint64_t now_ms) {
    if (received_) {
        received_ = false;
        last_received_ms_ = now_ms;
        unanswered_since_.reset();
    }
    // A clock set back holds nothing back for longer than the interval.
    opened_ms_ = std::min(opened_ms_, now_ms);
    last_keep_alive_ms_ = std::min(last_keep_alive_ms_, now_ms);
    last_received_ms_ = std::min(last_received_ms_, now_ms);
    if (answer_ms_ != 0 && unanswered_since_ && now_ms >= *unanswered_since_ && now_ms - *unanswered_since_ >= answer_ms_) {
        // The venue has said nothing since the keep-alive: the link is gone without a close.
        unanswered_since_.reset();
        restart();
        return;
    }
    if (keep_alive_ms_ == 0 || !queue_.has_keep_alive()) return;
    uint64_t since = std::max(opened_ms_, last_keep_alive_ms_);
    if (options_.conduct.keep_alive.after_received) since = std::max(since, last_received_ms_);
    if (options_.conduct.keep_alive.after_sent) since = std::max(since, std::min(queue_.last_sent_ms().value_or(0), now_ms));
    if (now_ms - since < keep_alive_ms_) return;
    queue_.keep_alive();
    last_keep_alive_ms_ = now_ms;
    if (!unanswered_since_) unanswered_since_ = now_ms;
}

void PublicStream::supervise(net::WsConnector* connector, std::vector<model::Event>& events) {
    const uint64_t now = clock_();
    bool reported = false;
    if (connection_ && !connection_->is_open()) {
        const bool live = connection_->has_delivered();
        connection_.reset();
        queue_.reset();
        // Nothing to restore: the next subscription opens a connection of its own.
        if (channels_.empty()) return;
        events.push_back(model::Event{model::Event::Disconnected{}});
        reported = true;
        lost_was_live_ = live;
        wanted_ = true;
    }
    if (!connection_ && wanted_ && !channels_.empty()) {
        if (connector == nullptr) {
            wanted_ = false;  // nothing can open one; the stream stays lost
        } else if (auto opened = open(*connector, now); !opened) {
            // A failed attempt, as an attempt that never got through: the back-off grows.
            if (!reported) events.push_back(model::Event{model::Event::Disconnected{}});
        } else if (connection_ && lost_was_live_) {
            events.push_back(model::Event{model::Event::Reconnected{}});
            lost_was_live_ = false;
        }
    }
    if (!connection_) return;
    keep_alive(now);
    (void)flush(now);  // a failed send ends the connection, which the next poll replaces
}

void PublicStream::restart() {
    if (connection_) (void)connection_->close();  // closing always succeeds
}

}  // namespace tarvex::exchanges
