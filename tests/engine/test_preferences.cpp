/*
 * Checks PreferencesStore, which keeps typed key/value pairs in an SQLite database, together with
 * its transactions and the PlayerPrefs front end. Tests of values and nesting use an in-memory
 * database, while those that need reopening, a second connection or the raw bytes use real files
 * from the fixture. A write outside a transaction is visible to other connections at once; writes
 * inside one land together at the outermost Commit, or are dropped if that scope ends without it.
 * PlayerPrefs forwards to one global current store through a bare pointer, so tests that set it
 * clear it again before their store is destroyed.
 */
#include "engine/Preferences.h"
#include "engine/Sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test for database files, removed afterwards.
class PreferencesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart and the test name keeps tests within a run
        // apart. Process ids get reused, so a folder left by an earlier run is removed before the
        // new one is made.
        dir_ = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Binary mode on both sides keeps the bytes exact, which the checks that a refused file stays
    // unchanged depend on.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a store opens it.
    static void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    fs::path dir_;
};

}  // namespace

TEST(Preferences, EachKeyHoldsOneKindAndOtherReadsGiveTheDefault) {
    auto store = PreferencesStore::Open(":memory:");
    EXPECT_FALSE(store->HasKey("missing"));
    // A missing key gives back the default passed in, so 7 here; KindOf tells a missing key from
    // one that happens to hold the default.
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_EQ(store->GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("missing", "none"), "none");
    EXPECT_EQ(store->KindOf("missing"), std::nullopt);

    store->SetInt("count", -42);
    store->SetFloat("volume", 0.1f);
    store->SetString("name", "");
    EXPECT_TRUE(store->HasKey("name")) << "an empty string is still a value";

    // Each key is read as all three kinds. Reads of a kind it does not hold must give the defaults
    // passed below, 9, 9.0f and "def": "count" holds the integer -42, yet GetFloat answers 9.0f
    // and not -42.0f.
    const struct {
        const char* key;
        PreferenceKind kind;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"count", PreferenceKind::Int, -42, 9.0f, "def"},
        {"volume", PreferenceKind::Float, 9, 0.1f, "def"},
        {"name", PreferenceKind::String, 9, 9.0f, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store->KindOf(c.key), c.kind) << c.key;
        EXPECT_EQ(store->GetInt(c.key, 9), c.asInt) << c.key;
        EXPECT_EQ(store->GetFloat(c.key, 9.0f), c.asFloat) << c.key;  // exact: a float reads back bit for bit
        EXPECT_EQ(store->GetString(c.key, "def"), c.asString) << c.key;
    }

    // Writing another kind replaces kind and value.
    store->SetString("count", "many");
    EXPECT_EQ(store->GetInt("count", 9), 9);
    EXPECT_EQ(store->GetString("count"), "many");

    // The largest 32-bit int, to show that the value is not narrowed on its way through the
    // database.
    store->SetInt("big", 2147483647);
    EXPECT_EQ(store->GetInt("big"), 2147483647);
    // SQLite turns a NaN bound as a double into NULL, so NaN needs care to survive. The default of
    // 1.0f is not NaN, so falling back to it would fail the check.
    store->SetFloat("nan", std::nanf(""));
    EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1.0f)));

    store->DeleteKey("volume");
    // Deleting a key that does not exist is allowed and does nothing.
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("volume"));

    const auto all = store->All();
    // All() lists by key. "volume" was deleted and "count" appears once despite its change of
    // kind, which leaves big, count, name and nan.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].key, "big");
    EXPECT_EQ(all[1].key, "count");
    EXPECT_EQ(std::get<std::string>(all[1].value), "many");
    EXPECT_EQ(all[2].key, "name");
    EXPECT_EQ(all[3].key, "nan");
    EXPECT_EQ(all[3].kind, PreferenceKind::Float);

    store->DeleteAll();
    EXPECT_TRUE(store->All().empty());
}

TEST(Preferences, KeysAndValuesAreDataNeverSql) {
    auto store = PreferencesStore::Open(":memory:");
    const std::string key = "x'); DROP TABLE preferences; --\"";
    // The explicit length keeps the text from ending at the embedded zero byte: 39 characters, the
    // zero, the 4 of "tail" and the literal's own terminator make 45. A store that treated the
    // value as a C string would cut it to 39.
    const std::string value = std::string("it's \"quoted\"; DELETE FROM preferences;\0tail", 45);
    store->SetString("other", "kept");
    store->SetString(key, value);
    store->SetInt("%", 1);
    // In an SQL LIKE pattern "_" stands for any single character and would match the key "%" just
    // stored.
    EXPECT_FALSE(store->HasKey("_")) << "keys are matched exactly, not as patterns";

    EXPECT_EQ(store->GetString(key), value);
    EXPECT_EQ(store->GetString("other"), "kept");
    const auto all = store->All();
    ASSERT_EQ(all.size(), 3u);
    // Keys sort by character code, so "%" comes before "o" and "o" before "x".
    EXPECT_EQ(all[0].key, "%");
    EXPECT_EQ(all[1].key, "other");
    EXPECT_EQ(all[2].key, key);
    EXPECT_EQ(std::get<std::string>(all[2].value), value);
}

TEST_F(PreferencesFiles, WrittenValuesSurviveClosingAndAreVisibleToAnotherConnectionAtOnce) {
    const std::string path = PathOf("profile.db");
    {
        auto store = PreferencesStore::Open(path);
        store->SetString("game-data", "{\"floors\":[]}");
        store->SetInt("vibrate-state", 1);
        store->SetFloat("volume", 0.75f);
        // A second reader sees each value as soon as the call returned: nothing waits for a Save.
        auto reader = PreferencesStore::Open(path);
        EXPECT_EQ(reader->GetInt("vibrate-state"), 1);
    }
    // Both connections are closed by now, so the file is read at rest. An SQLite file starts with
    // these 15 characters followed by a zero byte, which is left out of the comparison.
    EXPECT_EQ(ReadAll(path).substr(0, 15), "SQLite format 3");
    auto store = PreferencesStore::Open(path);
    EXPECT_EQ(store->GetString("game-data"), "{\"floors\":[]}");
    EXPECT_EQ(store->GetInt("vibrate-state"), 1);
    EXPECT_EQ(store->GetFloat("volume"), 0.75f);
    // Each value was already written by its own call, so Flush has nothing to add and the count
    // stays at the three keys set above.
    store->Flush();
    EXPECT_EQ(store->All().size(), 3u);
}

TEST_F(PreferencesFiles, TransactionWritesLandTogetherOrNotAtAll) {
    const std::string path = PathOf("profile.db");
    auto store = PreferencesStore::Open(path);
    store->SetString("MoneyDouble", "10");

    // An exception between the two writes leaves neither.
    EXPECT_THROW(
        {
            PreferencesTransaction tx(*store);
            store->SetString("game-data", "new");
            store->SetString("MoneyDouble", "99");
            throw std::runtime_error("save failed half way");
        },
        std::runtime_error);
    // The scope's destructor ran while the exception unwound and rolled back, so the store can be
    // used again and "MoneyDouble" is back at the value set before the transaction.
    EXPECT_FALSE(store->InTransaction());
    EXPECT_FALSE(store->HasKey("game-data"));
    EXPECT_EQ(store->GetString("MoneyDouble"), "10");

    {
        PreferencesTransaction tx(*store);
        store->SetString("game-data", "new");
        store->SetString("MoneyDouble", "99");
        // Not committed yet: another connection still sees the old state.
        auto reader = PreferencesStore::Open(path);
        EXPECT_FALSE(reader->HasKey("game-data"));
        tx.Commit();
    }
    // A fresh connection reads what the file holds, not something that store might keep in memory.
    auto reopened = PreferencesStore::Open(path);
    EXPECT_EQ(reopened->GetString("game-data"), "new");
    EXPECT_EQ(reopened->GetString("MoneyDouble"), "99");
}

// Covers three endings of nested scopes: the inner commits but the outer does not, the inner does
// not commit but the outer tries to, and both commit. Just the last one keeps its writes.
TEST(Preferences, NestedScopesJoinTheOuterTransaction) {
    auto store = PreferencesStore::Open(":memory:");
    {
        PreferencesTransaction outer(*store);
        {
            PreferencesTransaction inner(*store);
            store->SetInt("a", 1);
            inner.Commit();
        }
        // The inner Commit only marks its own part as done; the real transaction belongs to the
        // outer scope and is still open.
        EXPECT_TRUE(store->InTransaction());
        store->SetInt("b", 2);
        // outer leaves without Commit: the inner commit was part of it and goes too
    }
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));

    {
        PreferencesTransaction outer(*store);
        store->SetInt("a", 1);
        {
            PreferencesTransaction inner(*store);
            store->SetInt("b", 2);
        }  // inner fails
        // An inner scope that ended without Commit spoils the whole transaction. The outer Commit
        // must throw instead of reporting success, and "a", written before the inner scope, is
        // lost as well.
        EXPECT_THROW(outer.Commit(), PreferencesError);
    }
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->InTransaction());

    {
        PreferencesTransaction outer(*store);
        {
            PreferencesTransaction inner(*store);
            store->SetInt("a", 1);
            inner.Commit();
        }
        outer.Commit();
        // A scope can be committed once. The second call throws but does not undo the first, as
        // the value read below shows.
        EXPECT_THROW(outer.Commit(), PreferencesError);
    }
    EXPECT_EQ(store->GetInt("a"), 1);
}

TEST_F(PreferencesFiles, RefusesWhatIsNotAPreferencesDatabaseAndLeavesItAlone) {
    const std::string text = PathOf("notes.txt");
    const std::string bytes = "these are my notes, not a database\n" + std::string(5000, 'x');
    WriteAll(text, bytes);
    const std::string damaged = PathOf("damaged.db");
    // A correct 16-byte signature followed by 84 bytes of 0xff fills the 100-byte header of an
    // SQLite file. A check of the signature alone would accept it, so the refusal has to come from
    // reading further.
    const std::string damagedBytes = std::string("SQLite format 3\0", 16) + std::string(84, '\xff');
    WriteAll(damaged, damagedBytes);

    // A real database of another program whose "preferences" table has another shape.
    const std::string foreign = PathOf("foreign.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE preferences (a, b); INSERT INTO preferences VALUES (1, 2);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Read after the connection is closed, so these are the final bytes to compare with once the
    // store has refused the file.
    const std::string foreignBytes = ReadAll(foreign);

    // Each refusal must name the file, both in file() and in the message, and leave it byte for
    // byte as it was. The checks for "-wal" and "-journal" make sure no SQLite side files stay
    // next to it.
    for (const auto& [path, original] : {std::pair{text, bytes}, std::pair{damaged, damagedBytes}, std::pair{foreign, foreignBytes}}) {
        try {
            PreferencesStore::Open(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const PreferencesError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadAll(path), original) << path << " was changed";
        EXPECT_FALSE(fs::exists(path + "-wal")) << path;
        EXPECT_FALSE(fs::exists(path + "-journal")) << path;
    }

    EXPECT_THROW(PreferencesStore::Open(dir_.string()), PreferencesError);  // a folder
    // Missing parent folders are not created; opening fails instead.
    EXPECT_THROW(PreferencesStore::Open(PathOf("no/such/folder/p.db")), PreferencesError);
    EXPECT_THROW(PreferencesStore::Open(""), PreferencesError);

    // An empty file is an empty database, and a store of our own shape opens again.
    const std::string empty = PathOf("empty.db");
    WriteAll(empty, "");
    // The store lives until the end of the statement, so its connection is closed before the next
    // line opens the file again.
    PreferencesStore::Open(empty)->SetInt("x", 1);
    EXPECT_EQ(PreferencesStore::Open(empty)->GetInt("x"), 1);
}

TEST(Preferences, PlayerPrefsForwardsToTheCurrentStore) {
    PlayerPrefs::SetStore(nullptr);
    EXPECT_FALSE(PlayerPrefs::HasStore());
    // Without a current store a read throws instead of quietly giving the default, so a forgotten
    // SetStore shows up at once.
    EXPECT_THROW(PlayerPrefs::GetInt("x"), PreferencesError);

    auto store = PreferencesStore::Open(":memory:");
    PlayerPrefs::SetStore(store.get());
    PlayerPrefs::SetInt("user-rated", 1);
    PlayerPrefs::SetFloat("f", 2.5f);
    PlayerPrefs::SetString("s", "t");
    PlayerPrefs::Save();
    EXPECT_EQ(store->GetInt("user-rated"), 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "t");
    // The kind rule holds through the front end too: "s" is a string, so asking for an integer
    // gives the default 3.
    EXPECT_EQ(PlayerPrefs::GetInt("s", 3), 3);
    PlayerPrefs::DeleteKey("s");
    EXPECT_FALSE(store->HasKey("s"));
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(store->All().empty());
    PlayerPrefs::SetStore(nullptr);
}

TEST(Preferences, AScopeMakesAStoreCurrentAndPutsBackTheOneBefore) {
    auto outer = PreferencesStore::Open(":memory:");
    auto inner = PreferencesStore::Open(":memory:");
    PlayerPrefs::SetStore(outer.get());
    try {
        // The scope's destructor runs as the exception leaves the block, so "k" went to the inner
        // store and the outer one is current again afterwards.
        PlayerPrefsScope scope(inner.get());
        PlayerPrefs::SetInt("k", 2);
        throw std::runtime_error("the run stops");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(&PlayerPrefs::Store(), outer.get());
    EXPECT_EQ(inner->GetInt("k"), 2);
    EXPECT_FALSE(outer->HasKey("k"));
    PlayerPrefs::SetStore(nullptr);
}

// FailureInWords takes an SQLite result code and the system's errno. The same SQLITE_IOERR_WRITE
// means a full disk with ENOSPC and refused permission with EROFS, so the code alone is not
// enough; SQLITE_FULL and SQLITE_READONLY speak for themselves with errno 0. Other failures give
// an empty text.
TEST(Preferences, FailuresOfRightsAndRoomAreSaidInWords) {
    struct Case {
        int code, error;
        const char* words;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, "disk full"},
        {SQLITE_IOERR_WRITE, ENOSPC, "disk full"},
        {SQLITE_CANTOPEN, EACCES, "permission denied"},
        {SQLITE_IOERR_WRITE, EROFS, "permission denied"},
        {SQLITE_READONLY, 0, "permission denied"},
        {SQLITE_CANTOPEN, ENOENT, ""},
        {SQLITE_NOTADB, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlite::FailureInWords(c.code, c.error), c.words) << c.code << " " << c.error;
}

// The tests run as any user: the refusal is made by a child that gives up its rights first.
TEST_F(PreferencesFiles, AProfileThatMayNotBeOpenedSaysPermissionDenied) {
    const std::string existing = PathOf("theirs.db");
    PreferencesStore::Open(existing)->SetInt("x", 1);
    // No rights on the file and no writing in its folder: refused to its owner, and to any other
    // user (root's child gives its rights up below, as root passes every permission check).
    fs::permissions(existing, fs::perms::none);
    // Read and search rights still let the owner look up names in the folder, but without write
    // permission new.db cannot be created. The two paths thus fail for different reasons: the
    // file's own rights and those of the folder.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string fresh = PathOf("new.db");
    for (const std::string& path : {existing, fresh}) {
        SCOPED_TRACE(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first, because after setuid the process no longer has the
            // right to change it.
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            try {
                PreferencesStore::Open(path);
            } catch (const PreferencesError& e) {
                // The child reports through its exit code, as a failed EXPECT in it would not
                // reach the parent. It leaves with _exit so that the test program's cleanup,
                // TearDown included, does not run a second time in the copy.
                const std::string what = e.what();
                ::_exit(what.find("permission denied") != std::string::npos && what.find("not a preferences database") == std::string::npos
                            ? 0
                            : 1);
            }
            ::_exit(2);  // opened
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only if the child ended by itself, not if a signal stopped
        // it.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 2: opened, 3: could not give up the rights";
    }
    // Write permission has to come back before TearDown, or the files in the folder could not be
    // removed.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write);
}
