// What pdvcarga's command line accepts, refuses and says, read from its
// option table.

#include "tools/pdvcarga/pdvcarga_opcoes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/linha_de_comando.h"
#include "tools/lib/opcoes.h"

namespace ferramentas::pdvcarga {
namespace {

using namespace linhaDeComando;

Lido leCarga(std::vector<std::string> argumentos, OpcoesCarga& o) {
    return le("pdvcarga", std::move(argumentos),
              [&o](int argc, char** argv) { return leOpcoesCarga(argc, argv, o); });
}

std::string junta(const std::vector<std::string>& partes) {
    std::string r;
    for (const std::string& p : partes) r += (r.empty() ? "" : "|") + p;
    return r;
}

std::string impressao(const std::optional<Porta>& p) {
    return p ? std::string(nomePorta(*p)) : std::string("off");
}

TEST(Opcoes, PdvcargaGuardaCadaValorNoSeuCampo) {
    using G = Guarda<OpcoesCarga>;
    using std::to_string;
    const std::vector<G> casos = {
        {{"--host", "10.0.0.1"}, [](const OpcoesCarga& o) { return o.carga.host; }, "10.0.0.1"},
        {{"--port", "1002"}, [](const OpcoesCarga& o) { return o.carga.porta; }, "1002"},
        {{"--terminals", "4096"},
         [](const OpcoesCarga& o) { return to_string(o.carga.terminais); },
         "4096"},
        {{"--bind-from", "127.0.0.40"},
         [](const OpcoesCarga& o) { return o.carga.primeiroEndereco; },
         "127.0.0.40"},
        {{"--bind", "127.0.0.5,,127.0.0.6"},
         [](const OpcoesCarga& o) { return junta(o.carga.enderecos); },
         "127.0.0.5|127.0.0.6"},
        {{"--sales", "7"}, [](const OpcoesCarga& o) { return to_string(o.carga.vendas); }, "7"},
        {{"--duration", "5"},
         [](const OpcoesCarga& o) { return to_string(o.carga.duracaoMs); },
         "5000"},
        {{"--operator", "12"}, [](const OpcoesCarga& o) { return o.carga.operador; }, "12"},
        {{"--products", "1,2"}, [](const OpcoesCarga& o) { return junta(o.carga.codigos); }, "1|2"},
        {{"--data-dir", "/dados"}, [](const OpcoesCarga& o) { return o.dados.string(); }, "/dados"},
        {{"--print", "serial0", "--print", "parallel"},
         [](const OpcoesCarga& o) { return impressao(o.carga.impressao); },
         "parallel"},
        {{"--print", "serial1", "--print", "off"},
         [](const OpcoesCarga& o) { return impressao(o.carga.impressao); },
         "off"},
        {{"--weight", "00150"}, [](const OpcoesCarga& o) { return o.carga.peso; }, "00150"},
        {{"--thousands-sep", "."},
         [](const OpcoesCarga& o) { return o.carga.separadorMilhar; },
         "."},
        {{"--scale-delay", "3"},
         [](const OpcoesCarga& o) { return to_string(o.carga.atrasoBalancaMs); },
         "3"},
        {{"--key-delay", "4"},
         [](const OpcoesCarga& o) { return to_string(o.carga.intervaloTeclasMs); },
         "4"},
        {{"--reset", "1"},
         [](const OpcoesCarga& o) { return to_string(o.carga.chanceReset); },
         "1.000000"},
        {{"--close", "0"},
         [](const OpcoesCarga& o) { return to_string(o.carga.chanceFecha); },
         "0.000000"},
        {{"--silence", "0.25"},
         [](const OpcoesCarga& o) { return to_string(o.carga.chanceSilencio); },
         "0.250000"},
        {{"--silence-ms", "11"},
         [](const OpcoesCarga& o) { return to_string(o.carga.silencioMs); },
         "11"},
        {{"--garbage", "0.5"},
         [](const OpcoesCarga& o) { return to_string(o.carga.chanceLixo); },
         "0.500000"},
        {{"--silent-scale", "0.125"},
         [](const OpcoesCarga& o) { return to_string(o.carga.chanceBalancaMuda); },
         "0.125000"},
        {{"--silent-scale-ms", "12"},
         [](const OpcoesCarga& o) { return to_string(o.carga.balancaMudaMs); },
         "12"},
        {{"--reconnect-ms", "13"},
         [](const OpcoesCarga& o) { return to_string(o.carga.reconexaoMs); },
         "13"},
        {{"--stall-ms", "14"},
         [](const OpcoesCarga& o) { return to_string(o.carga.prazoTravaMs); },
         "14"},
        {{"--timeout", "2"},
         [](const OpcoesCarga& o) { return to_string(o.carga.prazoTotalMs); },
         "2000"},
        // The seed is taken modulo 2^32.
        {{"--seed", "4294967297"},
         [](const OpcoesCarga& o) { return to_string(o.carga.semente); },
         "1"},
        {{"--flood", "2.5"},
         [](const OpcoesCarga& o) { return to_string(o.carga.taxaInundacao); },
         "2.500000"},
        {{"--flood-from", "127.2.0.1"},
         [](const OpcoesCarga& o) { return o.carga.primeiroInundacao; },
         "127.2.0.1"},
        {{"--flood-addresses", "3"},
         [](const OpcoesCarga& o) { return to_string(o.carga.enderecosInundacao); },
         "3"},
        {{"--guess"}, [](const OpcoesCarga& o) { return to_string(o.carga.adivinha); }, "1"},
        {{"--guess-from", "0042"},
         [](const OpcoesCarga& o) { return to_string(o.carga.primeiroCodigo); },
         "42"},
        {{"--guess-from", "9999"},
         [](const OpcoesCarga& o) { return to_string(o.carga.primeiroCodigo); },
         "9999"},
        {{"--progress-ms", "0"},
         [](const OpcoesCarga& o) { return to_string(o.progressoMs); },
         "0"},
        {{"--guess", "--guess-known", "0001"},
         [](const OpcoesCarga& o) { return o.carga.codigoConhecido; },
         "0001"},
        {{"--guess-known-after", "3"},
         [](const OpcoesCarga& o) { return to_string(o.carga.erradosAntesDoConhecido); },
         "3"},
        {{"--hostile-from", "127.0.9.1"},
         [](const OpcoesCarga& o) { return o.carga.hostil.primeiroEndereco; },
         "127.0.9.1"},
        {{"--hostile-addresses", "7"},
         [](const OpcoesCarga& o) { return to_string(o.carga.hostil.enderecos); },
         "7"},
        {{"--echo-limit-ms", "50"},
         [](const OpcoesCarga& o) { return to_string(o.carga.hostil.limiteEcoMs); },
         "50"},
    };
    confereGuardas<OpcoesCarga>(casos, leCarga);
}

/// The mode a command line chooses, its figure, and the counters and
/// addresses that go with it.
std::string modo(const OpcoesCarga& o) {
    const ConfigCarga& c = o.carga;
    const ConfigHostil& h = c.hostil;
    std::string r;
    switch (h.modo) {
        case ModoHostil::Nenhum:
            r = c.adivinha ? "guess" : "load";
            break;
        case ModoHostil::Lugares:
            r = "grab " + std::to_string(h.lugares);
            break;
        case ModoHostil::Resets:
            r = "resets " + std::to_string(h.resets);
            break;
        case ModoHostil::Buscas:
            r = "lookups " + std::to_string(h.buscasKb) + " KB";
            break;
        case ModoHostil::Balanca:
            r = "scale " + std::to_string(h.balancaMb) + " MB";
            break;
        case ModoHostil::Colagens:
            r = "paste " + std::to_string(h.coladores) + " terminals";
            break;
        case ModoHostil::Retencao:
            r = "hold " + std::to_string(h.seguradores);
            break;
        case ModoHostil::Espalhada:
            r = "spread " + std::to_string(h.espalhados) + " from code " +
                std::to_string(c.primeiroCodigo);
            break;
        case ModoHostil::Vendas:
            r = "sales " + std::to_string(h.vendasS) + " s, host pid " + std::to_string(h.pidHost);
            break;
        case ModoHostil::Adivinhacao:
            r = std::to_string(h.adivinhos) + " guessing from " + h.primeiroEndereco;
            for (const std::string& e : h.enderecosAdivinhos) r += " " + e;
            break;
    }
    return r + ", " + std::to_string(c.terminais) + " from " + c.primeiroEndereco +
           (c.enderecos.empty() ? "" : " " + junta(c.enderecos));
}

TEST(Opcoes, PdvcargaModoHostilTemEnderecosProprios) {
    // Guessers and hostile peers keep off the addresses a person tries
    // pdvterm from (127.0.0.2, 127.0.0.3): the host remembers what came
    // from an address.
    const struct {
        std::vector<std::string> argumentos;
        std::string esperado;
    } casos[] = {
        {{}, "load, 32 from 127.0.0.2"},
        {{"--bind", "127.0.0.9"}, "load, 32 from 127.0.0.2 127.0.0.9"},
        {{"--guess"}, "guess, 32 from 127.0.1.1"},
        {{"--guess", "--bind-from", "127.0.0.9"}, "guess, 32 from 127.0.0.9"},
        {{"--guess", "--bind", "127.0.0.9"}, "guess, 32 from 127.0.0.2 127.0.0.9"},
        {{"--guess", "--beside", "0"}, "guess, 32 from 127.0.1.1"},
        // Guessers beside counters are the hostile side.
        {{"--guess", "--terminals", "4", "--beside", "2"},
         "4 guessing from 127.0.1.1, 2 from 127.0.2.1"},
        {{"--guess", "--bind", "127.0.0.9", "--beside-from", "127.0.5.1", "--beside", "1"},
         "32 guessing from 127.0.0.2 127.0.0.9, 1 from 127.0.5.1"},
        {{"--grab", "40"}, "grab 40, 1 from 127.0.2.1"},
        {{"--grab", "4096", "--beside", "0"}, "grab 4096, 0 from 127.0.2.1"},
        {{"--reset-flood", "1000000", "--beside", "3"}, "resets 1000000, 3 from 127.0.2.1"},
        {{"--lookup-flood", "64", "--beside-from", "127.0.0.7"}, "lookups 64 KB, 1 from 127.0.0.7"},
        {{"--scale-flood", "1024"}, "scale 1024 MB, 1 from 127.0.2.1"},
        {{"--paste-flood", "31"}, "paste 31 terminals, 1 from 127.0.2.1"},
        {{"--hold", "31"}, "hold 31, 1 from 127.0.2.1"},
        {{"--guess-spread", "1000", "--guess-from", "5000", "--beside", "0"},
         "spread 1000 from code 5000, 0 from 127.0.2.1"},
        {{"--sale-flood", "5", "--beside", "8", "--host-pid", "4321"},
         "sales 5 s, host pid 4321, 8 from 127.0.2.1"},
        {{"--scale-flood", "1", "--scale-flood", "2"}, "scale 2 MB, 1 from 127.0.2.1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        OpcoesCarga o;
        const Lido r = leCarga(c.argumentos, o);
        EXPECT_EQ(r.saida, std::nullopt) << r.erros;
        EXPECT_EQ(modo(o), c.esperado);
    }
}

TEST(Opcoes, PdvcargaRecusaDizOQueEDesisteComStatus2) {
    const std::string tente = "Try 'pdvcarga --help'.\n";
    const std::string kAoLado =
        "pdvcarga: beside a hostile mode the counters are --beside N and --beside-from ADDR, "
        "not --terminals, --bind-from and --bind\n";
    const std::string kUmModo =
        "pdvcarga: choose one of --guess, --grab, --reset-flood, --hold, --lookup-flood, "
        "--paste-flood, --scale-flood, --sale-flood, --guess-spread and --flood\n";
    const std::vector<Recusa> casos = {
        {{"--terminals", "0"}, "pdvcarga: bad value \"0\" for --terminals\n" + tente},
        {{"--terminals", "4097"}, "pdvcarga: bad value \"4097\" for --terminals\n" + tente},
        {{"--sales", "-1"}, "pdvcarga: bad value \"-1\" for --sales\n" + tente},
        {{"--duration", "1.5"}, "pdvcarga: bad value \"1.5\" for --duration\n" + tente},
        {{"--timeout", "0"}, "pdvcarga: bad value \"0\" for --timeout\n" + tente},
        {{"--reset", "1.5"}, "pdvcarga: bad value \"1.5\" for --reset\n" + tente},
        {{"--garbage", "nan"}, "pdvcarga: bad value \"nan\" for --garbage\n" + tente},
        {{"--flood", "-1"}, "pdvcarga: bad value \"-1\" for --flood\n" + tente},
        {{"--flood-addresses", "0"}, "pdvcarga: bad value \"0\" for --flood-addresses\n" + tente},
        {{"--print", "Serial1"}, "pdvcarga: bad value \"Serial1\" for --print\n" + tente},
        {{"--guess-from", "10000"}, "pdvcarga: bad value \"10000\" for --guess-from\n" + tente},
        {{"--guess-from", "-1"}, "pdvcarga: bad value \"-1\" for --guess-from\n" + tente},
        {{"--guess=1"}, "pdvcarga: option '--guess' doesn't allow an argument\n" + tente},
        {{"--seed", "x"}, "pdvcarga: bad value \"x\" for --seed\n" + tente},
        {{"--port", "1", "extra"}, "pdvcarga: unexpected argument \"extra\"\n"},
        {{"--nonsense"}, "pdvcarga: unrecognized option '--nonsense'\n" + tente},
        {{"--port"}, "pdvcarga: option '--port' requires an argument\n" + tente},
        // An ambiguous prefix lists the options in the table's order.
        {{"--si", "1"},
         "pdvcarga: option '--si' is ambiguous; possibilities: '--silence' '--silence-ms' "
         "'--silent-scale' '--silent-scale-ms'\n" +
             tente},
        // The first fault ends the reading.
        {{"--sales", "x", "--nonsense"}, "pdvcarga: bad value \"x\" for --sales\n" + tente},
        {{"--guess-known", "123"}, "pdvcarga: bad value \"123\" for --guess-known\n" + tente},
        {{"--guess-known", "12a4"}, "pdvcarga: bad value \"12a4\" for --guess-known\n" + tente},
        {{"--guess-known", "1234"}, "pdvcarga: --guess-known goes with --guess\n" + tente},
        {{"--guess-known-after", "0"},
         "pdvcarga: bad value \"0\" for --guess-known-after\n" + tente},
        {{"--grab", "0"}, "pdvcarga: bad value \"0\" for --grab\n" + tente},
        {{"--grab", "4097"}, "pdvcarga: bad value \"4097\" for --grab\n" + tente},
        {{"--reset-flood", "1000001"},
         "pdvcarga: bad value \"1000001\" for --reset-flood\n" + tente},
        {{"--lookup-flood", "65537"}, "pdvcarga: bad value \"65537\" for --lookup-flood\n" + tente},
        {{"--paste-flood", "0"}, "pdvcarga: bad value \"0\" for --paste-flood\n" + tente},
        {{"--hold", "4097"}, "pdvcarga: bad value \"4097\" for --hold\n" + tente},
        {{"--guess-spread", "100001"},
         "pdvcarga: bad value \"100001\" for --guess-spread\n" + tente},
        {{"--guess-spread", "5", "--guess"}, kUmModo + tente},
        {{"--sale-flood", "3601"}, "pdvcarga: bad value \"3601\" for --sale-flood\n" + tente},
        {{"--host-pid", "0"}, "pdvcarga: bad value \"0\" for --host-pid\n" + tente},
        {{"--paste-flood", "2", "--sale-flood", "1"}, kUmModo + tente},
        {{"--scale-flood", "1025"}, "pdvcarga: bad value \"1025\" for --scale-flood\n" + tente},
        {{"--hostile-addresses", "0"},
         "pdvcarga: bad value \"0\" for --hostile-addresses\n" + tente},
        // One mode at a time.
        {{"--guess", "--grab", "3"}, kUmModo + tente},
        {{"--lookup-flood", "1", "--scale-flood", "1"}, kUmModo + tente},
        {{"--reset-flood", "1", "--flood", "10"}, kUmModo + tente},
        {{"--guess", "--flood", "10"}, kUmModo + tente},
        {{"--beside", "4097", "--guess"}, "pdvcarga: bad value \"4097\" for --beside\n" + tente},
        {{"--beside", "1"},
         "pdvcarga: --beside and --beside-from go with --guess or a hostile mode\n" + tente},
        {{"--beside-from", "127.0.0.9", "--flood", "1"},
         "pdvcarga: --beside and --beside-from go with --guess or a hostile mode\n" + tente},
        {{"--grab", "3", "--terminals", "2"}, kAoLado + tente},
        {{"--lookup-flood", "3", "--bind", "127.0.0.2"}, kAoLado + tente},
    };
    confereRecusas<OpcoesCarga>(casos, leCarga);
}

TEST(Opcoes, PdvcargaAjudaNaSaidaPadraoEStatus0) {
    confereAjuda<OpcoesCarga>(
        {"--port", "1", "-h", "--nonsense"},  // what follows the help is not read
        "usage: pdvcarga [options]\n", "  -h, --help             this text\n", leCarga);
}

}  // namespace
}  // namespace ferramentas::pdvcarga
