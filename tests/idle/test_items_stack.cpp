#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/Tween.h"
#include "idle/items/GridStacker.h"
#include "idle/items/StackVisualizer.h"
#include "tests/idle/test_items_fixture.h"

using namespace items_test;
using idle::items::GridStacker;
using idle::items::StackVisualizer;

namespace {

class StackTest : public ItemsTest {
protected:
    template <class T = StackVisualizer>
    T* MakeHolder(const std::string& name = "holder") {
        engine::GameObject* go = engine::GameObject::Create(name);
        return go->AddComponent<T>();
    }
    static glm::vec3 Local(const Item* item) { return item->transform()->localPosition(); }
};

TEST_F(StackTest, LandedItemsPileUpByTheirHeightsAndTheCursorWaitsOnTop) {
    auto* stack = MakeHolder();
    Item* a = stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
    Item* b = stack->AddItem(Product("b", 0.3f), nullptr, false, false, false);
    Item* c = stack->AddItem(Product("c", 0.2f), nullptr, false, false, false);
    Frames(1);
    EXPECT_FLOAT_EQ(stack->Speed, 0.0f);
    ExpectNear(Local(a), glm::vec3(0, 0, 0));
    ExpectNear(Local(b), glm::vec3(0, 0.2f, 0));
    ExpectNear(Local(c), glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(a->transform()->parent(), stack->StackParent());
    EXPECT_EQ(stack->StackCursor()->gameObject()->GetName(), "Cursor");
    ExpectNear(stack->StackCursor()->localPosition(), glm::vec3(0, 0.7f, 0));
    EXPECT_TRUE(stack->AllItemsPlaced());

    stack->RemoveItem(b->Config, nullptr, false, false);
    ExpectNear(stack->StackCursor()->localPosition(), glm::vec3(0, 0.4f, 0));
    Frames(1);
    ExpectNear(Local(c), glm::vec3(0, 0.2f, 0));
    stack->ClearItems(false, false);
    ExpectNear(stack->StackCursor()->localPosition(), glm::vec3(0.0f));
}

TEST_F(StackTest, AFlyingItemIsNotLaidOutAndTheLandedOnesCloseRanks) {
    auto* stack = MakeHolder();
    Item* a = stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
    engine::GameObject* origin = engine::GameObject::Create("origin");
    origin->transform()->SetPosition(glm::vec3(6, 0, 0));
    Item* b = stack->AddItem(Product("b", 0.3f), origin->transform(), true, false, false);
    Item* c = stack->AddItem(Product("c", 0.2f), nullptr, false, false, false);
    // While b flies, the cursor counts it (it is held) even though it has not landed.
    ExpectNear(stack->StackCursor()->localPosition(), glm::vec3(0, 0.7f, 0));

    Frames(2);
    EXPECT_FALSE(stack->AllItemsPlaced());
    ExpectNear(Local(a), glm::vec3(0, 0, 0));
    ExpectNear(Local(c), glm::vec3(0, 0.2f, 0));
    EXPECT_GT(b->transform()->position().x, 1.0f);  // still on its way from x = 6

    Frames(3);  // landed in the fourth frame, laid out in the fifth
    EXPECT_TRUE(stack->AllItemsPlaced());
    ExpectNear(Local(b), glm::vec3(0, 0.2f, 0));
    ExpectNear(Local(c), glm::vec3(0, 0.5f, 0));
}

// An item a pile lists can be destroyed without that pile being told: here it was added to a
// second inventory meanwhile, which is the one told. The walking pile closes ranks all the same.
TEST_F(StackTest, APileNotToldOfADestroyedItemClosesRanksAllTheSame) {
    auto* stack = MakeHolder();
    auto* other = MakeHolder("other");
    Item* a = stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
    Item* b = stack->AddItem(Product("b", 0.3f), nullptr, false, false, false);
    Item* c = stack->AddItem(Product("c", 0.2f), nullptr, false, false, false);
    float x = 0;
    auto walk = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            x += 0.01f;
            stack->transform()->SetPosition(glm::vec3(x, 0, 0));
            Frames(1);
        }
    };
    walk(2);
    EXPECT_FLOAT_EQ(Local(c).y, 0.5f);
    other->AddItem(b, nullptr, false, false, false);  // the first still lists it
    walk(1);
    engine::DestroyImmediate(b->gameObject());
    walk(2);
    EXPECT_FLOAT_EQ(Local(a).y, 0.0f);
    EXPECT_FLOAT_EQ(Local(c).y, 0.2f);
    EXPECT_FALSE(stack->AllItemsPlaced());  // b's entry is still held
    EXPECT_EQ(stack->ItemCount(), 3);
}

TEST_F(StackTest, MovingHolderLeansTheUpperItemsBackByTheFiveFrameAverageSpeed) {
    auto* stack = MakeHolder();
    std::vector<Item*> items;
    for (const char* id : {"a", "b", "c"}) items.push_back(stack->AddItem(Product(id, 0.2f), nullptr, false, false, false));
    Frames(1);
    ASSERT_FLOAT_EQ(stack->Speed, 0.0f);

    // 0.5 units per 0.125 s frame: 4 units/s, clamped to MaxSpeed 2.
    for (int frame = 1; frame <= 5; ++frame) {
        stack->transform()->Translate(glm::vec3(0, 0, 0.5f), engine::Space::World);
        Frames(1);
        EXPECT_NEAR(stack->Speed, 2.0f * static_cast<float>(frame) / 5.0f, 1e-5f) << "frame " << frame;
    }
    stack->transform()->Translate(glm::vec3(0, 0, 0.5f), engine::Space::World);
    Frames(1);  // laid out with the full speed of the five samples
    for (int i = 0; i < 3; ++i) {
        const float lean = config->StackLeanCurve.Evaluate(static_cast<float>(i) / 3.0f) * config->MaxLean;
        ExpectNear(Local(items[static_cast<std::size_t>(i)]), glm::vec3(0, 0.2f * static_cast<float>(i), -lean));
    }
    EXPECT_NEAR(Local(items[2]).z, -0.2f * 2.0f / 3.0f, 1e-5f);

    // At rest again: one zero sample in five.
    Frames(1);
    EXPECT_NEAR(stack->Speed, 1.6f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(Local(items[2]).z, -0.2f * 2.0f / 3.0f * (1.6f / 2.0f), 1e-5f);
}

TEST_F(StackTest, APausedFrameTakesNoSpeedSample) {
    auto* stack = MakeHolder();
    Item* a = stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
    stack->AddItem(Product("b", 0.2f), nullptr, false, false, false);
    stack->transform()->SetPosition(glm::vec3(0, 0, 1));
    Frames(1);
    const float speed = stack->Speed;
    EXPECT_GT(speed, 0.0f);
    engine::Time::SetTimeScale(0);
    Frames(3);
    EXPECT_FLOAT_EQ(stack->Speed, speed);
    EXPECT_TRUE(std::isfinite(Local(a).z));
    engine::Time::SetTimeScale(1);
}

TEST_F(StackTest, MaxIndicatorStaysWhileAnyKeyWantsItAndHidesAfterTheLast) {
    auto* stack = MakeHolder();
    engine::GameObject* indicator = engine::GameObject::Create("Max", stack->transform());
    indicator->SetActive(false);
    stack->_maxIndicator = indicator;
    stack->_useMaxIndicator = true;
    stack->AddItem(Product("a", 0.3f), nullptr, false, false, false);
    int keyA = 0, keyB = 0;

    stack->ToggleMax(true, &keyA);
    EXPECT_TRUE(indicator->activeSelf());
    ExpectNear(indicator->transform()->localPosition(), glm::vec3(0, 0.8f, 0));
    ExpectNear(indicator->transform()->localScale(), glm::vec3(0.0f));
    Frames(4);  // the 0.4 s show
    ExpectNear(indicator->transform()->localScale(), glm::vec3(1.0f));

    stack->ToggleMax(true, &keyB);
    Frames(4);
    stack->ToggleMax(false, &keyA);
    Frames(2);
    EXPECT_TRUE(indicator->activeSelf());
    ExpectNear(indicator->transform()->localScale(), glm::vec3(1.0f));

    stack->ToggleMax(false, &keyB);
    Frames(1);
    EXPECT_TRUE(indicator->activeSelf());
    Frames(1);  // 0.25 s
    EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(StackTest, WithdrawingOneOfTwoKeysDuringTheShowLetsTheIndicatorGrowFully) {
    auto* stack = MakeHolder();
    engine::GameObject* indicator = engine::GameObject::Create("Max", stack->transform());
    stack->_maxIndicator = indicator;
    stack->_useMaxIndicator = true;
    int keyA = 0, keyB = 0;
    stack->ToggleMax(true, &keyA);
    stack->ToggleMax(true, &keyB);
    stack->ToggleMax(false, &keyA);
    Frames(4);
    EXPECT_TRUE(indicator->activeSelf());
    ExpectNear(indicator->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(StackTest, MaxIndicatorSwitchedOffInTheTemplateDoesNothing) {
    auto* stack = MakeHolder();
    engine::GameObject* indicator = engine::GameObject::Create("Max", stack->transform());
    indicator->SetActive(false);
    stack->_maxIndicator = indicator;
    int key = 0;
    stack->ToggleMax(true, &key);
    Frames(4);
    EXPECT_FALSE(indicator->activeSelf());
    EXPECT_FALSE(engine::IsTweening(indicator->transform()));
}

TEST_F(StackTest, MovingTheStackParentCarriesCursorAndItems) {
    auto* stack = MakeHolder();
    engine::GameObject* hand = engine::GameObject::Create("hand", stack->transform());
    hand->transform()->SetLocalPosition(glm::vec3(0, 1, 0));
    stack->_stackParent = hand->transform();
    Item* a = stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
    Item* b = stack->AddItem(Product("b", 0.2f), nullptr, false, false, false);
    Frames(1);

    engine::GameObject* other = engine::GameObject::Create("other");
    other->transform()->SetPosition(glm::vec3(5, 0, 0));
    stack->MoveStackParent(other->transform(), false);  // the hand moves under `other`, as it stands
    EXPECT_EQ(stack->StackParent(), hand->transform());
    EXPECT_EQ(hand->transform()->parent(), other->transform());
    ExpectNear(hand->transform()->position(), glm::vec3(0, 1, 0));

    stack->MoveStackParent(other->transform(), true);  // `other` becomes the stack parent
    EXPECT_EQ(stack->StackParent(), other->transform());
    EXPECT_EQ(a->transform()->parent(), other->transform());
    EXPECT_EQ(stack->StackCursor()->parent(), other->transform());
    ExpectNear(Local(b), glm::vec3(0, 0.2f, 0));  // local placement kept
    ExpectNear(b->transform()->position(), glm::vec3(5, 0.2f, 0));
}

// A literal model of the carried pile: every timed frame one sample, min(distance / dt, MaxSpeed),
// from the position at the previous frame (the origin before the first); the speed is the sum of the
// five slots in slot order over five; a frame without time takes no sample but moves the position
// on. Landed items stand on each other and lean back by curve(i / n) * MaxLean * (speed / MaxSpeed),
// with the speed as it was before the frame's own sample. The stack must agree to the bit in every
// frame, however it saves itself work (a still ring, a paused holder, a pile laid out as before).
struct PileModel {
    glm::vec3 prev{0.0f};
    std::array<float, 5> samples{};
    int cursor = 0;

    float Speed() const { return std::accumulate(samples.begin(), samples.end(), 0.0f) / 5.0f; }
    void Sample(const glm::vec3& position, double dt, float maxSpeed) {
        if (dt > 0) {
            samples[static_cast<std::size_t>(cursor)] = std::min(static_cast<float>(glm::distance(prev, position) / dt), maxSpeed);
            cursor = (cursor + 1) % 5;
        }
        prev = position;
    }
};

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST_F(StackTest, EveryFrameMatchesTheLiteralModelToTheBit) {
    // One letter per frame, acted before the frame is stepped: m/M walk a short/long way, t turn,
    // h shift the hands, + add an item, f add one that flies in, - take the top one off, d drop it,
    // x destroy the lowest live one, p park the lowest live one in the pool while still held,
    // c clear, z a frame without time, s a short frame, l a long one, . nothing.
    struct Case {
        const char* name;
        const char* script;
    };
    const std::vector<Case> cases = {
        {"walking with a pile, then standing", "+++mmMmMmmMm........"},
        {"an empty walker stops, pauses, then takes goods", "mmMmmm..........+mMm....+..."},
        {"turning in place and frames without time", "++tztzmz.h..t........"},
        {"the pile changes while walking", "++mM-m+mM+-mcmm...+..."},
        {"frames of different lengths", "++smlmsMlss.l.s......."},
        {"taking goods while walking", "mMm+mM+m+.mm-m-m-......"},
        // A still holder with goods rests; each change to the pile must show as it would have.
        {"resting with goods, one flies in and lands", "++mM........f.......m..."},
        {"resting with goods, items taken, dropped, cleared", "+++mm.......-.....d.....+c.....+.."},
        {"resting with goods, one destroyed under the others", "+++mM.......x......x.....m.."},
        {"resting with goods, one parked by the pool", "++mm.......p......m..."},
        {"resting, the hands shifted, turned, a frame without time", "++m.......h.....t.....z...."},
    };
    config->StackLeanCurve = engine::AnimationCurve(std::vector<engine::Keyframe>{{0, 0, 0, 0.5f}, {0.6f, 0.3f, 1.5f, 1.5f}, {1, 1, 2, 0}});
    config->MaxSpeed = 2.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* floor = engine::GameObject::Create("floor");
        floor->transform()->SetPosition(glm::vec3(3, 1, -2));
        floor->transform()->SetLocalEulerAngles(glm::vec3(0, 25, 0));
        engine::GameObject* holder = engine::GameObject::Create("holder", floor->transform());
        engine::GameObject* hands = engine::GameObject::Create("Hands", holder->transform());
        hands->transform()->SetLocalPosition(glm::vec3(0, 0.65f, 0.3f));
        engine::GameObject* origin = engine::GameObject::Create("origin");
        origin->transform()->SetPosition(glm::vec3(-4, 0, 1));
        auto* stack = hands->AddComponent<StackVisualizer>();
        PileModel model;
        // The pile as the model sees it: one slot per held entry, null once its item is destroyed.
        std::vector<engine::Ref<Item>> held;
        int added = 0;
        int frame = 0;
        bool rested = false;
        const auto lowestLive = [&]() -> Item* {
            for (const engine::Ref<Item>& item : held)
                if (item) return item.Get();
            return nullptr;
        };
        for (const char* op = c.script; *op; ++op, ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " '" << *op << "'");
            double dt = kDt;
            engine::Transform* body = holder->transform();
            const float step = 0.04f * static_cast<float>(frame % 3 + 1);
            const auto product = [&] {
                const int k = added++;
                return Product("p" + std::to_string(k), 0.1f + 0.05f * static_cast<float>(k % 3));
            };
            switch (*op) {
                case 'm': body->Translate(glm::vec3(0, 0, step)); break;
                case 'M': body->Translate(glm::vec3(0.2f, 0, 0.6f)); break;
                case 't': body->Rotate(glm::vec3(0, 40, 0)); break;
                case 'h': hands->transform()->SetLocalPosition(glm::vec3(0, 0.7f, 0.25f)); break;
                case '+': held.emplace_back(stack->AddItem(product(), nullptr, false, false, false)); break;
                case 'f': held.emplace_back(stack->AddItem(product(), origin->transform(), true, false, false)); break;
                case '-':
                    if (!held.empty() && held.back() && stack->RemoveItem(held.back()->Config, nullptr, false, false)) held.pop_back();
                    break;
                case 'd':
                    if (!held.empty() && stack->DropItem()) held.pop_back();
                    break;
                case 'x':
                    if (Item* item = lowestLive()) engine::Destroy(item->gameObject());
                    break;
                case 'p':
                    if (Item* item = lowestLive()) ItemPool::ReleaseItem(item);
                    break;
                case 'c':
                    stack->ClearItems(false, false);
                    held.clear();
                    break;
                case 'z': dt = 0; break;
                case 's': dt = 0.05; body->Translate(glm::vec3(step, 0, 0)); break;
                case 'l': dt = 0.3; body->Translate(glm::vec3(0, 0, -step)); break;
                default: break;
            }
            const float before = model.Speed();
            // The pile as the frame's lay-out finds it: a flight lands after it, a destroyed item
            // goes at the end of the frame.
            std::vector<bool> placed;
            std::vector<float> heights;
            for (const auto& entry : stack->Entries()) {
                placed.push_back(entry->placed);
                heights.push_back(entry->obj ? entry->obj->Height() : -1.0f);
            }
            Frames(1, dt);
            rested = rested || stack->UpdatePaused();
            model.Sample(hands->transform()->position(), dt, config->MaxSpeed);

            ASSERT_EQ(stack->Entries().size(), held.size());
            float h = 0;
            for (std::size_t i = 0; i < held.size(); ++i) {
                if (heights[i] < 0 || !placed[i]) continue;
                if (Item* item = held[i].Get()) {
                    const float share = static_cast<float>(i) / static_cast<float>(held.size());
                    const float lean = config->StackLeanCurve.Evaluate(share) * config->MaxLean * (before / config->MaxSpeed);
                    const glm::vec3 local = Local(item);
                    EXPECT_EQ(Bits(local.x), Bits(0.0f)) << "item " << i;
                    EXPECT_EQ(Bits(local.y), Bits(h)) << "item " << i << ": " << local.y << " vs " << h;
                    EXPECT_EQ(Bits(local.z), Bits(-lean)) << "item " << i << ": " << local.z << " vs " << -lean;
                }
                h += heights[i];
            }
            EXPECT_EQ(Bits(stack->Speed), Bits(model.Speed())) << stack->Speed << " vs " << model.Speed();
        }
        // Every case stands still with goods at some point: the stack rests then, and that is
        // what these hold to the model.
        EXPECT_TRUE(rested);
        engine::DestroyImmediate(floor);
        engine::DestroyImmediate(origin);
    }
}

// --- grid ---------------------------------------------------------------------------------------

TEST(GridGeometryTest, GridIndexToWorldSubtractsThePivotShareOfACell) {
    struct Case {
        glm::ivec3 index;
        glm::vec3 origin, cell, pivot, expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0, 0.5f}, {-0.5f, 0, -0.5f}},
        {{2, 1, 3}, {1, 2, 3}, {0.5f, 0.2f, 0.4f}, {0.5f, 0, 0.5f}, {1 + 1.0f - 0.25f, 2 + 0.2f, 3 + 1.2f - 0.2f}},
        {{1, 0, 1}, {0, 0, 0}, {2, 1, 2}, {0, 0, 0}, {2, 0, 2}},
        {{0, 2, 0}, {0, 0, 0}, {1, 0.5f, 1}, {1, 1, 1}, {-1, 0.5f, -1}},
    };
    for (const Case& c : cases) {
        ExpectNear(GridStacker::GridIndex2World(c.index.x, c.index.y, c.index.z, c.origin, c.cell, c.pivot), c.expected);
    }
}

TEST_F(StackTest, GridFillsLayersRowByRowThenRisesAndCentresOnTheStackParent) {
    struct Case {
        glm::ivec2 grid;
        glm::vec3 cell;  // the items' stacking size
        std::vector<glm::vec3> expected;
    };
    const std::vector<Case> cases = {
        {{2, 2}, {1, 1, 1}, {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 1, -0.5f}}},
        {{3, 1}, {0.4f, 0.2f, 0.6f}, {{-0.4f, 0, 0}, {0, 0, 0}, {0.4f, 0, 0}, {-0.4f, 0.2f, 0}}},
        {{1, 2}, {0.5f, 0.3f, 0.5f}, {{0, 0, -0.25f}, {0, 0, 0.25f}, {0, 0.3f, -0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid.x << "x" << c.grid.y);
        auto* grid = MakeHolder<GridStacker>("grid");
        grid->SetGridSize(c.grid.x, c.grid.y);
        std::vector<Item*> items;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            items.push_back(grid->AddItem(Product("g" + std::to_string(i), c.cell.y, 0, c.cell.x), nullptr, false, false, false));
        // Square footprints in the fixture: make the depth follow the case.
        for (Item* item : items) item->_stackingBounds.size = c.cell;
        grid->SetCellSize(c.cell);
        Frames(1);
        for (std::size_t i = 0; i < items.size(); ++i) ExpectNear(Local(items[i]), c.expected[i]);
    }
}

TEST_F(StackTest, GridCursorPointsAtTheNextCellAndEachIncomingItemFliesToItsOwnTarget) {
    auto* grid = MakeHolder<GridStacker>("grid");
    grid->SetGridSize(2, 2);
    grid->SetCellSize(1, 1, 1);
    grid->AddItem(Product("a", 1, 0, 1), nullptr, false, false, false);
    ExpectNear(grid->StackCursor()->localPosition(), glm::vec3(0.5f, 0, -0.5f));

    Item* flying = grid->AddItem(Product("b", 1, 0, 1), nullptr, true, false, false);
    // The newest temporary target (the first add's own goes at the end of the frame).
    engine::Transform* parent = grid->StackParent();
    engine::Transform* target = parent->GetChild(parent->childCount() - 1);
    ASSERT_EQ(target->gameObject()->GetName(), "_gridTempTarget");
    ExpectNear(target->localPosition(), glm::vec3(0.5f, 0, -0.5f));
    const engine::Ref<engine::Transform> targetRef(target);
    Frames(4);
    ExpectNear(flying->transform()->localPosition(), glm::vec3(0.5f, 0, -0.5f));
    EXPECT_FALSE(targetRef);  // destroyed at the end of the landing frame
    ExpectNear(grid->StackCursor()->localPosition(), glm::vec3(-0.5f, 0, 0.5f));
}

TEST_F(StackTest, GridPutsAFloorObjectUnderEveryStartedLayerAndShrinksAwayAnEmptiedOne) {
    auto* grid = MakeHolder<GridStacker>("grid");
    grid->SetGridSize(2, 2);
    grid->_floorObjOffset = glm::vec3(0, -0.05f, 0);
    grid->_floorObjTemplate =
        engine::MakePrefab("Tray", [](engine::GameObject& root) { root.transform()->SetLocalScale(glm::vec3(2, 1, 2)); });
    const auto p = Product("p", 1, 0, 1);
    for (int i = 0; i < 4; ++i) grid->AddItem(p, nullptr, false, false, false);
    Frames(1);
    ASSERT_EQ(grid->FloorObjectCount(), 1u);
    ExpectNear(grid->FloorObjects()[0]->transform()->localPosition(), glm::vec3(0, -0.05f, 0));

    grid->AddItem(p, nullptr, false, false, false);
    Frames(1);
    ASSERT_EQ(grid->FloorObjectCount(), 2u);
    engine::Transform* second = grid->FloorObjects()[1]->transform();
    EXPECT_EQ(second->parent(), grid->StackParent());
    ExpectNear(second->localPosition(), glm::vec3(0, 0.95f, 0));
    EXPECT_TRUE(engine::IsTweening(second));  // growing from zero
    Frames(1);
    ExpectNear(second->localScale(), glm::vec3(2, 1, 2));

    const engine::Ref<engine::GameObject> removed(second->gameObject());
    grid->RemoveItem(p, nullptr, false, false);
    Frames(1);  // the layout notices and starts the 0.25 s shrink
    EXPECT_EQ(grid->FloorObjectCount(), 1u);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(engine::IsTweening(removed->transform()));
    Frames(1);  // shrunk, then destroyed at the end of the frame
    EXPECT_FALSE(removed);
}

TEST_F(StackTest, AGridWithoutColumnsOrRowsIsAPlainStack) {
    for (const glm::ivec2 size : {glm::ivec2(0, 3), glm::ivec2(2, 0)}) {
        auto* grid = MakeHolder<GridStacker>("grid");
        grid->SetGridSize(size.x, size.y);
        grid->_floorObjTemplate = engine::MakePrefab("Tray", [](engine::GameObject&) {});
        Item* a = grid->AddItem(Product("a", 0.2f), nullptr, false, false, false);
        Item* b = grid->AddItem(Product("b", 0.3f), nullptr, false, false, false);
        Frames(1);
        ExpectNear(Local(a), glm::vec3(0, 0, 0));
        ExpectNear(Local(b), glm::vec3(0, 0.2f, 0));
        ExpectNear(grid->StackCursor()->localPosition(), glm::vec3(0, 0.5f, 0));
        EXPECT_EQ(grid->FloorObjectCount(), 0u);
    }
}

}  // namespace
