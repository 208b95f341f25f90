#pragma once

// The host as a terminal's code sees it: the channel it sends on, and the
// clock it times its waits by.

#include <chrono>
#include <string>
#include <string_view>

namespace ferramentas {

using Instante = std::chrono::steady_clock::time_point;

/// Milliseconds from `agora` until `t`, rounded up, for poll(); never negative.
int msAte(Instante agora, Instante t);

/// The connection to the host as the script runner uses it.
class CanalHost {
public:
    virtual ~CanalHost() = default;
    /// Sends `bytes` whole; false when the connection failed.
    virtual bool envia(std::string_view bytes) = 0;
    /// Why the last operation on the connection failed.
    virtual std::string erro() const = 0;
};

}  // namespace ferramentas
