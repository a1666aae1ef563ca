// Ten autoplayed minutes, drawn at the end the way `tower play --screenshot` draws them: every
// floor bought by then that lies in the view is drawn, and the HUD shows the money.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/Preferences.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Text.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "screens/MainHud.h"
#include "sim/Simulation.h"

namespace {

using desktoptest::Picture;
using desktoptest::WarmShare;

constexpr glm::ivec2 kSize{180, 320};

class LongGameRenderTest : public desktoptest::RenderTest {};

TEST_F(LongGameRenderTest, TenAutoplayedMinutesDrawEveryFloorInViewAndTheMoney) {
    auto store = engine::PreferencesStore::Open(":memory:");
    content::SimulationOptions options;
    options.seconds = 600;
    options.autoplay = true;
    // Proves that the last-frame branch ran. The picture checks sit in a callback, so a run that
    // did not reach that branch would otherwise pass with nothing checked.
    bool looked = false;
    options.onFrame = [&](engine::Engine& engine, std::uint64_t frame, std::uint64_t total) {
        // The engine reaches this test only through the callback, so the renderer is attached at
        // frame 0, well before the last frame is drawn.
        if (frame == 0) renderer().Attach(engine);
        if (frame != total) return;
        looked = true;
        const Picture p = Render(engine, kSize);
        const Tower* tower = Lazy::gameManager ? Lazy::gameManager->currentTower.Get() : nullptr;
        // A fatal assert in here returns from the lambda alone; RunSimulation and the check of
        // `looked` after it still go on.
        ASSERT_NE(tower, nullptr);
        EXPECT_GE(tower->FloorCount(), 2);
        const engine::Camera* camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        int inView = 0;
        for (int i = 0; i < tower->FloorCount(); ++i) {
            const Floor* floor = tower->GetFloor(i);
            const float y = floor->transform()->position().y;
            // The rows lie 0.3 world units inside the floor's base and top: a floor at y 3 with
            // height 3 is sampled from 3.3 to 5.7.
            const int low = static_cast<int>(camera->WorldToScreenPoint({4.5f, y + 0.3f, 0.0f}).y);
            const int high = static_cast<int>(camera->WorldToScreenPoint({4.5f, y + floor->Height() - 0.3f, 0.0f}).y);
            // A floor cut by the picture's edge is skipped, not failed. `inView` must end above
            // zero, or the loop would have checked no floor at all.
            if (low < 0 || high > p.size.y) continue;
            ++inView;
            EXPECT_GT(WarmShare(p, low, high), 0.2f) << "floor " << i;
        }
        EXPECT_GT(inView, 0);
        auto* hud = screens::MainHud::Instance();
        ASSERT_NE(hud, nullptr);
        ASSERT_TRUE(hud->moneyText);
        EXPECT_FALSE(hud->moneyText->text().empty());
        EXPECT_GT(renderer().ui().drawnGraphics(), 10u);
    };
    content::RunSimulation(options, *store);
    EXPECT_TRUE(looked);
}

}  // namespace
