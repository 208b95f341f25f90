#pragma once

#include <string>

#include "tools/pdvcarga/contexto.h"
#include "tools/pdvcarga/latencias.h"

namespace ferramentas::pdvcarga {

/// One progress line of a run: `decorridoS` seconds since the start, the sales and
/// `taxa` of sales a second since the last line, resets, faults, mismatches,
/// and the keystroke answer times in `janela`; "refused N" after them when
/// `comInundacao`.
std::string linhaProgresso(const ResumoCarga& r, double decorridoS, double taxa,
                           const Latencias& janela, bool comInundacao);

/// The closing report of a run of `config` that took `decorridoS` seconds: its counts
/// `r`, the keystroke answer times `teclas`, the flood's refusal times
/// `recusas`, and the verdict (`exato`).
std::string textoResumo(const ConfigCarga& config, const ResumoCarga& r, double decorridoS,
                        const Latencias& teclas, const Latencias& recusas, bool exato);

}  // namespace ferramentas::pdvcarga
