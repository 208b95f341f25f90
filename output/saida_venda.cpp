#include "output/saida_venda.h"

#include <string>

void SaidaVenda::registraVenda() {
    const Terminal& t = tabela_.atual();
    // Kept on purpose (docs/kept-behaviour.md): no line break before the first
    // line, and the log's labels "PRODUTO:" and "VALOR :" differ from the
    // printer's "PRODUTO: " and "VALOR: ".
    std::string registro;
    registro += "VENDA FINALIZADA\r\n";
    registro += "PRODUTO:" + t.descricao + "\r\n";
    registro += "VALOR :" + t.valor + "\r\n";
    registro += "QTD:" + t.quantidade + "\r\n";
    registro += "-------------------------------\r\n";
    log_.anexaLog(registro);

    GImprime("VENDA FINALIZADA\r");
    GImprime("PRODUTO: " + t.descricao + "\r");
    GImprime("VALOR: " + t.valor + "\r");
    GImprime("QTD:" + t.quantidade);
}

void SaidaVenda::GImprime(std::string_view Dados) {
    // Read at every call: the person may change the options between items.
    PortaAuxiliar porta{};
    switch (opcoes_.destinoImpressao()) {
        case DestinoImpressao::Nenhum:
            return;
        case DestinoImpressao::Serial0:
            porta = PortaAuxiliar::Serial0;
            break;
        case DestinoImpressao::Serial1:
            porta = PortaAuxiliar::Serial1;
            break;
        case DestinoImpressao::Paralela:
            porta = PortaAuxiliar::Paralela;
            break;
    }
    std::string corpo(Dados);
    corpo += "\n\r";  // line feed first, then carriage return: kept on purpose
    tela_.envia(quadroPassagem(porta, corpo));
}
