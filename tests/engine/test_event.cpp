/*
 * Fixes the rules of Event: handlers run in the order they were added, and changes made during a
 * raise wait for the next one. The exception is a handler whose object has died, which is skipped
 * at once. Handlers record what they heard in a shared vector, so one comparison checks both order
 * and count. Connection ties a subscription to a scope, and a last test covers which resource
 * names are accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

using namespace engine;

namespace {

struct Listener {
    std::vector<int>* seen;
    int id;
    // Packs listener and argument into one number: listener 2 hearing 5 records 205.
    void On(int v) { seen->push_back(id * 100 + v); }
};

TEST(EventTest, DelegateSemantics) {
    Event<int> e;
    std::vector<int> seen;
    Listener a{&seen, 1}, b{&seen, 2};
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Add(&a, &Listener::On);  // twice: runs twice
    e.Invoke(5);
    EXPECT_EQ(seen, (std::vector<int>{105, 205, 105}));

    seen.clear();
    EXPECT_TRUE(e.Remove(&a, &Listener::On));  // removes the last subscription only
    e.Invoke(1);
    // Removing the first subscription of a instead would leave b in front and give 201, 101.
    EXPECT_EQ(seen, (std::vector<int>{101, 201}));
    EXPECT_FALSE(e.Remove(&b, &Listener::On) && e.Remove(&b, &Listener::On));
}

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Event<> e;
    std::vector<std::string> seen;
    EventToken second;
    // The handler captures its own token by reference. That works because Add has returned and
    // filled it in by the time Invoke runs the handler; the same holds for second, assigned
    // further down.
    EventToken once = e.Add([&] {
        seen.push_back("once");
        e.Remove(once);  // one-shot handler removing itself
    });
    e.Add([&] {
        seen.push_back("adder");
        e.Add([&] { seen.push_back("late"); });
        e.Remove(second);  // removed during the raise: still runs this time
    });
    second = e.Add([&] { seen.push_back("second"); });
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"once", "adder", "second"}));
    seen.clear();
    // This raise adds another "late" handler, yet "late" appears once, as the new one has to wait
    // again.
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"adder", "late"}));
}

// A component that hears an event and, when told to, destroys another hearer in its handler.
class Hearer : public Behaviour {
public:
    std::vector<std::string>* seen = nullptr;
    std::string name;
    Hearer* victim = nullptr;
    Connection connection;
    void On(int v) {
        seen->push_back(name + std::to_string(v));
        // Immediate destruction is needed here: the victim must be dead before the raise reaches
        // its handlers, not at some later point.
        if (victim) DestroyImmediate(victim->gameObject());
    }
};

Hearer* MakeHearer(std::vector<std::string>& seen, std::string name) {
    // Each hearer gets a GameObject of its own, so destroying one leaves the others alive. An
    // Engine must exist before this is called.
    auto* h = GameObject::Create(name)->AddComponent<Hearer>();
    h->seen = &seen;
    h->name = std::move(name);
    return h;
}

TEST(EventTest, AHandlerOfADeadObjectIsSkippedEvenInTheRaiseThatKilledItAndThenDropped) {
    Engine engine;
    Event<int> e;
    std::vector<std::string> seen;
    Hearer* killer = MakeHearer(seen, "killer");
    Hearer* victim = MakeHearer(seen, "victim");
    Hearer* last = MakeHearer(seen, "last");
    killer->victim = victim;
    e.Add(killer, &Hearer::On);
    e.Add(victim, &Hearer::On);
    e.Add(victim, &Hearer::On);
    e.Add(last, &Hearer::On);
    e.Invoke(1);  // the victim dies in the first handler: neither of its subscriptions runs
    EXPECT_EQ(seen, (std::vector<std::string>{"killer1", "last1"}));
    // Four subscriptions less the two of the victim: the raise has also dropped the dead ones from
    // the list.
    EXPECT_EQ(e.Count(), 2u);
    // The pointer now refers to a destroyed component, and the next raise would follow it.
    killer->victim = nullptr;
    seen.clear();
    e.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"killer2", "last2"}));
}

TEST(EventTest, AConnectionRemovesItsSubscriptionWhenItGoes) {
    Engine engine;
    Event<int> e;
    std::vector<std::string> seen;
    {
        Connection free = e.Connect([&](int v) { seen.push_back("free" + std::to_string(v)); });
        Hearer* h = MakeHearer(seen, "member");
        h->connection = e.Connect(h, &Hearer::On);
        e.Add(h, &Hearer::On);  // a plain subscription of the same handler stays when the connection goes
        EXPECT_TRUE(free.Connected());
        e.Invoke(1);
        // The target takes over the duty to disconnect, so the emptied h->connection can go
        // without ending the subscription.
        Connection moved = std::move(h->connection);  // a moved connection keeps its subscription
        EXPECT_FALSE(h->connection.Connected());
        EXPECT_TRUE(moved.Connected());
        e.Invoke(2);
        moved.Disconnect();
        EXPECT_FALSE(moved.Connected());
        e.Invoke(3);
    }
    // Leaving the block destroyed free and so its subscription, while the component lives on in
    // the engine and its plain subscription still hears 4.
    e.Invoke(4);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"free1", "member1", "member1", "free2", "member2", "member2", "free3", "member3", "member4"}));

    // A connection that outlives its event removes nothing and reads as disconnected.
    Connection orphan;
    {
        Event<> gone;
        orphan = gone.Connect([] {});
        EXPECT_TRUE(orphan.Connected());
    }
    // The event went first, so the connection has to notice that and must not reach back into it.
    EXPECT_FALSE(orphan.Connected());
}

TEST(ResourcesTest, RefusesNamesThatLeaveTheAssetsFolder) {
    // Refused are parent steps, even inside a name, absolute paths, backslashes, drive letters,
    // and empty names or segments. A dot within a segment is fine, as in a.b/c.
    for (const char* bad : {"../etc/passwd", "/etc/passwd", "a/../../b", "a\\b", "", "a//b", "C:/x"})
        EXPECT_FALSE(Resources::IsSafeName(bad)) << bad;
    for (const char* good : {"ProductDefinitions/burger", "Data/StackingConfig", "a.b/c"}) EXPECT_TRUE(Resources::IsSafeName(good)) << good;
    // LoadJson has to apply the name rule itself and not rely on callers asking IsSafeName first.
    EXPECT_THROW(Resources::LoadJson("../secret"), ResourceError);
    try {
        Resources::LoadJson("Definitely/Missing");
        FAIL();
    } catch (const ResourceError& e) {
        EXPECT_NE(std::string(e.what()).find("Definitely/Missing"), std::string::npos);
    }
}

}  // namespace
