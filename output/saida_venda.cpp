#include "output/saida_venda.h"

#include <string>

void SaidaVenda::registraVenda() {
    const Terminal& t = tabela_.atual();
    std::string registro;
    registro += "VENDA FINALIZADA\r\n";
    registro += "PRODUTO:" + t.descricao + "\r\n";
    registro += "VALOR :" + t.valor + "\r\n";
    registro += "QTD:" + t.quantidade + "\r\n";
    registro += "-------------------------------\r\n";
    janela_.anexaLog(registro);

    GImprime("VENDA FINALIZADA\r");
    GImprime("PRODUTO: " + t.descricao + "\r");
    GImprime("VALOR: " + t.valor + "\r");
    GImprime("QTD:" + t.quantidade);
}

void SaidaVenda::GImprime(std::string_view Dados) {
    if (!janela_.imprimir()) return;
    std::string corpo(Dados);
    corpo += "\n\r";  // line feed first, then carriage return
    // Each option is tested on its own; the window keeps exactly one selected.
    if (janela_.imprimirSerial0()) tela_.envia(quadroPassagem(PortaAuxiliar::Serial0, corpo));
    if (janela_.imprimirSerial1()) tela_.envia(quadroPassagem(PortaAuxiliar::Serial1, corpo));
    if (janela_.imprimirParalela()) tela_.envia(quadroPassagem(PortaAuxiliar::Paralela, corpo));
}
