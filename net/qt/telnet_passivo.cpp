#include "net/qt/telnet_passivo.h"

namespace {

// The protocol's bytes (RFC 854) and the options the host agrees to.
constexpr unsigned char kIac = 255;   // interpret as command
constexpr unsigned char kDont = 254;  // please don't / don't do that
constexpr unsigned char kDo = 253;    // please do / do that
constexpr unsigned char kWont = 252;  // I won't / I won't do that
constexpr unsigned char kWill = 251;  // I will / I do
constexpr unsigned char kSb = 250;    // subnegotiation begins
constexpr unsigned char kSe = 240;    // subnegotiation ends; the lowest command
constexpr unsigned char kEcho = 1;    // ECHO (RFC 857)
constexpr unsigned char kSga = 3;     // SUPPRESS-GO-AHEAD (RFC 858)
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

/// Options the host agrees to enable on its own side (asked with DO).
bool aceitaNosso(unsigned char opcao) { return opcao == kEcho || opcao == kSga; }
/// Options the host agrees to let the terminal enable (offered with WILL).
bool aceitaDele(unsigned char opcao) { return opcao == kSga; }

}  // namespace

void TelnetPassivo::recebe(std::string_view lidos, std::string& teclas, std::string& respostas) {
    std::size_t i = 0;
    if (!ativo_) {
        // Plain bytes until a telnet command: copied as they are, at once.
        if (estado_ == Estado::iacBruto) {
            if (lidos.empty()) return;
            const auto c = static_cast<unsigned char>(lidos[0]);
            estado_ = Estado::dados;
            if (c >= kSe && c != kIac) {
                ativo_ = true;
                estado_ = Estado::iac;
            } else {
                // Not a command: the IAC held back was a byte like any other,
                // and so is an IAC after it.
                teclas.push_back(static_cast<char>(kIac));
                i = c == kIac ? 1 : 0;
            }
        }
        while (!ativo_ && i < lidos.size()) {
            if (static_cast<unsigned char>(lidos[i]) != kIac) {
                ++i;
                continue;
            }
            if (i + 1 == lidos.size()) {
                // Whether it begins a command shows in the next read.
                teclas.append(lidos.substr(0, i));
                estado_ = Estado::iacBruto;
                return;
            }
            const auto c = static_cast<unsigned char>(lidos[i + 1]);
            if (c >= kSe && c != kIac) {
                teclas.append(lidos.substr(0, i));
                ativo_ = true;
                estado_ = Estado::dados;
                break;
            }
            // IAC IAC, or IAC and a byte that is no command: data.
            i += c == kIac ? 2 : 1;
        }
        if (!ativo_) {
            teclas.append(lidos);
            return;
        }
    }
    for (; i < lidos.size(); ++i) {
        byteTelnet(static_cast<unsigned char>(lidos[i]), teclas, respostas);
    }
}

void TelnetPassivo::byteTelnet(unsigned char c, std::string& teclas, std::string& respostas) {
    switch (estado_) {
        case Estado::dados:
        case Estado::iacBruto:
            if (c == kIac) {
                estado_ = Estado::iac;
            } else {
                dado(c, teclas);
            }
            return;
        case Estado::iac:
            comando(c, teclas);
            return;
        case Estado::opcao:
            estado_ = Estado::dados;
            negocia(verbo_, c, respostas);
            return;
        case Estado::sub:
            // The body is skipped, not kept: its length costs nothing.
            if (c == kIac) estado_ = Estado::subIac;
            return;
        case Estado::subIac:
            if (c == kIac) {
                estado_ = Estado::sub;  // an IAC inside the body
            } else if (c == kSe) {
                estado_ = Estado::dados;
            } else {
                // Any other command ends the subnegotiation and is handled
                // as the command it is, so a malformed one cannot swallow
                // the rest of the connection's input.
                comando(c, teclas);
            }
            return;
    }
}

void TelnetPassivo::dado(unsigned char c, std::string& teclas) {
    // A telnet client's Enter is CR LF or CR NUL: the one CR a terminal sends.
    if (depoisDeCr_ && (c == kLf || c == 0)) {
        depoisDeCr_ = false;
        return;
    }
    depoisDeCr_ = c == kCr;
    teclas.push_back(static_cast<char>(c));
}

void TelnetPassivo::comando(unsigned char c, std::string& teclas) {
    estado_ = Estado::dados;
    if (c == kIac) {
        dado(kIac, teclas);  // IAC IAC: the byte 255
    } else if (c == kSb) {
        estado_ = Estado::sub;
    } else if (c >= kWill) {
        verbo_ = c;
        estado_ = Estado::opcao;
    }
    // Every other command (NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE,
    // or a byte below 240 that is no command at all) is dropped unanswered.
}

void TelnetPassivo::negocia(unsigned char verbo, unsigned char opcao, std::string& respostas) {
    // RFC 1143's rules for a side that never asks: a request for what is
    // already so is not answered (no loops); a change the host agrees to is
    // acknowledged; anything else is refused, once per option.
    const bool doHost = verbo == kDo || verbo == kDont;
    Opcao& o = doHost ? nosso_[opcao] : dele_[opcao];
    const bool liga = verbo == kWill || verbo == kDo;
    if (liga == o.sim) return;
    if (!liga) {
        // Turning off needs no agreement, only its acknowledgement.
        if (mudancas_ >= kMaxMudancas) return;
        ++mudancas_;
        o.sim = false;
        responde(doHost ? kWont : kDont, opcao, respostas);
        return;
    }
    if (doHost ? aceitaNosso(opcao) : aceitaDele(opcao)) {
        if (mudancas_ >= kMaxMudancas) return;
        ++mudancas_;
        o.sim = true;
        responde(doHost ? kWill : kDo, opcao, respostas);
        return;
    }
    if (o.recusada) return;
    o.recusada = true;
    responde(doHost ? kWont : kDont, opcao, respostas);
}

void TelnetPassivo::responde(unsigned char verbo, unsigned char opcao, std::string& respostas) {
    respostas.push_back(static_cast<char>(kIac));
    respostas.push_back(static_cast<char>(verbo));
    respostas.push_back(static_cast<char>(opcao));
}

void TelnetPassivo::envia(std::string_view texto, std::string& destino) const {
    if (!ativo_) {
        destino.append(texto);
        return;
    }
    for (std::size_t inicio = 0; inicio < texto.size();) {
        const std::size_t iac = texto.find(static_cast<char>(kIac), inicio);
        if (iac == std::string_view::npos) {
            destino.append(texto.substr(inicio));
            return;
        }
        destino.append(texto.substr(inicio, iac + 1 - inicio));
        destino.push_back(static_cast<char>(kIac));
        inicio = iac + 1;
    }
}
