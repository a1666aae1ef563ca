// The people of a floor: customers, employees and the manager, each with several skins, the two
// bubbles above them and the stack of goods they carry in front of them. The base walking speed
// is the floor's pace: two cells a second.
#include <glm/vec4.hpp>

#include <string>
#include <vector>

#include "content/ContentTemplates.h"
#include "content/Shapes.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "idle/ActorCanvases.h"
#include "idle/ManagerActor.h"
#include "idle/items/StackVisualizer.h"
#include "idle/template/CustomerActor.h"
#include "idle/template/EmployeeActor.h"

namespace content {
namespace {

using engine::GameObject;
using engine::PrimitiveType;
using engine::Templates;

// Base value of greetTime, which BuildEmployee sets on employees only; customers and the manager
// never receive it here.
constexpr double kGreetTime = 0.5;

// Channels run from 0 to 255 and are not clamped; alpha is fixed at 1. The divisor must stay a
// float: 70 / 255.0f gives about 0.27, while 70 / 255 in integers would give 0.
constexpr glm::vec4 Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The three colours that vary between skins. The legs are not among them: BuildSkin paints those
// the same dark grey for everybody.
struct SkinLook {
    glm::vec4 body, head, accent;  // clothes, skin, hair or hat
};

// The position in the list becomes the number in the template's name, so the third look here is
// "Skins/Customer2". Registration and the name lists both follow size(), so a new look needs only
// a new entry. The three lists must stay above the name lists, which read their sizes while the
// file's globals are initialised from top to bottom.
const std::vector<SkinLook> kCustomerSkins = {
    {Rgb(70, 130, 200), Rgb(241, 194, 160), Rgb(90, 60, 40)},   {Rgb(210, 80, 90), Rgb(198, 134, 92), Rgb(30, 30, 30)},
    {Rgb(90, 170, 110), Rgb(141, 85, 54), Rgb(20, 20, 20)},     {Rgb(240, 180, 60), Rgb(255, 220, 190), Rgb(200, 150, 60)},
    {Rgb(150, 100, 190), Rgb(224, 172, 105), Rgb(120, 40, 30)},
};
// Body and accent are the same in each entry, like a uniform; only the head colour differs.
const std::vector<SkinLook> kEmployeeSkins = {
    {Rgb(40, 120, 120), Rgb(241, 194, 160), Rgb(250, 250, 250)},
    {Rgb(40, 120, 120), Rgb(141, 85, 54), Rgb(250, 250, 250)},
    {Rgb(40, 120, 120), Rgb(224, 172, 105), Rgb(250, 250, 250)},
};
const std::vector<SkinLook> kManagerSkins = {
    {Rgb(45, 50, 70), Rgb(241, 194, 160), Rgb(200, 40, 50)},
    {Rgb(45, 50, 70), Rgb(198, 134, 92), Rgb(230, 190, 60)},
};

// The one place where a skin's name is formed. RegisterSkins and SkinNames both go through it, so
// the name a skin is stored under and the name an actor loads cannot drift apart.
std::string SkinName(const std::string& who, std::size_t i) { return "Skins/" + who + std::to_string(i); }
// Gives the names numbered 0 to count - 1, in the order of the looks; a count of 0 gives an empty
// list.
std::vector<std::string> SkinNames(const std::string& who, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(SkinName(who, i));
    return names;
}
// Every actor built looks its skins up by these names.
const std::vector<std::string> kCustomerSkinNames = SkinNames("Customer", kCustomerSkins.size());
// The word given here must equal the one RegisterActorTemplates passes to RegisterSkins for the
// same list, or the actors would ask for names that were never registered.
const std::vector<std::string> kEmployeeSkinNames = SkinNames("Employee", kEmployeeSkins.size());
const std::vector<std::string> kManagerSkinNames = SkinNames("Manager", kManagerSkins.size());

// Builds one skin from four primitives whose centres climb from 0.25 to 1.32 above the root. The
// bubbles in the actor builders, at 1.75 and 1.95, are placed to clear this height, so a taller
// figure means moving them too.
void BuildSkin(const SkinLook& look, GameObject& root) {
    // The animator belongs to the skin and not to the actor, so each skin brings its own.
    root.AddComponent<engine::Animator>();
    engine::Transform* t = root.transform();
    AddBlock(t, "Legs", PrimitiveType::Cylinder, {0.0f, 0.25f, 0.0f}, {0.32f, 0.5f, 0.26f}, Rgb(50, 50, 60));
    AddBlock(t, "Body", PrimitiveType::Capsule, {0.0f, 0.75f, 0.0f}, {0.42f, 0.6f, 0.32f}, look.body);
    AddBlock(t, "Head", PrimitiveType::Sphere, {0.0f, 1.22f, 0.0f}, glm::vec3(0.32f), look.head);
    // A flattened sphere slightly wider than the head, 0.33 against 0.32, and set higher, so that
    // it shows as a cap instead of vanishing inside the head.
    AddBlock(t, "Hair", PrimitiveType::Sphere, {0.0f, 1.32f, 0.03f}, {0.33f, 0.16f, 0.3f}, look.accent);
}

void RegisterSkins(const std::string& who, const std::vector<SkinLook>& skins) {
    for (std::size_t i = 0; i < skins.size(); ++i) {
        // The builder captures this copy by value, so it does not depend on the list or on the
        // loop variable whenever it is run.
        const SkinLook look = skins[i];
        Templates::Register(engine::MakePrefab(SkinName(who, i), [look](GameObject& root) { BuildSkin(look, root); }));
    }
}

// Sets size and colour but no position, and returns the component so that the caller can set a
// fill type or keep it in a field.
engine::Image* AddImage(engine::Transform* parent, std::string name, glm::vec2 size, const glm::vec4& color) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
    auto* image = go->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

// A small world-space canvas floating above the actor.
GameObject* AddBubble(engine::Transform* parent, std::string name, float height, glm::vec2 size) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->transform()->SetLocalPosition({0.0f, height, 0.0f});
    go->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
    // In world space the canvas hangs in the scene with its actor, so sizes such as 0.7 by 0.16
    // are on the scale of the body, not pixels.
    go->AddComponent<engine::Canvas>()->SetRenderMode(engine::RenderMode::WorldSpace);
    return go;
}

// The part common to the three kinds of actor. The caller adds its own actor component first and
// passes it in, and this fills the fields of the shared base. The skins must already be
// registered, because they are loaded by name here.
void DressActor(GameObject& root, idle::Actor& actor, const std::vector<std::string>& skinNames) {
    actor.actorSpeed = Kavo::EffectsSystem::FixedStat(kActorSpeed);
    // Stays empty in the template: the skins are only listed in availableSkins, and none is put
    // under this object here.
    actor.skinParent = AddEmpty(root.transform(), "Skin")->transform();
    actor.availableSkins.reserve(skinNames.size());
    for (const std::string& name : skinNames) actor.availableSkins.push_back(Templates::Load(name));

    // The progress bubble: a bar that fills while the actor works.
    GameObject* progress = AddBubble(root.transform(), "ProgressBubble", 1.75f, {0.7f, 0.16f});
    auto* progressCanvas = progress->AddComponent<idle::ProgressCanvas>();
    AddImage(progress->transform(), "Back", {0.7f, 0.16f}, Rgb(40, 40, 40));
    // The bar is 0.06 smaller than its back both ways, which leaves a dark rim of 0.03 on each
    // side.
    engine::Image* fill = AddImage(progress->transform(), "Fill", {0.64f, 0.1f}, Rgb(90, 210, 90));
    fill->SetType(engine::Image::Type::Filled);
    fill->SetFillMethod(engine::Image::FillMethod::Horizontal);
    progressCanvas->progressFillImage = fill;
    actor.progressCanvas = progressCanvas;

    // The goods it carries, stacked in front of it at hand height.
    GameObject* hands = AddEmpty(root.transform(), "Hands", {0.0f, 0.65f, 0.3f});
    actor.inventoryVisualizer = hands->AddComponent<idle::items::StackVisualizer>();

    // The elevator counts the actors standing in it by this volume.
    auto* body = root.AddComponent<engine::BoxCollider>();
    // Centre 0.7 and height 1.4 make the box reach from 0 to 1.4, from the floor to about the top
    // of the hair.
    body->SetCenter({0.0f, 0.7f, 0.0f});
    body->SetSize({0.4f, 1.4f, 0.4f});
    // As a trigger the box reports overlaps without pushing, so actors do not shove one another or
    // get blocked by it.
    body->SetIsTrigger(true);
}

// A one-shot effect: the Destroy stop action removes the object once the particles stop, so the
// code that spawns it has nothing to clean up.
void BuildPoof(GameObject& root) {
    auto* poof = root.AddComponent<engine::ParticleSystem>();
    poof->duration = 0.6f;
    poof->stopAction = engine::ParticleSystem::StopAction::Destroy;
}

void BuildCustomer(GameObject& root) {
    auto* customer = root.AddComponent<idle::CustomerActor>();
    DressActor(root, *customer, kCustomerSkinNames);
    // The request bubble: the product's icon and how many are wanted.
    GameObject* request = AddBubble(root.transform(), "RequestBubble", 1.95f, {0.6f, 0.6f});
    auto* bubble = request->AddComponent<idle::ProductRequestCanvas>();
    AddImage(request->transform(), "Back", {0.6f, 0.6f}, Rgb(255, 255, 255));
    // White is the neutral tint, so an icon put here later keeps its own colours.
    bubble->itemIcon = AddImage(request->transform(), "Icon", {0.4f, 0.4f}, Rgb(255, 255, 255));
    GameObject* count = GameObject::Create("Count", request->transform());
    count->AddComponent<engine::RectTransform>()->SetSizeDelta({0.3f, 0.2f});
    // The 0.3 by 0.2 label is centred near the bubble's lower right corner: it ends at 0.2 + 0.15
    // = 0.35, just past the bubble's edge at 0.3, and its bottom at -0.3 is level with the
    // bubble's.
    count->transform()->SetLocalPosition({0.2f, -0.2f, 0.0f});
    auto* text = count->AddComponent<engine::Text>();
    text->SetFontSize(0.18f);
    text->SetAlignment(engine::TextAlignment::Center);
    text->SetColor(Rgb(30, 30, 30));
    bubble->countText = text;
    // Customers queueing at the second desk of a floor show their bubbles a little higher.
    bubble->_canvasCustomerOffset = {0.0f, 0.3f, 0.0f};
    customer->productCanvas = bubble;
    // Kept as a template, not as a child, so the customer carries no particle system of its own.
    // "Effects/Poof" has to be registered before this builder runs.
    customer->poofParticleTemplate = Templates::Load("Effects/Poof");
}

void BuildEmployee(GameObject& root) {
    auto* employee = root.AddComponent<idle::EmployeeActor>();
    DressActor(root, *employee, kEmployeeSkinNames);
    employee->greetTime = Kavo::EffectsSystem::FixedStat(kGreetTime);
    GameObject* zzz = AddEmpty(root.transform(), "Sleeping", {0.2f, 1.6f, 0.0f});
    auto* particle = zzz->AddComponent<engine::ParticleSystem>();
    // Looping and not started on awake: the effect stays off until something plays it, then goes
    // on until it is stopped.
    particle->loop = true;
    particle->playOnAwake = false;
    employee->sleepingParticle = particle;
}

void BuildManager(GameObject& root) {
    auto* manager = root.AddComponent<idle::ManagerActor>();
    DressActor(root, *manager, kManagerSkinNames);
    // Limits the mask to the single Collectible layer, so queries made with it pass over actors,
    // floors and anything else on other layers.
    manager->_tipLayer = engine::LayerMask::OfLayer(engine::Layers::Collectible);
}

}  // namespace

// The order matters: skins and the poof come first because the actor builders load them by name. A
// new kind of actor should likewise register whatever it loads before itself.
void RegisterActorTemplates() {
    RegisterSkins("Customer", kCustomerSkins);
    RegisterSkins("Employee", kEmployeeSkins);
    RegisterSkins("Manager", kManagerSkins);
    Templates::Register(engine::MakePrefab("Effects/Poof", BuildPoof));
    Templates::Register(engine::MakePrefab("Customer", BuildCustomer));
    Templates::Register(engine::MakePrefab("Employee", BuildEmployee));
    Templates::Register(engine::MakePrefab("Manager", BuildManager));
}

}  // namespace content
