#pragma once

#include <string>

#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/contexto.h"
#include "tools/pdvcarga/hostil.h"
#include "tools/pdvcarga/latencias.h"

namespace ferramentas::pdvcarga {

/// True when the host passed the hostile mode's own check (a new address
/// got in, every lookup was answered, the flooded sale closed) and no
/// counter beside it waited longer than the limit for an answer while it ran
/// (`sobAtaque`).
bool aprovadoHostil(const ConfigHostil& config, const ResumoHostil& r, const Latencias& sobAtaque);

/// What the hostile side has done so far, for the progress line.
std::string progressoHostil(const ConfigHostil& config, const ResumoHostil& r);

/// The closing report of a hostile run of `config` that took `decorridoS`
/// seconds: what the host did to the hostile side (`h`), how the counters
/// beside it fared (`r`, and their answer times while it ran, `sobAtaque`;
/// `exato` when all they saw was exact), and the verdict.
std::string textoResumoHostil(const ConfigCarga& config, const ResumoCarga& r,
                              const ResumoHostil& h, const Latencias& sobAtaque, double decorridoS,
                              bool exato);

}  // namespace ferramentas::pdvcarga
