#pragma once
// Anything that owns stats which effects can change: the tower, play fields, product lines and
// actors. A holder lists its stat members in a StatTable, once per class:
//
//   class PlayField : public engine::Behaviour, public Kavo::EffectsSystem::IStatsHolder {
//       FixedStat employeeCount, customerInterval;
//       const StatTable& StatMembers() const override {
//           static const StatTable table("PlayField", {
//               StatMember("employeeCount", &PlayField::employeeCount, "employee_count"),
//               StatMember("customerInterval", &PlayField::customerInterval, "customer_interval"),
//           });
//           return table;
//       }
//   };
//   class EmployeeActor : public Actor {   // a derived holder lists its own members, then its base's
//       const StatTable& StatMembers() const override {
//           static const StatTable table("EmployeeActor",
//               {StatMember("greetTime", &EmployeeActor::greetTime, "greetTime")}, &Actor::StatMembers());
//           return table;
//       }
//   };
//
// A member's id is the id given to StatMember, or else the member's own name. Two members with one
// id are a programming fault: building the table throws, so the first registration of such a
// holder fails.
//
// A holder that is destroyed while registered leaves the effects system on its own (the
// destructor unregisters it, keeping its children), so no context outlives the stats it points to.
#include "economy/StatBase.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Kavo::EffectsSystem {

class Effect;
class IStatsHolder;

class StatTableError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One stat member of a holder class: its name, its id, and how to reach it in a holder.
struct StatField {
    std::string memberName;
    std::string statId;  // empty: the member name is the id
    std::function<StatBase*(IStatsHolder&)> get;

    const std::string& Id() const { return statId.empty() ? memberName : statId; }
};

template <class Holder, class Stat>
StatField StatMember(std::string memberName, Stat Holder::*member, std::string statId = {}) {
    static_assert(std::is_base_of_v<StatBase, Stat>, "a stat member must be a StatBase");
    return StatField{std::move(memberName), std::move(statId), [member](IStatsHolder& h) -> StatBase* {
                         auto* holder = dynamic_cast<Holder*>(&h);
                         return holder ? &(holder->*member) : nullptr;
                     }};
}

// The ordered stat members of one holder class: its own first, in the order given, then those of
// its base class's table.
class StatTable {
public:
    StatTable() = default;
    StatTable(std::string className, std::vector<StatField> own, const StatTable* base = nullptr);

    const std::string& ClassName() const { return className_; }
    const std::vector<StatField>& Fields() const { return fields_; }

    static const StatTable& Empty();

private:
    std::string className_;
    std::vector<StatField> fields_;
};

class IStatsHolder {
public:
    IStatsHolder() = default;
    // A copy is a different holder: it is not registered.
    IStatsHolder(const IStatsHolder&) {}
    IStatsHolder& operator=(const IStatsHolder&) { return *this; }
    virtual ~IStatsHolder();

    // Whether an effect applies to this holder (and, through it, to the holders below it).
    virtual bool Compatible(const Effect& e) const;
    // Sets the level of every level stat of this holder (EffectsSystem::SetLevel).
    virtual void SetLevel(int level);
    virtual const StatTable& StatMembers() const = 0;
};

}  // namespace Kavo::EffectsSystem
