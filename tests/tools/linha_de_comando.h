#pragma once

// Reading a tool's command line in a test, as main() gets it: what the
// reader answered and printed, and the three checks the option tests of
// pdvterm and pdvcarga share (each option's field, each refusal's message,
// the help).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/opcoes.h"

namespace linhaDeComando {

/// A command line as main() gets it; getopt may reorder it.
class Argumentos {
public:
    explicit Argumentos(std::vector<std::string> textos) : textos_(std::move(textos)) {
        for (std::string& t : textos_) ponteiros_.push_back(t.data());
        ponteiros_.push_back(nullptr);
    }
    Argumentos(const Argumentos&) = delete;
    Argumentos& operator=(const Argumentos&) = delete;

    int argc() const { return static_cast<int>(textos_.size()); }
    char** argv() { return ponteiros_.data(); }

private:
    std::vector<std::string> textos_;
    std::vector<char*> ponteiros_;
};

/// What one reading of a command line came to.
struct Lido {
    std::optional<int> saida;
    std::string saidaPadrao;
    std::string erros;
};

template <typename Le>
Lido le(std::string programa, std::vector<std::string> argumentos, Le&& leitor) {
    argumentos.insert(argumentos.begin(), std::move(programa));
    Argumentos a(std::move(argumentos));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Lido r;
    r.saida = leitor(a.argc(), a.argv());
    r.saidaPadrao = testing::internal::GetCapturedStdout();
    r.erros = testing::internal::GetCapturedStderr();
    return r;
}

/// One option given alone, and the field it must set, as text.
template <typename O>
struct Guarda {
    std::vector<std::string> argumentos;
    std::function<std::string(const O&)> campo;
    std::string esperado;
};

/// A command line the tool must refuse, and what it must say.
struct Recusa {
    std::vector<std::string> argumentos;
    std::string erros;
};

template <typename O>
void confereGuardas(const std::vector<Guarda<O>>& casos,
                    const std::function<Lido(std::vector<std::string>, O&)>& leitor) {
    for (const Guarda<O>& c : casos) {
        SCOPED_TRACE(c.argumentos.front());
        O o;
        const Lido r = leitor(c.argumentos, o);
        EXPECT_EQ(r.saida, std::nullopt) << r.erros;
        EXPECT_EQ(r.erros, "");
        EXPECT_EQ(c.campo(o), c.esperado);
    }
}

template <typename O>
void confereRecusas(const std::vector<Recusa>& casos,
                    const std::function<Lido(std::vector<std::string>, O&)>& leitor) {
    for (const Recusa& c : casos) {
        SCOPED_TRACE(c.argumentos.front());
        O o;
        const Lido r = leitor(c.argumentos, o);
        EXPECT_EQ(r.saida, ferramentas::kSaidaUso);
        EXPECT_EQ(r.erros, c.erros);
        EXPECT_EQ(r.saidaPadrao, "");
    }
}

/// A command line with -h or --help: the help on standard output, from
/// `comeco` to `fim`, every line within a terminal's 80 columns, nothing on
/// standard error, and status 0.
template <typename O>
void confereAjuda(const std::vector<std::string>& argumentos, const std::string& comeco,
                  const std::string& fim,
                  const std::function<Lido(std::vector<std::string>, O&)>& leitor) {
    SCOPED_TRACE(comeco);
    O o;
    const Lido r = leitor(argumentos, o);
    EXPECT_EQ(r.saida, 0);
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.saidaPadrao.substr(0, comeco.size()), comeco);
    ASSERT_GE(r.saidaPadrao.size(), fim.size());
    EXPECT_EQ(r.saidaPadrao.substr(r.saidaPadrao.size() - fim.size()), fim);
    std::size_t inicio = 0;
    while (inicio < r.saidaPadrao.size()) {
        const std::size_t fimLinha = r.saidaPadrao.find('\n', inicio);
        const std::string linha = r.saidaPadrao.substr(
            inicio, fimLinha == std::string::npos ? std::string::npos : fimLinha - inicio);
        EXPECT_LE(linha.size(), 80u) << linha;
        if (fimLinha == std::string::npos) break;
        inicio = fimLinha + 1;
    }
}

}  // namespace linhaDeComando
