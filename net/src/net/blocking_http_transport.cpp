#include "tarvex/net/blocking_http_transport.hpp"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "http_headers.hpp"
#include "net/chunked_body.hpp"
#include "tarvex/net/url.hpp"
#include "tarvex/net/utf8.hpp"

namespace tarvex::net {

using Clock = std::chrono::steady_clock;

namespace {

std::once_flag curl_global_once;
CURLcode curl_global_status = CURLE_OK;

// What one transfer collects from libcurl's callbacks, and what they found wrong. A callback
// never lets an exception out into libcurl (unwinding through it leaves the client unusable);
// it records the failure here and returns the value that makes libcurl abort the transfer.
struct Transfer {
    HeaderList raw_headers;  // of the latest response head
    std::string body;
    bool head_complete = false;
    Clock::time_point head_done_at;
    int head_status = 0;
    size_t max_body_bytes = 0;
    Clock::duration limit{};
    Clock::time_point handed_over;
    // Why a callback aborted the transfer: the detail of the error text, or that the
    // deadline passed.
    std::optional<std::string> failure;
    bool timed_out = false;
    // Set when the final head says the body is chunked: libcurl hands the framing over too.
    std::optional<detail::ChunkedBody> chunked;

    Clock::time_point deadline() const {
        const Clock::time_point from = head_complete ? head_done_at : handed_over;
        return from > Clock::time_point::max() - limit ? Clock::time_point::max() : from + limit;
    }
    // Checked inside the transfer too, so a deadline holds however long libcurl keeps going
    // between two returns to the wait loop.
    bool past_deadline() {
        if (Clock::now() < deadline()) return false;
        timed_out = true;
        return true;
    }
    void fail(std::string detail) {
        if (!failure && !timed_out) failure = std::move(detail);
    }
    std::string too_large() const { return "the response body exceeds " + std::to_string(max_body_bytes) + " bytes"; }
};

// Runs one callback body; an exception becomes the transfer's failure and the abort value.
template <class Body>
size_t guarded(Transfer& transfer, size_t abort, Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        transfer.fail("out of memory");
    } catch (...) {
        transfer.fail("unexpected failure while reading the reply");
    }
    return abort;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view bytes(data, size * count);
    // Any return other than the size handed in aborts the transfer.
    const size_t abort = bytes.empty() ? 1 : 0;
    return guarded(*transfer, abort, [&]() -> size_t {
        if (transfer->past_deadline()) return abort;
        const auto take = [&](std::string_view piece) {
            if (piece.size() > transfer->max_body_bytes - transfer->body.size()) {
                transfer->fail(transfer->too_large());
                return false;
            }
            transfer->body.append(piece);
            return true;
        };
        if (!transfer->chunked) return take(bytes) ? bytes.size() : abort;
        if (transfer->chunked->feed(bytes, take)) return bytes.size();
        transfer->fail("invalid chunked framing");
        return abort;
    });
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->past_deadline() ? 1 : 0;
}

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Whether the final head frames the body in chunks: its last transfer coding is "chunked".
bool is_chunked(const HeaderList& headers) {
    std::string_view last_coding;
    for (const auto& [name, value] : headers) {
        if (name != "transfer-encoding") continue;
        const std::string_view codings = value;
        const size_t comma = codings.rfind(',');
        last_coding = trim_ows(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
    }
    return equals_ignoring_case(last_coding, "chunked");
}

// The body length the final head declares, when it declares a valid one.
std::optional<uint64_t> declared_length(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (name != "content-length") continue;
        uint64_t length = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
        return length;
    }
    return std::nullopt;
}

// The final head is complete: a body declared larger than the limit is refused before any of it
// is read, and a smaller one gets its room at once (the body is then held in one buffer).
bool accept_head(Transfer& transfer) {
    transfer.head_complete = true;
    transfer.head_done_at = Clock::now();
    if (is_chunked(transfer.raw_headers)) transfer.chunked.emplace();
    if (const auto length = declared_length(transfer.raw_headers)) {
        if (*length > transfer.max_body_bytes) {
            transfer.fail(transfer.too_large());
            return false;
        }
        transfer.body.reserve(static_cast<size_t>(*length));
    }
    return true;
}

// One line of a response head. A status line starts a new head (interim 1xx replies and proxy
// answers come before the final one); the blank line ends it.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    return guarded(*transfer, 0, [&]() -> size_t {
        if (transfer->past_deadline()) return 0;
        if (line.starts_with("HTTP/")) {
            transfer->raw_headers.clear();
            transfer->head_complete = false;
            const size_t space = line.find(' ');
            int status = 0;
            for (size_t i = space + 1; space != std::string_view::npos && i < line.size() && i < space + 4; ++i)
                if (line[i] >= '0' && line[i] <= '9') status = status * 10 + (line[i] - '0');
            transfer->head_status = status;
            return line.size();
        }
        if (line == "\r\n" || line == "\n") {
            if (transfer->head_status >= 200 && !transfer->head_complete && !accept_head(*transfer)) return 0;
            return line.size();
        }
        // Trailers after the body, and folded continuation lines, are not kept.
        if (transfer->head_complete || line.front() == ' ' || line.front() == '\t') return line.size();
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return line.size();
        std::string name(line.substr(0, colon));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const std::string_view value = trim_ows(line.substr(colon + 1));
        if (detail::is_visible_ascii(value)) transfer->raw_headers.emplace_back(std::move(name), std::string(value));
        return line.size();
    });
}

bool has_header(const HttpRequest& request, std::string_view lower_name) {
    for (const auto& pair : request.headers)
        if (equals_ignoring_case(pair.first, lower_name)) return true;
    return false;
}

struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    bool append(const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next == nullptr) return false;
        list = next;
        return true;
    }
};

std::chrono::milliseconds to_millis_ceil(Clock::duration d) {
    return std::chrono::ceil<std::chrono::milliseconds>(d);
}

}  // namespace

// The libcurl state behind one client: a multi handle that keeps the connection cache and one
// easy handle reused for every request. Requests are serialised by the mutex.
class HttpClient {
public:
    HttpClient(HttpClientSettings settings, CURLM* multi, CURL* easy)
        : settings_(std::move(settings)), multi_(multi), easy_(easy) {}
    ~HttpClient() {
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
    }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult execute(const HttpRequest& request);

private:
    // Runs the transfer on the calling thread until it completes or a deadline passes.
    HttpResult perform(const Url& url, Transfer& transfer);

    const HttpClientSettings settings_;
    CURLM* const multi_;
    CURL* const easy_;
    char error_text_[CURL_ERROR_SIZE] = {};
    std::mutex mutex_;
};

HttpResult HttpClient::execute(const HttpRequest& request) {
    auto url = parse_url(request.url);
    if (!url) return std::unexpected(model::ExchangeError::network("builder error: " + url.error()));
    const std::string shown = url->redacted();
    if (url->scheme != "http" && url->scheme != "https")
        return std::unexpected(model::ExchangeError::network("builder error for url (" + shown + "): URL scheme is not allowed"));

    CurlList headers;
    for (const auto& [name, value] : request.headers) {
        if (!detail::is_valid_header_name(name))
            return std::unexpected(model::ExchangeError::network("builder error for url (" + shown + "): invalid HTTP header name"));
        if (!detail::is_valid_header_value(value))
            return std::unexpected(model::ExchangeError::network("builder error for url (" + shown + "): invalid HTTP header value"));
        std::string line;
        line.reserve(name.size() + value.size() + 2);
        for (char c : name) line.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
        // libcurl reads "name:" as "drop this header"; "name;" is how it sends an empty value.
        if (value.empty()) {
            line.push_back(';');
        } else {
            line.append(": ").append(value);
        }
        if (!headers.append(line)) return std::unexpected(model::ExchangeError::network("builder error: out of memory"));
    }
    if (request.body) {
        // The body goes out as given: libcurl would otherwise add a form Content-Type and, for
        // large bodies, an Expect handshake.
        if (!has_header(request, "content-type") && !headers.append("Content-Type:"))
            return std::unexpected(model::ExchangeError::network("builder error: out of memory"));
        if (!has_header(request, "expect") && !headers.append("Expect:"))
            return std::unexpected(model::ExchangeError::network("builder error: out of memory"));
    }

    std::lock_guard lock(mutex_);
    curl_easy_reset(easy_);
    error_text_[0] = '\0';
    Transfer transfer;
    transfer.max_body_bytes = settings_.max_body_bytes;
    const Duration limit = request.deadline ? std::min(*request.deadline, settings_.timeout) : settings_.timeout;
    transfer.limit = std::chrono::duration_cast<Clock::duration>(limit.as_chrono_saturating());
    const std::string target = url->request_url();
    curl_easy_setopt(easy_, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
    // An empty proxy keeps libcurl from taking one from the environment.
    curl_easy_setopt(easy_, CURLOPT_PROXY, settings_.proxy ? settings_.proxy->c_str() : "");
    if (settings_.user_agent) curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings_.user_agent->c_str());
    if (settings_.root_certificates_pem) {
        curl_blob blob{const_cast<char*>(settings_.root_certificates_pem->data()),
                       settings_.root_certificates_pem->size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, &transfer);
    // Bodies are handed over as they came: libcurl undoes no coding (it would inflate a gzip
    // transfer coding by itself, so that a small reply turns into a huge body), and only the
    // chunked framing is removed here.
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_TRANSFER_DECODING, 0L);

    const std::string method(method_name(request.method));
    if (request.body) {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body->data());
        if (request.method != HttpMethod::Post) curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        if (request.method != HttpMethod::Get) curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return perform(*url, transfer);
}

HttpResult HttpClient::perform(const Url& url, Transfer& transfer) {
    transfer.handed_over = Clock::now();
    const std::string shown = url.redacted();
    const auto failure = [&](std::string_view stage, std::string_view detail) {
        return model::ExchangeError::network(std::string(stage) + " for url (" + shown + "): " + std::string(detail));
    };
    // A failure before the final head is complete belongs to sending the request, one after it
    // to reading the body; only a head that does not come in time is a time-out.
    const auto failed = [&](std::string_view detail) -> HttpResult {
        if (!transfer.head_complete) return std::unexpected(failure("error sending request", detail));
        return std::unexpected(failure("error reading response body", detail));
    };
    const auto expired = [&]() -> HttpResult {
        if (!transfer.head_complete) return std::unexpected(model::ExchangeError::timeout());
        return std::unexpected(failure("error reading response body", "operation timed out"));
    };

    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
        return std::unexpected(failure("error sending request", "the client cannot take the request"));
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi_, easy_};

    std::optional<CURLcode> result;
    for (;;) {
        int running = 0;
        if (const CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK)
            return failed(curl_multi_strerror(mc));
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) result = message->data.result;
        if (result) break;

        if (transfer.failure) return failed(*transfer.failure);
        const Clock::time_point now = Clock::now();
        const Clock::time_point deadline = transfer.deadline();
        if (transfer.timed_out || now >= deadline) return expired();
        const auto wait = std::min(to_millis_ceil(deadline - now), std::chrono::milliseconds(1000));
        if (const CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
            mc != CURLM_OK)
            return failed(curl_multi_strerror(mc));
    }

    // What a callback found outranks the code libcurl reports for the abort it caused.
    if (transfer.failure) return failed(*transfer.failure);
    if (transfer.timed_out) return expired();
    if (*result != CURLE_OK) {
        if (!transfer.head_complete && *result == CURLE_OPERATION_TIMEDOUT) return expired();
        return failed(error_text_[0] != '\0' ? std::string(error_text_) : curl_easy_strerror(*result));
    }

    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    HttpResponse response;
    response.status = static_cast<uint16_t>(status);
    response.headers = detail::group_by_first_appearance(std::move(transfer.raw_headers));
    response.body = std::move(transfer.body);
    make_utf8_lossy(response.body);
    return response;
}

std::expected<HttpClientHandle, model::ExchangeError> build_http_client(const HttpClientSettings& settings) {
    std::call_once(curl_global_once, [] { curl_global_status = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (curl_global_status != CURLE_OK)
        return std::unexpected(model::ExchangeError::network(std::string("builder error: ") + curl_easy_strerror(curl_global_status)));
    if (settings.user_agent && !detail::is_valid_header_value(*settings.user_agent))
        return std::unexpected(model::ExchangeError::network("builder error: invalid user-agent header value"));
    if (settings.proxy) {
        // libcurl takes SOCKS proxies as well; their URLs follow the http form.
        std::string_view proxy = *settings.proxy;
        std::string as_http(proxy);
        for (std::string_view socks : {"socks4://", "socks4a://", "socks5://", "socks5h://"})
            if (proxy.starts_with(socks)) as_http = "http://" + std::string(proxy.substr(socks.size()));
        auto parsed = parse_url(as_http);
        if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https"))
            return std::unexpected(model::ExchangeError::network(
                "builder error: invalid proxy URL (" + (parsed ? std::string("URL scheme is not allowed") : parsed.error()) +
                ")"));
    }
    CURLM* multi = curl_multi_init();
    CURL* easy = multi ? curl_easy_init() : nullptr;
    if (easy == nullptr) {
        if (multi) curl_multi_cleanup(multi);
        return std::unexpected(model::ExchangeError::network("builder error: the HTTP client cannot start"));
    }
    return std::make_shared<HttpClient>(settings, multi, easy);
}

BlockingHttpTransport::BlockingHttpTransport(HttpClientHandle client) : client_(std::move(client)) {}

HttpResult BlockingHttpTransport::execute(const HttpRequest& request) const { return client_->execute(request); }

}  // namespace tarvex::net
