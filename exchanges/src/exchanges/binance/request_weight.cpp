// The weight the venue counts for each request against an address's budget, as it documents it
// for the paths this adapter calls; 1 for any other.
#include <charconv>

#include "exchanges/binance/adapter.hpp"

namespace tarvex::exchanges::binance {
namespace {

// The path of a URL, and the value of its "limit" query parameter (none when absent or unread).
std::string_view url_path(std::string_view url) {
    const size_t scheme = url.find("://");
    const size_t start = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (start == std::string_view::npos) return {};
    const std::string_view rest = url.substr(start);
    return rest.substr(0, rest.find('?'));
}

std::optional<uint32_t> limit_of(std::string_view url) {
    const size_t query = url.find('?');
    if (query == std::string_view::npos) return std::nullopt;
    std::string_view rest = url.substr(query + 1);
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        if (pair.starts_with("limit=")) {
            uint32_t value = 0;
            const std::string_view digits = pair.substr(6);
            const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // Both checks are needed: from_chars stops at the first non-digit without an error, so
            // "10x" would pass as 10, while an empty or overflowing value sets the error code.
            // Either way the caller falls back to its default limit.
            if (read.ec != std::errc{} || read.ptr != digits.data() + digits.size()) return std::nullopt;
            return value;
        }
        // The last pair has no '&' after it, so its size plus one would run past the end; the
        // minimum empties `rest` and ends the loop.
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
    return std::nullopt;
}

// The name is matched with its leading '?' or '&', so a longer parameter name that merely ends in
// "symbol" does not count.
bool names_symbol(std::string_view url) {
    const size_t query = url.find('?');
    return query != std::string_view::npos &&
           (url.find("?symbol=", query) != std::string_view::npos || url.find("&symbol=", query) != std::string_view::npos);
}

uint32_t spot_weight(std::string_view path, const net::HttpRequest& request) {
    if (path == "/api/v3/depth") {
        const uint32_t limit = limit_of(request.url).value_or(100);
        // Upper bounds are inclusive: 100 costs 5, 101 costs 25, 1000 costs 50 and 1001 costs 250.
        return limit <= 100 ? 5 : limit <= 500 ? 25 : limit <= 1000 ? 50 : 250;
    }
    if (path == "/api/v3/klines" || path == "/api/v3/ticker/24hr" || path == "/api/v3/userDataStream") return 2;
    if (path == "/api/v3/order") return request.method == net::HttpMethod::Get ? 4 : 1;
    if (path == "/api/v3/openOrders") return names_symbol(request.url) ? 6 : 80;
    if (path == "/api/v3/account") return 20;
    return 1;
}

uint32_t futures_weight(std::string_view path, const net::HttpRequest& request) {
    if (path == "/fapi/v1/depth") {
        const uint32_t limit = limit_of(request.url).value_or(500);
        return limit <= 50 ? 2 : limit <= 100 ? 5 : limit <= 500 ? 10 : 20;
    }
    if (path == "/fapi/v1/klines") {
        const uint32_t limit = limit_of(request.url).value_or(500);
        // The first two bounds are exclusive, unlike the depth table's: 99 costs 1, 100 costs 2,
        // and 500, also the default, costs 5.
        return limit < 100 ? 1 : limit < 500 ? 2 : limit <= 1000 ? 5 : 10;
    }
    if (path == "/fapi/v1/ticker/bookTicker") return 2;
    if (path == "/fapi/v1/openOrders" || path == "/fapi/v1/openAlgoOrders") return names_symbol(request.url) ? 1 : 40;
    if (path == "/fapi/v1/algoOrder") return 1;
    if (path == "/fapi/v2/balance") return 5;
    return 1;
}

}  // namespace

uint32_t binance_request_weight(const net::HttpRequest& request) {
    const std::string_view path = url_path(request.url);
    return path.starts_with("/fapi/") ? futures_weight(path, request) : spot_weight(path, request);
}

}  // namespace tarvex::exchanges::binance
