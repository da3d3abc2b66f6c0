// The loopback venue every venue's tests run against: REST routed by method and path through the
// real transport chain, and the stream's upgrades recorded.
#include <gtest/gtest.h>

#include "support/loopback_venue.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::exchanges {
namespace loopback_venue_test {

using testing::LoopbackVenue;
using testing::ScriptedReply;

// The fixture fills both members with the loopback venue's own addresses, so these default hosts
// are not what its tests reach.
struct VenueEndpoints {
    Endpoint rest{"https", "rest.venue.test"};
    Endpoint stream{"wss", "stream.venue.test"};
};

class LoopbackVenueTest : public ::testing::Test {
protected:
    LoopbackVenueTest() : setup_(venue_.setup(VenueEndpoints{venue_.rest_endpoint(), venue_.stream_endpoint()})) {}

    // Folds the outcome into one string, so a test can compare status and body at once ("200
    // first"), or read the transport's error text in their place.
    std::string get(std::string_view path) {
        auto reply = setup_.transport->execute(net::HttpRequest(net::HttpMethod::Get, setup_.endpoints.rest.url(path)));
        return reply ? std::to_string(reply->status) + " " + reply->body : reply.error().to_string();
    }

    // Must stay declared before setup_, whose initialiser calls venue_; members are built in
    // declaration order.
    LoopbackVenue venue_;
    AdapterSetup<VenueEndpoints> setup_;
};

TEST_F(LoopbackVenueTest, RepliesByMethodAndPathAndKeepsTheLastReply) {
    venue_.route("GET", "/api/time", "first");
    venue_.route("GET", "/api/time", "second");
    venue_.route("POST", "/api/time", "posted");
    // The query plays no part in choosing the route, though the recorded target below keeps it.
    EXPECT_EQ(get("/api/time?x=1"), "200 first");
    EXPECT_EQ(get("/api/time"), "200 second");
    EXPECT_EQ(get("/api/time"), "200 second");
    EXPECT_EQ(get("/api/other?a=b"), "404 no route for GET /api/other?a=b");
    ASSERT_EQ(venue_.requests_to("/api/time").size(), 3u);
    EXPECT_EQ(venue_.requests_to("/api/time")[0].target, "/api/time?x=1");
    EXPECT_EQ(testing::target_query("/api/time?x=1"), "x=1");
}

TEST_F(LoopbackVenueTest, TheRetryingTransportRecordsItsWaitsInsteadOfSleeping) {
    // One get() uses up both replies: the 429 is retried inside the transport, and the caller sees
    // just the 200. The header's 2 becomes the recorded wait of two seconds.
    venue_.route("GET", "/busy", ScriptedReply{}.with_status(429, "Too Many Requests").with_header("Retry-After", "2"));
    venue_.route("GET", "/busy", "done");
    EXPECT_EQ(get("/busy"), "200 done");
    EXPECT_EQ(venue_.sleeps(), std::vector<net::Duration>{net::Duration::from_secs(2)});
}

TEST_F(LoopbackVenueTest, TheStreamIsReachedOverTlsAndEachUpgradeTargetIsRecorded) {
    auto connection = setup_.connector->connect(setup_.endpoints.stream.url("/ws/key%2F1"));
    ASSERT_TRUE(connection);
    ASSERT_TRUE(venue_.ws.wait_for_connections(1));
    venue_.ws.push_text("hello");
    EXPECT_EQ(net::testing::drain(**connection, 1).texts, std::vector<std::string>{"hello"});
    // The escaped slash has to arrive as it was written; decoded, it would name the different path
    // /ws/key/1.
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/ws/key%2F1"});
}

}  // namespace loopback_venue_test
}  // namespace tarvex::exchanges
