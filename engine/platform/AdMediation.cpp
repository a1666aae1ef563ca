/*
 * Forwards the static banner calls to one replaceable backend and holds the four events through
 * which outcomes come back. Backend and events share a single process-wide state, so listeners
 * stay subscribed when the backend is swapped. The desktop backend calls back into the static
 * class for its failure event and screen size.
 */
#include "engine/platform/AdMediation.h"

#include <algorithm>
#include <cmath>

#include "engine/Screen.h"

namespace engine {
namespace {

struct MediationState {
    std::unique_ptr<AdMediationBackend> backend = std::make_unique<DesktopAdMediation>();
    Event<> loaded, failed, expanded, collapsed;
};

// Built on first use, so callers need no setup call.
MediationState& State() {
    static MediationState s;
    return s;
}

// At 480 DPI, 1080 pixels give 360 units.
float ToDp(float pixels) { return pixels * 160.0f / Screen::dpi(); }

}  // namespace

void DesktopAdMediation::LoadBanner() { AdMediation::BannerLoadFailed().Invoke(); }

// The minimum is applied last and beats the cap: on a screen 300 units high the cap is 45, yet the
// result is 50.
float DesktopAdMediation::AdaptiveBannerHeight(float widthDp) const {
    const float byWidth = std::round(widthDp * 50.0f / 320.0f);
    const float cap = std::min(90.0f, std::floor(AdMediation::ScreenHeightDp() * 0.15f));
    return std::max(50.0f, std::min(byWidth, cap));
}

bool DesktopAdMediation::IsTablet() const { return std::min(AdMediation::ScreenWidthDp(), AdMediation::ScreenHeightDp()) >= 600.0f; }

void AdMediation::LoadBanner() { State().backend->LoadBanner(); }
void AdMediation::HideBanner() { State().backend->HideBanner(); }
bool AdMediation::IsBannerVisible() { return State().backend->IsBannerVisible(); }

// Zero is not replaced by the screen width; it reaches the backend as given.
float AdMediation::GetAdaptiveBannerHeight(float widthDp) {
    return State().backend->AdaptiveBannerHeight(widthDp < 0 ? ScreenWidthDp() : widthDp);
}

bool AdMediation::IsTablet() { return State().backend->IsTablet(); }

Event<>& AdMediation::BannerLoaded() { return State().loaded; }
Event<>& AdMediation::BannerLoadFailed() { return State().failed; }
Event<>& AdMediation::BannerExpanded() { return State().expanded; }
Event<>& AdMediation::BannerCollapsed() { return State().collapsed; }

void AdMediation::SetBackend(std::unique_ptr<AdMediationBackend> backend) {
    State().backend = backend ? std::move(backend) : std::make_unique<DesktopAdMediation>();
}

// Events are cleared in place, so references handed out earlier stay valid.
void AdMediation::Reset() {
    MediationState& s = State();
    s.backend = std::make_unique<DesktopAdMediation>();
    s.loaded.Clear();
    s.failed.Clear();
    s.expanded.Clear();
    s.collapsed.Clear();
}

float AdMediation::ScreenWidthDp() { return ToDp(static_cast<float>(Screen::width())); }
float AdMediation::ScreenHeightDp() { return ToDp(static_cast<float>(Screen::height())); }

}  // namespace engine
