/*
 * Pins the text of the error kinds and the way a reply that could not be decoded is reported.
 * annotate_decode_error takes the reply and the decoding error: with a status outside 200 to 299
 * the result is an exchange error with the status as its code, and within that range it stays a
 * deserialization error with the body added. Either way the body is shortened as quote_reply does
 * it. Errors of other kinds pass through untouched. hide_secrets is tested separately and edits
 * its text in place.
 */
#include "tarvex/exchanges/exchange_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {
namespace exchange_error_test {

using E = model::ExchangeError;
using model::Duration;

struct DisplayCase {
    model::ExchangeError error;
    std::string text;
};

TEST(ExchangeErrorDisplay, EveryKindHasItsText) {
    // The rows must stand in tag order from 0, because the loop compares each index with tag(). A
    // kind added in the middle therefore needs its row at the same place. The row with code 404
    // shows that a message keeps its outer blanks.
    const std::vector<DisplayCase> cases = {
        {E::unsupported_exchange("ftx"), "unsupported exchange: ftx"},
        {E::invalid_symbol("BTCUSDT"), "invalid symbol: BTCUSDT"},
        {E::invalid_credentials("signed endpoint requires credentials"),
         "invalid credentials: signed endpoint requires credentials"},
        {E::invalid_order("quantity must be positive"), "invalid order: quantity must be positive"},
        {E::filter_violation("LOT_SIZE"), "order violates exchange filter: LOT_SIZE"},
        {E::authentication_failed("bad key"), "authentication failed: bad key"},
        {E::insufficient_balance(), "insufficient balance"},
        {E::rate_limited(), "rate limited"},
        {E::order_rejected("-2010", "no"), "order rejected by exchange (code -2010): no"},
        {E::exchange("404", " {\"a\"} "), "exchange error (code 404):  {\"a\"} "},
        {E::not_found("order 7"), "not found: order 7"},
        {E::timeout(), "request timed out"},
        {E::not_connected(), "not connected"},
        {E::network("error sending request"), "network error: error sending request"},
        {E::deserialization("missing depth levels"), "deserialization error: missing depth levels"},
    };
    for (size_t tag = 0; tag < cases.size(); ++tag) {
        EXPECT_EQ(cases[tag].error.tag(), tag);
        EXPECT_EQ(cases[tag].error.to_string(), cases[tag].text);
    }
}

TEST(ExchangeErrorDisplay, RateLimitedDelayHasOneCorrectlyRoundedDecimal) {
    // Each delay is a pair of seconds and nanoseconds. 1.25 is exact in binary, hence a true tie.
    // In the last row the seconds need more bits than a double holds, so the sum rounds up to 2^64
    // and that is what gets printed.
    const std::vector<std::pair<Duration, std::string>> cases = {
        {{2, 0}, "rate limited (retry after 2.0s)"},
        {{1, 250'000'000}, "rate limited (retry after 1.2s)"},  // a tie, to even
        {{0, 50'000'000}, "rate limited (retry after 0.1s)"},   // 0.05 lies just above
        {{0, 40'000'000}, "rate limited (retry after 0.0s)"},
        {{3600, 0}, "rate limited (retry after 3600.0s)"},
        {{UINT64_MAX, 999'999'999}, "rate limited (retry after 18446744073709551616.0s)"},
    };
    for (const auto& [delay, text] : cases) EXPECT_EQ(E::rate_limited(delay).to_string(), text);
}

TEST(ExchangeErrorDisplay, FmtAppendsToTheSink) {
    std::string sink = "exchange error: ";
    E::timeout().fmt(sink);
    EXPECT_EQ(sink, "exchange error: request timed out");
}

// Designated initializers have to follow the order in which the members are declared. The body is
// taken by value, so callers can pass the same string again in a loop.
net::HttpResponse reply(uint16_t status, std::string body) {
    return net::HttpResponse{.headers = {}, .body = std::move(body), .status = status};
}

// One character but three bytes in UTF-8, so a shortened quote can reach 515 bytes.
const std::string ellipsis = "\xE2\x80\xA6";

TEST(QuoteReply, KeepsAtMost512BytesCutBeforeACharacter) {
    std::string two_byte;
    for (int i = 0; i < 300; ++i) two_byte += "\xC3\xA9";  // é, 600 bytes
    // Three-byte characters after one byte: the 512th byte is the first of a character.
    std::string shifted = "a";
    for (int i = 0; i < 200; ++i) shifted += "\xE2\x82\xAC";  // €
    struct Case {
        std::string name;
        std::string text;
        std::string quoted;
    };
    // The limit counts bytes, not characters. 256 two-byte characters fill 512 exactly, so nothing
    // is lost at the cut. The shifted text has one byte and 170 three-byte characters in its first
    // 511; the next character would end at 514 and is left out whole.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"exactly the limit", std::string(512, 'a'), std::string(512, 'a')},
        {"one byte past it", std::string(513, 'b'), std::string(512, 'b') + ellipsis},
        {"two-byte characters end at the limit", two_byte, two_byte.substr(0, 512) + ellipsis},
        {"a character straddling the limit is left out", shifted, shifted.substr(0, 511) + ellipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_reply(c.text), c.quoted) << c.name;
    // However large the reply, the quote stays at 515 bytes, which keeps a whole web page out of
    // an error message.
    const std::string huge(10 * 1024 * 1024, 'z');
    EXPECT_EQ(quote_reply(huge).size(), 512 + ellipsis.size());
}

TEST(HideSecrets, ReplacesEveryOccurrenceLongestFirst) {
    struct Case {
        std::string body;
        std::string_view first, second;  // an empty one stands for none
        std::string hidden;
    };
    // In the second row the short secret lies inside the long one and is listed first. Replacing
    // it first would leave "Bearer ***.en", where the long one no longer matches, so the order
    // must go by length and not by position. The third row shows that an empty secret matches
    // nothing, and the fourth that neighbours are replaced one by one.
    const std::vector<Case> cases = {
        {"key=K3y-1&sig=abc&again=K3y-1", "K3y-1", "abc", "key=***&sig=***&again=***"},
        {"Authorization: Bearer tok.en", "tok", "Bearer tok.en", "Authorization: ***"},
        {"nothing here", "absent", "", "nothing here"},
        {"adjacent K3y-1K3y-1", "K3y-1", "", "adjacent ******"},
    };
    for (const auto& c : cases) {
        // Works on a copy, because the rows are const and the failure message prints the original
        // body.
        std::string body = c.body;
        hide_secrets(body, {c.first, c.second});
        EXPECT_EQ(body, c.hidden) << c.body;
    }
}

TEST(AnnotateDecodeError, FailedStatusBecomesExchangeErrorWithTheQuotedBody) {
    const std::string body(500, 'x');
    const std::string page(10 * 1024 * 1024, 'y');
    // 199 and 300 lie just outside the success range on either side. The text of the decoding
    // error is dropped here, as the body says more about a failed request.
    for (uint16_t status : {uint16_t{199}, uint16_t{300}, uint16_t{404}, uint16_t{500}}) {
        const auto out = annotate_decode_error(reply(status, body), E::deserialization("expected value"));
        EXPECT_EQ(out, E::exchange(std::to_string(status), body)) << status;
        EXPECT_EQ(annotate_decode_error(reply(status, page), E::deserialization("expected value")),
                  E::exchange(std::to_string(status), std::string(512, 'y') + ellipsis));
    }
    // An empty body leaves the message empty; the decoding text does not take its place.
    EXPECT_EQ(annotate_decode_error(reply(500, ""), E::deserialization("x")).to_string(),
              "exchange error (code 500): ");
}

TEST(AnnotateDecodeError, SuccessStatusShowsTheQuotedBody) {
    const std::string exact(512, 'a');
    const std::string longer(513, 'b');
    std::string two_byte;
    for (int i = 0; i < 300; ++i) two_byte += "\xC3\xA9";  // é
    struct Case {
        uint16_t status;
        std::string body;
        std::string excerpt;
    };
    // 299 is the last status that counts as success. The 204 row shows that an empty body still
    // adds "(body: )" to the message.
    const std::vector<Case> cases = {
        {200, exact, exact},
        {299, longer, longer.substr(0, 512) + ellipsis},
        {200, two_byte, two_byte.substr(0, 512) + ellipsis},
        {204, "", ""},
    };
    for (const auto& c : cases) {
        const auto out = annotate_decode_error(reply(c.status, c.body), E::deserialization("missing field `a`"));
        EXPECT_EQ(out, E::deserialization("missing field `a` (body: " + c.excerpt + ")")) << c.status;
    }
}

TEST(AnnotateDecodeError, OtherKindsPassUnchanged) {
    // Tried with a failed and a successful status, since neither may replace an error that did not
    // come from decoding. The delay of the rate limit must survive too.
    for (const auto& error : {E::network("error sending request"), E::timeout(), E::rate_limited(Duration{1, 0}),
                              E::exchange("1", "m")}) {
        EXPECT_EQ(annotate_decode_error(reply(404, "nope"), error), error);
        EXPECT_EQ(annotate_decode_error(reply(200, "ok"), error), error);
    }
}

}  // namespace exchange_error_test
}  // namespace tarvex::exchanges
