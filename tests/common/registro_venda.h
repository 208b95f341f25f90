#pragma once

// The record of one closed item, as the log and the terminal's printer get
// it, written out once for every suite: the one place the tests spell it, in
// literal text (never the host's own constants), so a changed label, line
// end or line of hyphens in the host fails every test that sees a record.
// The labels differ between log and printer, and the printer's lines end in
// LF CR: both kept on purpose (docs/kept-behaviour.md).

#include <string>
#include <string_view>
#include <vector>

namespace apoio {

/// The five lines the log gets for a closed item. The log's labels are
/// "PRODUTO:" and "VALOR :", each line ends in CR LF, nothing comes before.
inline std::string registroLog(const std::string& descricao, const std::string& valor,
                               const std::string& quantidade) {
    return "VENDA FINALIZADA\r\nPRODUTO:" + descricao + "\r\nVALOR :" + valor +
           "\r\nQTD:" + quantidade + "\r\n-------------------------------\r\n";
}

/// The same record as the log box shows it: line ends LF alone, the texts as
/// the box shows them (UTF-8 here, where the log holds Windows-1252).
inline std::string registroLogMostrado(const std::string& descricao, const std::string& valor,
                                       const std::string& quantidade) {
    return "VENDA FINALIZADA\nPRODUTO:" + descricao + "\nVALOR :" + valor + "\nQTD:" + quantidade +
           "\n-------------------------------\n";
}

/// The four texts printed for a closed item, one print frame each: the
/// printer's labels are "PRODUTO: " and "VALOR: ", each text ends in LF CR,
/// and the first three carry a CR of their own before it.
inline std::vector<std::string> linhasImpressas(const std::string& descricao,
                                                const std::string& valor,
                                                const std::string& quantidade) {
    return {"VENDA FINALIZADA\r\n\r", "PRODUTO: " + descricao + "\r\n\r",
            "VALOR: " + valor + "\r\n\r", "QTD:" + quantidade + "\n\r"};
}

/// What the printer on the chosen port receives for a closed item: the four
/// printed texts one after the other.
inline std::string registroImpresso(const std::string& descricao, const std::string& valor,
                                    const std::string& quantidade) {
    std::string papel;
    for (const std::string& linha : linhasImpressas(descricao, valor, quantidade)) papel += linha;
    return papel;
}

/// The four sends to the terminal that print a closed item: each text in a
/// pass-through frame, the port's selector (`seletor`, such as "\x1b[?24r"
/// for serial port 1), printer controller on (ESC [5i), the text, printer
/// controller off (ESC [4i).
inline std::vector<std::string> quadrosImpressos(std::string_view seletor,
                                                 const std::string& descricao,
                                                 const std::string& valor,
                                                 const std::string& quantidade) {
    std::vector<std::string> quadros;
    for (const std::string& linha : linhasImpressas(descricao, valor, quantidade)) {
        quadros.push_back(std::string(seletor) + "\x1b[5i" + linha + "\x1b[4i");
    }
    return quadros;
}

}  // namespace apoio
