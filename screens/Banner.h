#pragma once
// How much room, in canvas units, the ad banner at the top of the screen takes: the unsafe inset
// at the top plus the adaptive banner height, converted from density-independent units.
namespace engine {
class RectTransform;
}

namespace screens {

class BannerSizeHelper {
public:
    static float bannerFactor;

    static float CalculateBannerHeight(const engine::RectTransform* canvasRT);
    static int CalculateBannerHeightIos();
    static int CalculateBannerHeightAndroid();
};

}  // namespace screens
