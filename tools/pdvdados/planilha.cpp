/*
 * Turns the bytes of a CSV into rows of Windows-1252 fields. lePlanilha settles the encoding and
 * the separator from the text, then lets libcsv parse it. The callbacks share one Leitura: aoCampo
 * collects the converted fields of the current row, and aoFimDeLinha numbers the row and moves it
 * into the Planilha. A syntax error leaves the rows read so far in place, so callers must heed the
 * result.
 */
#include "tools/pdvdados/planilha.h"

#include <csv.h>

#include "common/codepage.h"
#include "data/codificacao.h"

namespace ferramentas::pdvdados {

namespace {

/// The separator: ";" when the first row holds one outside quotes.
char separadorDe(std::string_view csv) {
    bool aspas = false;
    for (char c : csv) {
        // A doubled quote flips the flag twice and so changes nothing.
        if (c == '"') aspas = !aspas;
        if (aspas) continue;
        if (c == '\r' || c == '\n') break;
        if (c == ';') return ';';
    }
    return ',';
}

/// What libcsv's callbacks fill in.
struct Leitura {
    Planilha* planilha = nullptr;
    bool utf8 = false;
    std::size_t numero = 0;
    std::vector<Campo> campos;
};

Campo campoDe(std::string_view bytes, bool utf8) {
    while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
    while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
    if (!utf8) return {std::string(bytes), false};
    Campo c{codepage::utf8ParaCp1252(bytes), false};
    // A "?" typed by the user is no loss, so the counts are compared: one before and two after
    // means one character was replaced.
    std::size_t antes = 0;
    std::size_t depois = 0;
    for (char b : bytes) antes += b == '?';
    for (char b : c.texto) depois += b == '?';
    c.semEquivalente = depois > antes;
    return c;
}

void aoCampo(void* s, std::size_t n, void* dados) {
    auto* l = static_cast<Leitura*>(dados);
    l->campos.push_back(campoDe(std::string_view(static_cast<const char*>(s), n), l->utf8));
}

void aoFimDeLinha(int /*fim*/, void* dados) {
    auto* l = static_cast<Leitura*>(dados);
    // Counted before the emptiness test, so a dropped row such as ";;" still uses up its number.
    ++l->numero;
    bool vazia = true;
    for (const Campo& c : l->campos) vazia = vazia && c.texto.empty();
    if (!vazia) l->planilha->linhas.push_back({l->numero, std::move(l->campos)});
    l->campos.clear();
}

}  // namespace

bool lePlanilha(std::string_view csv, Planilha& planilha, std::string& erro) {
    if (csv.starts_with(kMarcaUtf8)) csv.remove_prefix(kMarcaUtf8.size());
    DetectorUtf8 detector;
    detector.alimenta(csv.data(), csv.size());
    planilha = {};
    planilha.separador = separadorDe(csv);
    Leitura leitura;
    leitura.planilha = &planilha;
    leitura.utf8 = detector.codificacao() == Codificacao::utf8;

    csv_parser p{};
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        erro = "sem mem\xF3ria para ler a planilha";
        return false;
    }
    csv_set_delim(&p, static_cast<unsigned char>(planilha.separador));
    // csv_parse stops short at a syntax error. csv_fini delivers a last row without a line break
    // and fails on an open quote.
    const bool lida =
        csv_parse(&p, csv.data(), csv.size(), aoCampo, aoFimDeLinha, &leitura) == csv.size() &&
        csv_fini(&p, aoCampo, aoFimDeLinha, &leitura) == 0;
    if (!lida) {
        erro = "linha " + std::to_string(leitura.numero + 1) +
               ": aspas que n\xE3o fecham ou aspas no meio de um campo sem aspas";
    }
    csv_free(&p);
    return lida;
}

}  // namespace ferramentas::pdvdados
