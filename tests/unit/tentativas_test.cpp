// The table of wrong operator codes per address: its schedule of waits, its
// bound, and what the schedule costs a guesser: every code from every slot
// at once takes more than a day of ticks, also for one who knows a code and
// logs in between the wrong ones, and who waits for codes to be forgiven.

#include "sale/tentativas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using transcricao::Host;
using Envios = std::vector<std::string>;

TEST(Tentativas, EsperaDobraAteOTeto) {
    const struct {
        std::uint32_t seguidos;
        std::int32_t espera;
    } casos[] = {
        {0, 0},   {1, 0},    {5, 0},    {6, 5},    {7, 10},   {8, 20},       {9, 40},
        {10, 80}, {11, 160}, {12, 320}, {13, 320}, {40, 320}, {100000, 320}, {4294967295u, 320},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TentativasOperador::esperaApos(c.seguidos), c.espera) << c.seguidos;
    }
}

TEST(Tentativas, ContaEsperaEGuardaOEnter) {
    TentativasOperador t;
    const auto nenhum = [](const std::string&) { return false; };
    for (std::uint32_t k = 1; k <= 5; ++k) {
        const TentativasOperador::Decisao d = t.errou("10.0.0.1", nenhum);
        EXPECT_EQ(d.erros, k);
        EXPECT_EQ(d.espera, 0);
        EXPECT_FALSE(d.registra);
        EXPECT_FALSE(t.esperando("10.0.0.1"));
    }
    t.guardaEnter("10.0.0.1");  // no wait: nothing to keep
    TentativasOperador::Decisao d = t.errou("10.0.0.1", nenhum);
    EXPECT_EQ(d.erros, 6u);
    EXPECT_EQ(d.espera, 5);
    EXPECT_TRUE(d.registra);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(t.tique().empty());
        EXPECT_EQ(t.esperaRestante("10.0.0.1"), 5 - k);
    }
    EXPECT_TRUE(t.tique().empty());  // over, and no Enter came
    EXPECT_FALSE(t.esperando("10.0.0.1"));

    d = t.errou("10.0.0.1", nenhum);
    EXPECT_EQ(d.espera, 10);
    EXPECT_FALSE(d.registra);  // within the minute of the first entry
    t.guardaEnter("10.0.0.1");
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(t.tique().empty());
    EXPECT_EQ(t.tique(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_TRUE(t.tique().empty());  // the Enter is given once

    // Other addresses count on their own; a right code keeps the count, and
    // answers the wrong codes once after a wait, for the log.
    t.errou("10.0.0.2", nenhum);
    EXPECT_EQ(t.acertou("10.0.0.1"), std::optional<std::uint32_t>(7));
    EXPECT_EQ(t.acertou("10.0.0.1"), std::nullopt);
    EXPECT_EQ(t.acertou("10.0.0.2"), std::nullopt);  // never waited
    EXPECT_EQ(t.contados("10.0.0.1"), 7u);
    EXPECT_EQ(t.contados("10.0.0.2"), 1u);
    EXPECT_EQ(t.tamanho(), 2u);
}

TEST(Tentativas, TabelaLimitadaNuncaEsqueceQuemTemSlot) {
    TentativasOperador t;
    // 32 addresses hold a slot and have guessed; ever new ones come and go,
    // four a tick, more than the table holds within five minutes.
    const auto ocupa = [](const std::string& e) { return e.rfind("10.0.0.", 0) == 0; };
    for (int k = 0; k < 32; ++k) {
        for (int v = 0; v < 6; ++v) t.errou("10.0.0." + std::to_string(k), ocupa);
    }
    const auto nome = [](int k) {
        return "10.1." + std::to_string(k / 250) + "." + std::to_string(k % 250);
    };
    for (int k = 0; k < 4000; ++k) {
        t.errou(nome(k), ocupa);
        EXPECT_LE(t.tamanho(), TentativasOperador::kMaxEnderecos);
        if (k % 4 == 3) t.tique();
    }
    EXPECT_EQ(t.tamanho(), 1024u);
    // 1000 ticks forgave three of their six wrong codes; none was dropped.
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(t.contados("10.0.0." + std::to_string(k)), 3u) << k;
    }
    // The newest 992 of the others are the ones kept.
    EXPECT_EQ(t.contados(nome(3999)), 1u);
    EXPECT_EQ(t.contados(nome(4000 - 992)), 1u);
    EXPECT_EQ(t.contados(nome(4000 - 993)), 0u);
    EXPECT_EQ(t.contados(nome(0)), 0u);
}

/// One guesser at the operator prompt: one address, trying the codes given
/// to it in order, each typed whole and dismissed with Enter at once.
struct Adivinho {
    int slot = 0;
    std::vector<int> codigos;
    std::size_t proximo = 0;
    bool naVez = true;  // the operator prompt is shown and may be typed into
};

std::string quatroDigitos(int codigo) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", codigo);
    return b;
}

TEST(Tentativas, TodosOsCodigosDe32EnderecosLevamMaisDeUmDia) {
    const Envios naoEncontrado = {
        "*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
    const Envios prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
    const Envios logado = {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "};

    Host h;
    // One operator, whose code the guessers reach last.
    std::ofstream(h.diretorio / "usuario.txt", std::ios::binary | std::ios::trunc)
        << "09999 GERENTE\r\n";
    // Every slot taken by a guesser; guesser k tries k, k + 32, k + 64, ...
    std::vector<Adivinho> adivinhos(32);
    for (int k = 0; k < 32; ++k) {
        Adivinho& a = adivinhos[static_cast<std::size_t>(k)];
        a.slot = h.conecta("127.0.0." + std::to_string(k + 2));
        h.sockets.tomaEnviados(a.slot);
        for (int c = k; c < 10000; c += 32) a.codigos.push_back(c);
    }

    // The ticks of each connection's log entries, every one of them checked
    // to be a whole entry of its connection with the number -2.
    std::map<std::string, std::vector<std::int64_t>> entradas;
    std::size_t vistos = 0;
    std::int64_t tiques = 0;
    const auto confereLog = [&] {
        const std::string marca = "\r\nERRO\r\nConex\xE3o: ";
        for (; vistos < h.janela.anexos.size(); ++vistos) {
            const std::string& a = h.janela.anexos[vistos];
            ASSERT_EQ(a.rfind(marca, 0), 0u) << a;
            const std::size_t fim = a.find('\r', marca.size());
            const std::string conexao = a.substr(marca.size(), fim - marca.size());
            const std::string numero = "\r\nCodigo: -2\r\nDercri\xE7\xE3o: ";
            EXPECT_EQ(a.substr(fim, numero.size()), numero) << a;
            entradas[conexao].push_back(tiques);
        }
    };

    int tentados = 0;
    int tentadosEm90 = 0;
    int largados = 0;
    std::int64_t tiqueDoUltimo = -1;
    bool entrou = false;
    while (tentados < 10000 && tiques < 200000) {
        for (Adivinho& a : adivinhos) {
            while (a.naVez && a.proximo < a.codigos.size()) {
                const int codigo = a.codigos[a.proximo++];
                const Envios resposta = h.recebe(a.slot, quatroDigitos(codigo));
                if (resposta.empty()) {
                    // The pool of every address's codes is empty: the keys
                    // are dropped, the code typed again at the next tick.
                    --a.proximo;
                    ++largados;
                    break;
                }
                ++tentados;
                tiqueDoUltimo = tiques;
                confereLog();
                if (codigo == 9999) {
                    // The right code, after the wait: in at once.
                    EXPECT_EQ(resposta, logado);
                    entrou = true;
                    a.naVez = false;
                    break;
                }
                ASSERT_EQ(resposta, naoEncontrado) << "code " << codigo;
                const Envios enter = h.recebe(a.slot, "\r");
                if (enter.empty()) {
                    a.naVez = false;  // held back: the prompt comes with a tick
                } else {
                    ASSERT_EQ(enter, prompt) << "code " << codigo;
                }
            }
        }
        if (tentados == 10000) break;
        if (tiques == 90) tentadosEm90 = tentados;
        h.tique();
        ++tiques;
        for (Adivinho& a : adivinhos) {
            const Envios envios = h.sockets.tomaEnviados(a.slot);
            if (envios.empty()) continue;
            ASSERT_EQ(envios, prompt) << "slot " << a.slot << " at tick " << tiques;
            a.naVez = true;
        }
    }
    ASSERT_EQ(tentados, 10000);
    EXPECT_TRUE(entrou);
    EXPECT_GT(largados, 0);

    // None of them has logged in since Inicia: after the pool's 60 codes,
    // one code every 10 ticks for all of them together, (10,000 - 60) x 10 =
    // 99,400 ticks, and more, since at times a code comes back to the pool
    // while every one of them waits for its own count. A tick is a second.
    EXPECT_EQ(tiqueDoUltimo, 106140);
    EXPECT_GE(tiqueDoUltimo, 24 * 60 * 60);
    // In the first minute and a half, the pool's 60 and one every 10 ticks.
    EXPECT_EQ(tentadosEm90, 60 + 9);

    // The log: never two entries within a minute, from one connection or
    // from many, but for the login with 9999 at the end.
    std::vector<std::int64_t> todas;
    for (const auto& [conexao, quando] : entradas) {
        todas.insert(todas.end(), quando.begin(), quando.end());
    }
    std::sort(todas.begin(), todas.end());
    ASSERT_GE(todas.size(), 2u);
    for (std::size_t k = 1; k + 1 < todas.size(); ++k) EXPECT_GE(todas[k] - todas[k - 1], 60);
    EXPECT_LE(todas.size(), static_cast<std::size_t>(tiqueDoUltimo / 60 + 2));
}

/// How a guesser who knows the rules spends its time: it types a code as
/// soon as the prompt is back until the count held against its address
/// reaches `alto`; then it sits at the operator prompt until forgiveness has
/// brought the count down to `baixo`. Its last code it types at once.
struct Estrategia {
    const char* nome;
    std::uint32_t alto;
    std::uint32_t baixo;
    std::int64_t tiqueDoUltimo;  // when the last of the 10,000 codes is typed
};

/// A guesser who also knows one operator's code and logs in with it after
/// every wrong code, then logs out with ESC.
struct AdivinhoQueSabeUm {
    int slot = 0;
    std::string endereco;
    std::vector<int> codigos;
    std::size_t proximo = 0;
    bool naVez = true;        // the operator prompt is shown and may be typed into
    bool entra = false;       // a wrong code was answered: log in before the next
    bool pausa = false;       // waiting for forgiveness
    bool retido = false;      // has waited since its count was last at 0 and its last login
    std::uint32_t erros = 0;  // wrong codes since its count was last at 0
    std::int64_t ultimaEntrada = -1000;
};

/// The two log entries of a guesser, as literal bytes: its wrong codes
/// (without the duration at the end) and its login after a wait.
std::string inicioDaEntrada(int slot, std::uint32_t erros, const std::string& endereco) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(slot) +
           "\r\nCodigo: -2\r\nDercri\xE7\xE3o: " + std::to_string(erros) +
           " c\xF3"
           "digos de operador errados seguidos vieram do endere\xE7o " +
           endereco + ": o terminal agora espera ";
}
std::string entradaDoLogin(int slot, std::uint32_t erros, const std::string& endereco) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(slot) +
           "\r\nCodigo: -2\r\nDercri\xE7\xE3o: O endere\xE7o " + endereco +
           " acertou um c\xF3"
           "digo de operador depois de " +
           std::to_string(erros) +
           " c\xF3"
           "digos errados: o terminal entrou, mas o c\xF3"
           "digo pode ter sido adivinhado (se ningu\xE9m naquele terminal errou tantas vezes, "
           "troque os c\xF3"
           "digos de operador)";
}

TEST(Tentativas, QuemSabeUmCodigoLevaMaisDeUmDiaParaTodosDe32Enderecos) {
    // The count only falls at a forgiveness, so waiting pays only up to the
    // next one: the fastest way is to keep the count at 11 (a wait of 160
    // ticks, under the 300 of a forgiveness) and type one code right after
    // each forgiveness. A search over every moment a guesser could choose,
    // done apart, finds none faster than that one's 90,615 ticks.
    const Estrategia estrategias[] = {
        {"as fast as the host lets it", 0xFFFFFFFFu, 0, 5 + 10 + 20 + 40 + 80 + 160 + 301 * 320},
        {"the count kept at 11, a code at each forgiveness", 11, 10, 155 + 301 * 300 + 160},
        // Five codes, then one at each forgiveness: held back (and logged)
        // only by its very last code.
        {"the count kept at 5", 5, 4, std::int64_t{307} * 300},
        {"up to 11, then all forgiven", 11, 0, 96740},
    };
    const Envios naoEncontrado = {
        "*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
    const Envios prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
    const Envios logado = {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "};

    for (const Estrategia& e : estrategias) {
        SCOPED_TRACE(e.nome);
        Host h;
        // The code the guessers know, and one they reach last.
        std::ofstream(h.diretorio / "usuario.txt", std::ios::binary | std::ios::trunc)
            << "01234 CAIXA UM\r\n09999 GERENTE\r\n";
        // Every slot taken by a guesser; the 9,999 other codes dealt in turn,
        // 313 to each of the first 15, 9999 the last of the 15th.
        std::vector<AdivinhoQueSabeUm> adivinhos(32);
        for (int k = 0; k < 32; ++k) {
            AdivinhoQueSabeUm& a = adivinhos[static_cast<std::size_t>(k)];
            a.endereco = "127.0.0." + std::to_string(k + 2);
            // Logged in first, as a peer who knows a code does: its address
            // is then the first to log in on its slot, one the shop knows,
            // which waits only for its own count.
            a.slot = h.logado(a.endereco);
            EXPECT_EQ(h.recebe(a.slot, "\x1b"), prompt);
        }
        for (int c = 0, i = 0; c < 10000; ++c) {
            if (c == 1234) continue;
            adivinhos[static_cast<std::size_t>(i++ % 32)].codigos.push_back(c);
        }
        const TentativasOperador& t = h.nucleo.guarda.tentativas();

        std::int64_t tiques = 0;
        std::int64_t tiqueDoUltimo = -1;
        int tentados = 1;  // 1234, known
        std::size_t logins = 0;
        std::size_t entradasDoLogin = 0;
        bool achou = false;
        const auto entra = [&](AdivinhoQueSabeUm& a) {
            EXPECT_EQ(h.recebe(a.slot, "1234"), logado);
            const std::vector<std::string> anexos = h.tomaAnexos();
            if (a.retido) {
                EXPECT_EQ(anexos,
                          std::vector<std::string>{entradaDoLogin(a.slot, a.erros, a.endereco)});
                ++entradasDoLogin;
            } else {
                EXPECT_TRUE(anexos.empty()) << anexos.front();
            }
            a.retido = false;
            EXPECT_EQ(h.recebe(a.slot, "\x1b"), prompt);
            ++logins;
        };
        while (tentados < 10000 && tiques < 200000) {
            for (AdivinhoQueSabeUm& a : adivinhos) {
                while (a.naVez) {
                    if (a.entra) {
                        a.entra = false;
                        entra(a);
                    }
                    const std::size_t restam = a.codigos.size() - a.proximo;
                    if (restam == 0) break;
                    if (t.contados(a.endereco) >= e.alto) a.pausa = true;
                    if (a.pausa && t.contados(a.endereco) <= e.baixo) a.pausa = false;
                    if (a.pausa && restam > 1) break;

                    const int codigo = a.codigos[a.proximo++];
                    const Envios resposta = h.recebe(a.slot, quatroDigitos(codigo));
                    ++tentados;
                    tiqueDoUltimo = tiques;
                    if (codigo == 9999) {
                        // Found: in at once. The login with 1234 just before
                        // has told the log of the last wait already.
                        EXPECT_EQ(resposta, logado);
                        EXPECT_TRUE(h.tomaAnexos().empty());
                        achou = true;
                        a.naVez = false;
                        break;
                    }
                    ASSERT_EQ(resposta, naoEncontrado) << "code " << codigo;
                    ++a.erros;
                    a.entra = true;
                    // An entry of wrong codes: for this address, with all of
                    // them, never two within a minute.
                    for (const std::string& anexo : h.tomaAnexos()) {
                        const std::string inicio = inicioDaEntrada(a.slot, a.erros, a.endereco);
                        EXPECT_EQ(anexo.substr(0, inicio.size()), inicio);
                        EXPECT_GE(tiques - a.ultimaEntrada, 60);
                        a.ultimaEntrada = tiques;
                    }
                    const Envios enter = h.recebe(a.slot, "\r");
                    if (enter.empty()) {
                        a.naVez = false;  // held back: the prompt comes with a tick
                        a.retido = true;
                    } else {
                        ASSERT_EQ(enter, prompt) << "code " << codigo;
                    }
                }
            }
            if (tentados == 10000) break;
            h.tique();
            ++tiques;
            EXPECT_TRUE(h.tomaAnexos().empty());  // a tick logs nothing
            for (AdivinhoQueSabeUm& a : adivinhos) {
                if (t.contados(a.endereco) == 0) {
                    // Forgiven everything: the address starts afresh.
                    a.erros = 0;
                    a.retido = false;
                }
                const Envios envios = h.sockets.tomaEnviados(a.slot);
                if (envios.empty()) continue;
                ASSERT_EQ(envios, prompt) << "slot " << a.slot << " at tick " << tiques;
                a.naVez = true;
            }
        }
        ASSERT_EQ(tentados, 10000);
        EXPECT_TRUE(achou);
        EXPECT_GT(entradasDoLogin, 0u);
        EXPECT_GT(logins, 9000u);
        // A tick is a second: 24 hours and more.
        EXPECT_EQ(tiqueDoUltimo, e.tiqueDoUltimo);
        EXPECT_GE(tiqueDoUltimo, 24 * 60 * 60);
    }
}

/// Many addresses guessing at once, on the tick clock: `desconhecidos`
/// addresses that never log in, each typing a code whenever it is not held
/// back, taking turns; and `conhecidos` that each logged in first on a slot
/// of their own (a peer who knows a code), typing as fast as their own count
/// allows. Answers the tick of the 10,000th code and the codes answered in
/// the first minute; checks the log's entries and the table's bound.
struct Ataque {
    std::int64_t tiqueDoUltimo = -1;
    int noPrimeiroMinuto = 0;
};

std::string enderecoNumero(int k) {
    return "10." + std::to_string(k / 65536) + "." + std::to_string(k / 256 % 256) + "." +
           std::to_string(k % 256);
}

Ataque ataca(int conhecidos, int desconhecidos) {
    TentativasOperador t;
    const auto nenhum = [](const std::string&) { return false; };
    std::vector<std::string> sabem;
    for (int k = 0; k < conhecidos; ++k) {
        sabem.push_back("127.0.1." + std::to_string(k + 1));
        t.entrou(sabem.back(), k + 1);
    }
    Ataque a;
    int tentados = 0;
    int proximo = 0;
    std::int64_t tiques = 0;
    std::int64_t ultimaEntrada = -1000;
    const auto conta = [&](const std::string& endereco) {
        const TentativasOperador::Decisao d = t.errou(endereco, nenhum);
        ++tentados;
        a.tiqueDoUltimo = tiques;
        if (d.registra && !t.conhecido(endereco)) {
            // Wrong codes from addresses not known: one entry a minute.
            EXPECT_GE(tiques - ultimaEntrada, 60) << "tick " << tiques;
            ultimaEntrada = tiques;
        }
    };
    while (tentados < 10000 && tiques < 400000) {
        for (const std::string& e : sabem) {
            while (tentados < 10000 && !t.esperando(e)) conta(e);
        }
        // The addresses not known, in turn, while the pool lets them.
        for (int vistos = 0; tentados < 10000 && vistos < desconhecidos && !t.conjuntoVazio();) {
            const std::string e = enderecoNumero(proximo);
            proximo = (proximo + 1) % desconhecidos;
            if (t.esperando(e)) {
                ++vistos;
                continue;
            }
            vistos = 0;
            conta(e);
        }
        EXPECT_LE(t.tamanho(), TentativasOperador::kMaxEnderecos);
        if (tiques == 59) a.noPrimeiroMinuto = tentados;
        t.tique();
        ++tiques;
    }
    EXPECT_EQ(tentados, 10000);
    return a;
}

TEST(Tentativas, TodosOsCodigosLevamMaisDeUmDiaComQualquerNumeroDeEnderecos) {
    const struct {
        int conhecidos;
        int desconhecidos;
        std::int64_t tiqueDoUltimo;
        int noPrimeiroMinuto;
    } casos[] = {
        // The pool alone: its 60, then one code every 10 ticks, (10,000 -
        // 60) x 10 ticks, and 65 codes in the first minute.
        {0, 32, 99400, 65},
        {0, 1000, 99400, 65},
        {0, 100000, 99400, 65},
        // 32 addresses that know a code and logged in first go at their own
        // pace, 5 + 10 + ... + 301 x 320 ticks for 313 codes (9 each in the
        // first minute); their codes are taken from the pool too, faster
        // than it fills, so the others get none at all.
        {32, 0, 96635, 32 * 9},
        {32, 1000, 96635, 32 * 9},
        {32, 100000, 96635, 32 * 9},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.conhecidos) + " known, " + std::to_string(c.desconhecidos) +
                     " others");
        const Ataque a = ataca(c.conhecidos, c.desconhecidos);
        EXPECT_EQ(a.tiqueDoUltimo, c.tiqueDoUltimo);
        // A tick is a second: 24 hours and more, whatever the number of
        // addresses.
        EXPECT_GE(a.tiqueDoUltimo, 24 * 60 * 60);
        EXPECT_EQ(a.noPrimeiroMinuto, c.noPrimeiroMinuto);
    }
}

TEST(Tentativas, MilEnderecosNovosTemUmaCentenaDeCodigosNoPrimeiroMinuto) {
    // Each has its five free codes of its own, 5,000 in all; the pool lets
    // through its 60 and one every 10 ticks.
    const Ataque a = ataca(0, 1000);
    EXPECT_LE(a.noPrimeiroMinuto, 100);
    EXPECT_EQ(a.noPrimeiroMinuto, 60 + 5);
}

TEST(Tentativas, SoOPrimeiroAEntrarEmCadaSlotDesdeIniciaEConhecido) {
    TentativasOperador t;
    const struct {
        const char* endereco;
        int slot;
        bool conhecido;  // after this login
    } passos[] = {
        {"10.0.0.1", 1, true},
        {"10.0.0.2", 1, false},   // slot 1 has its first already: an alias gets nothing
        {"10.0.0.1", 2, true},    // known once, not for a second slot
        {"10.0.0.3", 2, true},    // so slot 2 still takes its first
        {"10.0.0.4", 0, false},   // no slot
        {"10.0.0.4", 33, false},  // no slot
        {"10.0.0.4", 32, true},
    };
    for (const auto& p : passos) {
        t.entrou(p.endereco, p.slot);
        EXPECT_EQ(t.conhecido(p.endereco), p.conhecido) << p.endereco << " on " << p.slot;
    }
    EXPECT_FALSE(t.conhecido(""));
    t.inicia();
    for (const char* e : {"10.0.0.1", "10.0.0.3", "10.0.0.4"}) EXPECT_FALSE(t.conhecido(e)) << e;
    t.entrou("10.0.0.2", 1);
    EXPECT_TRUE(t.conhecido("10.0.0.2"));
}

TEST(Tentativas, ConjuntoVazioSeguraSoQuemNaoEConhecido) {
    TentativasOperador t;
    const auto nenhum = [](const std::string&) { return false; };
    t.entrou("10.0.0.1", 1);
    for (int k = 0; k < 60; ++k) t.errou(enderecoNumero(1000 + k), nenhum);
    EXPECT_TRUE(t.conjuntoVazio());
    EXPECT_EQ(t.esperaDoConjunto(), 10);
    EXPECT_TRUE(t.esperando("10.9.9.9"));  // never seen
    EXPECT_TRUE(t.esperando(enderecoNumero(1000)));
    EXPECT_FALSE(t.esperando("10.0.0.1"));  // known: its own count only
    // A known address's wrong codes are taken from the pool too, below 0.
    const TentativasOperador::Decisao d = t.errou("10.0.0.1", nenhum);
    EXPECT_EQ(d.espera, 0);
    EXPECT_EQ(t.esperaDoConjunto(), 20);
    // An Enter kept during the pool's wait comes back when it ends.
    t.guardaEnter(enderecoNumero(1000));
    for (int k = 1; k < 20; ++k) EXPECT_TRUE(t.tique().empty()) << k;
    EXPECT_EQ(t.tique(), std::vector<std::string>{enderecoNumero(1000)});
    EXPECT_FALSE(t.conjuntoVazio());
    EXPECT_FALSE(t.esperando("10.9.9.9"));
}

}  // namespace
