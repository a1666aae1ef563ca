// The world as the window shows it, checked by what must be on screen: the first floor in its
// shop's colours with the construction slot above, people who move, and locked stations.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/GameSession.h"
#include "RenderFixture.h"
#include "content/ContentLooks.h"
#include "economy/FloorConfig.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "sim/Autoplayer.h"
#include "game/Floor.h"
#include "game/Tower.h"
#include "idle/ProductContainer.h"
#include "idle/template/CustomerActor.h"
#include "idle/template/GridObjectSupply.h"

namespace {

using desktoptest::Picture;
using desktoptest::WarmShare;

constexpr glm::ivec2 kSize{180, 320};

class WorldRenderTest : public desktoptest::RenderTest {
protected:
    WorldRenderTest() : store(engine::PreferencesStore::Open(":memory:")), session(*store) {}

    // A new game whose free first floor has been taken and opened.
    void StartWithFirstFloor() {
        session.Launch();
        Autoplayer player;
        player.Act();
        session.StepSeconds(6);
        ASSERT_EQ(session.tower().FloorCount(), 1);
    }

    static glm::vec2 OnScreen(const glm::vec3& world) { return glm::vec2(engine::Camera::main()->WorldToScreenPoint(world)); }
    // Screen rows of the world heights [y0, y1) at the tower's front.
    static std::pair<int, int> Rows(float y0, float y1) {
        return {static_cast<int>(OnScreen({4.5f, y0, 0.0f}).y), static_cast<int>(OnScreen({4.5f, y1, 0.0f}).y)};
    }
    std::unique_ptr<engine::PreferencesStore> store;
    testsupport::GameSession session;
};

TEST_F(WorldRenderTest, NewGameShowsTheFirstFloorInItsShopsColoursUnderTheConstructionSlot) {
    StartWithFirstFloor();
    const Picture p = Render(session.engine(), kSize);
    EXPECT_GT(renderer().world().stats().instances, 50u);

    // The floor's band is the shop, not the sky; its sign shows the shop's own accent colour,
    // nearer to it than to the accent of any other shop.
    const Floor* floor = session.tower().GetFloor(0);
    const auto [bandLow, bandHigh] = Rows(0.3f, 2.6f);
    const glm::vec3 mean = p.Mean(0, bandLow, p.size.x, bandHigh);
    EXPECT_GT(mean.r, mean.b + 0.05f) << "band mean " << mean.r << "," << mean.g << "," << mean.b;
    engine::MeshRenderer* sign = nullptr;
    for (auto* r : floor->GetComponentsInChildren<engine::MeshRenderer>())
        if (r->GetName() == "Sign") sign = r;
    ASSERT_NE(sign, nullptr);
    const engine::Bounds box = sign->bounds();
    const glm::vec2 at = OnScreen(box.center + glm::vec3(-box.extents().x * 0.6f, -0.05f, -box.extents().z - 0.01f));
    const glm::vec3 seen =
        p.Mean(static_cast<int>(at.x) - 1, static_cast<int>(at.y) - 1, static_cast<int>(at.x) + 2, static_cast<int>(at.y) + 2);
    const std::string& environment = floor->Config()->EnvironmentTemplateName();
    const content::EnvironmentLook* own = nullptr;
    const content::EnvironmentLook* nearest = nullptr;
    float best = 1e9f;
    for (const auto& look : content::EnvironmentLooks()) {
        if (look.name == environment) own = &look;
        // Lit colours are the look's colour times a light factor: compare directions.
        const float d = glm::length(glm::normalize(seen) - glm::normalize(glm::vec3(look.accent)));
        if (d < best) best = d, nearest = &look;
    }
    ASSERT_NE(own, nullptr) << environment;
    EXPECT_EQ(nearest, own) << environment << " sign seen as " << seen.r << "," << seen.g << "," << seen.b;

    // The construction slot's scaffolding stands on the floor; above it there is only sky.
    const auto [slotLow, slotHigh] = Rows(3.2f, 5.8f);
    EXPECT_GT(WarmShare(p, slotLow, slotHigh), 0.01f);
    const auto [skyLow, skyHigh] = Rows(7.5f, 11.0f);  // up to the wallet bar
    EXPECT_EQ(WarmShare(p, skyLow, skyHigh), 0.0f);
    // Below the ground floor lies the street, not the sky.
    const glm::vec3 street = p.At(p.size.x / 2, static_cast<int>(OnScreen({4.5f, -1.5f, 0.0f}).y));
    EXPECT_LT(street.b, 0.7f);
}

TEST_F(WorldRenderTest, AWalkingCustomerMovesBetweenTwoFrames) {
    StartWithFirstFloor();
    idle::CustomerActor* walker = nullptr;
    for (int tries = 0; tries < 600 && !walker; ++tries) {
        for (auto* c : engine::FindObjectsOfType<idle::CustomerActor>()) {
            auto* animator = c->GetComponentInChildren<engine::Animator>();
            if (animator && animator->GetBool("IsWalking")) walker = c;
        }
        if (!walker) session.Step(1);
    }
    ASSERT_NE(walker, nullptr) << "no customer walked in ten seconds";
    engine::Ref<idle::CustomerActor> ref(walker);
    const glm::vec3 before = walker->transform()->position();
    const Picture a = Render(session.engine(), kSize);
    session.Step(20);
    ASSERT_TRUE(ref);
    const glm::vec3 after = walker->transform()->position();
    ASSERT_GT(glm::length(after - before), 0.2f);
    const Picture b = Render(session.engine(), kSize);

    // Where the customer was and where it is now, the pictures differ.
    const auto changed = [&](const glm::vec3& at) {
        const glm::vec2 s = OnScreen(at + glm::vec3(0.0f, 0.7f, 0.0f));
        float diff = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                diff += glm::length(a.At(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy) -
                                    b.At(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy));
        return diff;
    };
    EXPECT_GT(changed(before), 1.0f);
    EXPECT_GT(changed(after), 1.0f);
    EXPECT_GT(renderer().world().stats().actors, 0u);
}

TEST_F(WorldRenderTest, StationsOfUnopenedProductsCarryALockBadgeUntilOpened) {
    StartWithFirstFloor();
    const auto dormant = [] {
        std::size_t n = 0;
        for (auto* s : engine::FindObjectsOfType<idle::GridObjectSupply>())
            if (!s->Active()) ++n;
        return n;
    };
    const std::size_t before = dormant();
    ASSERT_GT(before, 0u) << "the first floor opens with one product only";
    Render(session.engine(), kSize);
    EXPECT_EQ(renderer().world().stats().badges, before);

    for (auto* s : engine::FindObjectsOfType<idle::GridObjectSupply>())
        if (!s->Active()) {
            s->GetProductContainer()->IncrementLevel();
            break;
        }
    session.Step(2);
    ASSERT_EQ(dormant(), before - 1);
    Render(session.engine(), kSize);
    EXPECT_EQ(renderer().world().stats().badges, before - 1);
}

TEST_F(WorldRenderTest, FloorsOutOfViewAreNotDrawn) {
    StartWithFirstFloor();
    Render(session.engine(), kSize);
    const std::size_t inView = renderer().world().stats().instances;
    ASSERT_GT(inView, 0u);
    // The camera looks far above the tower: nothing of it is drawn, but the sky is.
    engine::Camera::main()->transform()->SetPosition({4.5f, 80.0f, -16.0f});
    const Picture p = Render(session.engine(), kSize);
    EXPECT_EQ(renderer().world().stats().instances, 0u);
    EXPECT_GT(renderer().world().stats().culled, 0u);
    EXPECT_GT(p.At(p.size.x / 2, p.size.y / 2).b, 0.8f);
}

}  // namespace
