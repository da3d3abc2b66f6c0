// The two REST requests every operation goes through, the signature, the reading of a failed
// reply, and the venue's pair, order type and status texts.
#include <array>

#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/book_resync.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

// Both request functions end here. A transport error passes through unchanged, a status outside
// 200 to 299 is turned into an error by binance_error, and only a 2xx reply gives its body.
std::expected<std::string, model::ExchangeError> body_of(net::HttpResult reply) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->status < 200 || reply->status > 299) return std::unexpected(binance_error(*reply));
    return std::move(reply->body);
}

// The venue's error reply; other keys are skipped, a repeated key makes it unreadable.
struct ErrorReply {
    int64_t code = 0;
    std::string msg;
};

constexpr model::FieldSpec<ErrorReply> error_fields[] = {
    {"code", model::Presence::Required, model::fields::text_i64<&ErrorReply::code>,
     text_path_only<ErrorReply>},
    {"msg", model::Presence::Required, model::fields::text_text<&ErrorReply::msg>,
     text_path_only<ErrorReply>},
};
constexpr model::RecordSpec<ErrorReply> error_reply{"struct BinanceError", "struct BinanceError with 2 elements",
                                                    error_fields};

}  // namespace

std::expected<std::string, model::ExchangeError> binance_public_request(const BinanceAdapter& adapter, std::string_view path,
                                                                 std::string_view query, bool in_poll) {
    // The route is checked before the URL is built, so a refused route sends nothing.
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    std::string url = adapter.rest_base_;
    url.append(path);
    // The query is appended as it stands, so the caller must pass it already encoded and without
    // the '?'.
    if (!query.empty()) url.append("?").append(query);
    net::HttpRequest request(net::HttpMethod::Get, std::move(url));
    if (in_poll) prepare_poll_snapshot(request);
    return body_of(adapter.setup_.transport->execute(request));
}

std::expected<std::string, model::ExchangeError> binance_signed_request(const BinanceAdapter& adapter,
                                                                 net::HttpMethod method, std::string_view path,
                                                                 std::string_view query) {
    if (auto routed = adapter.route_check(); !routed) return std::unexpected(std::move(routed.error()));
    auto credentials = require_credentials(adapter.credentials_);
    if (!credentials) return std::unexpected(std::move(credentials.error()));
    // These views do not own the key texts. Each attempt's build and the hiding of secrets
    // afterwards read them, so the credentials must stay alive and unchanged until the call ends.
    const std::string_view api_key = (*credentials)->api_key.view();
    const std::string_view api_secret = (*credentials)->api_secret.view();

    // Each attempt takes the clock afresh: a resend with the first timestamp falls outside the
    // receive window.
    SecretString signature;
    // `signature` lives outside this lambda and is overwritten on each attempt, so that after the
    // exchange it still holds the last one built, which hide_secrets needs.
    const auto build = [&]() -> net::RequestBuild::Result {
        const uint64_t timestamp = adapter.setup_.clock();
        std::string signed_text;
        // The fixed names and the joining '&' take 23 characters, which leaves 25 for the two
        // numbers; a longer text only costs a reallocation.
        signed_text.reserve(query.size() + 48);
        // With the query "symbol=BTCUSDT", a window of 5000 and a clock of 1000, the signed text
        // is "symbol=BTCUSDT&recvWindow=5000&timestamp=1000". An empty query must add no '&', or
        // the text would begin with one.
        if (!query.empty()) signed_text.append(query).append("&");
        signed_text.append("recvWindow=").append(std::to_string(adapter.recv_window_ms_));
        signed_text.append("&timestamp=").append(std::to_string(timestamp));

        Sha256Digest digest = hmac_sha256(api_secret, signed_text);
        signature = SecretString(hex_encode(digest_bytes(digest)));
        digest.fill(0);

        std::string url = adapter.rest_base_;
        // The 12 covers "?" and "&signature=", so the URL is built without growing again.
        url.reserve(url.size() + path.size() + signed_text.size() + 12 + signature.size());
        // The signed text goes into the URL byte for byte, since the venue checks the signature
        // against what it receives. The signature comes last because it is not part of the text it
        // signs.
        url.append(path).append("?").append(signed_text).append("&signature=").append(signature.view());
        net::HttpRequest request(method, std::move(url));
        request.header("X-MBX-APIKEY", api_key);
        return request;
    };
    auto reply = adapter.setup_.transport->execute_fresh(build);
    // This must come before body_of, which may quote the body in an error; a successful body is
    // cleaned in the same way before the caller sees it.
    if (reply) hide_secrets(reply->body, {api_key, api_secret, signature.view()});
    return body_of(std::move(reply));
}

model::ExchangeError binance_error(const net::HttpResponse& response) {
    auto reply = read_reply_record(response.body, error_reply);
    // A body that is no readable error record, such as a proxy's HTML page with status 502, gives
    // an exchange error with the HTTP status "502" as its code and the quoted body as its text.
    if (!reply) return model::ExchangeError::exchange(std::to_string(response.status), quote_reply(response.body));
    reply->msg = quote_reply(reply->msg);
    // The choice rests on the code in the body, not on the HTTP status. The insufficient balance
    // and rate limit errors drop the venue's message; the latter takes its wait from the headers
    // instead.
    switch (reply->code) {
        case -2019:
        case -2018:
        case -2010: return model::ExchangeError::insufficient_balance();
        case -2015:
        case -2014:
        case -1022: return model::ExchangeError::authentication_failed(std::move(reply->msg));
        case -1121: return model::ExchangeError::invalid_symbol(std::move(reply->msg));
        case -1003: return model::ExchangeError::rate_limited(retry_after(response.headers));
        default: return model::ExchangeError::exchange(std::to_string(reply->code), std::move(reply->msg));
    }
}

model::Symbol split_binance_symbol(std::string_view pair) {
    // Longer quotes first where one ends another: BUSD before USD, so BNBUSD is BN and BUSD.
    constexpr std::array<std::string_view, 12> quotes = {"FDUSD", "USDT", "USDC", "TUSD", "BUSD", "DAI",
                                                         "EUR",   "TRY",  "BTC",  "ETH",  "BNB",  "USD"};
    // The first matching ending wins, so the order of the list decides: "ETHBTC" gives ETH and
    // BTC. The pair must be longer than the quote, so "USDT" alone is not split into an empty
    // base.
    for (std::string_view quote : quotes)
        if (pair.size() > quote.size() && pair.ends_with(quote))
            return create_symbol(pair.substr(0, pair.size() - quote.size()), quote);
    // An unlisted quote is not an error: the whole pair becomes the base and the quote stays
    // empty.
    return create_symbol(pair, "");
}

std::expected<model::OrderType, model::ExchangeError> parse_binance_order_type(std::string_view text) {
    using model::OrderType;
    if (text == "MARKET") return OrderType::Market;
    if (text == "LIMIT" || text == "LIMIT_MAKER") return OrderType::Limit;
    // Stop-loss and take-profit orders share one type here, so the result no longer tells which of
    // the two the venue named.
    if (text == "STOP_LOSS" || text == "TAKE_PROFIT") return OrderType::StopMarket;
    if (text == "STOP_LOSS_LIMIT" || text == "TAKE_PROFIT_LIMIT") return OrderType::StopLimit;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + quote_reply(text)));
}

std::expected<model::OrderStatus, model::ExchangeError> parse_binance_order_status(std::string_view text) {
    using model::OrderStatus;
    if (text == "NEW") return OrderStatus::New;
    if (text == "PARTIALLY_FILLED") return OrderStatus::PartiallyFilled;
    if (text == "FILLED") return OrderStatus::Filled;
    // A cancel still pending already reads as Canceled, so callers cannot tell it from a finished
    // one.
    if (text == "CANCELED" || text == "PENDING_CANCEL") return OrderStatus::Canceled;
    if (text == "REJECTED") return OrderStatus::Rejected;
    if (text == "EXPIRED" || text == "EXPIRED_IN_MATCH") return OrderStatus::Expired;
    // An unknown text is refused rather than mapped to a default; order_event then drops the whole
    // update.
    return std::unexpected(model::ExchangeError::deserialization("unknown status " + quote_reply(text)));
}

}  // namespace tarvex::exchanges::binance
