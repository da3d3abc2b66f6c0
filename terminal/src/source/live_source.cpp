#include "source/live_source.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tarvex::terminal {

LiveSource::LiveSource(SourceId id, std::unique_ptr<exchanges::Exchange> exchange, Clock clock)
    : exchange_(std::move(exchange)), clock_(std::move(clock)), id_(id) {}

std::expected<void, model::TerminalError> LiveSource::subscribe(const model::Symbol& symbol) {
    // Stops at the first refusal; the subscriptions already accepted stay in place at the venue
    // (and are resent after a reconnection), but the market is not tracked.
    auto accepted = exchange_->subscribe_trades(symbol);
    if (accepted) accepted = exchange_->subscribe_order_book(symbol);
    if (accepted) accepted = exchange_->subscribe_ticker(symbol);
    if (!accepted) return std::unexpected(model::TerminalError::exchange(accepted.error().to_string()));
    tracked_.insert(symbol);
    return {};
}

void LiveSource::unsubscribe(const model::Symbol& symbol) {
    tracked_.erase(symbol);
    exchange_->unsubscribe(symbol);
}

void LiveSource::poll(std::vector<MarketEvent>& items) {
    const auto now = clock_();
    // Held back: what the adapter has received waits, and so does its connection repair.
    if (reconnect_at_ && now < *reconnect_at_) return;
    std::vector<model::Event> events = exchange_->poll_events();
    update_backoff(events, now);
    for (model::Event& event : events) {
        const model::Symbol* market = event.symbol_ref();
        if (market == nullptr || !tracked_.contains(*market)) continue;
        model::Symbol symbol = *market;
        items.emplace_back(std::move(symbol), std::move(event));
    }
}

// The adapter reports a lost stream as "disconnected" (followed by "reconnected" when the lost
// stream had delivered and its replacement is started). Neither says how long the lost stream
// lasted, and a venue that accepts, delivers one message and closes every connection reports
// both on every poll; so the back-off judges by time. A stream lives once it has gone on for
// `lives_after` since the first poll that saw it deliver. Only then does the delay return to
// rest, and only the drop of a stream that lived is repaired without a hold-back; every other
// disconnection (an attempt that never got through, or a stream that died young) holds the
// next poll back and doubles the delay.
void LiveSource::update_backoff(const std::vector<model::Event>& events, MonotonicClock::time_point now) {
    bool delivered = false;
    bool dropped = false;
    for (const model::Event& event : events) {
        delivered = delivered || event.symbol_ref() != nullptr;
        dropped = dropped || event.kind() == model::EventKind::Disconnected;
    }
    // The market events of a poll come before the disconnection that supervision appends, so
    // they belong to the stream that may just have ended.
    if (delivered && !alive_since_) alive_since_ = now;
    const bool lived = alive_since_ && now - *alive_since_ >= lives_after;
    if (dropped) alive_since_.reset();  // whatever comes next is a new stream
    if (lived) {
        reconnect_at_.reset();
        backoff_ = rest_backoff;
    } else if (dropped) {
        reconnect_at_ = now + backoff_;
        backoff_ = std::min(backoff_ * 2, max_backoff);
    }
    // Otherwise an elapsed hold-back point stays, holding nothing back until the next change.
}

std::vector<model::Candle> LiveSource::backfill(const model::Symbol& symbol, std::string_view interval,
                                                     uint64_t count) {
    const auto limit = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
    auto candles = exchange_->candles(symbol, interval, limit);
    // A failed backfill leaves the market without history; nothing else depends on it.
    if (!candles) return {};
    std::erase_if(*candles, [](const model::Candle& candle) { return !usable_backfill_candle(candle); });
    return std::move(*candles);
}

bool usable_backfill_candle(const model::Candle& c) {
    return model::Candle::create(c.open, c.high, c.low, c.close, c.volume, c.timestamp).has_value();
}

}  // namespace tarvex::terminal
