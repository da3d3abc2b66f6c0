// The public stream's subscriptions and polling, and the private stream's start with its login
// and subscription, and its restart after it ended.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::bitget {
namespace {

constexpr std::string_view public_subscription =
    "{\"op\":\"subscribe\",\"args\":[{\"instType\":\"{}\",\"channel\":\"{}\",\"instId\":\"{}\"}]}";
constexpr std::string_view private_subscription =
    "{\"op\":\"subscribe\",\"args\":[{\"instType\":\"{}\",\"channel\":\"orders\",\"instId\":\"default\"},"
    "{\"instType\":\"{}\",\"channel\":\"account\",\"coin\":\"default\"}]}";

}  // namespace

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_public(const model::Symbol& symbol,
                                                                   std::string_view channel) {
    if (auto routed = route_check(); !routed) return routed;
    std::string id = bitget_inst_id(symbol);
    auto sent = public_stream_.subscribe(setup_.connector.get(),
                                         fill_stream_template(public_subscription, {inst_type_, channel, id}));
    if (!sent) return sent;
    venue_symbols_.add(std::move(id), symbol);
    return {};
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade");
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, "books");
}

std::expected<void, model::ExchangeError> BitgetAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "ticker");
}

std::vector<model::Event> BitgetAdapter::poll_events() {
    std::vector<model::Event> events;
    const SymbolMap& instruments = venue_symbols_.lookup();
    const auto take = [&](const std::string& text) {
        if (auto scanned = bitget_scan_hot_message(text, instruments)) {
            std::ranges::move(*scanned, std::back_inserter(events));
            return;
        }
        auto decoded = bitget_decode_message(text, instruments, derivatives_watch_);
        if (decoded) std::ranges::move(*decoded, std::back_inserter(events));
    };
    public_stream_.drain(take);
    while (private_ws_) {
        net::WsReceived item = private_ws_->recv();
        if (!item || !item->has_value()) break;
        take(**item);
    }
    restart_private(events);
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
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
