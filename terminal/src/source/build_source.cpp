// The source factory: one specification and an id in, a source in its initial state out.
#include <string>
#include <utility>

#include "source/live_source.hpp"
#include "source/manual_source.hpp"
#include "source/replay_source.hpp"
#include "source/synth_source.hpp"
#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {
namespace {

using Built = std::expected<SourceBox, model::TerminalError>;

// An unreadable dataset ends here as a source error built from the reader's own, so a ReplaySource
// exists only with its events already loaded.
Built build_replay(SourceId id, const model::SourceSpec::Replay& spec) {
    auto events = model::read_replay_dataset(spec.dataset);
    if (!events) return std::unexpected(model::TerminalError::source(std::move(events.error())));
    return std::make_unique<ReplaySource>(id, std::move(*events));
}

}  // namespace

Built build_source(SourceId id, const model::SourceSpec& spec) {
    using Spec = model::SourceSpec;
    // std::visit needs the same return type from every overload, so each one names Built and the
    // pointers to concrete sources convert on return. Live and Replay can hand back an error;
    // Synth and Manual have no failure path here.
    struct Visitor {
        SourceId id;
        Built operator()(const Spec::Live& live) const { return build_live_source(id, live); }
        Built operator()(const Spec::Replay& replay) const { return build_replay(id, replay); }
        Built operator()(const Spec::Synth& synth) const { return std::make_unique<SynthSource>(id, synth.seed); }
        Built operator()(const Spec::Manual&) const { return std::make_unique<ManualSource>(id); }
    };
    return std::visit(Visitor{id}, spec.value);
}

}  // namespace tarvex::terminal
