#include "tools/pdvcarga/pdvcarga_opcoes.h"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/opcoes.h"
#include "tools/pdvcarga/modos.h"

namespace ferramentas::pdvcarga {

namespace {

/// The help, before the hostile modes' names; between their names and
/// their options; after their options.
constexpr std::string_view kAjudaInicio = R"(usage: pdvcarga [options]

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
terminal beyond its first 5. Exit status 0 only when it does, no code logged
in and every answer was as expected. The host keeps counting the wrong codes
of these addresses (Termina and Inicia do not clear them): a pdvterm started
from one of them later waits too.

The hostile modes ()";
constexpr std::string_view kAjudaMeio = R"() run
one hostile peer while counters (--beside, 1 unless told) sell beside it
until it is over, and report what the host did and the longest answer a
counter beside waited for; --guess --beside N runs the guessers so too.
Exit status 0 only when the host passed the mode's check, the counters'
answers were exact and none waited beyond --echo-limit-ms.

  --host NAME            host to connect to (127.0.0.1)
  --port N               host's port (1001)
  --terminals N          terminals that sell, or guess (32)
  --bind-from ADDR       first local address; the others follow (127.0.0.2;
                         127.0.1.1 with --guess)
  --bind A,B,...         the local addresses to use, in order
  --sales M              closed sales per terminal (1000)
  --duration S           sell for S seconds instead of a number of sales; the
                         time bound of --guess and of a hostile mode (60)
  --operator CODE        operator code (0001)
  --products LIST        product codes, in turn (101,205,1,2,103,210,300)
  --data-dir DIR         where the host's produto.txt lies, for the product
                         descriptions and prices (the installed host's:
                         /etc/pdvhost, PREFIX/etc/pdvhost; in a build tree,
                         the tool's own directory)
  --print PORT           the host's print setting: off, serial0, serial1 or
                         parallel (learnt from the first sale closed: the
                         lines printed after it, or none)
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
  --guess-known CODE     a right four-digit operator code that each guesser
                         types after every few wrong ones (none)
  --guess-known-after K  wrong codes before each known one (5)
)";
constexpr std::string_view kAjudaFim =
    R"(  --beside N             counters that sell beside a hostile mode (1) or the
                         guessers (0), until it is over; 0 for none
  --beside-from ADDR     first address of the counters beside (127.0.2.1)
  --hostile-from ADDR    first address of the hostile side (127.0.3.1)
  --hostile-addresses K  addresses of the reset flood (4)
  --echo-limit-ms MS     the longest answer a counter beside a hostile mode
                         may wait for (200)
  --host-pid PID         the host's process, when it runs on this PC: the sale
                         flood reads its memory from /proc (none)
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

/// `trata`, noting in `dado` that the option was given.
TrataValor marca(bool& dado, TrataValor trata) {
    return [&dado, trata = std::move(trata)](const char* v) {
        dado = true;
        return trata(v);
    };
}

/// A hostile mode's figure: a number from 1 to `maximo`, and the mode chosen.
TrataValor guardaModo(ConfigHostil& h, ModoHostil modo, long& destino, long maximo) {
    return [&h, modo, &destino, maximo](const char* v) {
        long n = 0;
        if (!leNumero(v, n) || n < 1 || n > maximo) return false;
        destino = n;
        h.modo = modo;
        return true;
    };
}

/// An operator code of four digits.
TrataValor guardaCodigo(std::string& destino) {
    return [&destino](const char* v) {
        const std::string_view t = v;
        if (t.size() != 4 || t.find_first_not_of("0123456789") != t.npos) return false;
        destino = t;
        return true;
    };
}

/// Complains on standard error and answers the usage status.
int recusa(std::string_view mensagem) {
    std::cerr << "pdvcarga: " << mensagem << "\nTry 'pdvcarga --help'.\n";
    return kSaidaUso;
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

/// The help, the hostile modes' names and options from their table.
std::string ajuda() {
    std::string nomes;
    std::string opcoes;
    // The names run on after "The hostile modes (", broken before a name
    // that would pass the 80 columns of the help (") run" included).
    std::size_t coluna = std::string_view("The hostile modes (").size();
    for (const ModoDescrito& m : modosHostis()) {
        if (m.opcao == nullptr) continue;
        const std::string nome = "--" + std::string(m.opcao);
        if (!nomes.empty()) {
            nomes += ",";
            ++coluna;
            if (coluna + 1 + nome.size() + 5 > 80) {
                nomes += "\n";
                coluna = 0;
            } else {
                nomes += " ";
                ++coluna;
            }
        }
        nomes += nome;
        coluna += nome.size();
        opcoes += m.ajuda;
    }
    return std::string(kAjudaInicio) + nomes + std::string(kAjudaMeio) + opcoes +
           std::string(kAjudaFim);
}

/// "choose one of --guess, --grab, ... and --flood": the modes a run may be in.
std::string umModo() {
    std::string s = "choose one of --guess";
    for (const ModoDescrito& m : modosHostis()) {
        if (m.opcao != nullptr) s += ", --" + std::string(m.opcao);
    }
    return s + " and --flood";
}

}  // namespace

std::optional<int> leOpcoesCarga(int argc, char** argv, OpcoesCarga& o) {
    constexpr long kSemLimite = std::numeric_limits<long>::max();
    ConfigCarga& c = o.carga;
    ConfigHostil& h = c.hostil;
    bool terminais = false, enderecos = false, inundacao = false, conhecido = false;
    bool impressaoDada = false;
    // The hostile modes given, one at most, as their table has them.
    const std::span<const ModoDescrito> modos = modosHostis();
    std::vector<char> dados(modos.size(), 0);
    // The counters beside a hostile mode or the guessers.
    bool aoLado = false;
    long lado = -1;  // none given: 1 beside a hostile mode, 0 beside the guessers
    std::string primeiroAoLado = "127.0.2.1";
    const std::string textoAjuda = ajuda();
    LinhaDeComando linha{
        .programa = "pdvcarga",
        .ajuda = textoAjuda,
        .opcoes =
            {
                {"host", true, guardaTexto(c.host)},
                {"port", true, guardaTexto(c.porta)},
                {"terminals", true, marca(terminais, guardaNumeroEntre(c.terminais, 1, 4096))},
                {"bind-from", true, marca(enderecos, guardaTexto(c.primeiroEndereco))},
                {"bind", true, marca(enderecos, guardaLista(c.enderecos))},
                {"sales", true, guardaNumero(c.vendas)},
                {"duration", true, guardaNumeroEntre(c.duracaoMs, 0, kSemLimite / 1000, 1000)},
                {"operator", true, guardaTexto(c.operador)},
                {"products", true, guardaLista(c.codigos)},
                {"data-dir", true,
                 [&o](const char* v) {
                     o.dados = v;
                     return true;
                 }},
                {"print", true, marca(impressaoDada, guardaImpressao(c.impressao))},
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
                 marca(inundacao, guardaRealEntre(c.taxaInundacao, 0,
                                                  std::numeric_limits<double>::infinity()))},
                {"flood-from", true, guardaTexto(c.primeiroInundacao)},
                {"flood-addresses", true, guardaNumeroEntre(c.enderecosInundacao, 1, kSemLimite)},
                {"guess", false, liga(c.adivinha)},
                {"guess-from", true, guardaNumeroEntre(c.primeiroCodigo, 0, 9999)},
                {"guess-known", true, marca(conhecido, guardaCodigo(c.codigoConhecido))},
                {"guess-known-after", true, guardaNumeroEntre(c.erradosAntesDoConhecido, 1, 1000)},
                {"beside", true, marca(aoLado, guardaNumeroEntre(lado, 0, 4096))},
                {"beside-from", true, marca(aoLado, guardaTexto(primeiroAoLado))},
                {"hostile-from", true, guardaTexto(h.primeiroEndereco)},
                {"hostile-addresses", true, guardaNumeroEntre(h.enderecos, 1, 4096)},
                {"echo-limit-ms", true, guardaNumero(h.limiteEcoMs)},
                {"host-pid", true, guardaNumeroEntre(h.pidHost, 1, kSemLimite)},
                {"progress-ms", true, guardaNumero(o.progressoMs)},
            },
        .valorRecusado =
            [](const Opcao& opcao, const char* valor) {
                return std::string("bad value \"") + valor + "\" for --" + opcao.nome;
            },
    };
    for (std::size_t k = 0; k < modos.size(); ++k) {
        const ModoDescrito& m = modos[k];
        if (m.opcao == nullptr) continue;
        linha.opcoes.push_back({m.opcao, true, [&h, &m, &dado = dados[k]](const char* v) {
                                    dado = 1;
                                    return guardaModo(h, m.modo, h.*m.figura, m.maximo)(v);
                                }});
    }
    if (const std::optional<int> saida = leLinhaDeComando(argc, argv, linha)) return saida;
    // Not told: the run learns it from the first sale closed.
    c.aprendeImpressao = !impressaoDada;
    int escolhidos = static_cast<int>(c.adivinha) + static_cast<int>(inundacao);
    for (const char d : dados) escolhidos += d;
    if (escolhidos > 1) return recusa(umModo());
    if (conhecido && !c.adivinha) return recusa("--guess-known goes with --guess");
    const bool hostil = h.modo != ModoHostil::Nenhum;
    if (aoLado && !hostil && !c.adivinha) {
        return recusa("--beside and --beside-from go with --guess or a hostile mode");
    }
    if (hostil && (terminais || enderecos)) {
        return recusa(
            "beside a hostile mode the counters are --beside N and --beside-from ADDR, not "
            "--terminals, --bind-from and --bind");
    }
    // The guessers' wrong codes stay counted against their addresses, and a
    // hostile mode's places and resets are the host's to remember: each
    // keeps to addresses of its own, not those a person tries pdvterm from.
    if (!enderecos && c.adivinha) c.primeiroEndereco = "127.0.1.1";
    if (c.adivinha && lado > 0) {
        // The guessers become the hostile side of counters that sell.
        h.modo = ModoHostil::Adivinhacao;
        h.adivinhos = c.terminais;
        h.primeiroEndereco = c.primeiroEndereco;
        h.enderecosAdivinhos = std::move(c.enderecos);
        c.enderecos.clear();
    } else if (!hostil) {
        return std::nullopt;
    }
    c.terminais = static_cast<int>(lado < 0 ? 1 : lado);
    c.primeiroEndereco = primeiroAoLado;
    return std::nullopt;
}

}  // namespace ferramentas::pdvcarga
