#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Resources.h"

using namespace engine;

namespace {

struct Listener {
    std::vector<int>* seen;
    int id;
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
    EXPECT_EQ(seen, (std::vector<int>{101, 201}));
    EXPECT_FALSE(e.Remove(&b, &Listener::On) && e.Remove(&b, &Listener::On));
}

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Event<> e;
    std::vector<std::string> seen;
    EventToken second;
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
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"adder", "late"}));
}

TEST(ResourcesTest, RefusesNamesThatLeaveTheAssetsFolder) {
    for (const char* bad : {"../etc/passwd", "/etc/passwd", "a/../../b", "a\\b", "", "a//b", "C:/x"})
        EXPECT_FALSE(Resources::IsSafeName(bad)) << bad;
    for (const char* good : {"ProductDefinitions/burger", "Data/StackingConfig", "a.b/c"})
        EXPECT_TRUE(Resources::IsSafeName(good)) << good;
    EXPECT_THROW(Resources::LoadJson("../secret"), ResourceError);
    try {
        Resources::LoadJson("Definitely/Missing");
        FAIL();
    } catch (const ResourceError& e) {
        EXPECT_NE(std::string(e.what()).find("Definitely/Missing"), std::string::npos);
    }
}

}  // namespace
