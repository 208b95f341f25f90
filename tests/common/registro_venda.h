#pragma once

// The record of one closed item, as the log and the terminal's printer get
// it, written out once for every suite.

#include <string>

namespace apoio {

/// The five lines the log gets for a closed item. The log's labels are
/// "PRODUTO:" and "VALOR :", each line ends in CR LF, nothing comes before.
inline std::string registroLog(const std::string& descricao, const std::string& valor,
                               const std::string& quantidade) {
    return "VENDA FINALIZADA\r\nPRODUTO:" + descricao + "\r\nVALOR :" + valor +
           "\r\nQTD:" + quantidade + "\r\n-------------------------------\r\n";
}

/// What the printer on the chosen port receives for a closed item: the four
/// printed texts, each followed by LF CR; the printer's labels are
/// "PRODUTO: " and "VALOR: ", and the quantity has no CR of its own.
inline std::string registroImpresso(const std::string& descricao, const std::string& valor,
                                    const std::string& quantidade) {
    return "VENDA FINALIZADA\r\n\rPRODUTO: " + descricao + "\r\n\rVALOR: " + valor +
           "\r\n\rQTD:" + quantidade + "\n\r";
}

}  // namespace apoio
