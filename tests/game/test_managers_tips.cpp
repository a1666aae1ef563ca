// Tips and the floor's manager: a tip's flight and settle before it can be collected, the
// manager's pick-up around itself, its rounds between its spot and the tip spots, and a tip that
// is tapped and reached in the same frame.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "engine/physics/Collider.h"
#include "game/PlayerActions.h"
#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using testsupport::kFrame;

namespace {

// The test coin's collider radius (FloorScene's "Test/TipCoin") plus the manager's reach.
constexpr float kCoinRadius = 0.2f;
constexpr float kReach = 0.25f;

// The test layout without the (empty-noded) grid object standing on the given cell.
std::string LayoutWithout(std::string layout, const std::vector<idle::Cell>& cells) {
    for (const idle::Cell& c : cells) {
        const std::string head = "{\"col\":" + std::to_string(c.x) + ",\"row\":" + std::to_string(c.y) + ",";
        const std::size_t from = layout.find(head);
        if (from == std::string::npos) throw std::logic_error("no grid object on that cell");
        const std::size_t to = layout.find("},", from);
        layout.erase(from, to + 2 - from);
    }
    return layout;
}

FloorSceneOptions Quiet() {
    FloorSceneOptions o;
    o.customers = false;
    o.tipMaxMultiplier = 1;  // a tip pays exactly its base: tea's price at level 1, 5
    return o;
}

FloorSceneOptions WithManager(FloorSceneOptions o) {
    o.record = std::make_shared<FloorData>("test_shop");
    o.record->managerPurchased = true;
    return o;
}

idle::ManagerActor& ManagerOf() {
    auto managers = engine::FindObjectsOfType<idle::ManagerActor>();
    if (managers.size() != 1) throw std::logic_error("expected one manager");
    return *managers[0];
}

// Ends the manager's rounds so that a test can place it; its per-frame pick-up goes on.
void Hold(idle::ManagerActor& manager, const glm::vec3& at) {
    manager.StopAllCoroutines();
    engine::KillTweens(manager.transform());
    manager.transform()->SetPosition(at);
}

engine::Transform* Origin(const glm::vec3& at) {
    engine::Transform* t = engine::GameObject::Create("TipOrigin")->transform();
    t->SetPosition(at);
    return t;
}

// Lands a tip on the spot and lets it settle.
idle::SimpleCollectible& LandTip(FloorScene& scene, idle::GridObjectTip& spot) {
    spot.SpawnTip(Origin({3.0f, 0.0f, 5.0f}));
    scene.Run(0.6);
    idle::SimpleCollectible* tip = spot.CurrentTip();
    if (!tip || !tip->Collider()->enabled()) throw std::logic_error("the tip did not settle");
    return *tip;
}

std::size_t Dances(idle::ManagerActor& manager) {
    std::size_t n = 0;
    for (const auto& a : manager.Animators()) n += a->TriggerCount("Dance");
    return n;
}

// Taps a tip from the late phase of the frame it is armed for, after every Update has run.
class LateTap : public engine::Behaviour {
public:
    void LateUpdate() override {
        if (!tip) return;
        result = PlayerActions::TapTip(*tip);
        tapped = true;
        tip = {};
    }
    engine::Ref<idle::SimpleCollectible> tip;
    bool tapped = false;
    bool result = false;
};

TEST(TipFlight, ArcsInFromTheOriginAndIsCollectibleOnlyOnceLandedAndSettled) {
    FloorScene scene(Quiet());
    idle::GridObjectTip& spot = *scene.field->TipCells()[0];
    const glm::vec3 start(0.0f, 1.0f, 4.0f);
    spot.SpawnTip(Origin(start));
    const engine::Ref<idle::SimpleCollectible> tip(spot.CurrentTip());
    ASSERT_TRUE(tip);
    EXPECT_TRUE(spot.Occupied());
    EXPECT_EQ(tip->transform()->parent(), spot.transform());
    EXPECT_FALSE(tip->Collider()->enabled());

    const glm::vec3 end = spot.transform()->position() + glm::vec3(0.0f, -0.1f, 0.0f);
    const glm::vec2 flat(end.x - start.x, end.z - start.z);
    int landed = -1, enabled = -1;
    float lastT = -1.0f, highest = 0.0f;
    for (int frame = 1; frame <= 60 && enabled < 0; ++frame) {
        scene.Step();
        ASSERT_TRUE(tip) << "frame " << frame;
        const glm::vec3 p = tip->transform()->position();
        if (tip->Collider()->enabled()) {
            enabled = frame;
            break;
        }
        // Still off: a tap finds nothing.
        ASSERT_FALSE(PlayerActions::TapTip(*tip)) << "frame " << frame;
        if (landed >= 0) {
            // Settling: straight up above the spot, nowhere else.
            EXPECT_NEAR(p.x, end.x, 1e-4f);
            EXPECT_NEAR(p.z, end.z, 1e-4f);
            continue;
        }
        // In flight: the progress along the ground gives t; the height is the line's plus the arc.
        const float t = glm::dot(glm::vec2(p.x - start.x, p.z - start.z), flat) / glm::dot(flat, flat);
        EXPECT_GE(t, lastT) << "frame " << frame;
        lastT = t;
        const float lineY = start.y + (end.y - start.y) * t;
        EXPECT_NEAR(p.y, lineY + 0.5f * std::sin(glm::pi<float>() * t), 1e-3f) << "frame " << frame;
        highest = std::max(highest, p.y - lineY);
        if (glm::distance(p, end) < 1e-4f) {
            landed = frame;
            EXPECT_NEAR(tip->transform()->localPosition().y, -0.1f, 1e-4f);
        }
    }
    EXPECT_GT(highest, 0.45f);            // the arc peaks near half a unit above the line
    EXPECT_NEAR(landed, 24, 1);           // 0.4 s
    EXPECT_NEAR(enabled - landed, 6, 1);  // then 0.1 s of settling
    EXPECT_NEAR(tip->transform()->localPosition().y, 0.1f, 1e-4f);
    EXPECT_FALSE(tip->IsCollected());

    EXPECT_TRUE(PlayerActions::TapTip(*tip));
    EXPECT_TRUE(spot.Occupied());  // until the shrink has ended
    scene.Run(0.3);
    EXPECT_FALSE(spot.Occupied());
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
}

TEST(ManagerPickUp, CollectsASettledTipWithinReachAndDancesOnEveryAnimatorOfItsSkin) {
    struct Case {
        float gap;  // ground distance between the manager and the coin's centre
        bool collected;
    };
    for (const Case c : {Case{kReach + kCoinRadius - 0.03f, true}, Case{kReach + kCoinRadius + 0.03f, false}}) {
        SCOPED_TRACE(c.gap);
        FloorScene scene(WithManager(Quiet()));
        idle::ManagerActor& manager = ManagerOf();
        engine::Templates::Register(engine::MakePrefab("Test/Skin/Pair", [](engine::GameObject& root) {
            root.AddComponent<engine::Animator>();
            engine::GameObject::Create("Arm", root.transform())->AddComponent<engine::Animator>();
        }));
        manager.availableSkins = {engine::Templates::Load("Test/Skin/Pair")};
        manager.SetSkin(0);
        ASSERT_EQ(manager.Animators().size(), 2u);
        Hold(manager, {-5.0f, 0.0f, -5.0f});

        idle::GridObjectTip& spot = *scene.field->TipCells()[0];
        idle::SimpleCollectible& tip = LandTip(scene, spot);
        manager.transform()->SetPosition(tip.transform()->position() + glm::vec3(c.gap, 0.0f, 0.0f));
        scene.Step();
        EXPECT_EQ(tip.IsCollected(), c.collected);
        EXPECT_EQ(scene.log.CountContaining("[MANAGER] Collected tip"), c.collected ? 1u : 0u);
        for (const auto& animator : manager.Animators()) EXPECT_EQ(animator->TriggerCount("Dance"), c.collected ? 1u : 0u);
        scene.Run(0.5);                                     // standing by the shrinking tip does not collect it again
        EXPECT_EQ(Dances(manager), c.collected ? 2u : 0u);  // once on each of the two animators
        EXPECT_EQ(spot.Occupied(), !c.collected);
        EXPECT_DOUBLE_EQ(CurrentGame::money(), c.collected ? 5.0 : 0.0);
    }
}

TEST(ManagerPickUp, ATipFlyingAndSettlingOnTheManagerIsTakenOnlyOnceItsColliderIsOn) {
    FloorScene scene(WithManager(Quiet()));
    idle::ManagerActor& manager = ManagerOf();
    Hold(manager, {-5.0f, 0.0f, -5.0f});
    idle::GridObjectTip& spot = *scene.field->TipCells()[0];
    spot.SpawnTip(Origin({0.0f, 0.0f, 4.0f}));
    const engine::Ref<idle::SimpleCollectible> tip(spot.CurrentTip());
    ASSERT_TRUE(tip);

    // The manager rides along with the tip: in every frame the tip is inside its reach.
    int frames = 0;
    bool onAtUpdate = false;
    while (!tip->IsCollected() && frames < 60) {
        manager.transform()->SetPosition(tip->transform()->position());
        onAtUpdate = tip->Collider()->enabled();
        scene.Step();
        ++frames;
        if (!onAtUpdate) {
            EXPECT_FALSE(tip->IsCollected()) << "frame " << frames;
        }
    }
    EXPECT_TRUE(tip->IsCollected());
    EXPECT_TRUE(onAtUpdate);     // taken in the first frame that began with its collider on
    EXPECT_NEAR(frames, 31, 1);  // 0.4 s of flight and 0.1 s of settling, then the next frame
    EXPECT_EQ(Dances(manager), 1u);
}

// The manager stops looking at empty spots until a tip is placed on its floor: one placed after
// many frames without any, and one placed through the floor, are still taken.
TEST(ManagerPickUp, TipsPlacedAfterFramesWithoutAnyAreStillTaken) {
    FloorScene scene(WithManager(Quiet()));
    idle::ManagerActor& manager = ManagerOf();
    idle::GridObjectTip& spot = *scene.field->TipCells()[0];
    Hold(manager, spot.transform()->position() + glm::vec3(0.0f, 0.0f, 0.1f));
    scene.Run(1.0);
    EXPECT_EQ(Dances(manager), 0u);
    spot.SpawnTip(Origin({3.0f, 0.0f, 5.0f}));
    scene.Run(1.0);  // flight, settle, pick-up and the coin's shrink
    EXPECT_FALSE(spot.Occupied());
    EXPECT_EQ(Dances(manager), 1u);
    scene.field->SpawnTip(nullptr);  // the first free spot: the same one
    scene.Run(1.0);
    EXPECT_FALSE(spot.Occupied());
    EXPECT_EQ(Dances(manager), 2u);
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 10.0);
}

TEST(ManagerPickUp, OnItsRoundsTheManagerCollectsATipWaitingOnASpot) {
    FloorScene scene(WithManager(Quiet()));
    idle::ManagerActor& manager = ManagerOf();
    idle::GridObjectTip& spot = *scene.field->TipCells()[0];
    idle::SimpleCollectible& tip = LandTip(scene, spot);
    const glm::vec3 coin = tip.transform()->position();
    const bool reached = scene.RunUntil([&] { return tip.IsCollected(); }, 120.0);
    ASSERT_TRUE(reached);
    const glm::vec3 at = manager.transform()->position();
    EXPECT_LT(glm::distance(at, coin), kReach + kCoinRadius);
    EXPECT_EQ(scene.log.CountContaining("[MANAGER] Collected tip"), 1u);
    EXPECT_EQ(Dances(manager), 1u);
    scene.Run(0.3);
    EXPECT_FALSE(spot.Occupied());
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
}

TEST(ManagerRounds, HomeThenTipSpotsByIndexNeverTheWaypointJustVisited) {
    FloorSceneOptions o = WithManager(Quiet());
    o.layout = LayoutWithout(o.layout, {{6, 2}});  // tip spots of indices 5 at (6,0) and 2 at (6,1)
    FloorScene scene(o);
    idle::ManagerActor& manager = ManagerOf();

    std::vector<int> picks;
    std::vector<idle::Cell> idledAt;
    std::vector<double> idleStarts, idleLogged, idleLengths;
    std::size_t seen = 0;
    const std::string picked = "[MANAGER] Picked destination ";
    const std::string waitFor = "[MANAGER] Wait for ";
    while (scene.Now() < 150.0) {
        scene.Step();
        const auto& lines = scene.log.Lines();
        for (; seen < lines.size(); ++seen) {
            const std::string& text = lines[seen].text;
            if (text.rfind(picked, 0) == 0) {
                picks.push_back(std::stoi(text.substr(picked.size())));
                EXPECT_EQ(manager.PreviousWaypoint(), picks.back());
            } else if (text.rfind(waitFor, 0) == 0) {
                idledAt.push_back(manager.actorPlacementData);
                idleLogged.push_back(std::stod(text.substr(waitFor.size())));
                idleStarts.push_back(scene.Now());
            } else if (text.rfind("[MANAGER] Waited for ", 0) == 0) {
                ASSERT_EQ(idleLengths.size() + 1, idleStarts.size());
                idleLengths.push_back(scene.Now() - idleStarts.back());
            }
        }
    }

    const std::vector<idle::Cell> waypoints{{5, 0}, {6, 1}, {6, 0}};
    EXPECT_EQ(manager.Waypoints(), waypoints);
    ASSERT_GE(picks.size(), 10u);
    ASSERT_GE(idledAt.size(), picks.size());
    EXPECT_EQ(idledAt[0], waypoints[0]);  // the first idle is at home, before any pick
    std::set<int> visited;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(picks[i], 0);
        ASSERT_LT(picks[i], 3);
        EXPECT_NE(picks[i], i == 0 ? 0 : picks[i - 1]);
        visited.insert(picks[i]);
        if (i + 1 < idledAt.size()) {
            EXPECT_EQ(idledAt[i + 1], waypoints[static_cast<std::size_t>(picks[i])]);
        }
    }
    EXPECT_EQ(visited.size(), 3u);
    // Each idle lasts the time it logged, drawn between 3 and 7 seconds.
    ASSERT_GE(idleLengths.size(), picks.size());
    for (std::size_t i = 0; i < idleLengths.size(); ++i) {
        EXPECT_GE(idleLogged[i], 3.0);
        EXPECT_LE(idleLogged[i], 7.0);
        EXPECT_GE(idleLengths[i], idleLogged[i] - 1e-3);
        EXPECT_LE(idleLengths[i], idleLogged[i] + kFrame + 1e-3);
    }
}

TEST(ManagerRounds, WithoutTipSpotsTheManagerStaysHomeForGood) {
    FloorSceneOptions o = WithManager(Quiet());
    o.layout = LayoutWithout(o.layout, {{6, 0}, {6, 1}, {6, 2}});
    FloorScene scene(o);
    idle::ManagerActor& manager = ManagerOf();
    ASSERT_TRUE(scene.field->TipCells().empty());
    scene.Run(10.0);
    EXPECT_EQ(manager.Waypoints(), std::vector<idle::Cell>{idle::Cell(5, 0)});
    EXPECT_EQ(manager.actorPlacementData, idle::Cell(5, 0));
    const glm::vec3 home = manager.transform()->position();
    scene.Run(30.0);
    EXPECT_EQ(manager.actorPlacementData, idle::Cell(5, 0));
    EXPECT_LT(glm::distance(manager.transform()->position(), home), 1e-5f);
    EXPECT_EQ(scene.log.CountContaining("[MANAGER] Wait for"), 1u);
    EXPECT_EQ(scene.log.CountContaining("[MANAGER] Waited for"), 1u);
    EXPECT_EQ(scene.log.CountContaining("[MANAGER] Picked destination"), 0u);
    EXPECT_GT(manager.RunningRoutineCount(), 0u);  // still drawing, frame after frame
}

TEST(TipCollectedOnce, ATapAndTheManagerInTheSameFramePayTheTipOnce) {
    for (const bool tapFirst : {true, false}) {
        SCOPED_TRACE(tapFirst ? "tap before the manager's update" : "tap after the manager's update");
        FloorScene scene(WithManager(Quiet()));
        idle::ManagerActor& manager = ManagerOf();
        Hold(manager, {-5.0f, 0.0f, -5.0f});
        idle::GridObjectTip& spot = *scene.field->TipCells()[0];
        int raised = 0;
        spot.TipCollected.Add([&](idle::SimpleCollectible*) { ++raised; });
        idle::SimpleCollectible& tip = LandTip(scene, spot);
        auto* lateTap = engine::GameObject::Create("LateTap")->AddComponent<LateTap>();
        scene.Step();  // the probe starts

        bool tapped = false;
        if (tapFirst) tapped = PlayerActions::TapTip(tip);
        else lateTap->tip = &tip;
        manager.transform()->SetPosition(tip.transform()->position());
        scene.Step();
        if (!tapFirst) {
            ASSERT_TRUE(lateTap->tapped);
            tapped = lateTap->result;
        }
        const std::size_t byManager = scene.log.CountContaining("[MANAGER] Collected tip");
        EXPECT_EQ(tapped, tapFirst);
        EXPECT_EQ(byManager, tapFirst ? 0u : 1u);
        EXPECT_EQ(Dances(manager), byManager);

        scene.Run(0.5);
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(scene.gameManager->stats.tipsCollected, 1);
        EXPECT_DOUBLE_EQ(CurrentGame::money(), 5.0);
        EXPECT_FALSE(spot.Occupied());
    }
}

// The floor's list of waiting tips, which its manager searches, against a walk over the spots and
// their live tips (what the list stands for) after every step of a random story: tips placed on
// free and taken spots, directly and through the floor, tapped, picked up by the manager (which
// must take every settled tip it stands on, so its copy of the list is never behind), destroyed
// queued and at once, spots destroyed with their tip and without it; then the floor goes from
// under a manager that outlives it.
TEST(WaitingTips, TheFloorsListHoldsExactlyTheLiveTipsOfItsSpotsHoweverTheyComeAndGo) {
    FloorScene scene(WithManager(Quiet()));
    idle::ManagerActor& manager = ManagerOf();
    const glm::vec3 away(-5.0f, 0.0f, -5.0f);
    Hold(manager, away);
    idle::PlayField& field = *scene.field;
    const std::vector<engine::Ref<idle::GridObjectTip>> spots = field.TipCells();
    ASSERT_EQ(spots.size(), 3u);

    auto walk = [&] {
        std::multiset<const engine::Collider*> live;
        for (const auto& spot : field.TipCells())
            if (spot && spot->CurrentTip() && spot->CurrentTip()->Collider()) live.insert(spot->CurrentTip()->Collider());
        return live;
    };
    auto listed = [&] {
        const auto& list = field.WaitingTipColliders();
        return std::multiset<const engine::Collider*>(list.begin(), list.end());
    };
    auto waiting = [&] {
        std::vector<idle::SimpleCollectible*> tips;
        for (const auto& spot : spots)
            if (spot && spot->CurrentTip() && !spot->CurrentTip()->IsCollected()) tips.push_back(spot->CurrentTip());
        return tips;
    };

    std::mt19937 rng(20);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
    std::size_t placed = 0, tapped = 0, taken = 0, destroyed = 0, spotsGone = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const bool spotGoes = step == 300 || step == 350;
        const std::size_t op = spotGoes ? 6 : pick(6);
        const std::vector<idle::SimpleCollectible*> tips = waiting();
        if (op <= 1) {
            // On a random spot (replacing a tip still there), or the floor's first free one.
            const auto& spot = spots[pick(spots.size())];
            if (op == 0 && spot) spot->SpawnTip(Origin({3.0f, 0.0f, 5.0f}));
            else field.SpawnTip(nullptr);
            ++placed;
        } else if (op == 2 && !tips.empty()) {
            tapped += PlayerActions::TapTip(*tips[pick(tips.size())]) ? 1 : 0;
        } else if (op == 3 && !tips.empty()) {
            idle::SimpleCollectible* tip = tips[pick(tips.size())];
            const bool on = tip->Collider()->enabled();
            manager.transform()->SetPosition(tip->transform()->position());
            scene.Step();
            EXPECT_EQ(tip->IsCollected(), on);
            taken += on ? 1 : 0;
            manager.transform()->SetPosition(away);
        } else if (op == 4 && !tips.empty()) {
            engine::Destroy(tips[pick(tips.size())]->gameObject());
            ++destroyed;
        } else if (op == 5 && !tips.empty()) {
            engine::DestroyImmediate(tips[pick(tips.size())]->gameObject());
            ++destroyed;
        } else if (op == 6) {
            const auto& spot = spots[step == 300 ? 1 : 0];
            ASSERT_TRUE(spot);
            if (!spot->Occupied()) spot->SpawnTip(Origin({3.0f, 0.0f, 5.0f}));
            // The second time its tip is moved off first and outlives the spot.
            if (step == 350) spot->CurrentTip()->transform()->SetParent(nullptr);
            engine::DestroyImmediate(spot->gameObject());
            ++spotsGone;
        }
        ASSERT_EQ(listed(), walk());
        for (int f = static_cast<int>(pick(25)); f >= 0; --f) {
            scene.Step();
            ASSERT_EQ(listed(), walk());
        }
    }
    EXPECT_GT(placed, 60u);
    EXPECT_GT(tapped, 5u);
    EXPECT_GT(taken, 5u);
    EXPECT_GT(destroyed, 10u);
    EXPECT_EQ(spotsGone, 2u);
    EXPECT_EQ(Dances(manager), taken);

    // The floor goes while a tip waits on a spot moved out from under it and the manager, moved
    // out too, stands on that tip: a manager without its floor searches nothing, then or later.
    const engine::Ref<idle::GridObjectTip> last = spots[2];
    ASSERT_TRUE(last);
    if (!last->Occupied()) last->SpawnTip(Origin({3.0f, 0.0f, 5.0f}));
    scene.Run(0.6);
    const engine::Ref<idle::SimpleCollectible> tip(last->CurrentTip());
    ASSERT_TRUE(tip && tip->Collider()->enabled());
    last->transform()->SetParent(nullptr);
    manager.transform()->SetParent(nullptr);
    manager.transform()->SetPosition(tip->transform()->position());
    engine::DestroyImmediate(field.gameObject());
    scene.Run(0.2);
    EXPECT_FALSE(tip->IsCollected());
    engine::DestroyImmediate(tip->gameObject());
    scene.Run(0.2);
    EXPECT_EQ(Dances(manager), taken);
}

}  // namespace
