#include "tools/pdvcarga/vendedor.h"

#include <algorithm>
#include <random>

#include "tools/lib/visivel.h"
#include "tools/pdvcarga/contexto.h"

namespace ferramentas::pdvcarga {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

}  // namespace

Vendedor::Vendedor(ContextoCarga& carga, int numero, std::string endereco)
    : TerminalSemEspera(
          carga.destino(), numero, std::move(endereco), Balanca(carga.config().peso, false),
          milliseconds(carga.config().atrasoBalancaMs), carga.contas().conexoesFalhas),
      carga_(carga) {}

void Vendedor::relata(const std::string& mensagem) { carga_.relata(mensagem); }

void Vendedor::vence(Instante agora) {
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
            // A run given a duration ends each terminal at its next key;
            // beside a hostile mode, at the close of the sale under way.
            if (carga_.encerrando() && !carga_.hostil() && !fila_.empty() && !enviada_ &&
                casados_ == 0 && fila_.front().tipo != Etapa::Tipo::Balanca) {
                fecha(false);
                fase_ = Fase::Concluida;
                return;
            }
            if (!fila_.empty() && !enviada_ && casados_ == 0) {
                const Etapa::Tipo tipo = fila_.front().tipo;
                if ((tipo == Etapa::Tipo::Tecla || tipo == Etapa::Tipo::Seguinte) &&
                    agora >= proximoEnvio_) {
                    enviaTecla(agora);
                } else if (tipo == Etapa::Tipo::Balanca) {
                    const std::optional<Instante> resposta = conexao_->proximaResposta();
                    if (resposta && agora >= *resposta) enviaResposta(agora);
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
    const bool esperaBalanca = conexao_ && !fila_.empty() &&
                               fila_.front().tipo == Etapa::Tipo::Balanca &&
                               !conexao_->proximaResposta();
    const bool esperando = fase_ == Fase::Conectando || enviada_ || esperaBalanca;
    if (esperando && agora - ultimoAvanco_ > milliseconds(carga_.config().prazoTravaMs)) {
        ++carga_.contas().travadas;
        const std::string onde = fila_.empty() ? std::string("connecting") : fila_.front().nome;
        carga_.relata(quem() + ": stalled, no answer for " +
                      std::to_string(carga_.config().prazoTravaMs) + " ms at " + onde +
                      (fila_.empty()
                           ? std::string()
                           : " (received \"" +
                                 visivelEsperado(
                                     std::string_view(fila_.front().esperado).substr(0, casados_)) +
                                 "\" of \"" + visivelEsperado(fila_.front().esperado) + "\")"));
        fecha(false);
        fase_ = Fase::Falhou;
    }
}

std::optional<Instante> Vendedor::proximoPrazo() const {
    if (acabou()) return std::nullopt;
    std::optional<Instante> t;
    auto junta = [&t](Instante x) { t = t ? std::min(*t, x) : x; };
    if (fase_ == Fase::Aguardando) junta(proximaConexao_);
    if (fase_ == Fase::Sessao && !fila_.empty() && !enviada_) {
        if (fila_.front().tipo == Etapa::Tipo::Balanca) {
            if (const auto resposta = conexao_->proximaResposta()) junta(*resposta);
        } else {
            junta(proximoEnvio_);
        }
    }
    if (balanca_.silenciosa()) junta(fimBalancaMuda_);
    junta(ultimoAvanco_ + milliseconds(carga_.config().prazoTravaMs + 1));
    return t;
}

void Vendedor::abreSessao(Instante agora) {
    entrou_ = true;
    balanca_.defineSilenciosa(false);
    fila_.clear();
    enviada_ = true;  // the prompt comes unasked
    casados_ = 0;
    enviadaEm_ = agora;
    for (Etapa& e : etapasDeEntrada(carga_.config().operador)) fila_.push_back(std::move(e));
    geraVenda();
}

void Vendedor::geraVenda() {
    const ConfigCarga& c = carga_.config();
    const std::string& codigo =
        c.codigos[static_cast<std::size_t>(numero_ + tentativas_) % c.codigos.size()];
    const ProdutoCarga& p = c.produtos.at(codigo);
    ++tentativas_;
    std::string quantidade;
    if (p.pesado) {
        const std::string& sep = carga_.separador();
        quantidade = textoPeso(c.peso, sep.empty() ? std::string(1, kSeparadorDesconhecido) : sep);
    } else {
        quantidade = std::to_string(1 + (vendas_ % 9));
    }
    const ImpressaoDoHost& imp = carga_.impressao();
    vendaSemImpressao_ = !imp.conhecida;
    for (Etapa& e : etapasDeVenda(vendas_ + 1, codigo, p, quantidade,
                                  imp.conhecida ? imp.porta : std::nullopt)) {
        fila_.push_back(std::move(e));
    }
    pedidosDoItem_ = 0;
    // A silent scale is chosen per weighed item; it falls silent now, and its
    // time runs from the host's first request (see `recebe`).
    if (p.pesado && sorteia(c.chanceBalancaMuda)) {
        balanca_.defineSilenciosa(true);
        fimBalancaMuda_ = Instante::max();
    }
}

bool Vendedor::sorteia(double chance) {
    if (chance <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(carga_.sorte()) < chance;
}

bool Vendedor::falhaDeConexao(Instante agora) {
    const ConfigCarga& c = carga_.config();
    const bool reset = sorteia(c.chanceReset);
    if (!reset && !sorteia(c.chanceFecha)) return false;
    ++(reset ? carga_.contas().resets : carga_.contas().fechamentos);
    ++carga_.contas().falhasPorTerminal[static_cast<std::size_t>(numero_ - 1)];
    fecha(reset);
    reconecta(agora);
    return true;
}

void Vendedor::reconecta(Instante agora) {
    const long base = carga_.config().reconexaoMs;
    const long atraso =
        base <= 0 ? 0
                  : std::uniform_int_distribution<long>(base / 2, base + base / 2)(carga_.sorte());
    agendaConexao(agora, milliseconds(atraso));
}

void Vendedor::enviaTecla(Instante agora) {
    const ConfigCarga& c = carga_.config();
    const Etapa& e = fila_.front();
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
        std::string lixo(std::uniform_int_distribution<std::size_t>(16, 512)(carga_.sorte()), 'x');
        for (char& b : lixo) {
            for (;;) {
                const auto v = static_cast<unsigned char>(
                    std::uniform_int_distribution<int>(0, 255)(carga_.sorte()));
                if ((v >= '0' && v <= '9') || v == '/' || v == 27 || v == 8 || v == 13) continue;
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

void Vendedor::enviaResposta(Instante agora) {
    if (falhaDeConexao(agora)) return;
    if (!conexao_->despacha(agora)) {
        fechadaPeloHost(agora);
        return;
    }
    enviada_ = true;
    enviadaEm_ = agora;
    ultimoAvanco_ = agora;
}

bool Vendedor::envia(std::string_view bytes, Instante agora) {
    if (conexao_->envia(bytes)) return true;
    fechadaPeloHost(agora);
    return false;
}

void Vendedor::divergencia(const std::string& como, std::string_view resto) {
    ++carga_.contas().divergencias;
    const Etapa* e = fila_.empty() ? nullptr : &fila_.front();
    std::string m =
        quem() + ": mismatch at " + (e ? e->nome : std::string("end of the session")) + ": " + como;
    if (e) {
        const std::string_view esperado = e->esperado;
        m += ": expected \"" + visivelEsperado(esperado.substr(casados_)) + "\" after \"" +
             visivelEsperado(esperado.substr(0, casados_)) + "\"";
    }
    m += ", got \"" + visivel(resto, kMaxVisivel) + "\"";
    carga_.relata(m);
    fecha(false);
    fase_ = Fase::Falhou;
}

void Vendedor::recebe(std::string_view bloco, const std::vector<Entrega>& entregas,
                      Instante agora) {
    const std::string& pedido = pedidoPeso();
    std::size_t i = 0;
    while (i < bloco.size() && fase_ == Fase::Sessao) {
        if (fila_.empty()) {
            divergencia("bytes after the last answer", bloco.substr(i));
            return;
        }
        Etapa& e = fila_.front();
        if (e.tipo == Etapa::Tipo::Balanca && !enviada_) {
            // Only the host asking the scale again may come now.
            if (bloco[i] != pedido[casadosPedido_]) {
                divergencia("while the scale was being asked", bloco.substr(i));
                return;
            }
            ++i;
            if (++casadosPedido_ == pedido.size()) {
                casadosPedido_ = 0;
                ++carga_.contas().reperguntas;
                const double intervalo = segundos(agora - ultimoPedido_);
                auto& r = carga_.contas();
                r.menorReperguntaS =
                    r.menorReperguntaS == 0 ? intervalo : std::min(r.menorReperguntaS, intervalo);
                r.maiorReperguntaS = std::max(r.maiorReperguntaS, intervalo);
                ultimoAvanco_ = agora;
            }
            continue;
        }
        if (!enviada_ && e.tipo != Etapa::Tipo::Seguinte) {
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
        // The printed lines begin where the next prompt was expected: they
        // are a step of their own now, and the byte is theirs.
        if (!ok && aprendendo_ && e.tipo == Etapa::Tipo::Seguinte && aprendeImpressao(veio)) {
            continue;
        }
        if (!ok && esperado == kPortaDesconhecida) {
            const std::optional<Porta> p = portaDoSeletor(veio);
            ImpressaoDoHost& imp = carga_.impressao();
            ok = p && (!imp.conhecida || imp.porta == p);
            if (ok) {
                // The port is learnt: the rest of the answer is that port's.
                imp = {.conhecida = true, .porta = p};
                e.esperado =
                    linhasImpressas(fechada_.descricao, fechada_.valor, fechada_.quantidade, p);
            }
        }
        if (!ok) {
            // Printed lines where --print off said none would come: say
            // what to pass.
            const bool imprime = e.tipo == Etapa::Tipo::Seguinte && casados_ == 2 && veio == '?' &&
                                 !carga_.impressao().porta && !carga_.config().aprendeImpressao;
            divergencia(imprime ? "wrong byte (the host prints: give --print the port chosen "
                                  "in its window, or leave --print out)"
                                : "wrong byte",
                        bloco.substr(i));
            return;
        }
        ++i;
        if (++casados_ == e.esperado.size()) completa(agora);
    }
    if (fase_ != Fase::Sessao) return;
    // The scale heard the host's requests in the same bytes (the connection
    // took the frames out); its answer waits in the connection until due.
    for (const Entrega& en : entregas) {
        if (!en.pedidoBalanca) continue;
        if (pedidosDoItem_++ == 0 && balanca_.silenciosa()) {
            ++carga_.contas().balancasMudas;
            fimBalancaMuda_ = agora + milliseconds(carga_.config().balancaMudaMs);
        }
        ultimoPedido_ = agora;
    }
}

bool Vendedor::aprendeImpressao(char veio) {
    // The printed lines begin ESC "[?": after ESC "[" a screen answer has "H".
    const std::string linhas =
        linhasImpressas(fechada_.descricao, fechada_.valor, fechada_.quantidade, std::nullopt);
    if (casados_ != 2 || veio != linhas[2]) return false;
    const ImpressaoDoHost& imp = carga_.impressao();
    if (imp.conhecida && !imp.porta) return false;  // the host was seen not to print
    aprendendo_ = false;
    // The lines come unasked, before the key after "VENDA FINALIZADA" goes;
    // their first two bytes have come.
    Etapa impressas = fila_.front();
    impressas.tipo = Etapa::Tipo::Conexao;
    impressas.tecla.clear();
    impressas.esperado = imp.conhecida ? linhasImpressas(fechada_.descricao, fechada_.valor,
                                                         fechada_.quantidade, imp.porta)
                                       : linhas;
    impressas.nome = "sale " + std::to_string(vendas_) + ", printed lines";
    impressas.aceitaLixo = false;
    fila_.push_front(std::move(impressas));
    enviada_ = true;
    enviadaEm_ = carga_.agora();
    return true;
}

void Vendedor::completa(Instante agora) {
    Etapa e = std::move(fila_.front());
    fila_.pop_front();
    if (e.tipo == Etapa::Tipo::Seguinte && aprendendo_) {
        // No printed line came after "VENDA FINALIZADA": the host does not
        // print, unless it was seen to.
        aprendendo_ = false;
        ImpressaoDoHost& imp = carga_.impressao();
        if (!imp.conhecida) imp = {.conhecida = true, .porta = std::nullopt};
        if (imp.porta) {
            const std::string veio = e.esperado;
            e.esperado = linhasImpressas(fechada_.descricao, fechada_.valor, fechada_.quantidade,
                                         imp.porta) +
                         veio;
            fila_.push_front(std::move(e));
            casados_ = 0;
            divergencia("no printed lines after VENDA FINALIZADA (the host printed before)", veio);
            return;
        }
    }
    if (enviada_ && e.tipo != Etapa::Tipo::Conexao) {
        carga_.anotaResposta(std::chrono::duration_cast<microseconds>(agora - enviadaEm_),
                             enviadaEm_, agora);
    }
    enviada_ = false;
    casados_ = 0;
    ultimoAvanco_ = agora;
    proximoEnvio_ = agora + milliseconds(carga_.config().intervaloTeclasMs);
    if (!e.fechaVenda) return;
    if (vendaSemImpressao_) {
        aprendendo_ = true;
        fechada_ = e;
    }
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
    fila_.push_back(etapaSeguinte(vendas_ + 1));
    geraVenda();
}

void Vendedor::fechadaPeloHost(Instante agora) {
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

bool Vendedor::recusada(Instante /*agora*/) {
    // Before its first session nothing listens at the host's port: a run
    // against it ends at once rather than after the stall time. Later, the
    // host was there a moment ago, and it is tried again as after a fault.
    if (entrou_) return false;
    if (carga_.contas().conexoesRecusadas++ == 0) {
        carga_.relata(quem() + ": " + conexaoRecusada(carga_.config().host, carga_.config().porta));
    }
    fase_ = Fase::Falhou;
    return true;
}

void Vendedor::aoFechar() {
    fila_.clear();
    aprendendo_ = false;
    enviada_ = false;
    casados_ = 0;
    casadosPedido_ = 0;
    silenciou_ = false;
    balanca_.defineSilenciosa(false);
}

}  // namespace ferramentas::pdvcarga
