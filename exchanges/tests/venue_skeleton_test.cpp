// The pieces every venue adapter is built from, put together the way an adapter does and run
// against the loopback servers with the real transport and connector: an endpoints record
// pointed at 127.0.0.1, the construction record with a clock of the test's own, a REST reply read
// into checked candles, and the public stream slot subscribing, draining and repairing over TLS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/model/record.hpp"
#include "tarvex/model/text_reader.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/testing/loopback_http_server.hpp"
#include "tarvex/net/testing/ws_test_server.hpp"
#include "tarvex/net/testing/ws_wait.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::exchanges {
namespace venue_skeleton_test {

using model::Event;
using namespace std::chrono_literals;

struct SkeletonEndpoints {
    Endpoint rest{"https", "api.venue.test"};
    Endpoint stream{"wss", "stream.venue.test", 9443};
};

// A venue of the test's own: candles as rows of [time, open, high, low, close, volume], and a
// stream whose every message announces a subscribed channel.
class SkeletonVenue {
public:
    explicit SkeletonVenue(AdapterSetup<SkeletonEndpoints> setup)
        : setup_(std::move(setup)),
          stream_(setup_.endpoints.stream.url("/ws"), setup_.clock,
                  {{},
                   [](StreamOp, std::span<const StreamChannel> channels,
                      uint64_t) -> std::expected<std::string, model::ExchangeError> {
                       return "subscribe " + channels.front().part;
                   },
                   {}, {}, {}, {}}) {}

    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(uint32_t limit) {
        const std::string url = setup_.endpoints.rest.url("/candles?limit=" + std::to_string(limit) +
                                                          "&timestamp=" + std::to_string(setup_.clock()));
        auto reply = setup_.transport->execute(net::HttpRequest(net::HttpMethod::Get, url));
        if (!reply) return std::unexpected(std::move(reply.error()));
        model::TextReader in(reply->body);
        auto rows = model::read_list<std::vector<double>>(in, [](model::TextReader& row) {
            return model::read_list<double>(row, [](model::TextReader& value) { return value.read_f64(); });
        });
        if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
        std::vector<model::Candle> candles;
        for (const auto& r : *rows) {
            if (r.size() != 6) return std::unexpected(model::ExchangeError::deserialization("short candle row"));
            auto candle = model::Candle::create(r[1], r[2], r[3], r[4], r[5], static_cast<int64_t>(r[0]));
            if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
            candles.push_back(*candle);
        }
        return candles;
    }

    std::expected<void, model::ExchangeError> subscribe(std::string_view channel) {
        return stream_.subscribe(setup_.connector.get(), StreamChannel{{}, std::string(channel), std::nullopt});
    }

    std::vector<Event> poll_events() {
        std::vector<Event> events;
        stream_.drain([&](const std::string& text) { events.push_back(Event{Event::Subscribed{text}}); });
        stream_.supervise(setup_.connector.get(), events);
        return events;
    }

private:
    AdapterSetup<SkeletonEndpoints> setup_;
    PublicStream stream_;
};

TEST(Endpoint, WritesTheSchemeHostAndAnyPortBeforeThePath) {
    EXPECT_EQ((Endpoint{"https", "api.venue.test"}.url("/api/v3/klines?x=1")), "https://api.venue.test/api/v3/klines?x=1");
    EXPECT_EQ((Endpoint{"wss", "stream.venue.test", 9443}.url("/ws")), "wss://stream.venue.test:9443/ws");
    EXPECT_EQ(Endpoint::loopback("http", 8080).url(), "http://127.0.0.1:8080");
}

class VenueSkeleton : public ::testing::Test {
protected:
    VenueSkeleton() {
        AdapterSetup<SkeletonEndpoints> setup;
        setup.endpoints.rest = Endpoint::loopback("http", http_.port());
        setup.endpoints.stream = Endpoint::loopback("wss", ws_.port());
        setup.transport = std::make_unique<net::BlockingHttpTransport>(*net::build_http_client({}));
        setup.connector = std::make_unique<net::NetConnector>(net::WsTrust{false, certificates_.ca_pem});
        setup.clock = [] { return uint64_t{42}; };
        venue_ = std::make_unique<SkeletonVenue>(std::move(setup));
    }

    // Polls until at least `count` events came, or for as long as the other waits of the tests
    // allow: a loaded machine running the sanitizers may take seconds over a handshake.
    std::vector<Event> poll_for(size_t count) {
        std::vector<Event> events;
        net::testing::eventually([&] {
            for (Event& e : venue_->poll_events()) events.push_back(std::move(e));
            return events.size() >= count;
        });
        return events;
    }

    net::testing::LoopbackHttpServer http_;
    const net::testing::TestCertificates certificates_ = net::testing::make_test_certificates({}, {"127.0.0.1"});
    net::testing::WsTestServer ws_{certificates_};
    std::unique_ptr<SkeletonVenue> venue_;
};

TEST_F(VenueSkeleton, RestRequestsGoToTheRestEndpointWithTheInjectedClock) {
    http_.push_reply(net::testing::ScriptedReply{}.with_body("[[60000,10,12,9,11,5],[120000,11,11,11,11,0]]"));
    auto candles = venue_->candles(2);
    ASSERT_TRUE(candles) << candles.error().to_string();
    EXPECT_EQ(*candles, (std::vector<model::Candle>{{10, 12, 9, 11, 5, 60000}, {11, 11, 11, 11, 0, 120000}}));
    EXPECT_EQ(http_.requests().at(0).target, "/candles?limit=2&timestamp=42");

    // A row the candle checks refuse fails the whole request with their text.
    http_.push_reply(net::testing::ScriptedReply{}.with_body("[[0,10,9,11,10,1]]"));
    EXPECT_EQ(venue_->candles(1), std::unexpected(model::ExchangeError::deserialization("invalid candle: high must be >= low")));
}

TEST_F(VenueSkeleton, TheStreamSlotSubscribesDrainsAndRepairsOverTls) {
    ASSERT_TRUE(venue_->subscribe("trades"));
    ASSERT_TRUE(venue_->subscribe("book"));
    ASSERT_TRUE(ws_.wait_for_frames(2));
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> sent{{Frame::Kind::Text, "subscribe trades"}, {Frame::Kind::Text, "subscribe book"}};
    EXPECT_EQ(ws_.frames(), sent);

    ws_.push_text("trades");
    EXPECT_EQ(poll_for(1), std::vector<Event>{Event{Event::Subscribed{"trades"}}});

    // The venue drops the live stream: the next polls report the break and the repair, and the
    // new connection is sent every subscription again, in order.
    ws_.drop_connection();
    EXPECT_EQ(poll_for(2), (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    ASSERT_TRUE(ws_.wait_for_connections(2));
    ASSERT_TRUE(ws_.wait_for_frames(2));
    EXPECT_EQ(ws_.frames(1), sent);
}

}  // namespace venue_skeleton_test
}  // namespace tarvex::exchanges
