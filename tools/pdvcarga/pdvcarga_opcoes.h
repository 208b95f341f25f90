#pragma once

#include <filesystem>
#include <optional>

#include "tools/pdvcarga/config_carga.h"

namespace ferramentas::pdvcarga {

/// What pdvcarga is told on its command line.
struct OpcoesCarga {
    ConfigCarga carga;
    /// Where the host's produto.txt lies.
    std::filesystem::path dados;
    /// Interval of the progress lines; 0 for none.
    long progressoMs = 1000;
};

/// Reads pdvcarga's command line into `o`, whose fields hold the defaults.
/// Nothing when the run is to go on; otherwise the exit status it ends with
/// (0 after the help).
std::optional<int> leOpcoesCarga(int argc, char** argv, OpcoesCarga& o);

}  // namespace ferramentas::pdvcarga
