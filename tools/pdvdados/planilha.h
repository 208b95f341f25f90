#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferramentas::pdvdados {

/// One field of a spreadsheet row, in Windows-1252.
struct Campo {
    std::string texto;
    /// The field held a character Windows-1252 lacks (it reads "?" here).
    bool semEquivalente = false;
};

/// One row of a spreadsheet: its number (1 on, the header counted) and its
/// fields, blanks around each dropped.
struct LinhaPlanilha {
    std::size_t numero = 0;
    std::vector<Campo> campos;
};

/// A spreadsheet saved as CSV, read with libcsv: UTF-8 (when the text is
/// valid UTF-8, a byte-order mark dropped) or Windows-1252; ";" as the
/// separator when the first row holds one outside quotes, else ","; quoted
/// fields as RFC 4180 has them (a separator, a quote doubled, a line break
/// inside). Rows whose fields are all empty, as spreadsheets write after the
/// last one, are left out.
struct Planilha {
    std::vector<LinhaPlanilha> linhas;
    char separador = ';';
};

/// Reads `csv`; false with `erro` (in Portuguese) when it is no CSV, such
/// as a quote that never closes.
bool lePlanilha(std::string_view csv, Planilha& planilha, std::string& erro);

}  // namespace ferramentas::pdvdados
