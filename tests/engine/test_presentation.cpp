/*
 * Checks the presentation components: animator parameters, particle effects, audio sources,
 * renderer materials and bounds, and the built-in meshes. Time-based tests set up a component,
 * step the engine by whole frames through Run and then look at its state, so results are exact to
 * about a frame. Particle effects follow scaled game time unless told otherwise, while audio
 * follows real time. The time scale is set through a static call and not on the fixture's engine,
 * so tests that change it set it back to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace {

class PresentationTest : public ::testing::Test {
protected:
    // Steps `seconds` of frames at 1/60 s.
    void Run(double seconds) {
        // Rounding keeps a product that lands just under a whole number from losing a frame;
        // Run(0.25) makes 15 steps.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) engine.Step(1.0 / 60.0);
    }
    Engine engine;
};

TEST_F(PresentationTest, AnimatorTriggerStaysFiredUntilConsumed) {
    auto* animator = GameObject::Create("skin")->AddComponent<Animator>();
    EXPECT_FALSE(animator->GetBool("IsWalking"));  // unknown names read as false
    animator->SetBool("IsWalking", true);
    animator->SetBool("isHolding", false);
    EXPECT_TRUE(animator->GetBool("IsWalking"));
    EXPECT_FALSE(animator->GetBool("iswalking"));  // names are exact

    animator->SetTrigger("Dance");
    Run(1);
    // Sixty frames have passed and the trigger is still set: time does not clear it,
    // ConsumeTrigger or ResetTrigger does.
    EXPECT_TRUE(animator->GetTrigger("Dance"));
    animator->SetTrigger("Dance");  // a second fire before anyone consumed the first
    EXPECT_TRUE(animator->ConsumeTrigger("Dance"));
    EXPECT_FALSE(animator->GetTrigger("Dance"));
    EXPECT_FALSE(animator->ConsumeTrigger("Dance"));
    // The count goes by how often the trigger was fired, not by how often it was consumed: two
    // fires were answered by a single successful consume.
    EXPECT_EQ(2u, animator->TriggerCount("Dance"));

    animator->SetTrigger("ActionStartTrigger");
    animator->ResetTrigger("ActionStartTrigger");
    EXPECT_FALSE(animator->ConsumeTrigger("ActionStartTrigger"));
    EXPECT_EQ(0u, animator->TriggerCount("ActionCompleteTrigger"));
}

// More parameters than the animator keeps in place, and one name used as every kind: each kind
// of a name is its own parameter, and every value reads back.
TEST_F(PresentationTest, AnimatorKeepsEveryParameterOfEveryKind) {
    auto* animator = GameObject::Create("skin")->AddComponent<Animator>();
    animator->SetBool("Speed", true);
    animator->SetFloat("Speed", 1.5f);
    animator->SetInteger("Speed", 3);
    animator->SetTrigger("Speed");
    // With the four kinds of "Speed" this makes ten parameters. Each gets a value of its own, so a
    // mix-up between entries shows when they are read back.
    for (int i = 0; i < 6; ++i) animator->SetInteger("Step" + std::to_string(i), i * 10);
    animator->SetBool("Speed", false);  // found again after the others
    EXPECT_FALSE(animator->GetBool("Speed"));
    EXPECT_EQ(1.5f, animator->GetFloat("Speed"));
    EXPECT_EQ(3, animator->GetInteger("Speed"));
    EXPECT_TRUE(animator->GetTrigger("Speed"));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i * 10, animator->GetInteger("Step" + std::to_string(i)));
    EXPECT_EQ(0.0f, animator->GetFloat("Step1"));  // the integer's name, asked as another kind
    // The id depends on the characters of the name and not on the string object, so a name put
    // together at run time finds the same parameter as a literal.
    EXPECT_EQ(Animator::ParameterId("Speed"), Animator::ParameterId(std::string("Spe") + "ed"));
    EXPECT_NE(Animator::ParameterId("Speed"), Animator::ParameterId("Step0"));
}

TEST_F(PresentationTest, ParticleEffectPlaysWithItsChildrenForItsDuration) {
    GameObject* root = GameObject::Create("open");
    root->SetActive(false);  // configured before it wakes, as a template is
    auto* burst = root->AddComponent<ParticleSystem>();
    burst->playOnAwake = false;
    burst->duration = 0.5f;
    GameObject* childObject = GameObject::Create("sparks", root->transform());
    auto* sparks = childObject->AddComponent<ParticleSystem>();
    sparks->playOnAwake = false;
    sparks->duration = 1.0f;
    // Waking happens here, after playOnAwake was set to false. Added to an active object, the
    // effect would already be playing before it could be configured.
    root->SetActive(true);
    EXPECT_FALSE(burst->isPlaying());

    // Play takes the child effect along by default, so sparks starts too although it was never
    // called.
    burst->Play();
    EXPECT_TRUE(burst->isPlaying());
    EXPECT_TRUE(sparks->isPlaying());
    burst->Play();  // already playing: not restarted
    EXPECT_EQ(1u, burst->playCount());
    // 0.6 s is past the 0.5 s of burst but within the 1.0 s of sparks, so each effect ends by its
    // own duration. The next 0.5 s brings the total to 1.1 s and ends sparks as well.
    Run(0.6);
    EXPECT_FALSE(burst->isPlaying());
    EXPECT_TRUE(sparks->isPlaying());
    Run(0.5);
    EXPECT_FALSE(sparks->isPlaying());

    // Stopped, an effect waits outside the frame loop; played again, it runs its course again.
    EXPECT_TRUE(burst->UpdatePaused());
    burst->Play(false);
    EXPECT_FALSE(burst->UpdatePaused());
    Run(0.3);
    // The tolerance is a little over one frame of 1/60 s, about 0.0167, so it does not matter
    // whether the frame in which Play was called counts.
    EXPECT_NEAR(0.3, burst->time(), 0.02);
    Run(0.3);
    EXPECT_FALSE(burst->isPlaying());

    // With false the child is left alone: burst plays while sparks stays stopped. Stop, called
    // without an argument below, does reach the child.
    burst->Play(false);
    EXPECT_TRUE(burst->isPlaying());
    EXPECT_FALSE(sparks->isPlaying());
    sparks->Play();
    burst->Stop();
    EXPECT_FALSE(burst->isPlaying());
    EXPECT_FALSE(sparks->isPlaying());

    // Game time: a paused game freezes the effect unless it runs on real time.
    sparks->loop = true;
    sparks->Play();
    Time::SetTimeScale(0);
    Run(0.5);
    // Thirty frames were stepped at scale 0, so the effect still plays but has not moved from its
    // start.
    EXPECT_FLOAT_EQ(0, sparks->time());
    sparks->useUnscaledTime = true;
    Run(0.25);
    // Fifteen frames of real time give 0.25 s although the scale is still 0. The switch works on
    // an effect that is already playing.
    EXPECT_NEAR(0.25, sparks->time(), 1e-4);
    Time::SetTimeScale(1);

    // An inactive object cannot play; deactivating stops what plays.
    root->SetActive(false);
    // It was the parent that was deactivated; the child is stopped with it, even though it loops.
    EXPECT_FALSE(sparks->isPlaying());
    burst->Play();
    EXPECT_FALSE(burst->isPlaying());
}

TEST_F(PresentationTest, SpawnedPuffPlaysOnItsOwnAndCanRemoveItself) {
    GameObject* puff = GameObject::Create("poof");
    auto* effect = puff->AddComponent<ParticleSystem>();  // playOnAwake by default
    EXPECT_TRUE(effect->isPlaying());
    // The effect began to play when it was added, so the duration and stop action are set on a
    // running effect and still apply.
    effect->duration = 0.3f;
    effect->stopAction = ParticleSystem::StopAction::Destroy;
    // After the effect ends, puff and effect point to a destroyed object. Ref turns false in that
    // case, so it is what the test asks.
    Ref<GameObject> ref(puff);
    Run(0.2);
    EXPECT_TRUE(ref);
    // At 0.2 s the 0.3 s effect is still running; at 0.4 s it has ended and its stop action has
    // removed the object.
    Run(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(PresentationTest, AudioSourcePlaysPausesAndStopsOnRealTime) {
    auto* source = GameObject::Create("music")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->Play();  // no clip: nothing
    EXPECT_FALSE(source->isPlaying());

    source->SetClip(MakeAudioClip("theme", 1.0f));
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Time::SetTimeScale(0);  // the settings window freezes the game, not the music
    Run(0.5);
    EXPECT_NEAR(0.5, source->time(), 1e-4);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    Run(0.25);
    // The position stays at 0.5 s although a quarter of a second passed, so a paused source keeps
    // its place for UnPause.
    EXPECT_NEAR(0.5, source->time(), 1e-4);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->SetMute(true);  // muted sources go on, silently
    // Playing resumes at 0.5 s, so 0.6 s more would reach 1.1 s, past the end of the 1.0 s clip.
    Run(0.6);
    EXPECT_FALSE(source->isPlaying());  // the clip ended
    EXPECT_TRUE(source->mute());
    Time::SetTimeScale(1);

    source->loop = true;
    source->SetPitch(2);
    source->Play();
    Run(0.75);  // 1.5 s of clip at double speed: looped once
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(0.5, source->time(), 1e-3);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // Unlike Pause, Stop goes back to the start of the clip.
    EXPECT_FLOAT_EQ(0, source->time());

    auto click = MakeAudioClip("click", 0.1f);
    source->PlayOneShot(click);
    source->PlayOneShot(click, 0.5f);
    EXPECT_EQ(2u, source->oneShotCount());
    EXPECT_EQ(click, source->lastOneShot());
    EXPECT_FALSE(source->isPlaying());  // one-shots do not start the main clip

    source->SetVolume(1.5f);
    // Volume is limited to 1 at the top, so 1.5 is not kept.
    EXPECT_FLOAT_EQ(1, source->volume());
    source->Play();
    source->SetEnabled(false);
    // Disabling the component is enough to stop it; the object itself stays active.
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(PresentationTest, AudioSourceWithPlayOnAwakeStartsWhenItsObjectActivates) {
    GameObject* go = GameObject::Create("fx");
    go->SetActive(false);
    auto* source = go->AddComponent<AudioSource>();
    // Setting the clip does not start it. The clip is in place before the object activates, so
    // playOnAwake, which is on by default, has something to play.
    source->SetClip(MakeAudioClip("loop", 2.0f));
    EXPECT_FALSE(source->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(PresentationTest, TintingOneRendererLeavesTheOthersOnTheSharedMaterial) {
    auto shared = MakeMaterial("Walls", {0.5f, 0.5f, 0.5f, 1});
    auto* a = CreatePrimitive(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
    auto* b = CreatePrimitive(PrimitiveType::Cube)->GetComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    // The first call to material() gives this renderer its own copy and puts it in place of the
    // shared one. The tint therefore goes to the copy, and b still points to the original.
    a->material().color = {0, 1, 0, 1};
    EXPECT_EQ(Color(0, 1, 0, 1), a->material().color);
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1), b->sharedMaterial()->color);
    EXPECT_EQ(shared, b->sharedMaterial());
    Material* own = &a->material();
    EXPECT_EQ(own, &a->material());  // copied once
    // Two fresh primitives do not share a material either.
    auto* c = CreatePrimitive(PrimitiveType::Sphere)->GetComponent<MeshRenderer>();
    auto* d = CreatePrimitive(PrimitiveType::Sphere)->GetComponent<MeshRenderer>();
    // This writes through sharedMaterial(), which makes no copy, so a default material common to
    // both spheres would turn d red as well.
    c->sharedMaterial()->color = Colors::Red;
    EXPECT_EQ(Colors::White, d->sharedMaterial()->color);
}

TEST_F(PresentationTest, RendererBoundsFollowTheObjectsPlacement) {
    GameObject* box = CreatePrimitive(PrimitiveType::Cube);
    box->transform()->SetPosition({1, 2, 3});
    box->transform()->SetLocalScale({4, 2, 4});
    // The unit cube is scaled first and then moved, so the size equals the scale and the centre
    // equals the position.
    const Bounds b = box->GetComponent<MeshRenderer>()->bounds();
    EXPECT_NEAR(1, b.center.x, 1e-5f);
    EXPECT_NEAR(2, b.center.y, 1e-5f);
    EXPECT_NEAR(3, b.center.z, 1e-5f);
    EXPECT_NEAR(4, b.size.x, 1e-5f);
    EXPECT_NEAR(2, b.size.y, 1e-5f);
    // Turned by 45 degrees about y, the box takes more room on the ground.
    box->transform()->SetLocalScale({1, 1, 1});
    box->transform()->SetEulerAngles({0, 45, 0});
    const Bounds turned = box->GetComponent<MeshRenderer>()->bounds();
    // The bounds stay aligned with the world axes. A unit square turned by 45 degrees spans cos 45
    // + sin 45, about 1.414, along x, while the height does not change.
    EXPECT_NEAR(std::sqrt(2.0f), turned.size.x, 1e-4f);
    EXPECT_NEAR(1, turned.size.y, 1e-4f);
}

TEST_F(PresentationTest, PrimitivesHaveTheirUsualSizesAndFaceOutwards) {
    struct Case {
        PrimitiveType type;
        const char* name;
        glm::vec3 size;
    };
    const Case cases[] = {
        {PrimitiveType::Cube, "Cube", {1, 1, 1}},       {PrimitiveType::Sphere, "Sphere", {1, 1, 1}},
        {PrimitiveType::Capsule, "Capsule", {1, 2, 1}}, {PrimitiveType::Cylinder, "Cylinder", {1, 2, 1}},
        {PrimitiveType::Plane, "Plane", {10, 0, 10}},   {PrimitiveType::Quad, "Quad", {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshPtr mesh = PrimitiveMesh(c.type);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(c.name, mesh->name);
        // Both calls return the same mesh object, so a change to it would show on every primitive
        // of that type.
        EXPECT_EQ(mesh, PrimitiveMesh(c.type));  // made once
        const Bounds b = mesh->bounds();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.size[k], b.size[k], 1e-3f);
        // There is one normal per vertex, so the same index can be used in both lists further
        // down.
        ASSERT_EQ(mesh->vertices.size(), mesh->normals.size());
        ASSERT_GT(mesh->TriangleCount(), 0u);
        for (std::size_t t = 0; t < mesh->TriangleCount(); ++t) {
            const glm::vec3 p0 = mesh->vertices[mesh->triangles[3 * t]];
            const glm::vec3 p1 = mesh->vertices[mesh->triangles[3 * t + 1]];
            const glm::vec3 p2 = mesh->vertices[mesh->triangles[3 * t + 2]];
            // The order of the three corners decides which way this normal points, so the check
            // covers the winding of the triangle. A length of zero would mean that the corners lie
            // on one line.
            const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
            ASSERT_GT(glm::length(n), 0.0f) << "triangle " << t;
            // Solids: away from the centre. Flat shapes: their facing side.
            glm::vec3 outward = (p0 + p1 + p2) / 3.0f;
            // Flat shapes need a fixed direction because their centre lies in their own surface:
            // for the quad the triangle centre has z = 0 while the normal runs along z, so the dot
            // product would be 0 and fail.
            if (c.type == PrimitiveType::Plane) outward = {0, 1, 0};
            if (c.type == PrimitiveType::Quad) outward = {0, 0, -1};
            ASSERT_GT(glm::dot(n, outward), 0.0f) << "triangle " << t;
            // Vertex normals agree with the face they belong to.
            ASSERT_GT(glm::dot(n, mesh->normals[mesh->triangles[3 * t]]), 0.0f) << "triangle " << t;
        }
    }
    GameObject* go = CreatePrimitive(PrimitiveType::Capsule, nullptr, "body");
    EXPECT_EQ("body", go->GetName());
    // The object's name changes, but the mesh is still the common one and keeps its own name.
    EXPECT_EQ(PrimitiveMesh(PrimitiveType::Capsule), go->GetComponent<MeshRenderer>()->mesh());
}

}  // namespace
