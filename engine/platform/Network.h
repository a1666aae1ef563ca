#pragma once
// The device's network reachability, as the phone reports it: 0 not reachable, 1 through the
// carrier's data network, 2 through a local area network. The desktop is on a local network;
// tests set whatever they need and Reset() between cases.
#include <string_view>

namespace engine {

enum class NetworkReachability : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The state's name, for log lines ("NotReachable", ...); "Unknown" for values outside the three.
std::string_view ToString(NetworkReachability state);

class Network {
public:
    static NetworkReachability reachability();
    static void SetReachability(NetworkReachability state);
    // Back to the desktop's local area network.
    static void Reset();
};

}  // namespace engine
