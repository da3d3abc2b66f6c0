#pragma once
// A scripted `HttpTransport`: answers each request with the next scripted result and records
// every request it was given. The script is shared, so a test can still read it after handing
// the transport to its owner.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::testing {

struct TransportScript {
    std::deque<net::HttpResult> results;
    std::vector<net::HttpRequest> sent;

    TransportScript& reply(uint16_t status, std::string body = "", net::HeaderList headers = {}) {
        results.emplace_back(net::HttpResponse{std::move(headers), std::move(body), status});
        return *this;
    }
    TransportScript& fail(model::ExchangeError error) {
        results.emplace_back(std::unexpected(std::move(error)));
        return *this;
    }
    // The same result `count` times.
    TransportScript& repeat(size_t count, const net::HttpResult& result) {
        for (size_t i = 0; i < count; ++i) results.push_back(result);
        return *this;
    }
};

class ScriptedTransport final : public net::HttpTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<TransportScript> script) : script_(std::move(script)) {}

    net::HttpResult execute(const net::HttpRequest& request) const override {
        script_->sent.push_back(request);
        if (script_->results.empty()) return std::unexpected(model::ExchangeError::network("script ran out of replies"));
        net::HttpResult next = std::move(script_->results.front());
        script_->results.pop_front();
        return next;
    }

private:
    std::shared_ptr<TransportScript> script_;
};

}  // namespace tarvex::exchanges::testing
