#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace eventos {

/// The bound on error entries of terminal connections, modelled apart from
/// the host: per address its first three entries are logged, then one when a
/// minute of ticks has passed since the last one logged; an address whose
/// last entry is a minute old with nothing held back since starts afresh.
/// (The runs use fewer addresses than the host's table holds.)
class ModeloErros {
public:
    /// An error of `endereco` now: whether its entry is due.
    bool erro(const std::string& endereco);
    /// One tick of the timer.
    void tique();

private:
    struct Endereco {
        std::int64_t ultima = 0;  ///< tick of the last entry logged
        int registradas = 0;      ///< entries logged since it started afresh, up to 3
        bool retidas = false;     ///< entries held back since the last one logged
    };
    std::map<std::string, Endereco> enderecos_;
    std::int64_t agora_ = 0;
};

}  // namespace eventos
