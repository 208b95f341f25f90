#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferramentas {

/// Exit status of a tool given bad options (or, for pdvterm, a bad script).
inline constexpr int kSaidaUso = 2;

/// Reads `s` as a whole number of at least 0 into `v`, as strtol reads it
/// (blanks and a sign before the digits allowed, nothing after them). False
/// when it is not one or does not fit.
bool leNumero(const char* s, long& v);

/// Takes an option's value (nullptr for an option without one); false when
/// the value is not acceptable.
using TrataValor = std::function<bool(const char* valor)>;

/// One option of a tool's command line: `--nome`, and `-curta` when that is
/// not 0.
struct Opcao {
    const char* nome;
    bool comValor;
    TrataValor trata;
    char curta = 0;
};

/// Handlers for the usual kinds of value: a text kept as it is, a number
/// read by `leNumero`, a switch turned on.
TrataValor guardaTexto(std::string& destino);
TrataValor guardaNumero(long& destino);
TrataValor liga(bool& destino);

/// How a tool reads its command line.
struct LinhaDeComando {
    std::string_view programa;  ///< the tool's name, at the start of its messages
    std::string_view ajuda;     ///< printed on standard output by -h and --help
    /// The options, in the order getopt lists them when a prefix is ambiguous;
    /// -h and --help come after them.
    std::vector<Opcao> opcoes;
    /// The message for a value an option's handler refused.
    std::function<std::string(const Opcao& opcao, const char* valor)> valorRecusado;
};

/// Reads `argv` against `linha` with getopt_long, calling each option's
/// handler in the order given. Nothing when the tool is to go on; otherwise
/// the status it ends with: 0 once -h or --help has printed the help, and
/// `kSaidaUso` for an unknown option, a missing or refused value, or an
/// argument that is no option, each told on standard error.
std::optional<int> leLinhaDeComando(int argc, char** argv, const LinhaDeComando& linha);

}  // namespace ferramentas
