#pragma once
// One feed source as configured: a live venue connection, a replay of a dataset, a
// synthetic market or a source fed by hand. Carries no credentials.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/market_kind.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

inline constexpr std::string_view source_variant_names[] = {"Live", "Replay", "Synth", "Manual"};

// The variants' bodies stand at namespace scope so that they are complete (and default
// constructible) where the variant is declared.
struct LiveSpec {
    std::string venue;   // exactly as read; the source factory lower-cases it
    std::string symbol;  // the market as one text, split when it is subscribed
    bool testnet = false;
    MarketKind market = MarketKind::Spot;
    friend bool operator==(const LiveSpec&, const LiveSpec&) = default;
};
struct ReplaySpec {
    std::string dataset;  // the JSON text of an event array
    friend bool operator==(const ReplaySpec&, const ReplaySpec&) = default;
};
struct SynthSpec {
    uint64_t seed = 0;
    friend bool operator==(const SynthSpec&, const SynthSpec&) = default;
};
struct ManualSpec {
    friend bool operator==(ManualSpec, ManualSpec) { return true; }
};

struct SourceSpec {
    using Live = LiveSpec;
    using Replay = ReplaySpec;
    using Synth = SynthSpec;
    using Manual = ManualSpec;
    // Alternatives in declaration order; the index is also the kind code of the source built.
    using Variant = std::variant<Live, Replay, Synth, Manual>;
    Variant value;

    size_t index() const { return value.index(); }

    // One specification straight from the configuration text; errors carry a position.
    static JsonResult<SourceSpec> from_json(TextReader& in);
    // One specification from a held value (the "spec" of AddSource); errors carry none.
    static JsonResult<SourceSpec> from_buffered(BufferedValue&& value);
    friend bool operator==(const SourceSpec&, const SourceSpec&) = default;
};

// The value of the configuration key "sources": a list in array order.
JsonResult<std::vector<SourceSpec>> source_specs_from_json(TextReader& in);

// The kind code of a source (`Source::kind`): the variant number of its specification.
enum class SourceKind : uint8_t { Live, Replay, Synth, Manual };
inline constexpr uint32_t source_kind_code(SourceKind kind) { return static_cast<uint32_t>(kind); }
inline SourceKind source_kind_of(const SourceSpec& spec) { return static_cast<SourceKind>(spec.index()); }

}  // namespace tarvex::model
