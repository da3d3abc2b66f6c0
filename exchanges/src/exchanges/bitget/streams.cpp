// The public stream's subscriptions and polling with the books' numbering, checksums and repairs,
// and the private stream's start with its login and subscription, and its restart after it ended.
#include <algorithm>

#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::bitget {
namespace {

constexpr std::string_view public_arg = "{\"instType\":\"{}\",\"channel\":\"{}\",\"instId\":\"{}\"}";
constexpr std::string_view private_subscription =
    "{\"op\":\"subscribe\",\"args\":[{\"instType\":\"{}\",\"channel\":\"orders\",\"instId\":\"default\"},"
    "{\"instType\":\"{}\",\"channel\":\"account\",\"coin\":\"default\"}]}";

}  // namespace

std::string bitget_stream_request(StreamOp op, std::span<const StreamChannel> channels) {
    return join_stream_parts(op == StreamOp::Subscribe ? R"({"op":"subscribe","args":[)" : R"({"op":"unsubscribe","args":[)",
                             channels, ",", "]}", PartForm::Raw);
}

StreamChannel BitgetAdapter::channel(const model::Symbol& symbol, std::string_view name) const {
    return StreamChannel{{}, fill_stream_template(public_arg, {inst_type_, name, bitget_inst_id(symbol)}), symbol};
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_public(const model::Symbol& symbol,
                                                                   std::string_view name) {
    if (auto routed = route_check(); !routed) return routed;
    auto sent = public_stream_.subscribe(setup_.connector.get(), channel(symbol, name));
    if (!sent) return sent;
    venue_symbols_.add(bitget_inst_id(symbol), symbol);
    return {};
}

void BitgetAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    // The book's events named the market its instrument id was first registered with.
    const model::Symbol market = resolve_symbol(venue_symbols_.lookup(), bitget_inst_id(symbol));
    books_.forget(market);
    std::erase_if(kept_books_, [&](const BitgetKeptBook& kept) { return kept.symbol == market; });
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade");
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_order_book(const model::Symbol& symbol) {
    if (auto sent = subscribe_public(symbol, "books"); !sent) return sent;
    // The book's events name the market its instrument id was first registered with.
    model::Symbol market = resolve_symbol(venue_symbols_.lookup(), bitget_inst_id(symbol));
    books_.subscribed(market);
    if (std::ranges::find(kept_books_, market, &BitgetKeptBook::symbol) == kept_books_.end())
        kept_books_.emplace_back(std::move(market));
    return {};
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "ticker");
}

std::vector<model::Event> BitgetAdapter::poll_events() {
    std::vector<model::Event> events;
    const SymbolMap& instruments = venue_symbols_.lookup();
    books_.begin_poll(public_stream_.generation());
    public_stream_.drain([&](const std::string& text) { take(text, instruments, true, events); });
    while (private_ws_) {
        net::WsReceived item = private_ws_->recv();
        if (!item || !item->has_value()) break;
        take(**item, instruments, false, events);
    }
    restart_private(events);
    // A book request the venue left unanswered is given up: a new connection brings every book.
    if (books_.resync_due([this](const model::Symbol& symbol) { return resend_book(symbol); })) public_stream_.restart();
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void BitgetAdapter::take(std::string_view text, const SymbolMap& instruments, bool public_text,
                         std::vector<model::Event>& events) {
    std::optional<std::vector<model::Event>> taken = bitget_scan_hot_message(text, instruments, book_rows_);
    if (!taken) {
        // Past the hot scan: the venue's answers to the stream's own texts, which its queue
        // follows. None of them is of a book.
        if (public_text && public_stream_.take_answer(bitget_stream_answer(text))) return;
        auto decoded = bitget_decode_message(text, instruments, derivatives_watch_, book_rows_);
        if (!decoded) {
            // The message is dropped; a book it was of has missed it.
            if (public_text) books_.refused(bitget_refused_book(text, instruments));
            return;
        }
        taken = std::move(*decoded);
    }
    size_t book = 0;  // the book events come with their rows' checks, in order
    for (model::Event& event : *taken) {
        const bool book_event =
            event.kind() == model::EventKind::BookSnapshot || event.kind() == model::EventKind::BookDelta;
        if (book_event && !book_checks(event, book < book_rows_.size() ? book_rows_[book++] : BookRowCheck{})) continue;
        events.push_back(std::move(event));
    }
}

bool BitgetAdapter::book_checks(const model::Event& event, const BookRowCheck& row) {
    const model::Symbol& symbol = *event.symbol_ref();
    const auto kept = std::ranges::find(kept_books_, symbol, &BitgetKeptBook::symbol);
    if (kept == kept_books_.end()) return books_.admit(event);  // no book of ours
    if (const auto* snapshot = std::get_if<model::OrderBookSnapshot>(&event.value)) {
        kept->replace(*snapshot, row);
    } else {
        // Out of step, the book is not the venue's: nothing is laid on it until a snapshot.
        if (!books_.in_step(symbol)) return false;
        if (!kept->follows(row)) {
            // An update is missing, came out of order, or the venue reset its numbering: the book
            // would go on without what changed meanwhile.
            books_.fault(symbol);
            return false;
        }
        kept->apply(std::get<model::BookDelta>(event.value));
    }
    if (row.checksum && !kept->matches(*row.checksum, checksum_text_)) {
        // The book held is not the venue's: a message was lost or misread. Neither this event nor
        // anything laid on it is passed on until the venue's next snapshot.
        books_.fault(symbol);
        return false;
    }
    return books_.admit(event);
}

bool BitgetAdapter::resend_book(const model::Symbol& symbol) {
    // Subscribing the book again makes the venue send its snapshot afresh, and the other markets
    // and channels of the connection go on undisturbed.
    return public_stream_.resubscribe(channel(symbol, "books"));
}

void BitgetAdapter::restart_private(std::vector<model::Event>& events) {
    if (!private_ws_ || !private_stream_active_ || private_ws_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    private_ws_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (start_private()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> BitgetAdapter::start_private() {
    if (auto routed = route_check(); !routed) return routed;
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    auto passphrase = require_passphrase(*credentials_, passphrase_required);
    if (!passphrase) return std::unexpected(std::move(passphrase.error()));
    const SecretString login = bitget_login_message(*credentials_, **passphrase, setup_.clock());
    const std::string subscription = fill_stream_template(private_subscription, {inst_type_, inst_type_});
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    // The subscription follows the login at once, without waiting for the login's reply.
    if (auto sent = (*connection)->send(login.view()); !sent) return sent;
    if (auto sent = (*connection)->send(subscription); !sent) return sent;
    private_ws_ = std::move(*connection);
    private_stream_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::bitget
