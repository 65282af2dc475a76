#pragma once

#include <functional>
#include <memory>

// Watches whether the machine has a usable network path. The handler gets true ("satisfied")
// or false; it is called once soon after start() and then at every change, possibly on
// another thread, so it should only hand the value on.
class NetworkPathSource {
public:
    using Handler = std::function<void(bool satisfied)>;

    virtual ~NetworkPathSource() = default;
    virtual void start(Handler handler) = 0;

    // The desktop's reachability (QNetworkInformation). Only a disconnected machine counts as
    // unsatisfied: a local-only or unknown reachability is a usable path. Where no backend
    // loads, one satisfied update is reported and nothing after. Main thread only.
    static std::unique_ptr<NetworkPathSource> system();
};
