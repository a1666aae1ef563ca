/*
 * Computes banner heights from the screen's density. CalculateBannerHeight takes the adaptive
 * height reported by the ad mediation and answers in canvas units, while the two platform variants
 * scale a fixed height by the shared bannerFactor and answer in whole pixels.
 */
#include "screens/Banner.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/platform/AdMediation.h"
#include "engine/ui/RectTransform.h"

namespace screens {

float BannerSizeHelper::bannerFactor = 1;

float BannerSizeHelper::CalculateBannerHeight(const engine::RectTransform* canvasRT) {
    const engine::ScreenRect safe = engine::Screen::safeArea();
    const float screenHeight = static_cast<float>(engine::Screen::height());
    const bool tablet = engine::AdMediation::IsTablet();
    const float adaptive = engine::AdMediation::GetAdaptiveBannerHeight(-1);
    engine::Log::Info("[BANNER] IsTablet {0}", tablet ? "True" : "False");
    engine::Log::Info("[BANNER] Safe Area: {0}", safe.ToString());
    engine::Log::Info("[BANNER] adaptive banner height: {0}", engine::FormatFloat(engine::AdMediation::GetAdaptiveBannerHeight(-1)));
    const float dpi = engine::Screen::dpi();
    // Density-independent units become pixels here. An adaptive height of 50 at 416 dpi gives 50 *
    // 416 / 208 = 100 pixels on a phone.
    const float pixels = adaptive * dpi / (tablet ? 160.0f : 208.0f);
    const float scale = canvasRT ? canvasRT->transform()->localScale().x : 1.0f;
    engine::Log::Info("[BANNER] height: {0}, DPI: {1}", engine::FormatFloat(pixels), engine::FormatFloat(dpi));
    engine::Log::Info("[BANNER] Canvas localScale: {0}, calcHeight: {1}", engine::FormatFloat(scale), engine::FormatFloat(pixels * scale));
    // What lies above the safe area is the screen height less the area's height and its y offset.
    // With 2400 - 2240 - 60 = 100 pixels of inset, 100 banner pixels and a canvas scale of 2, the
    // result is 100 units. A scale of zero or less counts as 1, which avoids dividing by zero.
    return (screenHeight - safe.height - safe.y + pixels) / (scale > 0 ? scale : 1.0f);
}

int BannerSizeHelper::CalculateBannerHeightIos() {
    engine::Log::Info("[DPI] Screen dpi: {0}", engine::FormatFloat(engine::Screen::dpi()));
    // At 320 dpi and factor 1 this is 320 / 160 * 54 = 108.
    return static_cast<int>(std::nearbyint(engine::Screen::dpi() / 160.0 * bannerFactor * 54));
}

int BannerSizeHelper::CalculateBannerHeightAndroid() {
    return static_cast<int>(std::nearbyint(engine::Screen::dpi() / 160.0 * bannerFactor * 62));
}

}  // namespace screens
