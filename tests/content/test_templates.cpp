// The content's templates: every name the catalogue promises (and the designer data names) is
// registered and builds what its users look for.
#include <gtest/gtest.h>

#include "content/ContentLooks.h"
#include "content/ContentTemplates.h"
#include "content/TemplateCatalog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "idle/GridObject.h"
#include "idle/SimpleCollectible.h"
#include "idle/items/Item.h"
#include "idle/template/CustomerActor.h"
#include "idle/template/EmployeeActor.h"
#include "idle/ManagerActor.h"

namespace {

// Checks the registered templates by instantiating them in a bare engine and looking for the
// components their users need. The template registry is global: the fixture empties and fills it
// before each test and empties it again afterwards. The tests walk the catalogue's own lists of
// names, so a newly listed template is covered without a change here. They look at goods, shop
// decorations, grid objects and actors in turn, and no frame is stepped.
class ContentTemplatesTest : public ::testing::Test {
protected:
    ContentTemplatesTest() {
        engine::Templates::Clear();
        content::RegisterContentTemplates();
    }
    ~ContentTemplatesTest() override { engine::Templates::Clear(); }

    engine::Engine engine;
};

TEST_F(ContentTemplatesTest, GoodsCarryAnItemWithItsStackingBoxAndADormantCollider) {
    // Equal counts, together with the lookup of each look by name below, catch a template without
    // a look as well as a look without a template.
    ASSERT_EQ(content::TemplateNames(content::TemplateKind::Goods).size(), content::GoodsLooks().size());
    for (const content::GoodsLook& look : content::GoodsLooks()) {
        // Tells which template failed, since the same checks run for many names.
        SCOPED_TRACE(look.name);
        ASSERT_TRUE(content::HasTemplate(content::TemplateKind::Goods, look.name));
        engine::GameObject* go = engine.Instantiate(engine::Templates::Load(look.name));
        auto* item = go->GetComponent<idle::items::Item>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Size(), look.size);
        // A height of zero would put the next item of a stack in the same place.
        EXPECT_GT(item->Height(), 0.0f);
        // Stacked items rest on each other: the box starts at the item's origin.
        EXPECT_FLOAT_EQ(item->_stackingBounds.min().y, 0.0f);
        auto* collider = go->GetComponent<engine::BoxCollider>();
        ASSERT_NE(collider, nullptr);
        // The collider has to exist but start disabled.
        EXPECT_FALSE(collider->enabled());
        EXPECT_GE(go->GetComponentsInChildren<engine::MeshRenderer>().size(), 2u);
    }
}

TEST_F(ContentTemplatesTest, EveryShopDecorationIsBuiltAndDistinct) {
    std::vector<glm::vec4> floors;
    for (const std::string& name : content::TemplateNames(content::TemplateKind::Environment)) {
        SCOPED_TRACE(name);
        engine::GameObject* go = engine.Instantiate(engine::Templates::Load(name));
        // The order matters: the first renderer found is taken to be the shop's floor, so a
        // decoration has to put its floor first.
        const auto renderers = go->GetComponentsInChildren<engine::MeshRenderer>();
        ASSERT_GE(renderers.size(), 5u);
        const glm::vec4 floor = renderers.front()->sharedMaterial()->color;
        // The colour is compared with those of the shops before it and added only afterwards, so
        // it never meets itself. Eight shops make 0 + 1 + ... + 7 = 28 comparisons, which covers
        // each pair once.
        for (const glm::vec4& other : floors) EXPECT_NE(floor, other) << "two shops share a floor colour";
        floors.push_back(floor);
    }
    // Also keeps the test from passing on an empty or shortened list, for which the loop would
    // check little or nothing.
    EXPECT_GE(floors.size(), 8u);
}

TEST_F(ContentTemplatesTest, EveryGridObjectTheLayoutsMayNameIsAGridObject) {
    // The component is looked for on the template's root object; one on a child would not be
    // enough for GetComponent.
    for (const std::string& name : content::TemplateNames(content::TemplateKind::GridObject)) {
        SCOPED_TRACE(name);
        engine::GameObject* go = engine.Instantiate(engine::Templates::Load(name));
        EXPECT_NE(go->GetComponent<idle::GridObject>(), nullptr);
    }
    // The tip that tip spots spawn can be found by the manager and by taps once it has landed.
    engine::GameObject* tip = engine.Instantiate(engine::Templates::Load("Tip"));
    // The component is asserted before its collider is asked for, so a missing one ends the test
    // and is not dereferenced.
    auto* collectible = tip->GetComponent<idle::SimpleCollectible>();
    ASSERT_NE(collectible, nullptr);
    EXPECT_NE(collectible->Collider(), nullptr);
}

TEST_F(ContentTemplatesTest, ActorsWearOneOfSeveralSkins) {
    // The generic pointer lets one set of checks serve three actor types. A failed ASSERT returns
    // from the lambda and not from the test, so a missing actor is not dereferenced and the other
    // kinds are still checked.
    auto check = [&](const char* name, auto* actor, std::size_t minSkins) {
        SCOPED_TRACE(name);
        ASSERT_NE(actor, nullptr);
        EXPECT_GE(actor->availableSkins.size(), minSkins);
        EXPECT_GT(actor->actorSpeed.Value(), 0.0);
        EXPECT_TRUE(actor->progressCanvas);
        EXPECT_TRUE(actor->inventoryVisualizer);
        EXPECT_TRUE(actor->skinParent);
    };
    check("Customer", engine.Instantiate(engine::Templates::Load("Customer"))->GetComponent<idle::CustomerActor>(), 3u);
    check("Employee", engine.Instantiate(engine::Templates::Load("Employee"))->GetComponent<idle::EmployeeActor>(), 3u);
    check("Manager", engine.Instantiate(engine::Templates::Load("Manager"))->GetComponent<idle::ManagerActor>(), 2u);
    // The lambda hands nothing back, so a second customer is made for the two parts that are
    // checked on customers alone.
    auto* customer = engine.Instantiate(engine::Templates::Load("Customer"))->GetComponent<idle::CustomerActor>();
    EXPECT_TRUE(customer->productCanvas);
    EXPECT_NE(customer->poofParticleTemplate, nullptr);
}

}  // namespace
