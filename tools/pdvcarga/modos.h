#pragma once

// The hostile modes, each described once as a row of one table (modos.cpp):
// its option, what it runs, its lines in the report and its check. The
// command line, the engine and the report read the table; none of them
// names a mode.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/contexto.h"
#include "tools/pdvcarga/hostil.h"

namespace ferramentas::pdvcarga {

/// One hostile mode.
struct ModoDescrito {
    ModoHostil modo;
    /// Its option, without the dashes, and the figure it takes: where it is
    /// kept and its largest value (the least is 1). No option for the
    /// guessing mode (null), which --guess with --beside N chooses.
    const char* opcao;
    long ConfigHostil::* figura;
    long maximo;
    /// Its lines of the help.
    std::string_view ajuda;
    /// Checks the products in the host's directory `dados` before the run;
    /// false with the message in `erro`. None when it needs nothing of them.
    bool (*confereDados)(const std::filesystem::path& dados, std::string& erro);
    /// Checks what it is told and makes it for the run `contexto`; nothing,
    /// with a message in `erro`, when it cannot run.
    std::unique_ptr<Ataque> (*cria)(ContextoCarga& contexto, std::string& erro);
    /// What it does, and to whom: the report's first line, after "pdvcarga: ".
    std::string (*oQueFaz)(const ConfigCarga& config);
    /// Its lines in the report, after the hostile side's time; none when null.
    std::string (*linhas)(const ConfigHostil& config, const ResumoHostil& r);
    /// What it has done so far, for the progress line; empty for nothing.
    std::string (*progresso)(const ConfigHostil& config, const ResumoHostil& r);
    /// Its own check, the counters beside it aside.
    bool (*passou)(const ConfigHostil& config, const ResumoHostil& r);
    /// Why it did not pass, after "result: NOT passed: ". A mode with a
    /// report of its own (`ResumoHostil::textoAdivinhacao`) gives that
    /// report's verdict instead, once it has one.
    std::string_view reprovado;
    bool relatoProprio;
    /// The counters beside are the mode's own flood: how long they waited
    /// is reported, not judged against --echo-limit-ms.
    bool ecoLivre;
};

/// Every hostile mode, in the order of the help.
std::span<const ModoDescrito> modosHostis();
/// The row of `modo`; none for `ModoHostil::Nenhum`.
const ModoDescrito* modoHostil(ModoHostil modo);

}  // namespace ferramentas::pdvcarga
