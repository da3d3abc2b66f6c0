#include "tarvex/exchanges/outbound_queue.hpp"

#include <openssl/crypto.h>

#include <algorithm>

namespace tarvex::exchanges {
namespace {

// A request the venue never answered stops being awaited after this long, and the list of those
// awaited holds no more than this many.
constexpr uint64_t awaited_for_ms = 60'000;
constexpr size_t most_awaited = 256;

}  // namespace

OutboundQueue::OutboundQueue(const StreamConduct& conduct, RequestWriter writer, TextWriter keep_alive,
                             std::shared_ptr<AddressBudget> address_texts)
    : conduct_(conduct),
      writer_(std::move(writer)),
      keep_alive_(std::move(keep_alive)),
      address_texts_(std::move(address_texts)) {
    windows_.reserve(conduct.windows.size());
    for (const TextWindow& window : conduct.windows) windows_.emplace_back(window);
}

void OutboundQueue::queue(Entry entry) {
    entry.queued = ++queued_;
    waiting_.push_back(std::move(entry));
}

void OutboundQueue::requeue(Entry entry) {
    const auto after = std::ranges::find_if(waiting_, [&](const Entry& held) { return held.queued > entry.queued; });
    waiting_.insert(after, std::move(entry));
}

const OutboundQueue::Entry* OutboundQueue::last_request_of(const StreamChannel& channel) const {
    for (auto entry = waiting_.rbegin(); entry != waiting_.rend(); ++entry)
        if (entry->kind == Entry::Kind::Request && entry->channel.same_channel(channel)) return &*entry;
    return nullptr;
}

bool OutboundQueue::subscribed(const StreamChannel& channel) const {
    if (const Entry* last = last_request_of(channel)) return last->op == StreamOp::Subscribe;
    return lists_channel(live_, channel);
}

void OutboundQueue::request(StreamOp op, StreamChannel channel) {
    // A subscription waiting already is the one the venue will get; any other request is sent
    // as asked, since the venue answers a repeated subscription afresh (a snapshot, say).
    if (const Entry* last = last_request_of(channel); last != nullptr && last->op == op) return;
    queue(Entry{Entry::Kind::Request, op, std::move(channel), {}});
}

void OutboundQueue::leave(const StreamChannel& channel) {
    std::erase_if(waiting_, [&](const Entry& entry) {
        return entry.kind == Entry::Kind::Request && entry.op == StreamOp::Subscribe && entry.channel.same_channel(channel);
    });
    if (subscribed(channel)) queue(Entry{Entry::Kind::Request, StreamOp::Unsubscribe, channel, {}});
}

void OutboundQueue::whole_set() {
    if (std::ranges::any_of(waiting_, [](const Entry& entry) { return entry.kind == Entry::Kind::WholeSet; })) return;
    queue(Entry{Entry::Kind::WholeSet, StreamOp::Subscribe, {}, {}});
}

void OutboundQueue::text(std::string text) {
    queue(Entry{Entry::Kind::Text, StreamOp::Subscribe, {}, SecretString(text)});
    OPENSSL_cleanse(text.data(), text.size());
}

void OutboundQueue::keep_alive() {
    if (!has_keep_alive()) return;
    if (std::ranges::any_of(waiting_, [](const Entry& entry) { return entry.kind == Entry::Kind::KeepAlive; })) return;
    queue(Entry{Entry::Kind::KeepAlive, StreamOp::Subscribe, {}, {}});
}

void OutboundQueue::reset() {
    waiting_.clear();
    for (SlidingWindow& window : windows_) window.clear();
    last_sent_.reset();
    paused_until_ = 0;
    live_.clear();
    held_.clear();
    awaited_.clear();
}

bool OutboundQueue::requests_fit(uint64_t now_ms, size_t count) const {
    return std::ranges::all_of(windows_, [&](const SlidingWindow& window) {
        return !window.rule().requests_only || window.fits(now_ms, count);
    });
}

bool OutboundQueue::allows(uint64_t now_ms, bool request) const {
    if (now_ms < paused_until_) return false;
    if (last_sent_ && conduct_.spacing_ms != 0 && now_ms >= *last_sent_ && now_ms - *last_sent_ < conduct_.spacing_ms)
        return false;
    return std::ranges::all_of(windows_, [&](const SlidingWindow& window) {
        return (window.rule().requests_only && !request) || window.fits(now_ms);
    });
}

void OutboundQueue::spend(uint64_t now_ms, bool request) {
    for (SlidingWindow& window : windows_)
        if (request || !window.rule().requests_only) window.spend(now_ms);
    last_sent_ = now_ms;
}

bool OutboundQueue::paced() const { return !conduct_.windows.empty() || conduct_.spacing_ms != 0 || address_texts_; }

std::vector<size_t> OutboundQueue::joined_with_front() const {
    std::vector<size_t> taken{0};
    // Without a budget nothing waits for another: every request leaves as it was asked.
    if (conduct_.max_parts <= 1 || !paced()) return taken;
    const Entry& front = waiting_.front();
    // The channels of the requests met so far, the front's first. A later request moves ahead of
    // those between only when none of them is of its channel, so that every channel's requests
    // keep their order, and one request names a channel once. The deque is walked, never indexed,
    // and the channels met are searched where they lie side by side.
    std::vector<const StreamChannel*> met;
    met.reserve(waiting_.size());
    met.push_back(&front.channel);
    taken.reserve(std::min(conduct_.max_parts, waiting_.size()));
    size_t at = 0;
    for (auto entry = std::next(waiting_.begin()); entry != waiting_.end() && taken.size() < conduct_.max_parts; ++entry) {
        ++at;
        if (entry->kind != Entry::Kind::Request) continue;
        const StreamChannel& channel = entry->channel;
        if (entry->op == front.op && channel.group == front.channel.group &&
            std::ranges::none_of(met, [&](const StreamChannel* seen) { return seen->same_channel(channel); }))
            taken.push_back(at);
        met.push_back(&channel);
    }
    return taken;
}

std::expected<std::string, model::ExchangeError> OutboundQueue::write_front(std::vector<size_t>& taken,
                                                                     std::span<const StreamChannel> set) {
    Entry& front = waiting_.front();
    switch (front.kind) {
        case Entry::Kind::Text: return std::string(front.text.view());
        case Entry::Kind::KeepAlive: return keep_alive_();
        case Entry::Kind::WholeSet: return writer_(StreamOp::Subscribe, set, ++written_);
        case Entry::Kind::Request: break;
    }
    const uint64_t number = ++written_;
    for (;;) {
        std::vector<StreamChannel> channels;
        channels.reserve(taken.size());
        for (size_t at : taken) channels.push_back(waiting_[at].channel);
        auto text = writer_(front.op, channels, number);
        if (!text || conduct_.max_bytes == 0 || text->size() <= conduct_.max_bytes || taken.size() == 1) return text;
        // Too long for one request: as many channels as the size allows, in proportion.
        size_t keep = taken.size() * conduct_.max_bytes / text->size();
        keep = std::clamp<size_t>(keep, 1, taken.size() - 1);
        taken.resize(keep);
    }
}

void OutboundQueue::mark_sent(const Entry& front, std::span<const size_t> taken, uint64_t now_ms) {
    if (!front.is_request()) return;
    Awaited awaited{front.kind == Entry::Kind::WholeSet, front.op, {}, {}, 0, now_ms};
    if (front.kind == Entry::Kind::Request) {
        for (size_t at : taken) {
            const StreamChannel& channel = waiting_[at].channel;
            forget_channel(live_, channel);
            if (front.op == StreamOp::Subscribe) live_.push_back(channel);
            awaited.channels.push_back(channel);
            awaited.queued.push_back(waiting_[at].queued);
        }
    } else {
        awaited.queued.push_back(front.queued);
    }
    awaited.unanswered = std::max<size_t>(awaited.channels.size(), 1);
    awaited_.push_back(std::move(awaited));
    if (awaited_.size() > most_awaited) settle_oldest();
}

std::expected<OutboundQueue::Flushed, model::ExchangeError> OutboundQueue::flush(net::WsConnection& connection,
                                                                         uint64_t now_ms,
                                                                         std::span<const StreamChannel> set) {
    if (waiting_.empty()) return Flushed::Sent;
    forget_answered(now_ms);
    std::optional<model::ExchangeError> unwritten;
    while (!waiting_.empty()) {
        const bool request = waiting_.front().is_request();
        if (request && conduct_.renew_when_spent && !requests_fit(now_ms, 1)) return Flushed::Spent;
        if (!allows(now_ms, request)) break;
        // The address's budget is taken last, as the text is about to leave: another adapter's
        // queue may spend it meanwhile.
        if (address_texts_ && !address_texts_->take(now_ms)) break;
        std::vector<size_t> taken = request && waiting_.front().kind == Entry::Kind::Request ? joined_with_front()
                                                                                             : std::vector<size_t>{0};
        auto sent = send_front(connection, taken, set, unwritten);
        if (!sent) return std::unexpected(std::move(sent.error()));
        if (*sent) {
            spend(now_ms, request);
            mark_sent(waiting_.front(), taken, now_ms);
        }
        // The positions are ascending: erasing from the back keeps the others in place.
        for (auto at = taken.rbegin(); at != taken.rend(); ++at)
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    if (unwritten) return std::unexpected(std::move(*unwritten));
    return Flushed::Sent;
}

std::expected<bool, model::ExchangeError> OutboundQueue::send_front(net::WsConnection& connection,
                                                             std::vector<size_t>& taken,
                                                             std::span<const StreamChannel> set,
                                                             std::optional<model::ExchangeError>& unwritten) {
    std::expected<void, model::ExchangeError> sent;
    if (waiting_.front().kind == Entry::Kind::KeepAlive && conduct_.keep_alive.form == KeepAliveForm::PingFrame) {
        sent = connection.send_ping();
    } else {
        auto text = write_front(taken, set);
        if (!text) {
            unwritten = std::move(text.error());
            return false;
        }
        sent = connection.send(*text);
        OPENSSL_cleanse(text->data(), text->size());  // a text may carry a token
    }
    if (!sent) return std::unexpected(std::move(sent.error()));
    return true;
}

void OutboundQueue::forget_answered(uint64_t now_ms) {
    while (!awaited_.empty() && now_ms >= awaited_.front().sent_ms && now_ms - awaited_.front().sent_ms >= awaited_for_ms)
        settle_oldest();
}

void OutboundQueue::settle_oldest() {
    const Awaited& oldest = awaited_.front();
    for (const StreamChannel& channel : oldest.channels) {
        forget_channel(held_, channel);
        if (oldest.op == StreamOp::Subscribe) held_.push_back(channel);
    }
    awaited_.pop_front();
}

void OutboundQueue::answered(size_t channels) {
    while (channels > 0 && !awaited_.empty()) {
        Awaited& oldest = awaited_.front();
        const size_t taken = std::min(channels, oldest.unanswered);
        oldest.unanswered -= taken;
        channels -= taken;
        if (oldest.unanswered == 0) settle_oldest();
    }
}

void OutboundQueue::answered_request() {
    if (!awaited_.empty()) settle_oldest();
}

bool OutboundQueue::requested_later(const StreamChannel& channel) const {
    if (last_request_of(channel) != nullptr) return true;
    return std::any_of(std::next(awaited_.begin()), awaited_.end(), [&](const Awaited& later) {
        return lists_channel(later.channels, channel);
    });
}

RefusedSubscription OutboundQueue::refused_subscription() {
    if (awaited_.empty()) return {};
    RefusedSubscription refusal;
    const Awaited& refused = awaited_.front();
    if (!refused.whole_set && refused.op == StreamOp::Subscribe) {
        refusal.asked = refused.channels;
        // The venue answers in the order it was asked: a channel requested again since is held
        // or not as that later request leaves it, which the venue answers in its turn.
        for (const StreamChannel& channel : refused.channels) {
            if (requested_later(channel)) continue;
            forget_channel(live_, channel);
            refusal.dropped.push_back(channel);
        }
    }
    awaited_.pop_front();
    return refusal;
}

void OutboundQueue::refused_for_rate(uint64_t now_ms) {
    paused_until_ = std::max(paused_until_, now_ms + conduct_.refused_pause_ms);
    if (awaited_.empty()) return;
    Awaited refused = std::move(awaited_.front());
    awaited_.pop_front();
    // The refused request goes before everything queued after it, behind those refused before it
    // and still waiting, so that a channel's requests keep their order however many are refused.
    if (refused.whole_set) {
        if (std::ranges::none_of(waiting_, [](const Entry& entry) { return entry.kind == Entry::Kind::WholeSet; }))
            requeue(Entry{Entry::Kind::WholeSet, StreamOp::Subscribe, {}, {}, refused.queued.front()});
        return;
    }
    // The venue holds what the request would have changed as it was before it.
    for (size_t i = 0; i < refused.channels.size(); ++i) {
        StreamChannel& channel = refused.channels[i];
        forget_channel(live_, channel);
        if (refused.op == StreamOp::Unsubscribe) live_.push_back(channel);
        requeue(Entry{Entry::Kind::Request, refused.op, std::move(channel), {}, refused.queued[i]});
    }
}

}  // namespace tarvex::exchanges
