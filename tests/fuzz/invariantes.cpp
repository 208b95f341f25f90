// What the checks share, and what must hold after every event.

#include "invariantes.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/nucleo.h"
#include "fakes_vigiados.h"
#include "modelo_tentativas.h"
#include "resumo.h"

namespace eventos {

// The abort matters: its signal is what makes the fuzzer stop and keep the input, which a plain
// exit code would not say as clearly.
void viola(const std::string& oque) {
    std::fprintf(stderr, "nucleo fuzz: broken invariant: %s\n", oque.c_str());
    std::abort();
}

std::string visivel(std::string_view s) {
    std::string v;
    // Read as unsigned, since a signed char of 0xE3 would be widened to a negative int and printed
    // as ffffffe3 instead of e3.
    for (unsigned char c : s) {
        // The backslash is escaped too, so a typed "\x41" can't be confused with an escaped byte.
        if (c >= 32 && c < 127 && c != '\\') {
            v.push_back(static_cast<char>(c));
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            v += b;
        }
    }
    return v;
}

bool comeca(std::string_view s, std::string_view prefixo) {
    // substr stops at the end of s, so a text shorter than the prefix compares unequal instead of
    // throwing; an empty prefix matches any text.
    return s.substr(0, prefixo.size()) == prefixo;
}

int numeroEstado(EstadoDialogo e) { return static_cast<int>(e); }

// Takes the raw number, because a corrupted record can hold one that no state has. The numbers
// have gaps: 8, 9 and 11 to 98 are refused.
bool estadoValido(int e) {
    switch (e) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 10:
        case 99:
            return true;
        default:
            return false;
    }
}

bool indiceTerminal(int n) { return n >= 1 && n <= TabelaTerminais::kMaxTerminais; }

// The description's label repeats the bytes of kDescricaoErro, so the two must change together.
// The number is signed and keeps its minus.
std::string entradaErro(int n, std::int32_t numero, std::string_view descricao) {
    return std::string(kErro) + std::string(kConexao) + std::to_string(n) +
           "\r\nCodigo: " + std::to_string(numero) +
           "\r\nDercri\xE7\xE3o: " + std::string(descricao);
}

// "-1,234" loses its sign and splits into "1" and "234", which passes; "1234,567" fails on its
// first group and "1,23" on its last.
bool ehPeso(std::string_view q, std::string_view separador) {
    if (comeca(q, "-")) q.remove_prefix(1);
    auto digitos = [](std::string_view g) {
        return g.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Without a separator only the length and the digits can be checked. This must return before
    // the split below, where an empty separator is found at 0 every time and the loop would never
    // end.
    if (separador.empty()) return q.size() >= 4 && digitos(q);
    std::vector<std::string_view> grupos;
    for (;;) {
        const std::size_t p = q.find(separador);
        // When no separator is left, p is npos and substr takes the whole rest, so the last group
        // is stored before the loop breaks.
        grupos.push_back(q.substr(0, p));
        if (p == std::string_view::npos) break;
        q.remove_prefix(p + separador.size());
    }
    // Two groups, one to three digits and then three, are what gives the minimum of four: "0,012"
    // passes and "012" does not.
    if (grupos.size() < 2 || grupos[0].empty() || grupos[0].size() > 3) return false;
    for (std::size_t k = 0; k < grupos.size(); ++k) {
        // The size test also refuses an empty inner group, as in "1,,234", which the digit test
        // alone would accept.
        if (!digitos(grupos[k]) || (k > 0 && grupos[k].size() != 3)) return false;
    }
    return true;
}

bool ehQuantidadeDigitada(std::string_view q) {
    // The empty text is refused here because the loop below would find nothing wrong with it.
    if (q.empty() || q.size() > 4) return false;
    for (char c : q) {
        if ((c < '0' || c > '9') && c != '/') return false;
    }
    return true;
}

void confereSempre(const Nucleo& nucleo, SocketsVigiados& sockets, ModeloTentativas& tentativas) {
    const TabelaTerminais& t = nucleo.tabela;
    // Checked first, since the loops below use this count as their bound when they look up slots
    // and sockets.
    if (t.qtdConexoes < 0 || t.qtdConexoes > TabelaTerminais::kMaxTerminais) {
        viola("qtdConexoes is " + std::to_string(t.qtdConexoes));
    }
    if (t.terminalAtual > TabelaTerminais::kMaxTerminais) viola("terminalAtual above 32");
    const Terminal& zero = t.terminais[0];
    if (numeroEstado(zero.estado) != 0 || zero.posicao != 0 || zero.espera != 0 ||
        zero.editando != 0 || !zero.campo.empty() || !zero.formatoCampo.empty()) {
        viola("record 0 was used as a terminal");
    }
    // Goes over the whole table, not just the slots in use, so a bad value written to a record
    // above qtdConexoes is found as well.
    for (int n = 1; n <= TabelaTerminais::kMaxTerminais; ++n) {
        const Terminal& r = t.terminais[static_cast<std::size_t>(n)];
        const auto onde = [n] { return " on terminal " + std::to_string(n); };
        const int estado = numeroEstado(r.estado);
        if (!estadoValido(estado)) viola("estado " + std::to_string(estado) + onde());
        if (r.editando != 0 && r.editando != 1) viola("editando is not 0 or 1" + onde());
        if (r.espera < 0 || r.espera > 4) viola("espera " + std::to_string(r.espera) + onde());
        // One past the end of the mask is still allowed: under "9999" the position runs from 0 to
        // 5, and with no mask it is 0 or 1.
        if (r.posicao < 0 || r.posicao > static_cast<int>(r.formatoCampo.size()) + 1) {
            viola("posicao " + std::to_string(r.posicao) + " outside the mask" + onde());
        }
        if (!r.formatoCampo.empty() && r.formatoCampo != "****" && r.formatoCampo != "9999" &&
            r.formatoCampo != "\x03") {
            viola("an unknown mask" + onde());
        }
        if (n > t.qtdConexoes && sockets.conectado(n)) {
            viola("an open connection above qtdConexoes" + onde());
        }
        if (n <= t.qtdConexoes) observaEstado(n, estado);
        // An address that waits can only have typed a wrong code, or have
        // come back since: its terminal is at the operator prompt.
        if (n <= t.qtdConexoes && tentativas.esperando(sockets.sockets[n].remoto) &&
            r.estado != EstadoDialogo::CodigoOperador &&
            r.estado != EstadoDialogo::OperadorNaoEncontrado) {
            viola("estado " + std::to_string(estado) + " while its address waits" + onde());
        }
    }
    confereTentativas(nucleo, tentativas);
    // A slot is found again by its address: no two slots in use remember
    // the same one, and every one not open knows when it ended.
    std::set<std::string> lembrados;
    for (int n = 1; n <= t.qtdConexoes; ++n) {
        // Every slot up to qtdConexoes must have had a socket, even when its connection has since
        // closed. The entry alone proves nothing, as indexing in the loop above adds one for a
        // missing number, so existe is asked too.
        const auto s = sockets.sockets.find(n);
        if (s == sockets.sockets.end() || !s->second.existe) {
            viola("slot " + std::to_string(n) + " in use has no socket");
        }
        // Closed slots count here: an address that comes back must get its old slot, not a second
        // one.
        if (!lembrados.insert(s->second.remoto).second) {
            viola("two slots remember " + visivel(s->second.remoto));
        }
        // fechadoEm gives 0 for a slot that has not ended. Exactly one of open and ended must
        // hold, so 0 on a closed slot fails, and so does a tick on an open one.
        if ((sockets.fechadoEm(n) == 0) != s->second.conectado) {
            viola("slot " + std::to_string(n) + " open and ended, or neither");
        }
    }
    std::set<std::string> enderecos;
    // Walks the sockets themselves, which also catches numbers outside the table. Socket 0 is
    // allowed, but takes no part in the comparison of addresses.
    for (const auto& [n, s] : sockets.sockets) {
        if (n < 0 || n > TabelaTerminais::kMaxTerminais) {
            viola("socket " + std::to_string(n) + " was used");
        }
        if (n > 0 && s.conectado && !enderecos.insert(s.remoto).second) {
            viola("two open connections from " + s.remoto);
        }
    }
}

void confereTentativas(const Nucleo& nucleo, ModeloTentativas& tentativas) {
    // Asking clears the answer, and an entry still waiting to be taken counts as missed. So this
    // has to run after the event's log entries have been matched with the model, and once per
    // event.
    if (tentativas.tomaFalta()) {
        viola("an entry due (of wrong codes, or of a login after a wait) was not written");
    }
    const TentativasOperador& t = nucleo.guarda.tentativas();
    // With equal sizes it is enough to walk the model's addresses below: an extra address on the
    // host would leave one of the model's without its match.
    if (t.tamanho() != tentativas.enderecos().size()) {
        viola("the host remembers " + std::to_string(t.tamanho()) +
              " addresses with wrong codes, " + std::to_string(tentativas.enderecos().size()) +
              " expected");
    }
    for (const auto& [e, m] : tentativas.enderecos()) {
        if (t.contados(e) != m.contados || t.esperaRestante(e) != m.espera) {
            viola("the host counts " + std::to_string(t.contados(e)) + " wrong codes and " +
                  std::to_string(t.esperaRestante(e)) + " ticks of wait for " + visivel(e) +
                  ", the model " + std::to_string(m.contados) + " and " + std::to_string(m.espera));
        }
    }
}

}  // namespace eventos
