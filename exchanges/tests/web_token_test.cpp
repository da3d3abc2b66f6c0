// The compact token framing and the shared refusal of a candle interval a venue has no width for.
#include <gtest/gtest.h>

#include "tarvex/exchanges/candle_interval.hpp"
#include "tarvex/exchanges/web_token.hpp"

namespace tarvex::exchanges {
namespace web_token_test {

TEST(WebToken, JoinsUrlSafeUnpaddedSegments) {
    // printf '%s' '{"alg":"HS512","typ":"JWT"}' | base64 -w0 | tr '+/' '-_' | tr -d '='
    std::string token = token_signing_input(R"({"alg":"HS512","typ":"JWT"})", R"({"access_key":"k","nonce":"tvex-ff"})");
    EXPECT_EQ(token, "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJhY2Nlc3Nfa2V5IjoiayIsIm5vbmNlIjoidHZleC1mZiJ9");
    append_token_signature(token, "\xfb\xff\xfe");  // bytes that need both URL-safe letters
    EXPECT_EQ(token, "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJhY2Nlc3Nfa2V5IjoiayIsIm5vbmNlIjoidHZleC1mZiJ9.-__-");
    EXPECT_EQ(token_signing_input("", ""), ".");
}

TEST(CandleInterval, RefusesWithTheVenueAndTheIntervalNamed) {
    const model::ExchangeError refusal = unmatched_candle_interval("Kraken", "12h");
    const auto* exchange = refusal.get_if<model::ExchangeError::Exchange>();
    ASSERT_NE(exchange, nullptr);
    EXPECT_EQ(exchange->code, "unsupported");
    EXPECT_EQ(exchange->message,
              "Kraken: no candle width matches the interval 12h; candles of another width would be taken for it");
}

}  // namespace web_token_test
}  // namespace tarvex::exchanges
