#pragma once
// Which supply stations a change of money concerns. A station shows its upgrade marker while the
// wallet pays its product's next level, so a change of money matters only to the stations with a
// marker whose next level now costs more than the wallet holds, and to those without one whose
// next level it now pays. The index files every station under the cost of its next level, apart
// for stations with and without a marker: a change of money finds the stations it concerns by two
// range look-ups, however tall the tower, and tells them in the order they joined (the order in
// which markers are made and faded, and so which pooled marker goes where).
//
// A station files itself again whenever its marker, level or cost may have changed; one that
// cannot be filed by cost (no product line, no next level but a marker, a cost that is not a
// number) is told of every change.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace idle {

class GridObjectSupply;

class SupplyMarkerIndex : public engine::EngineSystem {
public:
    static SupplyMarkerIndex& Of(engine::Engine& engine);

    // A station joins once per Init (joining again puts it last, as a new subscription to the
    // wallet would) and is filed by what it shows now.
    void Join(GridObjectSupply& station);
    // Files a joined station again (its marker, level or cost changed).
    void File(GridObjectSupply& station);
    void Leave(const GridObjectSupply& station);

    std::size_t Count() const { return filed_.size(); }

private:
    enum class Shelf { None, Marked, Unmarked, Always };
    using ByCost = std::multimap<double, std::uint64_t>;
    struct Filed {
        engine::Ref<GridObjectSupply> station;
        Shelf shelf = Shelf::None;
        ByCost::iterator at;
    };
    struct Told {
        std::uint64_t order;
        engine::Ref<GridObjectSupply> station;
    };

    void OnCurrencyChanged(double previous, double current);
    void Unshelve(std::uint64_t order, Filed& filed);

    std::unordered_map<std::uint64_t, Filed> filed_;  // by order of joining
    ByCost marked_;                                   // stations with a marker: told when money < cost
    ByCost unmarked_;                                 // stations without one: told when money >= cost
    std::vector<std::uint64_t> always_;
    std::vector<Told> scratch_;
    std::uint64_t nextOrder_ = 0;
    engine::Connection wallet_;
};

}  // namespace idle
