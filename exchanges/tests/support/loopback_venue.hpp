#pragma once
// A venue of the tests' own on 127.0.0.1, and the real transport chain pointed at it. REST goes to
// a `LoopbackHttpServer` that answers by method and path (the target without its query), the
// stream to a TLS `WsTestServer` that pushes, drops and refuses on command and records each
// upgrade's target. `setup` builds an adapter's construction record as the live source builds
// it (blocking transport under the retrying transport, `NetConnector`), with the retrying
// transport's sleeps recorded instead of slept and the stream trusting the test's authority.
// Header only and free of Boost, so the terminal's tests use it too.
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/testing/loopback_http_server.hpp"
#include "tarvex/net/testing/test_certificates.hpp"
#include "tarvex/net/testing/ws_wait.hpp"
#include "tarvex/net/testing/ws_test_server.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::exchanges::testing {

using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;

// The path of a request target: everything before "?".
inline std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }
// The query of a request target: everything after "?", empty without one.
inline std::string_view target_query(std::string_view target) {
    const size_t mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
}

// The headers an adapter wrote, in order, names in lower case as the server reads them: all but
// those the HTTP client writes on its own.
inline std::vector<std::pair<std::string, std::string>> adapter_headers(const ReceivedRequest& request) {
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != "host" && lower != "accept" && lower != "content-length") written.emplace_back(lower, value);
    }
    return written;
}

// What `adapter`'s polls returned until they came to at least `count` events in all, or five
// seconds passed.
inline std::vector<model::Event> poll_until(MarketData& adapter, size_t count) {
    std::vector<model::Event> events;
    net::testing::eventually([&] {
        for (model::Event& e : adapter.poll_events()) events.push_back(std::move(e));
        return events.size() >= count;
    });
    return events;
}

class LoopbackVenue {
public:
    LoopbackVenue() {
        http.set_responder([routes = routes_](const ReceivedRequest& request) { return routes->answer(request); });
    }

    // Replies to `method` and `path` in the order given; the last one then answers every further
    // request of the route. A request no route matches gets 404.
    void route(std::string method, std::string path, ScriptedReply reply) {
        std::lock_guard lock(routes_->mutex);
        routes_->replies[{std::move(method), std::move(path)}].push_back(std::move(reply));
    }
    void route(std::string method, std::string path, std::string body) {
        route(std::move(method), std::move(path), ScriptedReply{}.with_body(std::move(body)));
    }
    // Forgets every reply of the route.
    void clear_route(const std::string& method, const std::string& path) {
        std::lock_guard lock(routes_->mutex);
        routes_->replies.erase({method, path});
    }

    std::vector<ReceivedRequest> requests() const { return http.requests(); }
    // The requests whose target has this path, in arrival order.
    std::vector<ReceivedRequest> requests_to(std::string_view path) const {
        std::vector<ReceivedRequest> found;
        for (ReceivedRequest& r : http.requests())
            if (target_path(r.target) == path) found.push_back(std::move(r));
        return found;
    }

    Endpoint rest_endpoint() const { return Endpoint::loopback("http", http.port()); }
    Endpoint stream_endpoint() const { return Endpoint::loopback("wss", ws.port()); }

    // What the retrying transport would have slept, in order.
    const std::vector<net::Duration>& sleeps() const { return *sleeps_; }

    // The construction record of an adapter whose endpoints the caller has pointed here.
    template <class Endpoints>
    AdapterSetup<Endpoints> setup(Endpoints endpoints, WallClock clock = [] { return uint64_t{1'700'000'000'000}; }) {
        net::HttpClientSettings settings;
        settings.timeout = net::Duration::from_secs(5);
        auto transport = std::make_unique<RetryingTransport>(
            std::make_unique<net::BlockingHttpTransport>(*net::build_http_client(settings)));
        transport->sleep = [sleeps = sleeps_](net::Duration d) { sleeps->push_back(d); };
        transport->jitter = [] { return 0.5; };
        AdapterSetup<Endpoints> setup;
        setup.transport = std::move(transport);
        setup.connector = std::make_unique<net::NetConnector>(net::WsTrust{false, certificates.ca_pem});
        setup.clock = std::move(clock);
        setup.endpoints = std::move(endpoints);
        return setup;
    }

    net::testing::LoopbackHttpServer http;
    const net::testing::TestCertificates certificates = net::testing::make_test_certificates({}, {"127.0.0.1"});
    net::testing::WsTestServer ws{certificates};

private:
    struct Routes {
        std::mutex mutex;
        std::map<std::pair<std::string, std::string>, std::vector<ScriptedReply>> replies;

        ScriptedReply answer(const ReceivedRequest& request) {
            std::lock_guard lock(mutex);
            const auto found = replies.find({request.method, std::string(target_path(request.target))});
            if (found == replies.end() || found->second.empty())
                return ScriptedReply{}.with_status(404, "Not Found").with_body("no route for " + request.method + " " +
                                                                               request.target);
            ScriptedReply reply = found->second.front();
            if (found->second.size() > 1) found->second.erase(found->second.begin());
            return reply;
        }
    };

    std::shared_ptr<Routes> routes_ = std::make_shared<Routes>();
    std::shared_ptr<std::vector<net::Duration>> sleeps_ = std::make_shared<std::vector<net::Duration>>();
};

}  // namespace tarvex::exchanges::testing
