/*
 * Registers the content's templates group by group and assembles the play field object that
 * simulates a floor. The play field is put together from templates loaded by name, so the actor
 * group has to be registered before one is built.
 */
#include "content/ContentTemplates.h"

#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "idle/PlayField.h"
#include "idle/template/ActorManager.h"

namespace content {

namespace {}  // namespace

void RegisterContentTemplates() {
    RegisterGoodsTemplates();
    RegisterEnvironmentTemplates();
    RegisterActorTemplates();
    RegisterGridObjectTemplates();
    RegisterScreenTemplates();
    RegisterTowerTemplates();
    RegisterGameTemplates();
    RegisterBoosterTemplates();
}

idle::PlayField* BuildPlayField(engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create("PlayField", parent);
    auto* field = go->AddComponent<idle::PlayField>();
    field->xGridSize = 1;
    field->yGridSize = 1;
    field->itemHeight = 0;
    // These constants are also the starting values of CheckStackedEffects in the designer data
    // check, so changing one changes which effects that check accepts.
    field->employeeCount = Kavo::EffectsSystem::FixedStat(kEmployeeCount);
    field->customerInterval = Kavo::EffectsSystem::FixedStat(kCustomerInterval);
    field->_employeeTemplate = engine::Templates::Load("Employee");
    field->_floorParent = AddEmpty(go->transform(), "Environment")->transform();
    auto* actors = AddEmpty(go->transform(), "Actors")->AddComponent<idle::ActorManager>();
    actors->customerActorTemplate = engine::Templates::Load("Customer");
    actors->managerTemplate = engine::Templates::Load("Manager");
    // The manager component sits on its own child object, so the field needs this pointer to it.
    field->_actorManager = actors;
    return field;
}

}  // namespace content
