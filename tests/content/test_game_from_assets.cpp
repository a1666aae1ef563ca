// The game started from the shipped designer data and the content's templates, as the Game scene
// starts it: a new player gets the default first shop for free, and that floor earns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "content/ContentTemplates.h"
#include "content/DesignerData.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "game/Elevator.h"
#include "game/Floor.h"
#include "game/Tower.h"
#include "testkit/FloorScene.h"

namespace {

// Runs the game on the shipped data, with the preferences in memory and the frames stepped by
// hand. The fixture resets the registries, attaches the store, makes the engine and registers the
// templates, in that order, before a test loads the GameManager template. One test follows a
// purchase from the empty slot's offer to the built floor and its income. The other points the
// asset root at a damaged copy and expects loading to throw. Registries, preferences store and
// asset root are global state, so each is put back before the next test.
class GameFromAssets : public ::testing::Test {
protected:
    GameFromAssets() {
        testsupport::detail::ResetRegistries(11);
        store = engine::PreferencesStore::Open(":memory:");
        engine::PlayerPrefs::SetStore(store.get());
        engine_ = std::make_unique<engine::Engine>();
        content::RegisterContentTemplates();
    }
    ~GameFromAssets() override {
        // The engine goes first, while the registries and the store that its objects may use are
        // still there. The store is detached last, before the member that owns it is destroyed, so
        // PlayerPrefs is not left with a dangling pointer.
        engine_.reset();
        testsupport::detail::ResetRegistries(1);
        engine::PlayerPrefs::SetStore(nullptr);
    }
    void Run(double seconds, const std::function<void()>& eachFrame = {}) {
        // The small tolerance keeps rounding in the summed frame times from adding a frame: a run
        // of 120 s from time 0 ends once the clock reaches 119.999999999.
        const double end = engine_->time().time + seconds - 1e-9;
        while (engine_->time().time < end) {
            engine_->Step(testsupport::kFrame);
            // An empty function tests false and is skipped; otherwise it sees the state after the
            // frame just stepped.
            if (eachFrame) eachFrame();
        }
    }

    std::unique_ptr<engine::PreferencesStore> store;
    engine::LogCapture log;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(GameFromAssets, ANewGameBuysItsFirstShopAndEarns) {
    engine::GameObject* go = engine_->Instantiate(engine::Templates::Load("GameManager"));
    auto* gm = go->GetComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    engine_->Step(testsupport::kFrame);
    Tower* tower = gm->currentTower.Get();
    ASSERT_NE(tower, nullptr);
    ASSERT_EQ(tower->FloorCount(), 0);
    Floor* slot = tower->EmptyFloor();
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->Offers().size(), 1u);
    EXPECT_EQ(slot->Offers()[0]->Id(), "coffee_corner");
    EXPECT_EQ(slot->OfferPrice(), 0.0);

    // The purchase takes effect within the call: the floor count is checked with no frame in
    // between. The slot stays in use afterwards, and its new offers are read through the same
    // pointer below.
    slot->OnPurchaseFloorClicked(slot->Offers()[0]);
    ASSERT_EQ(tower->FloorCount(), 1);
    Floor* floor = tower->GetFloor(0);
    EXPECT_FLOAT_EQ(floor->Height(), 3.0f);
    EXPECT_FLOAT_EQ(tower->CurrentHeight(), 3.0f);
    auto* elevator = floor->gameObject()->GetComponentInChildren<Elevator>();
    ASSERT_NE(elevator, nullptr);
    bool doorsOpened = false;
    // The flag latches, because the doors may well be closed again when the two minutes are over.
    Run(120, [&] { doorsOpened = doorsOpened || elevator->IsDoorOpen(); });
    EXPECT_TRUE(doorsOpened) << "customers step out of the elevator";
    EXPECT_GT(CurrentGame::money(), 0.0);
    EXPECT_GT(gm->stats.sales, 5);

    // The next floor: two offers, neither of them the shop just built, at the second floor's price.
    ASSERT_EQ(slot->Offers().size(), 2u);
    for (const auto& offer : slot->Offers()) EXPECT_NE(offer->Id(), "coffee_corner");
    EXPECT_DOUBLE_EQ(slot->OfferPrice(), tower->NextFloorPrice());
    EXPECT_GT(slot->OfferPrice(), 1000.0);
}

TEST_F(GameFromAssets, BrokenDataStopsTheGameBeforeAnythingIsBuilt) {
    // The process id keeps test processes running side by side out of each other's copy; a
    // leftover directory of the same name is removed first.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("game-assets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::copy(engine::Resources::AssetsRoot(), root, std::filesystem::copy_options::recursive);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(root / "Progression/FloorDictionary.json") << R"({"availableFloors": ["bakery", "no_such_shop"]})";
    const std::filesystem::path previous = engine::Resources::AssetsRoot();
    engine::Resources::SetAssetsRoot(root);
    EXPECT_THROW(engine_->Instantiate(engine::Templates::Load("GameManager")), content::DesignerDataError);
    // EXPECT_THROW does not end the test when it fails, so the old root comes back either way, and
    // it must do so before the copy is deleted.
    engine::Resources::SetAssetsRoot(previous);
    std::filesystem::remove_all(root);
    EXPECT_TRUE(engine::FindObjectsOfType<Tower>().empty());
}

}  // namespace
