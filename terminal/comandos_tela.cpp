#include "terminal/comandos_tela.h"

#include <cmath>

#include "common/numero.h"

std::string quadroPassagem(PortaAuxiliar porta, std::string_view corpo) {
    std::string_view seletor = seq::kSelecionaSerial0;
    if (porta == PortaAuxiliar::Serial1) seletor = seq::kSelecionaSerial1;
    if (porta == PortaAuxiliar::Paralela) seletor = seq::kSelecionaParalela;
    std::string q;
    q.reserve(seletor.size() + seq::kImpressoraLiga.size() + corpo.size() +
              seq::kImpressoraDesliga.size());
    q += seletor;
    q += seq::kImpressoraLiga;
    q += corpo;
    q += seq::kImpressoraDesliga;
    return q;
}

std::string posicaoCursor(std::int64_t linha, std::int64_t coluna) {
    std::string s(seq::kCsi);
    s += numero::formata00(linha);
    s += ';';
    s += numero::formata00(coluna);
    s += seq::kFinalPosicaoCursor;
    return s;
}

void ComandosTela::envia(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty text puts no byte on the wire
    sockets_.envia(tabela_.terminalAtual, bytes);
}

void ComandosTela::Glimpa() {
    std::string s;
    s += seq::kCursorHome;
    s += seq::kApagaAteFimTela;
    envia(s);
}

void ComandosTela::Gescreve(std::string_view texto) { envia(texto); }

void ComandosTela::Gecoa() { envia(tabela_.tecla); }

void ComandosTela::GpedePeso() { envia(quadroPassagem(PortaAuxiliar::Serial0, seq::kPedidoPeso)); }

void ComandosTela::Gposcur(std::int64_t linha, std::string_view coluna) {
    // The column comes as text and is written by the number it holds; a text
    // with no number gives column 0, which the terminal treats as column 1.
    const double c = numero::arredondaPar(numero::valor(coluna));
    const auto col = static_cast<std::int64_t>(std::fmax(-1e15, std::fmin(1e15, c)));
    envia(posicaoCursor(linha, col));
}
