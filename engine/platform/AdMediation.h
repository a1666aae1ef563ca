#pragma once
// The ad mediation layer below the SDK's ad manager: banner requests and their events (loaded,
// load failed, expanded, collapsed), the adaptive banner height for a width and the tablet test.
// What answers is a backend: the desktop one has no ad network, so a banner request always
// fails and no banner is ever shown; tests plug in backends of their own. Process-wide like the
// device; Reset() between tests.
#include <memory>

#include "engine/Event.h"

namespace engine {

class AdMediationBackend {
public:
    virtual ~AdMediationBackend() = default;
    // Asks for a banner; the outcome is raised through AdMediation's events.
    virtual void LoadBanner() = 0;
    virtual void HideBanner() = 0;
    virtual bool IsBannerVisible() const = 0;
    // Height, in density-independent units, of an adaptive banner `widthDp` wide.
    virtual float AdaptiveBannerHeight(float widthDp) const = 0;
    virtual bool IsTablet() const = 0;
};

// No ad network: LoadBanner raises BannerLoadFailed at once. The adaptive height follows the
// usual rule (a 320-wide banner is 50 high, growing with the width, never under 50, never over 90
// or 15 % of the screen height); a tablet is a screen whose shorter side is 600 units or more.
class DesktopAdMediation : public AdMediationBackend {
public:
    void LoadBanner() override;
    void HideBanner() override {}
    bool IsBannerVisible() const override { return false; }
    float AdaptiveBannerHeight(float widthDp) const override;
    bool IsTablet() const override;
};

class AdMediation {
public:
    static void LoadBanner();
    static void HideBanner();
    static bool IsBannerVisible();
    // A negative width means the full screen width.
    static float GetAdaptiveBannerHeight(float widthDp);
    static bool IsTablet();

    static Event<>& BannerLoaded();
    static Event<>& BannerLoadFailed();
    static Event<>& BannerExpanded();
    static Event<>& BannerCollapsed();

    // Null puts the desktop backend back.
    static void SetBackend(std::unique_ptr<AdMediationBackend> backend);
    // Desktop backend, no listeners.
    static void Reset();

    // The screen in density-independent units (pixels x 160 / DPI).
    static float ScreenWidthDp();
    static float ScreenHeightDp();
};

}  // namespace engine
