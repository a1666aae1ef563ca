/*
 * Checks how PublisherAnalytics records events in memory, logs them and stores them in a database
 * file that PreferencesStore may be using at the same time. An event enters Recorded() at once;
 * with a storage path set it is also written to the file, and ReadStored reads it back so that the
 * two lists can be compared. If the current preferences store has a transaction open, the event
 * waits for a later write or for Reset. The service, the clock and the current store are global
 * state, which the fixture puts back around each test.
 */
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/platform/PublisherAnalytics.h"

#include <filesystem>
#include <fstream>
#include <regex>

using namespace engine;

namespace {

// A folder of its own for each instance: the process id separates test programs running side by
// side, and the counter separates instances within one process. The folder goes away with the
// object, contents included.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() / ("tower_platform_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, since
        // an exception leaving a destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { PublisherAnalytics::Reset(); }
    // Runs before dir is destroyed, so storage is let go before the folder is removed. It also
    // undoes a clock source or current store left behind by a test that a failed ASSERT cut short.
    void TearDown() override {
        Clock::Reset();
        PublisherAnalytics::Reset();
        PlayerPrefs::SetStore(nullptr);
    }
    TempDir dir;
};

// Covers the integer, string and double kinds. The integer 2 and the double 2.0 would expose a
// lost type, and the last string holds quotes and SQL that must come back as plain text.
std::vector<AnalyticsParameter> SampleParameters() {
    return {{"floor_index", std::int32_t{2}},
            {"floor_id", std::string("bakery")},
            {"ratio", 2.0},
            {"quote", std::string("x'); DROP TABLE publisher_analytics_events; --")}};
}

void ExpectSameEvents(const std::vector<RecordedAnalyticsEvent>& expected, const std::vector<RecordedAnalyticsEvent>& actual) {
    // A size mismatch ends this helper before the loop can index past the shorter list; the
    // calling test still goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, actual[i].kind);
        EXPECT_EQ(expected[i].eventId, actual[i].eventId);
        EXPECT_EQ(expected[i].level, actual[i].level);
        EXPECT_EQ(expected[i].utcTime, actual[i].utcTime);
        EXPECT_EQ(expected[i].parameters, actual[i].parameters);
    }
}

}  // namespace

TEST_F(AnalyticsTest, RecordsEventsWithTypedParametersAndOneLogLineEach) {
    LogCapture log;
    PublisherAnalytics::CustomEvent("product_upgrade", 3, SampleParameters());
    PublisherAnalytics::LevelStarted(4);
    PublisherAnalytics::LevelCompleted(4);

    const auto& events = PublisherAnalytics::Recorded();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, "custom");
    EXPECT_EQ(events[0].eventId, "product_upgrade");
    EXPECT_EQ(events[0].level, 3);
    ASSERT_EQ(events[0].parameters.size(), 4u);
    // The integer and the double that compare equal keep their own types.
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(events[0].parameters[0].value));
    EXPECT_TRUE(std::holds_alternative<double>(events[0].parameters[2].value));
    EXPECT_EQ(events[1].kind, "level_started");
    EXPECT_EQ(events[1].level, 4);
    EXPECT_TRUE(events[1].eventId.empty());
    EXPECT_EQ(events[2].kind, "level_completed");

    const std::regex stamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    // These events take the running clock, so just the shape of the stamp can be checked here; an
    // exact value is compared in the storage test with a fixed clock.
    for (const auto& e : events) EXPECT_TRUE(std::regex_match(e.utcTime, stamp)) << e.utcTime;

    ASSERT_EQ(log.Lines().size(), 3u);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Info);
    // The integer 2 and the double 2.0 both print as 2, so the log cannot tell them apart; that is
    // why the variant alternatives are checked above.
    EXPECT_EQ(log.Lines()[0].text,
              "[EVENTS] custom product_upgrade level 3: floor_index=2, floor_id=\"bakery\", ratio=2, "
              "quote=\"x'); DROP TABLE publisher_analytics_events; --\"");
    EXPECT_EQ(log.Lines()[1].text, "[EVENTS] level_started level 4");

    PublisherAnalytics::Reset();
    EXPECT_TRUE(PublisherAnalytics::Recorded().empty());
}

TEST_F(AnalyticsTest, StoredEventsReadBackFromTheProfileDatabase) {
    const std::string file = dir.File("profile.db");
    PublisherAnalytics::CustomEvent("before_storage", 1, {});
    // Storage begins here. before_storage stays in memory and is not written afterwards, so the
    // file matches the recorded list from index 1 on.
    PublisherAnalytics::SetStoragePath(file);
    // A fixed time makes the stamp predictable: 12:30:00 plus 0.25 s has to appear with three
    // decimals, as 12:30:00.250Z.
    Clock::SetSource([] { return DateTime::FromYMDHMS(2024, 5, 1, 12, 30, 0, DateTimeKind::Utc).AddSeconds(0.25); });
    PublisherAnalytics::CustomEvent("product_upgrade", 3, SampleParameters());
    Clock::Reset();
    PublisherAnalytics::CustomEvent("empty_bag", 3, {});
    PublisherAnalytics::LevelCompleted(5);

    const auto& recorded = PublisherAnalytics::Recorded();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[1].utcTime, "2024-05-01T12:30:00.250Z");
    // A copy of the three stored events, so after_storage, which is recorded later, does not slip
    // into the expected list.
    const std::vector<RecordedAnalyticsEvent> later(recorded.begin() + 1, recorded.end());
    // Readable while the service still holds its connection, and after it let go of the file.
    ExpectSameEvents(later, PublisherAnalytics::ReadStored(file));
    PublisherAnalytics::SetStoragePath("");
    PublisherAnalytics::CustomEvent("after_storage", 1, {});
    ExpectSameEvents(later, PublisherAnalytics::ReadStored(file));

    // A later session appends to what the file holds.
    PublisherAnalytics::SetStoragePath(file);
    PublisherAnalytics::LevelStarted(6);
    const auto stored = PublisherAnalytics::ReadStored(file);
    // The three events from before plus level_started make four; after_storage is not among them.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.back().kind, "level_started");
    EXPECT_EQ(stored.back().level, 6);
}

TEST_F(AnalyticsTest, SharesTheFileWithThePreferencesStore) {
    const std::string file = dir.File("profile.db");
    auto prefs = PreferencesStore::Open(file);
    PlayerPrefs::SetStore(prefs.get());
    PublisherAnalytics::SetStoragePath(file);

    LogCapture log;
    prefs->SetString("game-data", "{}");
    // No transaction is open at this point, so the event is written straight away and is the one
    // row found after the save.
    PublisherAnalytics::LevelStarted(1);
    {
        // An event sent while the saved game is being written waits instead of blocking on the
        // store's lock, and lands with the next write.
        PreferencesTransaction save(*prefs);
        prefs->SetFloat("MoneyDouble", 10);
        PublisherAnalytics::CustomEvent("during_save", 1, {{"n", std::int32_t{7}}});
        save.Commit();
    }
    // Committing the save does not itself write the waiting event, so the file still holds one.
    // LevelCompleted then brings both along, which makes three rows in the order they were sent.
    EXPECT_EQ(PublisherAnalytics::ReadStored(file).size(), 1u);
    PublisherAnalytics::LevelCompleted(1);
    // Having to wait is a normal course of events and must not be logged as an error.
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);

    const auto stored = PublisherAnalytics::ReadStored(file);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].eventId, "during_save");
    EXPECT_EQ(stored[1].parameters, (std::vector<AnalyticsParameter>{{"n", std::int32_t{7}}}));
    EXPECT_EQ(stored[2].kind, "level_completed");
    EXPECT_EQ(prefs->GetString("game-data"), "{}");
    EXPECT_EQ(prefs->GetFloat("MoneyDouble"), 10.0f);

    // The store still opens the file afterwards: the analytics tables do not disturb it.
    PlayerPrefs::SetStore(nullptr);
    // PlayerPrefs was given the bare pointer, so it is cleared before the store behind it is
    // destroyed.
    prefs.reset();
    EXPECT_EQ(PreferencesStore::Open(file)->GetString("game-data"), "{}");
}

TEST_F(AnalyticsTest, WaitingEventsAreWrittenWhenStorageIsLetGo) {
    const std::string file = dir.File("profile.db");
    auto prefs = PreferencesStore::Open(file);
    PlayerPrefs::SetStore(prefs.get());
    PublisherAnalytics::SetStoragePath(file);
    {
        PreferencesTransaction save(*prefs);
        PublisherAnalytics::LevelStarted(2);
        save.Commit();
    }
    // No later event comes to carry the waiting one along, so Reset has to write it out before it
    // lets the file go.
    PublisherAnalytics::Reset();
    const auto stored = PublisherAnalytics::ReadStored(file);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, "level_started");
}

TEST_F(AnalyticsTest, RefusesAFileThatIsNotADatabase) {
    const std::string file = dir.File("notes.txt");
    {
        std::ofstream out(file);
        out << "not a database, and it must stay as it is\n";
    }
    // Both setting the path and reading refuse the file by throwing, and the unchanged text below
    // shows that neither wrote to it first.
    EXPECT_THROW(PublisherAnalytics::SetStoragePath(file), std::runtime_error);
    EXPECT_THROW(PublisherAnalytics::ReadStored(file), std::runtime_error);
    PublisherAnalytics::LevelStarted(1);  // memory only now
    EXPECT_EQ(PublisherAnalytics::Recorded().size(), 1u);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "not a database, and it must stay as it is\n");

    EXPECT_TRUE(PublisherAnalytics::ReadStored(dir.File("missing.db")).empty());
    // Reading must not create the file it looks for; a missing file simply counts as one without
    // events.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.db")));
    // A profile without analytics tables has no stored events.
    PreferencesStore::Open(dir.File("prefs_only.db"))->SetInt("k", 1);
    EXPECT_TRUE(PublisherAnalytics::ReadStored(dir.File("prefs_only.db")).empty());
}
