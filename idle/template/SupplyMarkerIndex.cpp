#include "idle/template/SupplyMarkerIndex.h"

#include <algorithm>
#include <cmath>

#include "records/CurrentGame.h"
#include "idle/ProductContainer.h"
#include "idle/template/GridObjectSupply.h"

namespace idle {

SupplyMarkerIndex& SupplyMarkerIndex::Of(engine::Engine& engine) {
    if (auto* index = engine.GetSystem<SupplyMarkerIndex>()) return *index;
    return engine.EmplaceSystem<SupplyMarkerIndex>();
}

void SupplyMarkerIndex::Join(GridObjectSupply& station) {
    Leave(station);
    // The index listens to the wallet from the first station on, where that station's own
    // subscription would have been; with no station left it stops, like the last subscription.
    if (filed_.empty() || !wallet_.Connected()) wallet_ = CurrentGame::CurrencyChanged.Connect([this](double previous, double current) {
        OnCurrencyChanged(previous, current);
    });
    const std::uint64_t order = ++nextOrder_;
    station._walletOrder = order;
    filed_[order].station = &station;
    File(station);
}

void SupplyMarkerIndex::Unshelve(std::uint64_t order, Filed& filed) {
    switch (filed.shelf) {
    case Shelf::Marked: marked_.erase(filed.at); break;
    case Shelf::Unmarked: unmarked_.erase(filed.at); break;
    case Shelf::Always: std::erase(always_, order); break;
    case Shelf::None: break;
    }
    filed.shelf = Shelf::None;
}

void SupplyMarkerIndex::File(GridObjectSupply& station) {
    const auto found = filed_.find(station._walletOrder);
    if (station._walletOrder == 0 || found == filed_.end()) return;
    Filed& filed = found->second;
    const std::uint64_t order = found->first;
    Unshelve(order, filed);

    const ProductContainer* line = station.GetProductContainer();
    const bool marker = station.CurrentIndicator() != nullptr;
    const bool next = line && line->NextMilestone(line->Level()) != nullptr;
    if (!next) {
        // Never affordable: a marker goes on the next change of money, no marker stays away.
        if (marker) {
            filed.shelf = Shelf::Always;
            always_.push_back(order);
        }
        return;
    }
    const double cost = line->GetUpgradeCost();
    if (std::isnan(cost)) {
        filed.shelf = Shelf::Always;
        always_.push_back(order);
        return;
    }
    filed.shelf = marker ? Shelf::Marked : Shelf::Unmarked;
    filed.at = (marker ? marked_ : unmarked_).emplace(cost, order);
}

void SupplyMarkerIndex::Leave(const GridObjectSupply& station) {
    const auto found = filed_.find(station._walletOrder);
    if (station._walletOrder == 0 || found == filed_.end()) return;
    Unshelve(found->first, found->second);
    filed_.erase(found);
    if (filed_.empty()) wallet_.Disconnect();
}

void SupplyMarkerIndex::OnCurrencyChanged(double previous, double current) {
    // Taken before anyone is told: telling a station files it again, and a station that joins
    // now hears from the next change on. A change raised while stations are told gets a list of
    // its own.
    std::vector<Told> told;
    told.swap(scratch_);
    told.clear();
    auto tell = [&](std::uint64_t order) { told.push_back({order, filed_.at(order).station}); };
    if (std::isnan(current)) {
        // Nothing is affordable: every marker goes.
        for (const auto& [cost, order] : marked_) tell(order);
    } else {
        for (auto it = marked_.upper_bound(current); it != marked_.end(); ++it) tell(it->second);
        for (auto it = unmarked_.begin(); it != unmarked_.end() && !(current < it->first); ++it) tell(it->second);
    }
    for (const std::uint64_t order : always_) tell(order);
    std::sort(told.begin(), told.end(), [](const Told& a, const Told& b) { return a.order < b.order; });
    // Each station makes its own full check: the index only narrows down who is asked.
    for (const Told& t : told)
        if (GridObjectSupply* station = t.station.Get()) station->OnCurrencyChanged(previous, current);
    told.clear();
    if (scratch_.capacity() < told.capacity()) scratch_.swap(told);
}

}  // namespace idle
