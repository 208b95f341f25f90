#pragma once

#include <string>
#include <string_view>

#include "data/verificacao.h"

namespace ferramentas::pdvdados {

/// The data file `arquivo` (its bytes, of kind `tipo`) as a spreadsheet's
/// CSV: UTF-8, ";" between fields, CR LF, a header row, then one row per
/// line that is not blank, with what the host reads of it (the code as
/// written in columns 1 to 5; for a product the description, the price and
/// 1 or 0 for weighed; for an operator the name). A field that holds ";" or
/// a quote is quoted. A file laid out as the samples are (and as `importa`
/// writes) comes back byte for byte through `importa`.
std::string exporta(std::string_view arquivo, TipoArquivo tipo);

}  // namespace ferramentas::pdvdados
