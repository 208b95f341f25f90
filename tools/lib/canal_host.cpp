/*
 * Rounds a wait up, so 1 us left gives poll() 1 ms and not 0.
 */
#include "tools/lib/canal_host.h"

namespace ferramentas {

int msAte(Instante agora, Instante t) {
    if (t <= agora) return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - agora).count();
    return static_cast<int>((us + 999) / 1000);
}

}  // namespace ferramentas
