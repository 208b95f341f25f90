#include "tools/pdvcarga_opcoes.h"

#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/opcoes.h"

namespace pdvterm {

namespace {

constexpr std::string_view kAjuda = R"(usage: pdvcarga [options]

Runs N counter terminals against a running host, each from its own address,
each logging in and selling M items (counted and weighed, the scale answered as
pdvterm answers it). Every byte the host sends is checked against what its
dialogue must send. Prints a progress line every second and a summary at the
end. Exit status 0 only when every answer was exact and nothing stalled.

With --guess the terminals guess operator codes instead: each types a code,
waits for "NAO ENCONTRADO", sends Enter and waits for the operator prompt
again, as fast as the host lets it, for the run's duration. The summary gives
the answers each got and how long the host held the prompt back, and says
whether the host holds guessing back: at most 60 answers a minute per
terminal after its first 5. Exit status 0 only when it does, no code logged
in and every answer was as expected.

  --host NAME            host to connect to (127.0.0.1)
  --port N               host's port (1001)
  --terminals N          terminals (32)
  --bind-from ADDR       first local address; the others follow (127.0.0.2)
  --bind A,B,...         the local addresses to use, in order
  --sales M              closed sales per terminal (1000)
  --duration S           sell for S seconds instead of a number of sales
  --operator CODE        operator code (0001)
  --products LIST        product codes, in turn (101,205,1,2,103,210,300)
  --data-dir DIR         where the host's produto.txt lies, for the product
                         descriptions and prices (the tool's own directory)
  --print PORT           the host's print setting: off, serial0, serial1 or
                         parallel (off)
  --weight DIGITS        what the scales answer (01234)
  --thousands-sep C      the host PC's thousands separator (learnt from the
                         first weight when not given)
  --scale-delay MS       time a scale takes to answer (20)
  --key-delay MS         pause between keys (0: at once)
  --reset P              chance per key of a reset (RST), then a reconnection
                         from the same address (0)
  --close P              chance per key of an orderly close, then a
                         reconnection (0)
  --silence P            chance per key that the terminal falls silent (0)
  --silence-ms MS        how long it stays silent (2000)
  --garbage P            chance per key of a burst of bytes the open field
                         ignores, sent before the key (0)
  --silent-scale P       chance per weighed item that the scale stays silent (0)
  --silent-scale-ms MS   how long (9000; the host asks again every 4 s)
  --reconnect-ms MS      pause before a reconnection (50)
  --stall-ms MS          no answer for this long is a stall (10000)
  --timeout S            the whole run ends after S seconds at most (3600)
  --seed N               seed of the fault dice (1)
  --flood RATE           refusal flood: RATE connections a second from
                         addresses the host does not know, once every
                         terminal is in (the host must be full: 32 terminals)
  --flood-from ADDR      first flood address (127.1.0.1)
  --flood-addresses K    flood addresses, in turn (16)
  --guess                guess operator codes instead of selling, for
                         --duration S (60 s when not given)
  --guess-from CODE      the first code to guess, 0000 to 9999; the terminals
                         take the codes in turn from it, round after 9999
                         (0000)
  --progress-ms MS       progress line interval (1000; 0 for none)
  -h, --help             this text
)";

/// A real number from `minimo` to `maximo`, as strtod reads it (nothing
/// after it); NaN is none.
TrataValor guardaRealEntre(double& destino, double minimo, double maximo) {
    return [&destino, minimo, maximo](const char* v) {
        char* fim = nullptr;
        destino = std::strtod(v, &fim);
        return fim != v && *fim == '\0' && destino >= minimo && destino <= maximo;
    };
}

/// A chance: a number from 0 to 1.
TrataValor guardaChance(double& destino) { return guardaRealEntre(destino, 0, 1); }

/// The non-empty parts of `texto` between commas.
std::vector<std::string> separa(const std::string& texto) {
    std::vector<std::string> r;
    std::stringstream s(texto);
    std::string parte;
    while (std::getline(s, parte, ',')) {
        if (!parte.empty()) r.push_back(parte);
    }
    return r;
}

TrataValor guardaLista(std::vector<std::string>& destino) {
    return [&destino](const char* v) {
        destino = separa(v);
        return true;
    };
}

/// A whole number from `minimo` to `maximo`, kept times `fator` (so `maximo`
/// times `fator` must fit in a long).
template <typename T>
TrataValor guardaNumeroEntre(T& destino, long minimo, long maximo, long fator = 1) {
    return [&destino, minimo, maximo, fator](const char* v) {
        long n = 0;
        if (!leNumero(v, n) || n < minimo || n > maximo) return false;
        destino = static_cast<T>(n * fator);
        return true;
    };
}

/// The host's print setting: "off", or the name of a port.
TrataValor guardaImpressao(std::optional<Porta>& destino) {
    return [&destino](const char* v) {
        const std::string_view nome = v;
        if (nome == "off") {
            destino.reset();
            return true;
        }
        for (const Porta p : {Porta::Serial0, Porta::Serial1, Porta::Paralela}) {
            if (nome == nomePorta(p)) {
                destino = p;
                return true;
            }
        }
        return false;
    };
}

}  // namespace

std::optional<int> leOpcoesCarga(int argc, char** argv, OpcoesCarga& o) {
    constexpr long kSemLimite = std::numeric_limits<long>::max();
    ConfigCarga& c = o.carga;
    const LinhaDeComando linha{
        .programa = "pdvcarga",
        .ajuda = kAjuda,
        .opcoes =
            {
                {"host", true, guardaTexto(c.host)},
                {"port", true, guardaTexto(c.porta)},
                {"terminals", true, guardaNumeroEntre(c.terminais, 1, 4096)},
                {"bind-from", true, guardaTexto(c.primeiroEndereco)},
                {"bind", true, guardaLista(c.enderecos)},
                {"sales", true, guardaNumero(c.vendas)},
                {"duration", true, guardaNumeroEntre(c.duracaoMs, 0, kSemLimite / 1000, 1000)},
                {"operator", true, guardaTexto(c.operador)},
                {"products", true, guardaLista(c.codigos)},
                {"data-dir", true,
                 [&o](const char* v) {
                     o.dados = v;
                     return true;
                 }},
                {"print", true, guardaImpressao(c.impressao)},
                {"weight", true, guardaTexto(c.peso)},
                {"thousands-sep", true, guardaTexto(c.separadorMilhar)},
                {"scale-delay", true, guardaNumero(c.atrasoBalancaMs)},
                {"key-delay", true, guardaNumero(c.intervaloTeclasMs)},
                {"reset", true, guardaChance(c.chanceReset)},
                {"close", true, guardaChance(c.chanceFecha)},
                {"silence", true, guardaChance(c.chanceSilencio)},
                {"silence-ms", true, guardaNumero(c.silencioMs)},
                {"garbage", true, guardaChance(c.chanceLixo)},
                {"silent-scale", true, guardaChance(c.chanceBalancaMuda)},
                {"silent-scale-ms", true, guardaNumero(c.balancaMudaMs)},
                {"reconnect-ms", true, guardaNumero(c.reconexaoMs)},
                {"stall-ms", true, guardaNumero(c.prazoTravaMs)},
                {"timeout", true, guardaNumeroEntre(c.prazoTotalMs, 1, kSemLimite / 1000, 1000)},
                {"seed", true, guardaNumeroEntre(c.semente, 0, kSemLimite)},
                {"flood", true,
                 guardaRealEntre(c.taxaInundacao, 0, std::numeric_limits<double>::infinity())},
                {"flood-from", true, guardaTexto(c.primeiroInundacao)},
                {"flood-addresses", true, guardaNumeroEntre(c.enderecosInundacao, 1, kSemLimite)},
                {"guess", false, liga(c.adivinha)},
                {"guess-from", true, guardaNumeroEntre(c.primeiroCodigo, 0, 9999)},
                {"progress-ms", true, guardaNumero(o.progressoMs)},
            },
        .valorRecusado =
            [](const Opcao& opcao, const char* valor) {
                return std::string("bad value \"") + valor + "\" for --" + opcao.nome;
            },
    };
    return leLinhaDeComando(argc, argv, linha);
}

}  // namespace pdvterm
