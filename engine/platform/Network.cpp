/*
 * Keeps one process-wide reachability value that a setter overwrites and a reset returns to the
 * local network; nothing here queries the system.
 */
#include "engine/platform/Network.h"

namespace engine {
namespace {
NetworkReachability& State() {
    // Function-local, so the first call initialises it, even when that call comes from another
    // file's static initialiser.
    static NetworkReachability state = NetworkReachability::ReachableViaLocalAreaNetwork;
    return state;
}
}  // namespace

std::string_view ToString(NetworkReachability state) {
    switch (state) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "Unknown";
}

NetworkReachability Network::reachability() { return State(); }
void Network::SetReachability(NetworkReachability state) { State() = state; }
void Network::Reset() { State() = NetworkReachability::ReachableViaLocalAreaNetwork; }

}  // namespace engine
