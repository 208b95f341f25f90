#include "tools/carga.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>

#include "data/arquivos.h"
#include "tools/perifericos.h"

namespace pdvterm {

namespace {

using Relogio = std::chrono::steady_clock;
using Instante = Relogio::time_point;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// What the host sends, byte for byte.
constexpr std::string_view kLimpa = "\x1b[H\x1b[J";                    // CUP home, ED
constexpr std::string_view kLinha2 = "\x1b[02;01H";                    // CUP row 2, column 1
constexpr std::string_view kPedePeso = "\x1b[?24h\x1b[5i\x05\x1b[4i";  // ENQ to serial 0
constexpr std::string_view kLiga = "\x1b[5i";                          // MC 5
constexpr std::string_view kDesliga = "\x1b[4i";                       // MC 4

/// Stands in the expected bytes for the host's thousands separator while it
/// is not known yet; the host itself never sends a NUL byte.
constexpr char kSeparadorDesconhecido = '\0';

/// The key that brings the product prompt back after "VENDA FINALIZADA". The
/// product field ignores it, so it does no harm when the prompt is already
/// up (a scale countdown left over in the slot can bring it up unasked).
constexpr std::string_view kTeclaSeguinte = "X";

/// At most this many messages are kept in words.
constexpr std::size_t kMaxMensagens = 20;
/// Flood connections open at once, and how long one may take.
constexpr std::size_t kMaxInundacaoAbertas = 256;
constexpr milliseconds kPrazoInundacao{5000};
/// Pause before a failed connection attempt is made again.
constexpr milliseconds kNovaTentativa{200};

std::string visivel(std::string_view s, std::size_t maximo = 120) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (std::size_t i = 0; i < s.size() && i < maximo; ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        if (s[i] == '\r') {
            r += "\\r";
        } else if (s[i] == '\n') {
            r += "\\n";
        } else if (s[i] == '\x1b') {
            r += "\\e";
        } else if (s[i] == kSeparadorDesconhecido) {
            r += "<thousands separator>";
        } else if (u < 32 || u >= 127) {
            r += "\\x";
            r += kHex[u >> 4];
            r += kHex[u & 15];
        } else {
            r += s[i];
        }
    }
    if (s.size() > maximo) r += "...";
    return r;
}

std::string_view seletor(Porta p) {
    switch (p) {
        case Porta::Serial0:
            return "\x1b[?24h";
        case Porta::Serial1:
            return "\x1b[?24r";
        case Porta::Paralela:
            return "\x1b[?24l";
    }
    return "\x1b[?24l";
}

/// A log that keeps the first message the product lookup writes.
struct LogCarga : LogJanela {
    std::string texto;
    void anexaLog(std::string_view t) override { texto.append(t); }
};

double segundos(Relogio::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

bool carregaProdutos(const std::filesystem::path& diretorio,
                     const std::vector<std::string>& codigos,
                     std::map<std::string, ProdutoCarga>& produtos, std::string& erro) {
    LogCarga log;
    ArquivosDados arquivos(diretorio, log);
    for (const std::string& c : codigos) {
        if (c.empty() || c.size() > 4 || c.find_first_not_of("0123456789") != std::string::npos) {
            erro = "product code \"" + c + "\" is not one to four digits";
            return false;
        }
        const std::string registro = arquivos.produtoGet(static_cast<std::int16_t>(std::stoi(c)));
        if (!log.texto.empty()) {
            erro = "cannot read " + (diretorio / "produto.txt").string();
            return false;
        }
        if (registro.empty()) {
            erro = "product " + c + " is not in " + (diretorio / "produto.txt").string();
            return false;
        }
        produtos[c] = {ArquivosDados::produtoGetDescricao(registro),
                       ArquivosDados::produtoGetValor(registro),
                       ArquivosDados::produtoGetPesar(registro) == "1"};
    }
    return true;
}

std::string textoPeso(std::string_view peso, std::string_view separador) {
    const std::string_view fatia = peso.size() > 1 ? peso.substr(1, 5) : std::string_view{};
    std::string digitos = std::to_string(fatia.empty() ? 0 : std::stol(std::string(fatia)));
    if (digitos.size() < 4) digitos.insert(0, 4 - digitos.size(), '0');
    std::string r;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) r += separador;
        r += digitos[i];
    }
    return r;
}

// ------------------------------------------------------------------ Latencias

void Latencias::anota(microseconds d) {
    const std::int64_t us = std::max<std::int64_t>(0, d.count());
    const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(us / 10), kBins);
    ++bins_[b];
    ++total_;
    maximoUs_ = std::max(maximoUs_, us);
}

double Latencias::quantil(double q) const {
    if (total_ == 0) return 0;
    const auto alvo = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(total_)));
    std::uint64_t soma = 0;
    for (std::size_t b = 0; b <= kBins; ++b) {
        soma += bins_[b];
        if (soma >= std::max<std::uint64_t>(alvo, 1)) {
            return b == kBins ? maximoMs() : static_cast<double>(b * 10 + 5) / 1000.0;
        }
    }
    return maximoMs();
}

void Latencias::zera() {
    std::fill(bins_.begin(), bins_.end(), 0);
    total_ = 0;
    maximoUs_ = 0;
}

// ---------------------------------------------------------------------- Caixa

/// One counter terminal of the run: its connection, its scale and printers
/// (the simulator's), and the steps of its dialogue with the bytes each must
/// bring back.
class Caixa {
public:
    Caixa(Carga& carga, int numero, std::string endereco)
        : carga_(carga),
          numero_(numero),
          endereco_(std::move(endereco)),
          balanca_(carga.config().peso, false),
          perifericos_(balanca_, {}) {}
    ~Caixa() { fecha(false); }
    Caixa(const Caixa&) = delete;
    Caixa& operator=(const Caixa&) = delete;

    int fd() const { return fd_; }
    short eventos() const { return fase_ == Fase::Conectando ? POLLOUT : POLLIN; }
    bool acabou() const { return fase_ == Fase::Concluida || fase_ == Fase::Falhou; }
    bool entrouUmaVez() const { return entrou_; }
    bool emSessao() const { return fase_ == Fase::Sessao; }

    void comeca(Instante agora) {
        ultimoAvanco_ = agora;
        proximaConexao_ = agora;
        fase_ = Fase::Aguardando;
    }

    void aoEvento(short revents, Instante agora) {
        if (fase_ == Fase::Conectando) {
            if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return;
            const int e = erroConexao(fd_);
            if (e != 0) {
                ++carga_.contas().conexoesFalhas;
                fecha(false);
                agendaConexao(agora, kNovaTentativa);
                return;
            }
            abreSessao(agora);
            // Fall through: the host may already have written and closed.
            if ((revents & (POLLIN | POLLHUP)) == 0) return;
        }
        if (fase_ != Fase::Sessao) return;
        char buf[16384];
        for (int volta = 0; volta < 8 && fase_ == Fase::Sessao; ++volta) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                recebe(std::string_view(buf, static_cast<std::size_t>(n)), agora);
                if (static_cast<std::size_t>(n) < sizeof buf) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            fechadaPeloHost(agora);
            break;
        }
    }

    /// Timers: connection attempts, keys and scale answers that are due, the
    /// end of a silent scale, stalls.
    void vence(Instante agora) {
        if (acabou()) return;
        if (balanca_.silenciosa() && agora >= fimBalancaMuda_) balanca_.defineSilenciosa(false);
        switch (fase_) {
            case Fase::Aguardando:
                if (carga_.encerrando() && entrou_) {
                    fase_ = Fase::Concluida;
                    return;
                }
                if (agora >= proximaConexao_) conecta(agora);
                break;
            case Fase::Conectando:
                break;
            case Fase::Sessao:
                // A run given a duration ends each terminal at its next key.
                if (carga_.encerrando() && !fila_.empty() && !enviada_ && casados_ == 0 &&
                    fila_.front().tipo != Tipo::Balanca) {
                    fecha(false);
                    fase_ = Fase::Concluida;
                    return;
                }
                if (!fila_.empty() && !enviada_ && casados_ == 0 && agora >= proximoEnvio_) {
                    if (fila_.front().tipo == Tipo::Tecla || fila_.front().tipo == Tipo::Seguinte) {
                        enviaTecla(agora);
                    } else if (fila_.front().tipo == Tipo::Balanca && resposta_) {
                        enviaResposta(agora);
                    }
                }
                break;
            default:
                return;
        }
        if (acabou()) return;
        if (fase_ == Fase::Aguardando) {
            if (agora - ultimoAvanco_ > milliseconds(carga_.config().prazoTravaMs)) {
                ++carga_.contas().travadas;
                carga_.relata(quem() + ": stalled, no connection for " +
                              std::to_string(carga_.config().prazoTravaMs) + " ms");
                fase_ = Fase::Falhou;
            }
            return;
        }
        const bool esperando =
            fase_ == Fase::Conectando || enviada_ ||
            (!fila_.empty() && fila_.front().tipo == Tipo::Balanca && !resposta_);
        if (esperando && agora - ultimoAvanco_ > milliseconds(carga_.config().prazoTravaMs)) {
            ++carga_.contas().travadas;
            std::string onde = fila_.empty() ? std::string("connecting") : fila_.front().nome;
            carga_.relata(
                quem() + ": stalled, no answer for " +
                std::to_string(carga_.config().prazoTravaMs) + " ms at " + onde +
                (fila_.empty()
                     ? std::string()
                     : " (received \"" +
                           visivel(std::string_view(fila_.front().esperado).substr(0, casados_)) +
                           "\" of \"" + visivel(fila_.front().esperado) + "\")"));
            fecha(false);
            fase_ = Fase::Falhou;
        }
    }

    std::optional<Instante> proximoPrazo() const {
        if (acabou()) return std::nullopt;
        std::optional<Instante> t;
        auto junta = [&t](Instante x) { t = t ? std::min(*t, x) : x; };
        if (fase_ == Fase::Aguardando) junta(proximaConexao_);
        if (fase_ == Fase::Sessao && !fila_.empty() && !enviada_) {
            if (fila_.front().tipo == Tipo::Balanca) {
                if (resposta_) junta(proximoEnvio_);
            } else {
                junta(proximoEnvio_);
            }
        }
        if (balanca_.silenciosa()) junta(fimBalancaMuda_);
        junta(ultimoAvanco_ + milliseconds(carga_.config().prazoTravaMs + 1));
        return t;
    }

private:
    enum class Fase { Parada, Aguardando, Conectando, Sessao, Concluida, Falhou };
    enum class Tipo {
        Conexao,   // no key: the prompt a new connection brings
        Tecla,     // one key typed
        Balanca,   // the scale's answer, sent when the scale has been asked
        Seguinte,  // the key after "VENDA FINALIZADA"; its answer may come before it
    };
    struct Etapa {
        Tipo tipo;
        std::string tecla;
        std::string esperado;
        std::string nome;
        bool aceitaLixo = false;  // a field that ignores garbage is open
        bool fechaVenda = false;
        std::string descricao = {}, valor = {}, quantidade = {};
    };

    /// A step that closes no sale.
    static Etapa etapa(Tipo tipo, std::string tecla, std::string esperado, std::string nome,
                       bool aceitaLixo) {
        return Etapa{.tipo = tipo,
                     .tecla = std::move(tecla),
                     .esperado = std::move(esperado),
                     .nome = std::move(nome),
                     .aceitaLixo = aceitaLixo};
    }

    /// The keys of a code of up to four digits: each echoes itself (or "*"
    /// when `mascarado`), the fourth completes the field and brings `depois`,
    /// and a shorter code ends with Enter, which brings `depois` too.
    void digitaCodigo(const std::string& codigo, bool mascarado, const std::string& depois,
                      const std::string& nome) {
        for (std::size_t i = 0; i < codigo.size(); ++i) {
            std::string esp = mascarado ? std::string("*") : std::string(1, codigo[i]);
            if (i + 1 == 4) esp += depois;
            fila_.push_back(etapa(Tipo::Tecla, std::string(1, codigo[i]), std::move(esp),
                                  nome + " key " + std::to_string(i + 1), true));
        }
        if (codigo.size() < 4) {
            fila_.push_back(etapa(Tipo::Tecla, "\r", depois, nome + " Enter", true));
        }
    }

    std::string quem() const {
        return "terminal " + std::to_string(numero_) + " (" + endereco_ + ")";
    }

    void agendaConexao(Instante agora, milliseconds atraso) {
        fase_ = Fase::Aguardando;
        proximaConexao_ = agora + atraso;
    }

    void conecta(Instante agora) {
        std::string erro;
        fd_ = abreSemEsperar(carga_.destino(), endereco_, erro);
        if (fd_ < 0) {
            ++carga_.contas().conexoesFalhas;
            if (carga_.contas().conexoesFalhas <= 3) carga_.relata(quem() + ": " + erro);
            agendaConexao(agora, kNovaTentativa);
            return;
        }
        fase_ = Fase::Conectando;
    }

    void abreSessao(Instante agora) {
        fase_ = Fase::Sessao;
        entrou_ = true;
        extrator_ = ExtratorQuadros{};
        balanca_.defineSilenciosa(false);
        fila_.clear();
        enviada_ = true;  // the prompt comes unasked
        casados_ = 0;
        resposta_.reset();
        enviadaEm_ = agora;
        fila_.push_back(
            etapa(Tipo::Conexao, "", std::string(kLimpa) + "OPERADOR: ", "connection", false));
        digitaCodigo(carga_.config().operador, true,
                     std::string(kLimpa) + "PRODUTO: ", "operator code");
        geraVenda();
    }

    std::string fimDeVenda(const std::string& descricao, const std::string& valor,
                           const std::string& quantidade) const {
        std::string s = std::string(kLimpa) + "VENDA FINALIZADA";
        if (const auto& p = carga_.config().impressao) {
            for (const std::string& texto :
                 {std::string("VENDA FINALIZADA\r"), "PRODUTO: " + descricao + "\r",
                  "VALOR: " + valor + "\r", "QTD:" + quantidade}) {
                s += seletor(*p);
                s += kLiga;
                s += texto;
                s += "\n\r";
                s += kDesliga;
            }
        }
        return s;
    }

    void geraVenda() {
        const ConfigCarga& c = carga_.config();
        const std::string& codigo =
            c.codigos[static_cast<std::size_t>(numero_ + tentativas_) % c.codigos.size()];
        const ProdutoCarga& p = c.produtos.at(codigo);
        const std::string nomeVenda = "sale " + std::to_string(vendas_ + 1) + ", ";
        ++tentativas_;
        const std::string depois =
            p.pesado ? std::string(kLimpa) + "AGUARDANDO PESO..." + std::string(kPedePeso)
                     : std::string(kLinha2) + "QTD:";
        digitaCodigo(codigo, false, depois, nomeVenda + "product " + codigo);
        if (p.pesado) {
            const std::string sep = carga_.separador().empty()
                                        ? std::string(1, kSeparadorDesconhecido)
                                        : carga_.separador();
            const std::string qtd = textoPeso(c.peso, sep);
            fila_.push_back({Tipo::Balanca, "", fimDeVenda(p.descricao, p.valor, qtd),
                             nomeVenda + "scale answer for product " + codigo, false, true,
                             p.descricao, p.valor, qtd});
        } else {
            const std::string qtd = std::to_string(1 + (vendas_ % 9));
            fila_.push_back(etapa(Tipo::Tecla, qtd, qtd, nomeVenda + "quantity key", true));
            fila_.push_back({Tipo::Tecla, "\r", fimDeVenda(p.descricao, p.valor, qtd),
                             nomeVenda + "quantity Enter", true, true, p.descricao, p.valor, qtd});
        }
        pedidosDoItem_ = 0;
    }

    bool sorteia(double chance) {
        if (chance <= 0) return false;
        return std::uniform_real_distribution<double>(0, 1)(carga_.sorte()) < chance;
    }

    /// A fault that ends the connection at this step; true when one did.
    bool falhaDeConexao(Instante agora) {
        const ConfigCarga& c = carga_.config();
        if (sorteia(c.chanceReset)) {
            ++carga_.contas().resets;
            ++carga_.contas().falhasPorTerminal[static_cast<std::size_t>(numero_ - 1)];
            fecha(true);
            reconecta(agora);
            return true;
        }
        if (sorteia(c.chanceFecha)) {
            ++carga_.contas().fechamentos;
            ++carga_.contas().falhasPorTerminal[static_cast<std::size_t>(numero_ - 1)];
            fecha(false);
            reconecta(agora);
            return true;
        }
        return false;
    }

    void reconecta(Instante agora) {
        const long base = carga_.config().reconexaoMs;
        const long atraso = base <= 0 ? 0
                                      : std::uniform_int_distribution<long>(
                                            base / 2, base + base / 2)(carga_.sorte());
        agendaConexao(agora, milliseconds(atraso));
    }

    void enviaTecla(Instante agora) {
        const ConfigCarga& c = carga_.config();
        Etapa& e = fila_.front();
        if (!silenciou_ && sorteia(c.chanceSilencio)) {
            ++carga_.contas().silencios;
            silenciou_ = true;
            proximoEnvio_ = agora + milliseconds(c.silencioMs);
            ultimoAvanco_ = proximoEnvio_;
            return;
        }
        silenciou_ = false;
        if (falhaDeConexao(agora)) return;
        if (e.aceitaLixo && sorteia(c.chanceLixo)) {
            ++carga_.contas().lixos;
            // Bytes every open field of the dialogue ignores without a sound:
            // no digits, "/", ESC, BS or CR.
            std::string lixo(std::uniform_int_distribution<std::size_t>(16, 512)(carga_.sorte()),
                             'x');
            for (char& b : lixo) {
                for (;;) {
                    const auto v = static_cast<unsigned char>(
                        std::uniform_int_distribution<int>(0, 255)(carga_.sorte()));
                    if ((v >= '0' && v <= '9') || v == '/' || v == 27 || v == 8 || v == 13)
                        continue;
                    b = static_cast<char>(v);
                    break;
                }
            }
            if (!envia(lixo, agora)) return;
        }
        if (!envia(e.tecla, agora)) return;
        ++carga_.contas().teclas;
        enviada_ = true;
        enviadaEm_ = agora;
        ultimoAvanco_ = agora;
    }

    void enviaResposta(Instante agora) {
        if (falhaDeConexao(agora)) return;
        Etapa& e = fila_.front();
        e.tecla = *resposta_;
        resposta_.reset();
        if (!envia(e.tecla, agora)) return;
        enviada_ = true;
        enviadaEm_ = agora;
        ultimoAvanco_ = agora;
    }

    bool envia(std::string_view bytes, Instante agora) {
        if (escreveTudo(fd_, bytes.data(), bytes.size())) return true;
        fechadaPeloHost(agora);
        return false;
    }

    void divergencia(const std::string& como, std::string_view resto) {
        ++carga_.contas().divergencias;
        const Etapa* e = fila_.empty() ? nullptr : &fila_.front();
        std::string m = quem() + ": mismatch at " +
                        (e ? e->nome : std::string("end of the session")) + ": " + como;
        if (e) {
            m += ": expected \"" + visivel(std::string_view(e->esperado).substr(casados_)) +
                 "\" after \"" + visivel(std::string_view(e->esperado).substr(0, casados_)) + "\"";
        }
        m += ", got \"" + visivel(resto) + "\"";
        carga_.relata(m);
        fecha(false);
        fase_ = Fase::Falhou;
    }

    void recebe(std::string_view bloco, Instante agora) {
        std::size_t i = 0;
        while (i < bloco.size() && fase_ == Fase::Sessao) {
            if (fila_.empty()) {
                divergencia("bytes after the last answer", bloco.substr(i));
                return;
            }
            Etapa& e = fila_.front();
            if (e.tipo == Tipo::Balanca && !enviada_) {
                // Only the host asking the scale again may come now.
                if (bloco[i] != kPedePeso[casadosPedido_]) {
                    divergencia("while the scale was being asked", bloco.substr(i));
                    return;
                }
                ++i;
                if (++casadosPedido_ == kPedePeso.size()) {
                    casadosPedido_ = 0;
                    ++carga_.contas().reperguntas;
                    const double intervalo = segundos(agora - ultimoPedido_);
                    auto& r = carga_.contas();
                    r.menorReperguntaS = r.menorReperguntaS == 0
                                             ? intervalo
                                             : std::min(r.menorReperguntaS, intervalo);
                    r.maiorReperguntaS = std::max(r.maiorReperguntaS, intervalo);
                    ultimoAvanco_ = agora;
                }
                continue;
            }
            if (!enviada_ && e.tipo != Tipo::Seguinte) {
                divergencia("bytes that no key asked for", bloco.substr(i));
                return;
            }
            const char esperado = e.esperado[casados_];
            const char veio = bloco[i];
            bool ok = veio == esperado;
            if (!ok && esperado == kSeparadorDesconhecido) {
                std::string& sep = carga_.separador();
                if (sep.empty() && (veio < '0' || veio > '9')) sep.assign(1, veio);
                ok = sep.size() == 1 && veio == sep[0];
                if (ok) {
                    for (char& q : e.quantidade) {
                        if (q == kSeparadorDesconhecido) q = veio;
                    }
                }
            }
            if (!ok) {
                divergencia("wrong byte", bloco.substr(i));
                return;
            }
            ++i;
            if (++casados_ == e.esperado.size()) completa(agora);
        }
        if (fase_ != Fase::Sessao) return;
        // The same bytes through the simulator's frame extractor and devices:
        // the scale hears its requests and answers them.
        const Separado s = extrator_.alimenta(bloco);
        for (const Quadro& q : s.quadros) {
            const bool pedido = q.porta == Porta::Serial0 && q.corpo == "\x05";
            if (pedido && pedidosDoItem_++ == 0 && sorteia(carga_.config().chanceBalancaMuda)) {
                ++carga_.contas().balancasMudas;
                balanca_.defineSilenciosa(true);
                fimBalancaMuda_ = agora + milliseconds(carga_.config().balancaMudaMs);
            }
            if (pedido) ultimoPedido_ = agora;
            const Entrega en = perifericos_.entrega(q);
            if (en.resposta && !fila_.empty() && fila_.front().tipo == Tipo::Balanca && !enviada_) {
                resposta_ = *en.resposta;
                proximoEnvio_ = agora + milliseconds(carga_.config().atrasoBalancaMs);
            }
        }
    }

    void completa(Instante agora) {
        Etapa e = std::move(fila_.front());
        fila_.pop_front();
        if (enviada_ && e.tipo != Tipo::Conexao) {
            const auto d = std::chrono::duration_cast<microseconds>(agora - enviadaEm_);
            carga_.latenciasTotal().anota(d);
            carga_.latenciasJanela().anota(d);
        }
        enviada_ = false;
        casados_ = 0;
        ultimoAvanco_ = agora;
        proximoEnvio_ = agora + milliseconds(carga_.config().intervaloTeclasMs);
        if (!e.fechaVenda) return;
        ++vendas_;
        ++carga_.contas().vendas;
        if (carga_.config().guardaVendas) {
            carga_.contas().vendasVistas.push_back({numero_, e.descricao, e.valor, e.quantidade});
        }
        const bool fim =
            carga_.config().duracaoMs > 0 ? carga_.encerrando() : vendas_ >= carga_.config().vendas;
        if (fim) {
            fecha(false);
            fase_ = Fase::Concluida;
            return;
        }
        fila_.push_back(
            etapa(Tipo::Seguinte, std::string(kTeclaSeguinte), std::string(kLimpa) + "PRODUTO: ",
                  "sale " + std::to_string(vendas_ + 1) + ", key after VENDA FINALIZADA", false));
        geraVenda();
    }

    void fechadaPeloHost(Instante agora) {
        if (!fila_.empty() && fila_.front().fechaVenda && casados_ > 0) {
            ++carga_.contas().vendasIncertas;
            carga_.relata(quem() + ": the host closed the connection in the middle of " +
                          fila_.front().nome + ": the log may hold one sale more");
        }
        ++carga_.contas().fechadasPeloHost;
        ++carga_.contas().fechadasPorTerminal[static_cast<std::size_t>(numero_ - 1)];
        fecha(false);
        agendaConexao(agora, milliseconds(std::max(carga_.config().reconexaoMs, 10L)));
    }

    void fecha(bool reset) {
        if (fd_ < 0) return;
        if (reset) {
            linger l{1, 0};
            setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(fd_);
        fd_ = -1;
        fila_.clear();
        resposta_.reset();
        enviada_ = false;
        casados_ = 0;
        casadosPedido_ = 0;
        silenciou_ = false;
        balanca_.defineSilenciosa(false);
    }

    Carga& carga_;
    int numero_;
    std::string endereco_;
    Balanca balanca_;
    Perifericos perifericos_;
    ExtratorQuadros extrator_;
    int fd_ = -1;
    Fase fase_ = Fase::Parada;
    bool entrou_ = false;
    std::deque<Etapa> fila_;
    bool enviada_ = false;
    std::size_t casados_ = 0;
    std::size_t casadosPedido_ = 0;
    bool silenciou_ = false;
    std::optional<std::string> resposta_;
    int pedidosDoItem_ = 0;
    long vendas_ = 0;
    long tentativas_ = 0;
    Instante enviadaEm_{};
    Instante proximoEnvio_{};
    Instante proximaConexao_{};
    Instante ultimoAvanco_{};
    Instante ultimoPedido_{};
    Instante fimBalancaMuda_{};
};

// ------------------------------------------------------------------ Inundacao

/// The refusal flood: connections from addresses the host does not know,
/// each expected to be closed by the host without a byte.
class Inundacao {
public:
    explicit Inundacao(Carga& carga) : carga_(carga) {
        in_addr a{};
        inet_pton(AF_INET, carga.config().primeiroInundacao.c_str(), &a);
        primeiro_ = ntohl(a.s_addr);
    }
    ~Inundacao() {
        for (auto& c : abertas_) ::close(c.fd);
    }
    Inundacao(const Inundacao&) = delete;
    Inundacao& operator=(const Inundacao&) = delete;

    struct Aberta {
        int fd;
        bool conectada;
        Instante inicio;
    };

    std::vector<Aberta>& abertas() { return abertas_; }
    bool ativa() const { return ativa_; }

    void liga(Instante agora) {
        if (ativa_) return;
        ativa_ = true;
        inicio_ = agora;
    }
    void desliga() { ativa_ = false; }

    void aoEvento(std::size_t k, short revents, Instante agora) {
        Aberta& c = abertas_[k];
        if (!c.conectada) {
            if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return;
            if (erroConexao(c.fd) != 0) {
                ++carga_.contas().inundacaoFalhas;
                termina(k);
                return;
            }
            c.conectada = true;
        }
        if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        char buf[256];
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) {
            ++carga_.contas().aceitasIndevidas;
            if (carga_.contas().aceitasIndevidas <= 3) {
                carga_.relata(
                    "flood: the host took a connection from an address it does not "
                    "know and sent \"" +
                    visivel(std::string_view(buf, static_cast<std::size_t>(n))) + "\"");
            }
        } else {
            ++carga_.contas().recusas;
            carga_.temposRecusa().anota(std::chrono::duration_cast<microseconds>(agora - c.inicio));
        }
        termina(k);
    }

    void vence(Instante agora) {
        for (std::size_t k = 0; k < abertas_.size();) {
            if (agora - abertas_[k].inicio > kPrazoInundacao) {
                ++carga_.contas().inundacaoFalhas;
                termina(k);
                continue;
            }
            ++k;
        }
        if (!ativa_) return;
        const double devidas = segundos(agora - inicio_) * carga_.config().taxaInundacao;
        while (static_cast<double>(iniciadas_) < devidas &&
               abertas_.size() < kMaxInundacaoAbertas) {
            in_addr a{};
            a.s_addr =
                htonl(primeiro_ + static_cast<std::uint32_t>(
                                      iniciadas_ % static_cast<std::uint64_t>(std::max(
                                                       1, carga_.config().enderecosInundacao))));
            char texto[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &a, texto, sizeof texto);
            std::string erro;
            ++iniciadas_;
            const int fd = abreSemEsperar(carga_.destino(), texto, erro);
            if (fd < 0) {
                ++carga_.contas().inundacaoFalhas;
                continue;
            }
            abertas_.push_back({fd, false, agora});
        }
    }

    std::optional<Instante> proximoPrazo() const {
        if (!ativa_) return std::nullopt;
        const double taxa = carga_.config().taxaInundacao;
        return inicio_ +
               std::chrono::duration_cast<Relogio::duration>(
                   std::chrono::duration<double>(static_cast<double>(iniciadas_ + 1) / taxa));
    }

private:
    void termina(std::size_t k) {
        ::close(abertas_[k].fd);
        abertas_[k] = abertas_.back();
        abertas_.pop_back();
    }

    Carga& carga_;
    std::uint32_t primeiro_ = 0;
    std::vector<Aberta> abertas_;
    bool ativa_ = false;
    Instante inicio_{};
    std::uint64_t iniciadas_ = 0;
};

// ---------------------------------------------------------------------- Carga

Carga::Carga(ConfigCarga config) : config_(std::move(config)), sorte_(config_.semente) {}

Carga::~Carga() = default;

bool Carga::inicia(std::string& erro) {
    const ConfigCarga& c = config_;
    if (c.terminais < 1) {
        erro = "at least one terminal is needed";
        return false;
    }
    if (c.operador.empty() || c.operador.size() > 4 ||
        c.operador.find_first_not_of("0123456789") != std::string::npos) {
        erro = "the operator code must be one to four digits";
        return false;
    }
    if (c.peso.empty() || c.peso.size() > 10 ||
        c.peso.find_first_not_of("0123456789") != std::string::npos) {
        erro = "the weight must be one to ten digits";
        return false;
    }
    if (c.codigos.empty()) {
        erro = "no product codes";
        return false;
    }
    for (const std::string& k : c.codigos) {
        if (c.produtos.count(k) == 0) {
            erro = "product " + k + " is not known";
            return false;
        }
    }
    if (!resolve(c.host, c.porta, destino_, erro)) return false;
    in_addr base{};
    if (inet_pton(AF_INET, c.primeiroEndereco.c_str(), &base) != 1) {
        erro = "not an IPv4 address: " + c.primeiroEndereco;
        return false;
    }
    inicio_ = Relogio::now();
    agora_ = inicio_;
    ultimaLinha_ = inicio_;
    std::uint32_t proximo = ntohl(base.s_addr);
    resumo_.fechadasPorTerminal.assign(static_cast<std::size_t>(c.terminais), 0);
    resumo_.falhasPorTerminal.assign(static_cast<std::size_t>(c.terminais), 0);
    for (int k = 0; k < c.terminais; ++k) {
        std::string endereco;
        if (static_cast<std::size_t>(k) < c.enderecos.size()) {
            endereco = c.enderecos[static_cast<std::size_t>(k)];
        } else {
            in_addr a{};
            a.s_addr = htonl(proximo++);
            char texto[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &a, texto, sizeof texto);
            endereco = texto;
        }
        caixas_.push_back(std::make_unique<Caixa>(*this, k + 1, endereco));
        caixas_.back()->comeca(inicio_);
    }
    if (c.taxaInundacao > 0) inundacao_ = std::make_unique<Inundacao>(*this);
    iniciado_ = true;
    return true;
}

bool Carga::emSessao(int terminal) const {
    return terminal >= 1 && static_cast<std::size_t>(terminal) <= caixas_.size() &&
           caixas_[static_cast<std::size_t>(terminal - 1)]->emSessao();
}

int Carga::emSessao() const {
    int n = 0;
    for (const auto& c : caixas_) n += c->emSessao() ? 1 : 0;
    return n;
}

bool Carga::encerrando() const {
    return config_.duracaoMs > 0 && agora_ - inicio_ >= milliseconds(config_.duracaoMs);
}

void Carga::relata(const std::string& mensagem) {
    if (resumo_.mensagens.size() < kMaxMensagens) resumo_.mensagens.push_back(mensagem);
}

bool Carga::passo(int esperaMs) {
    if (!iniciado_ || terminou_) return false;
    agora_ = Relogio::now();

    pfds_.clear();
    donos_.clear();
    for (std::size_t k = 0; k < caixas_.size(); ++k) {
        if (caixas_[k]->fd() >= 0) {
            pfds_.push_back({caixas_[k]->fd(), caixas_[k]->eventos(), 0});
            donos_.push_back(static_cast<int>(k));
        }
    }
    const std::size_t nCaixas = pfds_.size();
    if (inundacao_) {
        for (const auto& a : inundacao_->abertas()) {
            pfds_.push_back({a.fd, static_cast<short>(a.conectada ? POLLIN : POLLOUT), 0});
        }
    }
    int espera = std::max(esperaMs, 0);
    if (espera > 0) {
        std::optional<Instante> t;
        for (const auto& c : caixas_) {
            if (auto p = c->proximoPrazo()) t = t ? std::min(*t, *p) : *p;
        }
        if (inundacao_) {
            if (auto p = inundacao_->proximoPrazo()) t = t ? std::min(*t, *p) : *p;
        }
        if (t) {
            const auto ms = std::chrono::duration_cast<milliseconds>(*t - agora_).count() + 1;
            espera = static_cast<int>(std::clamp<long>(ms, 0, espera));
        }
    }
    const int n = poll(pfds_.data(), pfds_.size(), espera);
    agora_ = Relogio::now();
    if (n > 0) {
        for (std::size_t k = 0; k < nCaixas; ++k) {
            if (pfds_[k].revents != 0) {
                caixas_[static_cast<std::size_t>(donos_[k])]->aoEvento(pfds_[k].revents, agora_);
            }
        }
        if (inundacao_) {
            // Walk backwards: a finished connection is replaced by the last one.
            for (std::size_t k = pfds_.size(); k > nCaixas; --k) {
                if (pfds_[k - 1].revents != 0) {
                    inundacao_->aoEvento(k - 1 - nCaixas, pfds_[k - 1].revents, agora_);
                }
            }
        }
    }
    bool todas = true;
    bool todasEntraram = true;
    for (const auto& c : caixas_) {
        c->vence(agora_);
        todas = todas && c->acabou();
        todasEntraram = todasEntraram && (c->entrouUmaVez() || c->acabou());
    }
    if (inundacao_) {
        if (todasEntraram && !todas) inundacao_->liga(agora_);
        if (todas) inundacao_->desliga();
        inundacao_->vence(agora_);
    }
    const bool inundacaoAberta = inundacao_ && !inundacao_->abertas().empty();
    if (agora_ - inicio_ > milliseconds(config_.prazoTotalMs)) {
        resumo_.terminouNoPrazo = false;
        int faltam = 0;
        for (const auto& c : caixas_) faltam += c->acabou() ? 0 : 1;
        if (faltam > 0) {
            relata(std::to_string(faltam) + " terminals had not finished when the time ran out (" +
                   std::to_string(config_.prazoTotalMs / 1000) + " s)");
        }
        caixas_.clear();
        inundacao_.reset();
        terminou_ = true;
        return false;
    }
    if (todas && !inundacaoAberta) {
        terminou_ = true;
        fim_ = agora_;
        return false;
    }
    return true;
}

bool Carga::exato() const {
    return terminou_ && resumo_.terminouNoPrazo && resumo_.divergencias == 0 &&
           resumo_.travadas == 0 && resumo_.aceitasIndevidas == 0 && resumo_.vendasIncertas == 0;
}

std::string Carga::linhaProgresso() {
    const double t = segundos(agora_ - inicio_);
    const double dt = std::max(segundos(agora_ - ultimaLinha_), 1e-6);
    const double taxa = static_cast<double>(resumo_.vendas - vendasUltimaLinha_) / dt;
    char linha[400];
    std::snprintf(
        linha, sizeof linha,
        "%7.1f s  sales %llu (%.1f/s)  resets %llu  faults %llu  mismatches %llu  "
        "keys p50 %.2f ms p99 %.2f ms",
        t, static_cast<unsigned long long>(resumo_.vendas), taxa,
        static_cast<unsigned long long>(resumo_.resets),
        static_cast<unsigned long long>(resumo_.resets + resumo_.fechamentos + resumo_.silencios +
                                        resumo_.lixos + resumo_.balancasMudas),
        static_cast<unsigned long long>(resumo_.divergencias + resumo_.travadas),
        janela_.quantil(0.5), janela_.quantil(0.99));
    std::string s = linha;
    if (inundacao_ || resumo_.recusas > 0) {
        std::snprintf(linha, sizeof linha, "  refused %llu",
                      static_cast<unsigned long long>(resumo_.recusas));
        s += linha;
    }
    janela_.zera();
    ultimaLinha_ = agora_;
    vendasUltimaLinha_ = resumo_.vendas;
    return s;
}

std::string Carga::textoResumo() const {
    const ResumoCarga& r = resumo_;
    const Instante fim = terminou_ && fim_ != Instante{} ? fim_ : agora_;
    const double t = std::max(segundos(fim - inicio_), 1e-6);
    std::ostringstream s;
    char b[400];
    s << "pdvcarga: " << config_.terminais << " terminals";
    if (config_.duracaoMs > 0) {
        s << " selling for " << config_.duracaoMs / 1000 << " s";
    } else {
        s << " x " << config_.vendas << " sales";
    }
    s << " against " << config_.host << ":" << config_.porta << ", printing "
      << (config_.impressao ? std::string("on ") + std::string(nomePorta(*config_.impressao))
                            : std::string("off"))
      << "\n";
    std::snprintf(b, sizeof b, "  sales closed    %llu in %.1f s (%.1f/s)\n",
                  static_cast<unsigned long long>(r.vendas), t, static_cast<double>(r.vendas) / t);
    s << b;
    std::snprintf(b, sizeof b,
                  "  keystrokes      %llu, answer time p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                  static_cast<unsigned long long>(r.teclas), latencias_.quantil(0.5),
                  latencias_.quantil(0.99), latencias_.maximoMs());
    s << b;
    std::snprintf(
        b, sizeof b,
        "  faults injected resets %llu, closes %llu, silent terminals %llu, garbage "
        "bursts %llu, silent scales %llu\n",
        static_cast<unsigned long long>(r.resets), static_cast<unsigned long long>(r.fechamentos),
        static_cast<unsigned long long>(r.silencios), static_cast<unsigned long long>(r.lixos),
        static_cast<unsigned long long>(r.balancasMudas));
    s << b;
    if (r.reperguntas > 0) {
        std::snprintf(b, sizeof b, "  scale asked again %llu times, every %.1f to %.1f s\n",
                      static_cast<unsigned long long>(r.reperguntas), r.menorReperguntaS,
                      r.maiorReperguntaS);
        s << b;
    }
    std::snprintf(b, sizeof b, "  host closes     %llu, failed connection attempts %llu\n",
                  static_cast<unsigned long long>(r.fechadasPeloHost),
                  static_cast<unsigned long long>(r.conexoesFalhas));
    s << b;
    if (config_.taxaInundacao > 0) {
        std::snprintf(b, sizeof b,
                      "  flood           %llu refused (p50 %.2f ms, p99 %.2f ms), %llu taken by "
                      "the host, %llu failed\n",
                      static_cast<unsigned long long>(r.recusas), recusa_.quantil(0.5),
                      recusa_.quantil(0.99), static_cast<unsigned long long>(r.aceitasIndevidas),
                      static_cast<unsigned long long>(r.inundacaoFalhas));
        s << b;
    }
    std::snprintf(b, sizeof b, "  mismatches      %llu, stalls %llu%s\n",
                  static_cast<unsigned long long>(r.divergencias),
                  static_cast<unsigned long long>(r.travadas),
                  r.terminouNoPrazo ? "" : ", ran out of time");
    s << b;
    for (const std::string& m : r.mensagens) s << "    " << m << "\n";
    s << "  the host's log must now hold " << r.vendas << " more sale records";
    if (r.vendasIncertas > 0) s << " (up to " << r.vendas + r.vendasIncertas << ")";
    if (r.resets > 0)
        s << ", and one error entry per reset the host saw (at most " << r.resets << ")";
    s << "\n";
    s << (exato() ? "result: exact\n" : "result: NOT exact\n");
    return s.str();
}

}  // namespace pdvterm
