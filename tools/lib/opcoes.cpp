/*
 * Builds getopt_long's tables from a list of options and passes each value found to that option's
 * handler. The handlers made here write straight into the caller's variables, so those must
 * outlive them. Reading stops at the first refusal, and what earlier options stored stays stored.
 */
#include "tools/lib/opcoes.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace ferramentas {

namespace {

/// getopt_long's value for a long option: past every byte a short option is.
constexpr int kPrimeiraLonga = 256;

}  // namespace

bool leNumero(const char* s, long& v) {
    char* fim = nullptr;
    errno = 0;
    v = std::strtol(s, &fim, 10);
    // Refuses, in turn, a number too big for long, text without digits, anything after the digits
    // as in "12x", and a negative number. v has been written by then even when the answer is
    // false.
    return errno == 0 && fim != s && *fim == '\0' && v >= 0;
}

TrataValor guardaTexto(std::string& destino) {
    return [&destino](const char* v) {
        destino = v;
        return true;
    };
}

TrataValor guardaNumero(long& destino) {
    return [&destino](const char* v) { return leNumero(v, destino); };
}

TrataValor liga(bool& destino) {
    return [&destino](const char*) {
        destino = true;
        return true;
    };
}

std::optional<int> leLinhaDeComando(int argc, char** argv, const LinhaDeComando& linha) {
    const std::string programa(linha.programa);
    std::vector<option> longas;
    std::string curtas;
    for (std::size_t k = 0; k < linha.opcoes.size(); ++k) {
        const Opcao& o = linha.opcoes[k];
        longas.push_back({o.nome, o.comValor ? required_argument : no_argument, nullptr,
                          kPrimeiraLonga + static_cast<int>(k)});
        if (o.curta != 0) {
            curtas += o.curta;
            if (o.comValor) curtas += ':';
        }
    }
    longas.push_back({"help", no_argument, nullptr, 'h'});
    longas.push_back({nullptr, 0, nullptr, 0});
    curtas += 'h';

    // glibc takes 0, unlike 1, as the order to drop its saved scan state as well.
    optind = 0;  // from the start, also when called again
    int c;
    while ((c = getopt_long(argc, argv, curtas.c_str(), longas.data(), nullptr)) != -1) {
        if (c == 'h') {
            std::cout << linha.ajuda;
            return 0;
        }
        const Opcao* o = nullptr;
        if (c >= kPrimeiraLonga) {
            o = &linha.opcoes[static_cast<std::size_t>(c - kPrimeiraLonga)];
        } else if (c != '?') {
            for (const Opcao& x : linha.opcoes) {
                if (x.curta == c) o = &x;
            }
        }
        // getopt has told of an unknown option or a missing value itself.
        if (o == nullptr) {
            std::cerr << "Try '" << programa << " --help'.\n";
            return kSaidaUso;
        }
        if (!o->trata(optarg)) {
            std::cerr << programa << ": " << linha.valorRecusado(*o, optarg) << "\n"
                      << "Try '" << programa << " --help'.\n";
            return kSaidaUso;
        }
    }
    // glibc's getopt_long normally moves arguments that are no options to the end, where optind
    // now points.
    if (optind < argc) {
        std::cerr << programa << ": unexpected argument \"" << argv[optind] << "\"\n";
        return kSaidaUso;
    }
    return std::nullopt;
}

}  // namespace ferramentas
