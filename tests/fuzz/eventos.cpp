#include "eventos.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/mensagens.h"
#include "modelo_tentativas.h"
#include "net/nucleo.h"
#include "tests/common/fakes.h"

namespace eventos {

namespace {

// ---------------------------------------------------------------------------
// What an input reaches, counted only when a summary was asked for.

struct Resumo {
    bool ativo = false;
    std::uint64_t entradas = 0;
    std::uint64_t eventos = 0;
    std::map<int, std::uint64_t> estados;                          // estado seen
    std::map<std::pair<int, int>, std::uint64_t> passos;           // estado -> next estado seen
    std::map<std::string, std::uint64_t> caminhos;                 // events and error paths
    std::map<std::string, std::uint64_t> envios;                   // kinds of sends
    std::array<int, TabelaTerminais::kMaxTerminais + 1> ultimo{};  // last estado seen, per slot
};

Resumo& resumo() {
    static Resumo r;
    return r;
}

void conta(const std::string& caminho) {
    if (resumo().ativo) ++resumo().caminhos[caminho];
}

void observaEstado(int n, int estado) {
    Resumo& r = resumo();
    if (!r.ativo) return;
    ++r.estados[estado];
    if (r.ultimo[static_cast<std::size_t>(n)] != estado) {
        if (r.ultimo[static_cast<std::size_t>(n)] >= 0)
            ++r.passos[{r.ultimo[static_cast<std::size_t>(n)], estado}];
        r.ultimo[static_cast<std::size_t>(n)] = estado;
    }
}

void imprimeResumo() {
    const Resumo& r = resumo();
    std::fprintf(stderr, "\n== core summary: %llu inputs, %llu events\n",
                 static_cast<unsigned long long>(r.entradas),
                 static_cast<unsigned long long>(r.eventos));
    std::fprintf(stderr, "-- dialogue states seen (estado: times)\n");
    for (const auto& [e, n] : r.estados) {
        std::fprintf(stderr, "   %3d: %llu\n", e, static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- dialogue steps seen (estado -> estado: times)\n");
    for (const auto& [p, n] : r.passos) {
        std::fprintf(stderr, "   %3d -> %3d: %llu\n", p.first, p.second,
                     static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- events and paths (times)\n");
    for (const auto& [c, n] : r.caminhos) {
        std::fprintf(stderr, "   %-44s %llu\n", c.c_str(), static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- sends by kind (times)\n");
    for (const auto& [c, n] : r.envios) {
        std::fprintf(stderr, "   %-44s %llu\n", c.c_str(), static_cast<unsigned long long>(n));
    }
}

// ---------------------------------------------------------------------------
// Breaking an invariant is a finding: say what, then abort.

[[noreturn]] void viola(const std::string& oque) {
    std::fprintf(stderr, "nucleo fuzz: broken invariant: %s\n", oque.c_str());
    std::abort();
}

std::string visivel(std::string_view s) {
    std::string v;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            v.push_back(static_cast<char>(c));
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            v += b;
        }
    }
    return v;
}

bool comeca(std::string_view s, std::string_view prefixo) {
    return s.substr(0, prefixo.size()) == prefixo;
}

// Texts of the host's log and screen, as bytes.
constexpr std::string_view kErro = "\r\nERRO\r\n";
constexpr std::string_view kConexao = "Conex\xE3o: ";
constexpr std::string_view kDescricaoErro = "\r\nDercri\xE7\xE3o: ";
constexpr std::string_view kRecusada = "Conex\xE3o recusada: ";
constexpr std::string_view kArquivo = "Arquivo: ";
constexpr std::string_view kTracos = "-------------------------------\r\n";
constexpr std::string_view kLiga = "\x1b[5i";
constexpr std::string_view kDesliga = "\x1b[4i";

/// The number a dialogue state is stored as in the slot table.
int numeroEstado(EstadoDialogo e) { return static_cast<int>(e); }

/// The dialogue states, in one place.
bool estadoValido(int e) {
    switch (e) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 10:
        case 99:
            return true;
        default:
            return false;
    }
}

bool indiceTerminal(int n) { return n >= 1 && n <= TabelaTerminais::kMaxTerminais; }

/// The error entry of socket n with a number and a description.
std::string entradaErro(int n, std::int32_t numero, std::string_view descricao) {
    return std::string(kErro) + std::string(kConexao) + std::to_string(n) +
           "\r\nCodigo: " + std::to_string(numero) +
           "\r\nDercri\xE7\xE3o: " + std::string(descricao);
}

/// A weight as the pattern "0,000" writes it: a sign, then at least four
/// digits in groups of three from the right, joined by the separator.
bool ehPeso(std::string_view q, std::string_view separador) {
    if (comeca(q, "-")) q.remove_prefix(1);
    auto digitos = [](std::string_view g) {
        return g.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (separador.empty()) return q.size() >= 4 && digitos(q);
    std::vector<std::string_view> grupos;
    for (;;) {
        const std::size_t p = q.find(separador);
        grupos.push_back(q.substr(0, p));
        if (p == std::string_view::npos) break;
        q.remove_prefix(p + separador.size());
    }
    if (grupos.size() < 2 || grupos[0].empty() || grupos[0].size() > 3) return false;
    for (std::size_t k = 0; k < grupos.size(); ++k) {
        if (!digitos(grupos[k]) || (k > 0 && grupos[k].size() != 3)) return false;
    }
    return true;
}

/// A quantity typed under the mask "9999": one to four digits or "/".
bool ehQuantidadeDigitada(std::string_view q) {
    if (q.empty() || q.size() > 4) return false;
    for (char c : q) {
        if ((c < '0' || c > '9') && c != '/') return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The fakes, watched.

/// The recording socket set, which also refuses anything the core must never
/// ask: an index outside the table, a send to a connection that is not open,
/// an empty send, a print frame cut in two, an accept of a request that is
/// not pending. What it sends feeds the model of wrong operator codes.
struct SocketsVigiados : FakeSockets {
    TabelaTerminais* tabela = nullptr;
    ModeloTentativas* tentativas = nullptr;
    ResultadoSocket resultadoAccept;
    int escutas = 0;  // listen calls so far

    static void indice(int n, int de, const char* oque) {
        if (n < de || n > TabelaTerminais::kMaxTerminais) {
            viola(std::string(oque) + " on index " + std::to_string(n));
        }
    }

    void defineLocalPort(int n, std::int32_t porta) override {
        indice(n, 0, "defineLocalPort");
        if (n > 0 && porta != 0) viola("a terminal socket given a fixed port");
        FakeSockets::defineLocalPort(n, porta);
    }
    ResultadoSocket listen(int n) override {
        if (n != 0) viola("listen on index " + std::to_string(n));
        ++escutas;
        return FakeSockets::listen(n);
    }
    ResultadoSocket accept(int n, std::int64_t pedido) override {
        indice(n, 1, "accept");
        if (!pedidos.count(pedido)) viola("accept of a request that is not pending");
        const auto s = sockets.find(n);
        if (s == sockets.end() || !s->second.existe) viola("accept on a socket never created");
        if (s->second.conectado) viola("accept on a socket whose connection is still open");
        if (!resultadoAccept.ok) {
            chamadas.push_back("Accept " + std::to_string(n) + " (fails)");
            return resultadoAccept;
        }
        return FakeSockets::accept(n, pedido);
    }
    void recusa(std::int64_t pedido) override {
        if (!pedidos.count(pedido)) viola("refusal of a request that is not pending");
        FakeSockets::recusa(pedido);
    }
    std::string remoteHostIP(int n) override {
        indice(n, 0, "remoteHostIP");
        return FakeSockets::remoteHostIP(n);
    }
    void close(int n) override {
        indice(n, 0, "close");
        FakeSockets::close(n);
    }
    void cria(int n) override {
        indice(n, 1, "cria");
        FakeSockets::cria(n);
    }
    void destroi(int n) override {
        indice(n, 1, "destroi");
        FakeSockets::destroi(n);
    }
    std::string leDados(int n) override {
        indice(n, 1, "leDados");
        return FakeSockets::leDados(n);
    }
    void envia(int n, std::string_view texto) override {
        indice(n, 1, "envia");
        if (!conectado(n)) {
            viola("a send to connection " + std::to_string(n) +
                  ", which is not open: " + visivel(texto));
        }
        if (texto.empty()) viola("an empty send");
        if (n != tabela->terminalAtual) viola("a send to another terminal than the current one");
        const std::size_t liga = texto.find(kLiga);
        const std::size_t desliga = texto.find(kDesliga);
        if (liga != std::string_view::npos || desliga != std::string_view::npos) {
            // A frame goes whole, in one send: selector, MC 5, body, MC 4. The
            // body is a data file's bytes unchanged, so it may hold anything,
            // MC 4 too.
            if (liga != 6 || !comeca(texto, "\x1b[?24") || texto.size() < 6 + 2 * kLiga.size() ||
                texto.substr(texto.size() - kDesliga.size()) != kDesliga) {
                viola("a send that is not a whole frame: " + visivel(texto));
            }
        }
        if (resumo().ativo) {
            const Terminal& t = tabela->terminais[static_cast<std::size_t>(n)];
            observaEstado(n, numeroEstado(t.estado));
            std::string tipo;
            if (texto == "\x1b[?24h\x1b[5i\x05\x1b[4i") {
                tipo = "scale request (frame ENQ)";
            } else if (liga != std::string_view::npos) {
                tipo = "print frame " + visivel(texto.substr(0, 6));
            } else if (texto.size() == 1) {
                tipo = "echo of one byte";
            } else if (texto.size() > 24) {
                tipo = "long text";
            } else {
                tipo = visivel(texto);
            }
            ++resumo().envios[tipo];
        }
        if (const char* oque = tentativas->enviado(n, sockets[n].remoto, texto)) conta(oque);
        FakeSockets::envia(n, texto);
    }

    std::vector<int> abertos() {
        std::vector<int> v;
        for (const auto& [n, s] : sockets) {
            if (n > 0 && s.conectado) v.push_back(n);
        }
        return v;
    }
};

/// The recording window, which takes only whole log entries: a sale record
/// of the current terminal's item, or an error entry.
struct JanelaVigiada : FakeJanela {
    TabelaTerminais* tabela = nullptr;
    SocketsVigiados* sockets = nullptr;
    ModeloTentativas* tentativas = nullptr;
    std::filesystem::path diretorio;
    std::string separadorMilhar;

    void anexaLog(std::string_view texto) override {
        if (comeca(texto, "VENDA FINALIZADA\r\n")) {
            confereRegistro(texto);
        } else if (comeca(texto, kErro)) {
            confereErro(texto.substr(kErro.size()));
        } else {
            viola("a log append that is no whole entry: " + visivel(texto));
        }
        FakeJanela::anexaLog(texto);
    }

    void confereRegistro(std::string_view texto) const {
        const Terminal& t = tabela->atual();
        const std::string esperado = "VENDA FINALIZADA\r\nPRODUTO:" + t.descricao +
                                     "\r\nVALOR :" + t.valor + "\r\nQTD:" + t.quantidade + "\r\n" +
                                     std::string(kTracos);
        if (texto != esperado) viola("a sale record not of the current item: " + visivel(texto));
        if (t.descricao.size() > 20 || t.valor.size() > 8) viola("a record field too long");
        for (const std::string* campo : {&t.descricao, &t.valor, &t.quantidade}) {
            if (campo->find_first_of("\r\n") != std::string::npos) {
                viola("a line break inside a record field: " + visivel(texto));
            }
        }
        if (!ehQuantidadeDigitada(t.quantidade) && !ehPeso(t.quantidade, separadorMilhar)) {
            viola("a quantity neither typed nor weighed: " + visivel(t.quantidade));
        }
        conta(std::string("record logged, printing ") + (chkImprimir ? "on" : "off"));
    }

    void confereErro(std::string_view resto) const {
        if (comeca(resto, kRecusada)) return;  // checked with its event
        if (comeca(resto, kConexao)) {
            std::string_view r = resto.substr(kConexao.size());
            std::size_t i = 0;
            while (i < r.size() && r[i] >= '0' && r[i] <= '9') ++i;
            if (i == 0 || i > 2 || std::stoi(std::string(r.substr(0, i))) > 32 ||
                !comeca(r.substr(i), "\r\nCodigo: ")) {
                viola("an error entry of no connection: " + visivel(resto));
            }
            if (comeca(r.substr(i), "\r\nCodigo: -2\r\n")) confereTentativas(resto);
            return;
        }
        if (comeca(resto, kArquivo)) {
            const std::string_view r = resto.substr(kArquivo.size());
            for (const char* nome : {"usuario.txt", "produto.txt"}) {
                if (comeca(r, (diretorio / nome).string() + "\r\nDescri\xE7\xE3o: ")) {
                    conta(std::string("file error entry: ") + nome);
                    if (nome == std::string_view("usuario.txt")) tentativas->operadoresIlegiveis();
                    return;
                }
            }
        }
        viola("an error entry of an unknown kind: " + visivel(resto));
    }

    /// An entry of wrong operator codes, or of a login after them: due by
    /// the model, and exactly its text, so no code typed can be in it.
    void confereTentativas(std::string_view resto) const {
        const std::size_t inicio = resto.find(kDescricaoErro);
        if (inicio == std::string_view::npos) {
            viola("an entry with no description: " + visivel(resto));
        }
        const std::string_view descricao = resto.substr(inicio + kDescricaoErro.size());
        if (comeca(descricao, mensagens::kAcertoEndereco)) {
            confereLogin(resto);
            return;
        }
        const std::optional<ModeloTentativas::Devida> d = tentativas->tomaDevida();
        if (!d) viola("an entry of wrong codes that no wrong code called for: " + visivel(resto));
        const std::string esperado = entradaErro(
            d->slot, -2, mensagens::tentativasOperador(d->erros, d->endereco, d->espera));
        if (std::string(kErro) + std::string(resto) != esperado) {
            viola("an entry of wrong codes not as due: " + visivel(resto) + " instead of " +
                  visivel(esperado));
        }
        conta(d->comeca ? "wrong codes logged: the wait starts"
                        : "wrong codes logged: a minute on");
    }

    /// The entry of a login: written while the right code is being checked on
    /// the current terminal, whose address has waited since its count was
    /// last at 0 and since its last logged login.
    void confereLogin(std::string_view resto) const {
        const int n = tabela->terminalAtual;
        const Terminal& t = tabela->atual();
        if (t.estado != EstadoDialogo::CodigoOperador || t.operador.empty()) {
            viola("a login entry while no right code is being checked: " + visivel(resto));
        }
        const std::optional<ModeloTentativas::Devida> d =
            tentativas->acerto(n, sockets->sockets[n].remoto);
        if (!d) viola("a login entry that no wait called for: " + visivel(resto));
        const std::string esperado =
            entradaErro(n, -2, mensagens::acertoAposTentativas(d->erros, d->endereco));
        if (std::string(kErro) + std::string(resto) != esperado) {
            viola("a login entry not as due: " + visivel(resto) + " instead of " +
                  visivel(esperado));
        }
        conta("login after a wait logged");
    }
};

// ---------------------------------------------------------------------------
// The input, read as events.

class Leitor {
public:
    explicit Leitor(std::string_view dados) : dados_(dados) {}
    bool fim() const { return i_ >= dados_.size(); }
    std::uint8_t byte() {
        return i_ < dados_.size() ? static_cast<std::uint8_t>(dados_[i_++]) : std::uint8_t{0};
    }
    std::string_view bytes(std::size_t n) {
        n = std::min(n, dados_.size() - std::min(i_, dados_.size()));
        const std::string_view s = dados_.substr(std::min(i_, dados_.size()), n);
        i_ += n;
        return s;
    }

private:
    std::string_view dados_;
    std::size_t i_ = 0;
};

/// More addresses than slots, so that a full table refuses some.
std::string endereco(std::uint8_t b) {
    const unsigned k = b % 44u;
    if (k == 40) return "::1";
    if (k == 41) return "";
    if (k == 42) return "10.0.0.1";
    if (k == 43) return "255.255.255.255";
    return "127.0.0." + std::to_string(2 + k);
}

/// Indices the platform never reports, to see them turned away.
std::int16_t indiceFora(std::uint8_t b) {
    constexpr std::int16_t kFora[] = {0, -1, 33, 34, 64, 255, 256, 32767, -32768};
    return kFora[b % std::size(kFora)];
}

std::int32_t numeroErro(std::uint8_t b) {
    constexpr std::int32_t kNumeros[] = {1,
                                         10054,
                                         10053,
                                         0,
                                         -1,
                                         13,
                                         10048,
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min()};
    if (b < 2 * std::size(kNumeros)) return kNumeros[b % std::size(kNumeros)];
    return b;
}

/// Regional settings a desktop may have.
Regional regional(std::uint8_t b) {
    const Regional kRegionais[] = {{".", ","}, {",", "."}, {"", ","}, {".", "."}, {"\xA0", ","}};
    return kRegionais[b % std::size(kRegionais)];
}

/// Read buffer of the lookups.
constexpr std::size_t kBufferArquivos = 256;

/// The bound on error entries of terminal connections, modelled apart from
/// the host: per address its first three entries are logged, then one when a
/// minute of ticks has passed since the last one logged; an address whose
/// last entry is a minute old with nothing held back since starts afresh.
/// (The runs use fewer addresses than the host's table holds.)
class ModeloErros {
public:
    /// An error of `endereco` now: whether its entry is due.
    bool erro(const std::string& endereco) {
        const auto it = enderecos_.find(endereco);
        if (it == enderecos_.end()) {
            enderecos_[endereco] = {agora_, 1, false};
            return true;
        }
        Endereco& e = it->second;
        if (e.registradas < 3 || agora_ - e.ultima >= 60) {
            e.registradas = std::min(e.registradas + 1, 3);
            e.ultima = agora_;
            e.retidas = false;
            return true;
        }
        e.retidas = true;
        return false;
    }
    void tique() {
        ++agora_;
        for (auto it = enderecos_.begin(); it != enderecos_.end();) {
            const bool esquece = agora_ - it->second.ultima >= 60 && !it->second.retidas;
            it = esquece ? enderecos_.erase(it) : std::next(it);
        }
    }

private:
    struct Endereco {
        std::int64_t ultima = 0;  ///< tick of the last entry logged
        int registradas = 0;      ///< entries logged since it started afresh, up to 3
        bool retidas = false;     ///< entries held back since the last one logged
    };
    std::map<std::string, Endereco> enderecos_;
    std::int64_t agora_ = 0;
};

/// One run: a host listening on "1001", and the events of the input.
class Execucao {
public:
    Execucao(const std::filesystem::path& diretorio, Regional r)
        : nucleo_(janela_, sockets_, diretorio, r) {
        sockets_.tabela = &nucleo_.tabela;
        sockets_.tentativas = &tentativas_;
        janela_.tabela = &nucleo_.tabela;
        janela_.sockets = &sockets_;
        janela_.tentativas = &tentativas_;
        janela_.diretorio = diretorio;
        janela_.separadorMilhar = r.separadorMilhar;
        // The files are small: a small buffer reads them as well (lines that
        // cross its end included) and costs far less under the address
        // checker than the large one, which is fresh memory at every lookup.
        nucleo_.arquivos.defineTamanhoBuffer(kBufferArquivos);
        nucleo_.servidor.btIniciar_Click();
        if (janela_.caption != "Termina") viola("the host did not start");
    }

    void evento(Leitor& l) {
        const std::uint8_t op = l.byte();
        anexosAntes_ = janela_.anexos.size();
        switch (op % 12) {
            case 0:
            case 1:
            case 2:
                pedido(l);
                break;
            case 3:
            case 4:
            case 5:
                dados(l);
                break;
            case 6:
                conta("timer tick");
                tique();
                break;
            case 7:
                erro(l);
                break;
            case 8:
                fechamentoEmOrdem(l);
                break;
            case 9:
                clique(l);
                break;
            case 10: {
                const std::uint8_t b = l.byte();
                janela_.chkImprimir = (b & 1) != 0;
                janela_.opcao = (b >> 1) % 3;
                conta("print options changed");
                break;
            }
            case 11:
                janela_.porta = std::string(l.bytes(l.byte() % 24));
                conta("port text changed");
                break;
        }
        confereSempre();
    }

private:
    std::size_t anexosNovos() const { return janela_.anexos.size() - anexosAntes_; }

    /// The window's one-second timer: the scale tick, then the connection
    /// server's (the refusal log's minute, the retry of a failed accept, the
    /// waits after wrong operator codes). A tick sends a scale request to a
    /// terminal that waits for its scale, and the operator prompt to one
    /// showing "NAO ENCONTRADO" whose wait ends with an Enter kept; nothing else.
    void tique() {
        std::set<int> prompts;  // due
        std::set<int> talvez;   // allowed
        for (const ModeloTentativas::Fim& f : tentativas_.tique()) {
            const int n = slotDe(f.endereco);
            if (n != 0 && sockets_.conectado(n) &&
                nucleo_.tabela.terminais[static_cast<std::size_t>(n)].estado ==
                    EstadoDialogo::OperadorNaoEncontrado) {
                (f.certo ? prompts : talvez).insert(n);
            }
        }
        sockets_.enviados.clear();
        nucleo_.espera.Timer1_Timer();
        nucleo_.servidor.Timer1_Timer();
        erros_.tique();
        const std::vector<std::string> prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
        const std::vector<std::string> pedePeso = {"\x1b[?24h\x1b[5i\x05\x1b[4i"};
        for (const auto& [n, envios] : sockets_.enviados) {
            if (envios.empty() || envios == pedePeso) continue;
            if (envios != prompt || (prompts.erase(n) == 0 && talvez.erase(n) == 0)) {
                std::string todos;
                for (const std::string& e : envios) todos += " [" + visivel(e) + "]";
                viola("a tick sent" + todos + " to terminal " + std::to_string(n) + " in estado " +
                      std::to_string(numeroEstado(
                          nucleo_.tabela.terminais[static_cast<std::size_t>(n)].estado)));
            }
            conta("operator prompt back at the end of a wait (tick)");
        }
        if (!prompts.empty()) viola("a wait ended with an Enter kept, and no prompt came back");
        if (anexosNovos() != 0) viola("a tick wrote to the log");
        if (tentativas_.tomaPerdoados() > 0) conta("wrong operator code forgiven (tick)");
    }

    /// The terminal slot in use whose address is `endereco`; 0 if none.
    int slotDe(const std::string& endereco) {
        for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
            const auto s = sockets_.sockets.find(n);
            if (s != sockets_.sockets.end() && s->second.remoto == endereco) return n;
        }
        return 0;
    }

    void pedido(Leitor& l) {
        const std::string e = endereco(l.byte());
        const std::uint8_t b = l.byte();
        sockets_.resultadoAccept = {};
        if (b < 24) sockets_.resultadoAccept = {false, numeroErro(b), "accept failed"};
        // Only a listening socket hears requests.
        if (!sockets_.sockets[0].escutando) return;
        conta("connection request");

        const std::int64_t id = ++ultimoPedido_;
        sockets_.enderecoPedido = e;
        sockets_.pedidos[id] = e;
        int antigo = 0;
        for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
            if (sockets_.sockets.count(n) && sockets_.sockets[n].remoto == e) {
                antigo = n;
                break;
            }
        }
        // With every slot handed out, a new address takes the one whose
        // connection ended first (the lowest of equal ends); 0: all 32 open.
        int deixado = 0;
        std::uint64_t fimDeixado = 0;
        for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
            const std::uint64_t fim = sockets_.fechadoEm(n);
            if (fim != 0 && (deixado == 0 || fim < fimDeixado)) {
                deixado = n;
                fimDeixado = fim;
            }
        }
        const std::int32_t qtdAntes = nucleo_.tabela.qtdConexoes;
        const bool slotNovo = antigo == 0 && qtdAntes < TabelaTerminais::kMaxTerminais;
        const std::size_t conectadosAntes = janela_.conectados.size();
        const std::size_t recusadosAntes = sockets_.recusados.size();
        sockets_.enviados.clear();

        nucleo_.servidor.Server_ConnectionRequest(0, id);
        aceiteFalhando_ = false;  // any request taken off the listener ends a failing spell

        const bool recusado = sockets_.recusados.size() > recusadosAntes;
        // Neither accepted nor refused: the platform lets it go.
        sockets_.pedidos.erase(id);
        if (recusado) {
            if (antigo != 0 || slotNovo || deixado != 0) {
                viola("a request refused while its address, a new slot or a place left was there");
            }
            if (anexosNovos() > 1) viola("a refusal wrote more than one entry");
            if (anexosNovos() == 1 &&
                !comeca(janela_.anexos.back(),
                        std::string(kErro) + std::string(kRecusada) + e + "\r\n")) {
                viola("a refusal entry of another kind: " + visivel(janela_.anexos.back()));
            }
            if (nucleo_.tabela.qtdConexoes != qtdAntes) viola("a refusal changed the table");
            conta("request refused (all 32 connections open)");
            return;
        }
        if (antigo == 0 && !slotNovo && deixado == 0) {
            viola("a request taken while all 32 connections were open");
        }
        const int slot = antigo != 0 ? antigo : (slotNovo ? qtdAntes + 1 : deixado);
        if (antigo != 0) conta("slot reused by address");
        if (antigo == 0 && !slotNovo) conta("place left longest ago given to a new address");
        // A new slot that the failed accept left without a terminal is given back.
        const bool slotNovoFica = slotNovo && sockets_.resultadoAccept.ok;
        if (nucleo_.tabela.qtdConexoes != (slotNovoFica ? qtdAntes + 1 : qtdAntes)) {
            viola("a request left qtdConexoes at " + std::to_string(nucleo_.tabela.qtdConexoes));
        }
        if (!sockets_.resultadoAccept.ok) {
            // Its entry counts for the address that asked, within the bound.
            const std::string esperado = entradaErro(slot, sockets_.resultadoAccept.numero,
                                                     sockets_.resultadoAccept.descricao);
            const bool devida = erros_.erro(e);
            if (anexosNovos() != (devida ? 1u : 0u) ||
                (devida && janela_.anexos.back() != esperado)) {
                viola(devida ? "a failed accept without its one error entry"
                             : "a failed accept logged beyond its address's bound");
            }
            if (sockets_.conectado(slot)) viola("a failed accept left a connection open");
            conta(devida ? "accept failed" : "accept failed, entry held back");
            return;
        }
        if (!sockets_.conectado(slot) || sockets_.sockets[slot].remoto != e) {
            viola("the accepted connection is not open on slot " + std::to_string(slot));
        }
        if (janela_.conectados.size() != conectadosAntes + 1 ||
            janela_.conectados.back() != e + " - " + std::to_string(slot)) {
            viola("no list line for the accepted connection");
        }
        const std::vector<std::string> prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
        if (sockets_.enviados[slot] != prompt) viola("a new terminal not greeted with the prompt");
        if (anexosNovos() != 0) viola("an accepted connection wrote to the log");
        conta(tentativas_.esperando(e) ? "connection accepted while its address waits"
                                       : "connection accepted");
    }

    void dados(Leitor& l) {
        const std::uint8_t b = l.byte();
        const std::string_view bloco = l.bytes(l.byte());
        const std::vector<int> abertos = sockets_.abertos();
        if (b >= 0xF0 || abertos.empty()) {
            // The platform reports arrivals only on open connections; anything
            // else must change nothing.
            const std::int16_t i = indiceFora(b);
            const std::size_t chamadas = sockets_.chamadas.size();
            const std::uint8_t atual = nucleo_.tabela.terminalAtual;
            if (!indiceTerminal(i)) {
                nucleo_.servidor.Server_DataArrival(i);
                if (sockets_.chamadas.size() != chamadas || anexosNovos() != 0 ||
                    nucleo_.tabela.terminalAtual != atual) {
                    viola("an arrival on index " + std::to_string(i) + " was acted on");
                }
                conta("arrival on an index outside the table");
            }
            return;
        }
        const int n = abertos[b % abertos.size()];
        const std::string endereco = sockets_.sockets[n].remoto;
        const bool esperava = tentativas_.esperando(endereco);
        const Terminal antes = nucleo_.tabela.terminais[static_cast<std::size_t>(n)];
        const std::size_t enviosAntes = sockets_.enviados[n].size();
        sockets_.sockets[n].pendente = std::string(bloco);
        tentativas_.entregando(bloco);
        nucleo_.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
        tentativas_.entregando({});
        if (!sockets_.sockets[n].pendente.empty()) viola("an arrival left data unread");
        if (nucleo_.tabela.tecla != std::string(1, '\0')) viola("an arrival left a key behind");
        if (esperava) {
            // The address waits after wrong codes: no key is taken, nothing
            // echoed, nothing logged; only an Enter after "NAO ENCONTRADO" is
            // kept for the end of the wait.
            const Terminal& t = nucleo_.tabela.terminais[static_cast<std::size_t>(n)];
            if (sockets_.enviados[n].size() != enviosAntes || anexosNovos() != 0) {
                viola("a terminal whose address waits was answered");
            }
            if (t.estado != antes.estado || t.campo != antes.campo || t.posicao != antes.posicao ||
                t.editando != antes.editando) {
                viola("a key was taken while its address waits");
            }
            const bool naoEncontrado = antes.estado == EstadoDialogo::OperadorNaoEncontrado;
            if (tentativas_.bloqueado(endereco, naoEncontrado, bloco)) {
                conta("Enter kept during a wait");
            }
            conta(bloco.empty() ? "idle tick while its address waits"
                                : "block dropped: its address waits");
        }
        conta(bloco.empty() ? "arrival of an empty block" : "arrival of a block");
    }

    void erro(Leitor& l) {
        const std::uint8_t b = l.byte();
        const std::int32_t numero = numeroErro(l.byte());
        const std::string descricao(l.bytes(l.byte() % 48));
        const std::vector<int> abertos = sockets_.abertos();
        // Errors come from open connections, or from the listener: a failed
        // accept, or (b from 0xF8) the listener itself lost.
        int i = 0;
        if (b < 0xE0 && !abertos.empty()) i = abertos[b % abertos.size()];
        if (i == 0 && !sockets_.sockets[0].escutando) return;
        const std::string enderecoErro = sockets_.sockets[i].remoto;
        const bool escutaPerdida = i == 0 && b >= 0xF8;
        if (escutaPerdida) sockets_.sockets[0].escutando = false;
        nucleo_.servidor.Server_Error(static_cast<std::int16_t>(i), numero, descricao);
        if (escutaPerdida) {
            // The window must not claim a listening state it does not have.
            if (anexosNovos() != 1 || !comeca(janela_.anexos.back(), entradaErro(0, numero, "")) ||
                janela_.anexos.back().find(descricao) == std::string::npos) {
                viola("a lost listener without its one error entry");
            }
            if (janela_.caption != "Inicia" || nucleo_.tabela.qtdConexoes != 0 ||
                !janela_.conectados.empty() || !sockets_.abertos().empty()) {
                viola("a lost listener left the host as if it listened");
            }
            conta("listener lost");
            return;
        }
        if (i == 0) {
            // The listener still listens: a failed accept, logged once while
            // the accepts keep failing (in the host's words around the
            // socket's description), and listening goes on.
            const std::size_t esperadas = aceiteFalhando_ ? 0 : 1;
            if (anexosNovos() != esperadas) {
                viola("a failed accept logged " + std::to_string(anexosNovos()) + " times");
            }
            if (esperadas == 1 && (!comeca(janela_.anexos.back(), entradaErro(0, numero, "")) ||
                                   janela_.anexos.back().find(descricao) == std::string::npos)) {
                viola("a failed accept's entry of another kind: " + visivel(janela_.anexos.back()));
            }
            if (janela_.caption != "Termina" || !sockets_.sockets[0].escutando) {
                viola("a failed accept stopped the listener");
            }
            aceiteFalhando_ = true;
        } else if (erros_.erro(enderecoErro)) {
            if (anexosNovos() != 1 || janela_.anexos.back() != entradaErro(i, numero, descricao)) {
                viola("a socket error without its one error entry");
            }
        } else {
            if (anexosNovos() != 0) viola("a socket error logged beyond its address's bound");
            conta("error on a terminal: entry held back");
        }
        if (i > 0 && sockets_.conectado(i)) viola("a socket error left its connection open");
        if (i == 0) {
            conta("error on the listener");
        } else {
            conta(numero == 1 || numero == 10054 ? "error on a terminal: reset"
                                                 : "error on a terminal: other number");
        }
    }

    void fechamentoEmOrdem(Leitor& l) {
        const std::uint8_t b = l.byte();
        const std::vector<int> abertos = sockets_.abertos();
        if (abertos.empty()) return;
        // The terminal ended the connection in order: the platform lets it go
        // and says nothing.
        sockets_.termina(abertos[b % abertos.size()]);
        conta("connection closed in order by the terminal");
    }

    void clique(Leitor& l) {
        const std::uint8_t b = l.byte();
        sockets_.resultadoListen = {};
        if (b < 48) sockets_.resultadoListen = {false, numeroErro(b), "listen failed"};
        const bool iniciava = janela_.caption == "Inicia";
        const int escutas = sockets_.escutas;
        nucleo_.servidor.btIniciar_Click();
        if (iniciava) aceiteFalhando_ = false;
        if (iniciava) {
            if (sockets_.escutas == escutas) {
                // The host turned the port down itself: it says so and waits.
                if (janela_.caption != "Inicia" || sockets_.sockets[0].escutando ||
                    anexosNovos() != 1 || !comeca(janela_.anexos.back(), kErro)) {
                    viola("a port turned down without one error entry");
                }
                conta("Inicia: port turned down");
            } else if (sockets_.resultadoListen.ok) {
                if (janela_.caption != "Termina" || !sockets_.sockets[0].escutando) {
                    viola("Inicia did not start listening");
                }
                if (anexosNovos() != 0) viola("a listen that worked wrote to the log");
                conta("Inicia: listening");
            } else {
                if (janela_.caption != "Inicia") viola("a failed listen changed the caption");
                if (anexosNovos() != 1 ||
                    janela_.anexos.back() != entradaErro(0, sockets_.resultadoListen.numero,
                                                         sockets_.resultadoListen.descricao)) {
                    viola("a failed listen without its one error entry");
                }
                conta("Inicia: listen failed");
            }
            if (nucleo_.tabela.qtdConexoes != 0) viola("Inicia left connections counted");
            return;
        }
        if (janela_.caption != "Inicia" || sockets_.sockets[0].escutando ||
            !janela_.conectados.empty() || nucleo_.tabela.qtdConexoes != 0 ||
            !sockets_.abertos().empty()) {
            viola("Termina left something open");
        }
        for (const auto& [n, s] : sockets_.sockets) {
            if (n > 0) viola("Termina left socket " + std::to_string(n));
        }
        conta("Termina");
    }

    /// What must hold after every event.
    void confereSempre() {
        const TabelaTerminais& t = nucleo_.tabela;
        if (t.qtdConexoes < 0 || t.qtdConexoes > TabelaTerminais::kMaxTerminais) {
            viola("qtdConexoes is " + std::to_string(t.qtdConexoes));
        }
        if (t.terminalAtual > TabelaTerminais::kMaxTerminais) viola("terminalAtual above 32");
        const Terminal& zero = t.terminais[0];
        if (numeroEstado(zero.estado) != 0 || zero.posicao != 0 || zero.espera != 0 ||
            zero.editando != 0 || !zero.campo.empty() || !zero.formatoCampo.empty()) {
            viola("record 0 was used as a terminal");
        }
        for (int n = 1; n <= TabelaTerminais::kMaxTerminais; ++n) {
            const Terminal& r = t.terminais[static_cast<std::size_t>(n)];
            const auto onde = [n] { return " on terminal " + std::to_string(n); };
            const int estado = numeroEstado(r.estado);
            if (!estadoValido(estado)) viola("estado " + std::to_string(estado) + onde());
            if (r.editando != 0 && r.editando != 1) viola("editando is not 0 or 1" + onde());
            if (r.espera < 0 || r.espera > 4) viola("espera " + std::to_string(r.espera) + onde());
            if (r.posicao < 0 || r.posicao > static_cast<int>(r.formatoCampo.size()) + 1) {
                viola("posicao " + std::to_string(r.posicao) + " outside the mask" + onde());
            }
            if (!r.formatoCampo.empty() && r.formatoCampo != "****" && r.formatoCampo != "9999" &&
                r.formatoCampo != "\x03") {
                viola("an unknown mask" + onde());
            }
            if (n > t.qtdConexoes && sockets_.conectado(n)) {
                viola("an open connection above qtdConexoes" + onde());
            }
            if (n <= t.qtdConexoes) observaEstado(n, estado);
            // An address that waits can only have typed a wrong code, or have
            // come back since: its terminal is at the operator prompt.
            if (n <= t.qtdConexoes && tentativas_.esperando(sockets_.sockets[n].remoto) &&
                r.estado != EstadoDialogo::CodigoOperador &&
                r.estado != EstadoDialogo::OperadorNaoEncontrado) {
                viola("estado " + std::to_string(estado) + " while its address waits" + onde());
            }
        }
        confereTentativas();
        // A slot is found again by its address: no two slots in use remember
        // the same one, and every one not open knows when it ended.
        std::set<std::string> lembrados;
        for (int n = 1; n <= t.qtdConexoes; ++n) {
            const auto s = sockets_.sockets.find(n);
            if (s == sockets_.sockets.end() || !s->second.existe) {
                viola("slot " + std::to_string(n) + " in use has no socket");
            }
            if (!lembrados.insert(s->second.remoto).second) {
                viola("two slots remember " + visivel(s->second.remoto));
            }
            if ((sockets_.fechadoEm(n) == 0) != s->second.conectado) {
                viola("slot " + std::to_string(n) + " open and ended, or neither");
            }
        }
        std::set<std::string> enderecos;
        for (const auto& [n, s] : sockets_.sockets) {
            if (n < 0 || n > TabelaTerminais::kMaxTerminais) {
                viola("socket " + std::to_string(n) + " was used");
            }
            if (n > 0 && s.conectado && !enderecos.insert(s.remoto).second) {
                viola("two open connections from " + s.remoto);
            }
        }
        if (resumo().ativo) ++resumo().eventos;
    }

    /// The host's counts of wrong operator codes against the model: the
    /// same addresses, counts and waits, and every entry due written.
    void confereTentativas() {
        if (tentativas_.tomaFalta()) {
            viola("an entry due (of wrong codes, or of a login after a wait) was not written");
        }
        const TentativasOperador& t = nucleo_.guarda.tentativas();
        if (t.tamanho() != tentativas_.enderecos().size()) {
            viola("the host remembers " + std::to_string(t.tamanho()) +
                  " addresses with wrong codes, " + std::to_string(tentativas_.enderecos().size()) +
                  " expected");
        }
        for (const auto& [e, m] : tentativas_.enderecos()) {
            if (t.contados(e) != m.contados || t.esperaRestante(e) != m.espera) {
                viola("the host counts " + std::to_string(t.contados(e)) + " wrong codes and " +
                      std::to_string(t.esperaRestante(e)) + " ticks of wait for " + visivel(e) +
                      ", the model " + std::to_string(m.contados) + " and " +
                      std::to_string(m.espera));
            }
        }
    }

    ModeloTentativas tentativas_;
    ModeloErros erros_;
    SocketsVigiados sockets_;
    JanelaVigiada janela_;
    Nucleo nucleo_;
    std::int64_t ultimoPedido_ = 0;
    std::size_t anexosAntes_ = 0;
    /// An accept failed and no request was taken since (the host logs the
    /// failure once for the whole spell).
    bool aceiteFalhando_ = false;
};

}  // namespace

void executa(std::string_view entrada, const std::filesystem::path& diretorio) {
    Leitor l(entrada);
    Execucao e(diretorio, regional(l.byte()));
    if (resumo().ativo) {
        ++resumo().entradas;
        resumo().ultimo.fill(-1);
    }
    while (!l.fim()) e.evento(l);
}

void escreveArquivosFixos(const std::filesystem::path& diretorio) {
    // Operators 1234 and 0001 (and 0 with an empty name); counted products
    // 1, 101 and 300 (blank price), weighed products 2 and 205, a product 0.
    std::ofstream(diretorio / "usuario.txt", std::ios::binary | std::ios::trunc)
        << "01234 CAIXA UM\r\n"
           "00001 CAIXA DOIS\r\n"
           "00000\r\n";
    std::ofstream(diretorio / "produto.txt", std::ios::binary | std::ios::trunc)
        << "00001 FEIJAO CARIOCA 1KG       7,59 0\r\n"
           "00000 PRODUTO ZERO             1,00 0\r\n"
           "00002 BANANA PRATA KG          4,99 1\r\n"
           "00101 ARROZ TIPO 1 5KG        22,90 0\r\n"
           "00205 QUEIJO PRATO            39,90 1\r\n"
           "00300 SACOLA                        0\r\n"
           "00400 MA\xC7\xC3 GALA KG            12,00 0\n";
}

std::filesystem::path diretorioTemporario(const char* prefixo) {
    // A file system in memory when there is one: the targets rewrite their
    // data files at every input, and a disk's file system flushes each.
    std::error_code erro;
    std::filesystem::path raiz = "/dev/shm";
    if (!std::filesystem::is_directory(raiz, erro) || ::access(raiz.c_str(), W_OK) != 0) {
        raiz = std::filesystem::temp_directory_path();
    }
    std::string modelo = (raiz / (std::string(prefixo) + "_XXXXXX")).string();
    if (mkdtemp(modelo.data()) == nullptr) viola("mkdtemp failed");
    static std::vector<std::filesystem::path> criados;
    criados.emplace_back(modelo);
    static const bool registrado = [] {
        std::atexit([] {
            for (const auto& d : criados) {
                std::error_code erro;
                std::filesystem::remove_all(d, erro);
            }
        });
        return true;
    }();
    (void)registrado;
    return criados.back();
}

void iniciaResumo() {
    if (std::getenv("PDV_FUZZ_RESUMO") == nullptr) return;
    resumo().ativo = true;
    std::atexit(imprimeResumo);
}

}  // namespace eventos
