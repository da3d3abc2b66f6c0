#pragma once
// The records of one REST exchange and the one interface every adapter sends them through. The
// adapters never see the HTTP client's own types; the retrying layer wraps a transport through
// the same interface.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvex/model/duration.hpp"
#include "tarvex/model/exchange_error.hpp"

namespace tarvex::net {

enum class HttpMethod : uint8_t { Get = 0, Post = 1, Put = 2, Patch = 3, Delete = 4 };

// The verb as sent on the wire ("GET", "POST", ...).
std::string_view method_name(HttpMethod method);

// Ordered (name, value) pairs; a name may repeat.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpRequest() = default;
    HttpRequest(HttpMethod method, std::string url, std::optional<std::string> body = std::nullopt)
        : url(std::move(url)), body(std::move(body)), method(method) {}

    // Absolute URL, query included, already encoded and ordered by the adapter (signatures
    // depend on that order).
    std::string url;
    HeaderList headers;
    // The exact body text when present, whatever the method.
    std::optional<std::string> body;
    HttpMethod method = HttpMethod::Get;
    // The most this one exchange may take; the transport's own deadline when none, and never
    // longer than it. A caller on the host thread that cannot wait long sets a short one.
    std::optional<model::Duration> deadline;
    // Whether a retrying layer may send the request again after a failure or a 429 reply. A
    // caller that has a better fallback than waiting (a book that resynchronises later) clears it.
    bool resend = true;

    // Appends a copy of (name, value) after the existing pairs; never replaces or merges, and
    // checks nothing (invalid pairs fail in `execute`, before anything is sent).
    HttpRequest& header(std::string_view name, std::string_view value) & {
        headers.emplace_back(std::string(name), std::string(value));
        return *this;
    }
    HttpRequest header(std::string_view name, std::string_view value) && {
        headers.emplace_back(std::string(name), std::string(value));
        return std::move(*this);
    }
    // The same, taking over a computed value (a signature, a timestamp, a token).
    HttpRequest& header_owned(std::string_view name, std::string value) & {
        headers.emplace_back(std::string(name), std::move(value));
        return *this;
    }
    HttpRequest header_owned(std::string_view name, std::string value) && {
        headers.emplace_back(std::string(name), std::move(value));
        return std::move(*this);
    }
};

struct HttpResponse {
    // Names in lower case, grouped by first appearance, repeated values kept together.
    HeaderList headers;
    std::string body;
    uint16_t status = 0;
};

using HttpResult = std::expected<HttpResponse, model::ExchangeError>;

// A borrowed callable that builds one attempt of a request: a signed request is built (and its
// nonce, timestamp and signature made) anew each time it is called. It refers to the callable it
// was made from, which must outlive it; passing a lambda straight to `execute_fresh` does.
class RequestBuild {
public:
    using Result = std::expected<HttpRequest, model::ExchangeError>;

    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RequestBuild> && std::is_invocable_r_v<Result, F&>)
    RequestBuild(F&& build)  // NOLINT(google-explicit-constructor): made at the call, like a function reference
        : object_(static_cast<const void*>(std::addressof(build))),
          call_([](const void* object) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(const_cast<void*>(object)))();
          }) {}

    Result operator()() const { return call_(object_); }

private:
    const void* object_;
    Result (*call_)(const void*);
};

// Sends one request and returns the complete reply, blocking the calling thread. Every reply
// that arrives with a status is a success, whatever the status; only a failure to obtain a
// complete reply is an error. The caller keeps the request, so it can be sent again unchanged.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResult execute(const HttpRequest& request) const = 0;

    // Sends the request `build` makes. A layer that sends again calls `build` before every
    // attempt, so a signed request never goes out twice with the same nonce, timestamp or
    // signature; a failure of `build` is returned as it is, unsent. Here: built and sent once.
    virtual HttpResult execute_fresh(RequestBuild build) const {
        auto request = build();
        if (!request) return std::unexpected(std::move(request.error()));
        return execute(*request);
    }
};

}  // namespace tarvex::net
