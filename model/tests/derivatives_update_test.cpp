// The FeedDerivatives payload, the one record that refuses keys it does not know.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/derivatives_update.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::model {
namespace derivatives_update_test {

// Prints the nine figures and the timestamp on one line, so that a case can tell an absent figure
// from a zero.
std::string show(const DerivativesUpdate& u) {
    std::string out;
    // The order here is the order of the array form: [1,2,3,4,5,6,7,8,9,-10] must print 1 to 9 and
    // then ts=-10. Swapping two members on one side only would break that case.
    for (const auto* figure : {&u.funding_rate, &u.mark_price, &u.index_price, &u.futures_price, &u.open_interest,
                               &u.long_size, &u.short_size, &u.long_liquidation, &u.short_liquidation}) {
        // The first star reaches the optional through the pointer, the second its value.
        if (*figure) append_plain_number(out, **figure);
        else out += '-';
        out += ' ';
    }
    return out + "ts=" + std::to_string(u.timestamp);
}

TEST(DerivativesUpdate, FormsAndErrors) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Figures may be missing or null, and both print as a dash. The timestamp defaults to 0 when
    // missing but refuses null. An array may stop early, with the remaining members left at their
    // defaults, yet an eleventh element is an error. Faults are reported in input order, so the
    // unknown x wins over the second mark_price after it. 9223372036854775808 is one above the i64
    // maximum and is called an invalid value, whereas 1.5 is an invalid type.
    for (auto [text, expected] : {
             Case{R"({})", "- - - - - - - - - ts=0"},
             Case{R"([])", "- - - - - - - - - ts=0"},
             Case{R"({"funding_rate":0.0001,"timestamp":1000})", "0.0001 - - - - - - - - ts=1000"},
             Case{R"({"mark_price":null,"open_interest":5,"long_size":-1})", "- - - - 5 -1 - - - ts=0"},
             Case{R"([0.0001,25000])", "0.0001 25000 - - - - - - - ts=0"},
             Case{R"([1,2,3,4,5,6,7,8,9,-10])", "1 2 3 4 5 6 7 8 9 ts=-10"},
             Case{R"([null,null,null,null,null,null,null,null,1.5])", "- - - - - - - - 1.5 ts=0"},
             Case{R"([1,2,3,4,5,6,7,8,9,10,11])", "invalid length 11, expected 10 elements in sequence"},
             Case{R"({"funding_rate":"0.0001"})", "invalid type: string \"0.0001\", expected f64"},
             Case{R"({"fundingRate":1})",
                  "unknown field `fundingRate`, expected one of `funding_rate`, `mark_price`, `index_price`, "
                  "`futures_price`, `open_interest`, `long_size`, `short_size`, `long_liquidation`, "
                  "`short_liquidation`, `timestamp`"},
             Case{R"({"mark_price":1,"mark_price":2})", "duplicate field `mark_price`"},
             Case{R"({"mark_price":1,"x":"bad","mark_price":2})",
                  "unknown field `x`, expected one of `funding_rate`, `mark_price`, `index_price`, `futures_price`, "
                  "`open_interest`, `long_size`, `short_size`, `long_liquidation`, `short_liquidation`, `timestamp`"},
             Case{R"({"timestamp":null})", "invalid type: null, expected i64"},
             Case{R"({"timestamp":1.5})", "invalid type: floating point `1.5`, expected i64"},
             Case{R"({"timestamp":-1})", "- - - - - - - - - ts=-1"},
             Case{R"({"timestamp":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
             Case{R"(true)", "invalid type: boolean `true`, expected struct DerivativesUpdate"},
         }) {
        // On success the text comes from show, otherwise it is the error message.
        EXPECT_EQ(testing::shown(DerivativesUpdate::from_buffered(testing::buffer(text)), show), expected) << text;
    }
}

}  // namespace derivatives_update_test
}  // namespace tarvex::model
