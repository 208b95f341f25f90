#pragma once

#include <string>
#include <vector>

#include "data/verificacao.h"
#include "tools/pdvdados/planilha.h"

namespace ferramentas::pdvdados {

/// A data file made from a spreadsheet, or the rows that do not fit.
struct Importacao {
    /// The file's bytes: fixed columns, Windows-1252, CR LF, laid out as the
    /// samples are. Empty when a row was refused.
    std::string arquivo;
    /// One per refused row: "ROW: what is wrong", in Portuguese.
    std::vector<std::string> recusas;
};

/// Lays the rows of `planilha` out as a file of kind `tipo`. A first row
/// whose code holds no digit is the header and is skipped. Products: code,
/// description, price, weighed (1/0, sim/não, s/n, yes/no, empty: not
/// weighed); operators: code, name. A row is refused when a field is
/// missing or empty, a code is not a whole number from 0 to 9999 or comes
/// twice, a description is over 20 characters or a price over 8, a price
/// has no digit, the weighed column is none of the words, a field holds a
/// control character or one Windows-1252 lacks, or a non-empty column comes
/// after the last one.
Importacao importa(const Planilha& planilha, TipoArquivo tipo);

}  // namespace ferramentas::pdvdados
