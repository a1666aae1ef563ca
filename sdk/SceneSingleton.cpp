/*
 * Carries the type-independent half of the singletons: one SceneSingletonState per type records
 * which component is registered and which hooks have run. Creation registers the first component
 * or turns a duplicate away, and the start and destruction steps act only for the component that
 * state.instance points to. States are also listed in Tracked so that ResetAll can reach them, and
 * log lines pass through Print.
 */
#include "sdk/SceneSingleton.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kavo {
namespace {

// A function-local static exists by the first call, whatever the order in which other files'
// statics are set up.
std::vector<SceneSingletonState*>& Tracked() {
    static std::vector<SceneSingletonState*> states;
    return states;
}

}  // namespace

void SceneSingletonBase::Track(SceneSingletonState& state) { Tracked().push_back(&state); }

void SceneSingletonBase::ResetAll() {
    for (SceneSingletonState* state : Tracked()) {
        // A later State() call does not fill typeName in again, so the name is carried over the
        // reset while the rest returns to its defaults.
        std::string name = std::move(state->typeName);
        *state = SceneSingletonState{};
        state->typeName = std::move(name);
    }
}

std::string SceneSingletonBase::SimpleTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop every qualifier outside template arguments: "a::(anonymous namespace)::B<c::D>" -> "B<c::D>".
    std::size_t start = 0;
    int depth = 0;
    // For a::(anonymous namespace)::B<c::D>, start moves from 0 to 3 to 26, where B begins; the ::
    // inside <> is at depth 1 and is passed over.
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

std::string SceneSingletonBase::NewObjectName(const SceneSingletonState& state) { return "__" + state.typeName + " (Singleton)"; }

void SceneSingletonBase::AwakeStep(SceneSingletonState& state, engine::Component* first) {
    state_ = &state;
    if (!state.instance) {
        state.instance = first;
        engine::DontDestroyOnLoad(gameObject());
    } else if (first != state.instance.Get()) {
        PrintWarn("{0} on {1} is a duplicated instance of singleton {0}; removing it", state.typeName, gameObject()->GetName());
        NotifyInstanceRepeated();
        return;
    }
    if (state.awakened) return;
    PrintLog("Awake: {0} on {1}", state.typeName, gameObject()->GetName());
    SingletonAwakened();
    state.awakened = true;
}

void SceneSingletonBase::StartStep(SceneSingletonState& state) {
    // A duplicate (its component is on its way out) runs no hook.
    if (state.started || state.instance.Get() != this) return;
    PrintLog("Start: {0} on {1}", state.typeName, gameObject()->GetName());
    SingletonStarted();
    state.started = true;
}

void SceneSingletonBase::DestroyStep(SceneSingletonState& state) {
    if (state.instance.Get() != this) return;
    // Once the reference is dead, this makes Instance() return null rather than create a
    // replacement, until another component registers.
    state.destroyed = true;
    PrintLog("OnDestroy: {0} on {1}", state.typeName, gameObject()->GetName());
    SingletonDestroyed();
}

void SceneSingletonBase::Print(engine::LogLevel level, const std::string& text) const {
    // Before AwakeStep state_ is null, and the name comes from the object's dynamic type.
    std::string type = state_ ? state_->typeName : SimpleTypeName(typeid(*this));
    // toupper is undefined for most negative values, which a plain char may hold, hence the
    // unsigned cast.
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto frame = engine::Engine::CurrentOrNull() ? engine::Time::frameCount() : 0;
    engine::Log::Write(level, fmt::format("<b>[{}][{}] {} </b>", frame, type, text));
}

}  // namespace kavo
