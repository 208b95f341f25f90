#pragma once

// What the checks of the core targets share: breaking an invariant (say
// what, then abort), the host's texts as bytes, what a field or an entry may
// be; and what must hold after every event, whatever it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminais.h"

struct Nucleo;

namespace eventos {

class ModeloTentativas;
struct SocketsVigiados;

/// Breaking an invariant is a finding: say what, then abort.
[[noreturn]] void viola(const std::string& oque);

/// `s` with every byte outside printable ASCII (and the backslash) as \xNN.
std::string visivel(std::string_view s);

bool comeca(std::string_view s, std::string_view prefixo);

// Texts of the host's log and screen, as bytes.
constexpr std::string_view kErro = "\r\nERRO\r\n";
constexpr std::string_view kConexao = "Conex\xE3o: ";
constexpr std::string_view kDescricaoErro = "\r\nDercri\xE7\xE3o: ";
constexpr std::string_view kRecusada = "Conex\xE3o recusada: ";
constexpr std::string_view kArquivo = "Arquivo: ";
constexpr std::string_view kLiga = "\x1b[5i";
constexpr std::string_view kDesliga = "\x1b[4i";

/// The number a dialogue state is stored as in the slot table.
int numeroEstado(EstadoDialogo e);

/// The dialogue states, in one place.
bool estadoValido(int e);

bool indiceTerminal(int n);

/// The error entry of socket n with a number and a description.
std::string entradaErro(int n, std::int32_t numero, std::string_view descricao);

/// A weight as the pattern "0,000" writes it: a sign, then at least four
/// digits in groups of three from the right, joined by the separator.
bool ehPeso(std::string_view q, std::string_view separador);

/// A quantity typed under the mask "9999": one to four digits or "/".
bool ehQuantidadeDigitada(std::string_view q);

/// What must hold after every event: the slot table's fields in range,
/// record 0 never a terminal, open connections only below qtdConexoes and
/// from distinct addresses, no two slots in use remembering one address, a
/// waiting address's terminal at the operator prompt, and the host's counts
/// of wrong operator codes as the model has them.
void confereSempre(const Nucleo& nucleo, SocketsVigiados& sockets, ModeloTentativas& tentativas);

/// The host's counts of wrong operator codes against the model: the
/// same addresses, counts and waits, and every entry due written.
void confereTentativas(const Nucleo& nucleo, ModeloTentativas& tentativas);

}  // namespace eventos
