// The public stream's subscriptions and polling, the books kept in step with the venue's (a gap
// in a book's chain of updates, or a book message the readers refused, has that market's book
// subscribed again on the same connection for a fresh snapshot), and the private stream's
// re-opening with a fresh login.
#include <algorithm>
#include <iterator>

#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::okx {
namespace {

constexpr std::string_view public_arg = "{\"channel\":\"{}\",\"instId\":\"{}\"}";
constexpr std::string_view private_subscription =
    "{\"op\":\"subscribe\",\"args\":[{\"channel\":\"orders\",\"instType\":\"{}\"},{\"channel\":\"account\"}]}";

bool is_book(const model::Event& event) {
    return event.kind() == model::EventKind::BookSnapshot || event.kind() == model::EventKind::BookDelta;
}

}  // namespace

std::string okx_stream_request(StreamOp op, std::span<const StreamChannel> channels) {
    return join_stream_parts(op == StreamOp::Subscribe ? R"({"op":"subscribe","args":[)" : R"({"op":"unsubscribe","args":[)",
                             channels, ",", "]}", PartForm::Raw);
}

StreamChannel OkxAdapter::channel(const model::Symbol& symbol, std::string_view name) const {
    return StreamChannel{{}, fill_stream_template(public_arg, {name, inst_id(symbol)}), symbol};
}

std::expected<void, model::ExchangeError> OkxAdapter::subscribe_public(const model::Symbol& symbol, std::string_view name) {
    if (auto routed = route_check(); !routed) return routed;
    auto sent = public_stream_.subscribe(setup_.connector.get(), channel(symbol, name));
    if (sent) symbols_.add(inst_id(symbol), symbol);
    return sent;
}

void OkxAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    book_resync_.forget(symbol);
    std::erase_if(book_chains_, [&](const BookChain& chain) { return chain.symbol == symbol; });
}

std::expected<void, model::ExchangeError> OkxAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trades");
}

std::expected<void, model::ExchangeError> OkxAdapter::subscribe_order_book(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, "books");
    if (sent) book_resync_.subscribed(symbol);
    return sent;
}

std::expected<void, model::ExchangeError> OkxAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "tickers");
}

std::vector<model::Event> OkxAdapter::poll_events() {
    std::vector<model::Event> events;
    book_resync_.begin_poll(public_stream_.generation());
    const auto take = [&](const std::string& text, bool public_text) {
        const SymbolMap& symbols = symbols_.lookup();
        std::optional<std::vector<model::Event>> decoded = okx_scan_hot_message(text, symbols, book_links_);
        if (!decoded) {
            // Past the hot scan: the venue's answers to the stream's own texts, which its queue
            // follows. None of them is of a book.
            if (public_text && public_stream_.take_answer(okx_stream_answer(text))) return;
            auto general = okx_decode_message(text, symbols, derivatives_watch_, book_links_);
            if (!general) {
                // A book message lost is a book out of step. The private stream carries no book.
                if (public_text) book_resync_.refused(okx_refused_book(text, symbols));
                return;
            }
            decoded = std::move(*general);
        }
        size_t book = 0;  // the book events come with their links, in order
        for (model::Event& event : *decoded) {
            if (is_book(event)) {
                const std::optional<BookLink> link = book < book_links_.size() ? book_links_[book++] : std::nullopt;
                if (!follows_book_chain(event, link) || !book_resync_.admit(event)) continue;
            }
            events.push_back(std::move(event));
        }
    };
    public_stream_.drain([&](const std::string& text) { take(text, true); });
    while (private_conn_) {
        net::WsReceived item = private_conn_->recv();
        if (!item || !item->has_value()) break;
        take(**item, false);
    }
    reopen_private(events);
    // A book that cannot be had on the open connection has the stream restarted, the last resort.
    if (book_resync_.resync_due([this](const model::Symbol& symbol) { return resubscribe_book(symbol); }))
        public_stream_.restart();
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

bool OkxAdapter::follows_book_chain(const model::Event& event, const std::optional<BookLink>& link) {
    const model::Symbol& symbol = *event.symbol_ref();
    auto chain = std::ranges::find(book_chains_, symbol, &BookChain::symbol);
    if (chain == book_chains_.end()) chain = book_chains_.insert(book_chains_.end(), BookChain{symbol, {}});
    if (event.kind() != model::EventKind::BookSnapshot) {
        // Out of step, the book takes no update until its snapshot, where its chain starts again:
        // the updates meanwhile are no further gap.
        if (!book_resync_.in_step(symbol)) return false;
        if (link && chain->last_seq && link->prev != *chain->last_seq) {
            // The update already taken, sent again: the book holds it, and nothing is missing.
            if (link->seq == *chain->last_seq) return false;
            // An update is missing: the book would go on without it.
            chain->last_seq.reset();
            book_resync_.fault(symbol);
            return false;
        }
    }
    // A row without a link says nothing of the next one's place.
    chain->last_seq = link ? std::optional<int64_t>(link->seq) : std::nullopt;
    return true;
}

bool OkxAdapter::resubscribe_book(const model::Symbol& symbol) { return public_stream_.resubscribe(channel(symbol, "books")); }

void OkxAdapter::reopen_private(std::vector<model::Event>& events) {
    if (!private_active_ || !private_conn_ || private_conn_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    private_conn_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    auto reopened = open_private();
    if (!reopened) return;
    private_conn_ = std::move(*reopened);
    private_active_ = true;
    events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> OkxAdapter::open_private() const {
    if (auto routed = route_check(); !routed) return std::unexpected(std::move(routed.error()));
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("signed WebSocket requires credentials"));
    auto passphrase = require_passphrase(*credentials_, passphrase_required);
    if (!passphrase) return std::unexpected(std::move(passphrase.error()));
    const SecretString login = okx_login_message(*credentials_, **passphrase, setup_.clock());
    const std::string subscription = fill_stream_template(private_subscription, {inst_type_});
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    // The subscription follows the login at once, without waiting for the login's reply.
    if (auto sent = (*connection)->send(login.view()); !sent) return std::unexpected(std::move(sent.error()));
    if (auto sent = (*connection)->send(subscription); !sent) return std::unexpected(std::move(sent.error()));
    return std::move(*connection);
}

}  // namespace tarvex::exchanges::okx
