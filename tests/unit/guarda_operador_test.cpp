// Transcripts of wrong operator codes at a terminal: the first five answered
// as they always were, then each one holding its address back before the
// operator prompt comes back; keys dropped meanwhile, the count kept across
// reconnections and right codes and forgiven with time, the log told (of a
// login after a wait too), and nobody else slowed down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using transcricao::confere;
using transcricao::Host;
using transcricao::Passo;
using transcricao::registroLog;
using Envios = std::vector<std::string>;

const Envios kNaoEncontrado = {
    "*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
const Envios kPromptOperador = {"\x1b[H\x1b[J", "OPERADOR: "};
const Envios kLogado = {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "};

/// The log entry of connection n whose address `endereco` has typed
/// `seguidos` wrong codes in a row and now waits `espera`.
std::string entrada(int n, const std::string& seguidos, const std::string& endereco,
                    const std::string& espera) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(n) +
           "\r\nCodigo: -2\r\nDercri\xE7\xE3o: " + seguidos +
           " c\xF3"
           "digos de operador errados seguidos vieram do endere\xE7o " +
           endereco + ": o terminal agora espera " + espera +
           " entre uma tentativa e outra (algu\xE9m pode estar tentando adivinhar um c\xF3"
           "digo)";
}

/// The log entry of connection n whose address `endereco`, held back, logs
/// in after `erros` wrong codes.
std::string acerto(int n, const std::string& erros, const std::string& endereco) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(n) +
           "\r\nCodigo: -2\r\nDercri\xE7\xE3o: O endere\xE7o " + endereco +
           " acertou um c\xF3"
           "digo de operador depois de " +
           erros +
           " c\xF3"
           "digos errados: o terminal entrou, mas o c\xF3"
           "digo pode ter sido adivinhado (se ningu\xE9m naquele terminal errou tantas vezes, "
           "troque os c\xF3"
           "digos de operador)";
}

/// Five wrong codes on connection n, each answered and dismissed with Enter
/// at once, as always.
void cincoErrados(Host& h, int n) {
    for (const char* codigo : {"9999", "0000", "4321", "0001", "1235"}) {
        SCOPED_TRACE(codigo);
        confere(h, n, {{codigo, kNaoEncontrado}, {"\r", kPromptOperador}});
    }
}

/// `n` ticks; answers the sends on connection `slot` during them, each tick's
/// sends after the previous ones.
Envios tiques(Host& h, int slot, int n) {
    Envios envios;
    for (int k = 0; k < n; ++k) {
        h.tique();
        for (std::string& e : h.sockets.tomaEnviados(slot)) envios.push_back(std::move(e));
    }
    return envios;
}

TEST(Retencao, CincoPrimeirosCodigosErradosComoSempre) {
    Host h;
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);
    h.sockets.tomaEnviados(1);
    // Codes of four digits and shorter ones, each with the bytes it has always
    // had and nothing in the log.
    confere(h, 1,
            {
                {"9999", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"55\r", {"*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"}},
                {"1", {"*"}},
                {"2", {"*", "\x1b[H\x1b[J", "OPERADOR: "}},
                {"0000", kNaoEncontrado},
                {"5", {}},
                {"\r", {"\x1b[H\x1b[J", "OPERADOR: "}},
                {"4321\r0001",
                 {"*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO",
                  "\x1b[H\x1b[J", "OPERADOR: ", "*", "*", "*"}},
                {"\r", {"\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"}},
                {"\r", kPromptOperador},
            });
    EXPECT_EQ(h.nucleo.guarda.tentativas().contados("127.0.0.2"), 5u);
    EXPECT_FALSE(h.nucleo.guarda.tentativas().esperando("127.0.0.2"));
    EXPECT_TRUE(tiques(h, 1, 400).empty());
}

TEST(Retencao, PrimeiroCodigoRetidoEsperaCincoTiques) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    cincoErrados(h, 1);
    // The sixth: the same screen, one entry in the log; then nothing is taken,
    // nothing echoed, until the fifth tick brings the prompt back for the Enter
    // that came meanwhile.
    confere(h, 1,
            {
                {"5555", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}},
                {"\r", {}},
                {"1234", {}},
                {"\x1b\x1b\x08", {}},
                {"\r", {}},
            });
    EXPECT_TRUE(tiques(h, 1, 4).empty());
    EXPECT_EQ(tiques(h, 1, 1), kPromptOperador);
    EXPECT_TRUE(h.tomaAnexos().empty());
    // A right code after the wait logs in at once, and the log says so; the
    // count stays.
    confere(h, 1, {{"1234", kLogado, {acerto(1, "6", "127.0.0.2")}}});
    EXPECT_EQ(h.nucleo.guarda.tentativas().contados("127.0.0.2"), 6u);
    EXPECT_EQ(h.nucleo.guarda.tentativas().tamanho(), 1u);
}

struct CasoFimDaEspera {
    const char* nome;
    std::string codigo;          // the sixth wrong code
    Envios resposta;             // what it gets
    std::vector<Passo> durante;  // blocks during the wait
    Envios fim;                  // what the tick that ends the wait sends
    std::vector<Passo> depois;   // blocks after it
};

TEST(Retencao, FimDaEspera) {
    const Envios naoEncontradoCurto = {"*",        "*",           "\x1b[H\x1b[J",
                                       "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
    const CasoFimDaEspera casos[] = {
        {"Enter during the wait: the prompt comes with the tick",
         "5555",
         kNaoEncontrado,
         {{"7\r", {}}},
         kPromptOperador,
         {{"1234", kLogado, {acerto(1, "6", "127.0.0.3")}}}},
        {"no Enter during the wait: the next Enter brings the prompt",
         "5555",
         kNaoEncontrado,
         {{"7", {}}, {"\x1b", {}}},
         {},
         {{"5", {}},
          {"\r", kPromptOperador},
          {"12\r", {"*", "*", "\x1b[H\x1b[J", "PRODUTO: "}, {acerto(1, "6", "127.0.0.3")}}}},
        {"Enter before the last key of the wait: still kept",
         "5555",
         kNaoEncontrado,
         {{"\r", {}}, {"9", {}}, {"\x1b", {}}},
         kPromptOperador,
         {{"0012", kLogado, {acerto(1, "6", "127.0.0.3")}}}},
        {"a short code: after the wait digits fill the old field as always",
         "55\r",
         naoEncontradoCurto,
         {{"12", {}}},
         {},
         {{"1", {"*"}}, {"2", {"*", "\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"ESC after the wait erases and abandons as always",
         "55\r",
         naoEncontradoCurto,
         {},
         {},
         {{"\x1b", {"\x08 \x08", "\x08 \x08"}}, {"\x1b", kPromptOperador}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Host h;
        h.conecta("127.0.0.3");
        h.sockets.tomaEnviados(1);
        cincoErrados(h, 1);
        confere(h, 1, {{c.codigo, c.resposta, {entrada(1, "6", "127.0.0.3", "5 segundos")}}});
        confere(h, 1, c.durante);
        EXPECT_TRUE(tiques(h, 1, 4).empty());
        EXPECT_EQ(tiques(h, 1, 1), c.fim);
        EXPECT_TRUE(tiques(h, 1, 10).empty());
        confere(h, 1, c.depois);
    }
}

TEST(Retencao, DoisErradosEDepoisOCertoEntraNaHora) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    confere(h, 1,
            {
                {"1243", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"2134", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"1234", kLogado},  // never held back: nothing logged
                {"\x1b", kPromptOperador},
            });
    // Logged out: the two wrong codes still count, so the sixth comes three
    // codes later.
    EXPECT_EQ(h.nucleo.guarda.tentativas().contados("127.0.0.2"), 2u);
    confere(h, 1,
            {
                {"4321", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"0001", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"1235", kNaoEncontrado},
                {"\r", kPromptOperador},
                {"9876", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}},
            });
}

TEST(Retencao, CodigoCertoNaoDevolveOsCincoLivres) {
    // Five wrong codes, a login with a right one, ESC: the sixth wrong code
    // still waits, and so do the ones after it, login or not.
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    cincoErrados(h, 1);
    confere(h, 1,
            {{"1234", kLogado},
             {"\x1b", kPromptOperador},
             {"5555", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}},
             {"\r", {}}});
    EXPECT_EQ(tiques(h, 1, 5), kPromptOperador);
    confere(h, 1,
            {{"1234", kLogado, {acerto(1, "6", "127.0.0.2")}},
             {"\x1b", kPromptOperador},
             {"5556", kNaoEncontrado},
             {"\r", {}}});
    EXPECT_TRUE(tiques(h, 1, 9).empty());
    EXPECT_EQ(tiques(h, 1, 1), kPromptOperador);
}

TEST(Retencao, LoginDepoisDeEsperarVaiAoLogUmaVezPorEspera) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    cincoErrados(h, 1);
    confere(h, 1,
            {{"5555", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}}, {"\r", {}}});
    EXPECT_EQ(tiques(h, 1, 5), kPromptOperador);
    // The first login after the wait: one entry, and no code in it. Logging
    // out and in again without a wait in between adds none.
    confere(h, 1,
            {
                {"1234", kLogado, {acerto(1, "6", "127.0.0.2")}},
                {"\x1b", kPromptOperador},
                {"0012", kLogado},
                {"\x1b", kPromptOperador},
                {"1234", kLogado},
                {"\x1b", kPromptOperador},
                // The count is kept: the next wrong code waits again (the
                // minute of the entries is not over) ...
                {"7777", kNaoEncontrado},
                {"\r", {}},
            });
    EXPECT_EQ(tiques(h, 1, 10), kPromptOperador);
    // ... and the login after that wait is told again, with every wrong code.
    confere(h, 1,
            {{"12\r", {"*", "*", "\x1b[H\x1b[J", "PRODUTO: "}, {acerto(1, "7", "127.0.0.2")}}});
    EXPECT_EQ(h.nucleo.guarda.tentativas().contados("127.0.0.2"), 7u);
}

TEST(Retencao, ErradosPerdoadosUmACadaCincoMinutosSemErro) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    const auto contados = [&h] { return h.nucleo.guarda.tentativas().contados("127.0.0.2"); };
    cincoErrados(h, 1);
    EXPECT_TRUE(tiques(h, 1, 299).empty());
    EXPECT_EQ(contados(), 5u);
    EXPECT_TRUE(tiques(h, 1, 1).empty());
    EXPECT_EQ(contados(), 4u);  // five minutes without a wrong code forgive one
    // So one more is free; it starts the five minutes again.
    confere(h, 1, {{"4444", kNaoEncontrado}, {"\r", kPromptOperador}});
    EXPECT_TRUE(tiques(h, 1, 299).empty());
    EXPECT_EQ(contados(), 5u);
    // A right code neither forgives nor starts them again.
    confere(h, 1, {{"1234", kLogado}, {"\x1b", kPromptOperador}});
    EXPECT_TRUE(tiques(h, 1, 1).empty());
    EXPECT_EQ(contados(), 4u);

    // Held back: the count is 6, the entry gives all 8 wrong codes since the
    // count was last at 0. Then forgiven everything: the address is
    // forgotten, and a login then is not told (nothing is held against it).
    confere(h, 1,
            {{"4444", kNaoEncontrado},
             {"\r", kPromptOperador},
             {"4445", kNaoEncontrado, {entrada(1, "8", "127.0.0.2", "5 segundos")}},
             {"\r", {}}});
    EXPECT_EQ(tiques(h, 1, 5), kPromptOperador);
    EXPECT_TRUE(tiques(h, 1, 6 * 300 - 5 - 1).empty());
    EXPECT_EQ(contados(), 1u);
    EXPECT_EQ(h.nucleo.guarda.tentativas().tamanho(), 1u);
    EXPECT_TRUE(tiques(h, 1, 1).empty());
    EXPECT_EQ(h.nucleo.guarda.tentativas().tamanho(), 0u);
    confere(h, 1, {{"1234", kLogado}, {"\x1b", kPromptOperador}});
    // Afresh: five free codes, and the sixth's entry counts from there.
    cincoErrados(h, 1);
    confere(h, 1, {{"5555", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}}});
}

/// One login of a counter: `errados` wrong codes (each with its Enter), the
/// right code, and ESC at the product prompt to log out.
struct Login {
    int minuto;   // minutes since the shift began
    int errados;  // wrong codes before the right one
};

TEST(Retencao, UmDiaDeBalcaoComErrosDeDigitacaoNuncaEspera) {
    // Mistyping twice and logging in, and again four minutes later; then a
    // ten-hour day with a login every ten minutes or so and a mistype or two
    // at many of them, and a bad moment: five in a row after a quiet hour.
    std::vector<Login> dia = {{0, 2}, {4, 2}};
    const int erros[] = {1, 2, 0, 1, 2, 1, 0, 2, 2, 0, 1};
    int minuto = 14;
    for (std::size_t k = 0; minuto < 600; ++k) {
        dia.push_back({minuto, k == 25 ? 5 : erros[k % std::size(erros)]});
        minuto += k == 24 ? 60 : 10 + static_cast<int>(k % 3);
    }
    const std::vector<std::string> codigos = {"1243", "2134", "1324", "4321", "0000"};

    Host h;
    const int n = h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(n);
    int agora = 0;
    int errados = 0;
    for (const Login& l : dia) {
        SCOPED_TRACE("login at minute " + std::to_string(l.minuto));
        ASSERT_LE(agora, l.minuto * 60);
        EXPECT_TRUE(tiques(h, n, l.minuto * 60 - agora).empty());
        agora = l.minuto * 60;
        for (int e = 0; e < l.errados; ++e) {
            confere(
                h, n,
                {{codigos[static_cast<std::size_t>(e)], kNaoEncontrado}, {"\r", kPromptOperador}});
            ++errados;
        }
        confere(h, n, {{"1234", kLogado}, {"\x1b", kPromptOperador}});
    }
    EXPECT_EQ(dia.size(), 51u);  // 51 logins, 62 wrong codes among them
    EXPECT_EQ(errados, 62);
    EXPECT_TRUE(h.tomaAnexos().empty());
}

/// The entry of connection n when the wrong codes of many addresses have
/// emptied the pool: `erros` of them, the last from `endereco`, and the wait
/// `espera` of the addresses that have not logged in.
std::string entradaDeMuitos(int n, const std::string& erros, const std::string& endereco,
                            const std::string& espera) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(n) +
           "\r\nCodigo: -2\r\nDercri\xE7\xE3o: " + erros +
           " c\xF3"
           "digos de operador errados vieram de terminais que n\xE3o entraram desde Inicia (o "
           "\xFAltimo do endere\xE7o " +
           endereco + "): esses terminais agora esperam " + espera +
           " entre um c\xF3"
           "digo e outro, os que j\xE1 entraram n\xE3o esperam (algu\xE9m pode estar tentando "
           "adivinhar um c\xF3"
           "digo)";
}

TEST(Retencao, BalcaoQueJaEntrouNaoEsperaEnquantoMuitosEnderecosAdivinham) {
    Host h;
    // The counter logs in at opening time and out again.
    const int balcao = h.logado("127.0.0.2");
    confere(h, balcao, {{"\x1b", kPromptOperador}});
    // Guessers from ever new addresses on the other 31 slots: each one
    // code, then it hangs up and the next address takes the slot its
    // connection left longest ago.
    int endereco = 0;
    const auto novo = [&] {
        const int k = endereco++;
        return "10.1." + std::to_string(k / 250) + "." + std::to_string(k % 250);
    };
    std::vector<int> slots;
    slots.reserve(31);
    for (int k = 0; k < 31; ++k) slots.push_back(h.conecta(novo()));
    for (int k = 0; k < 60; ++k) {
        const int n = slots[static_cast<std::size_t>(k % 31)];
        h.sockets.tomaEnviados(n);
        // The 60th empties the pool: one entry.
        const std::vector<std::string> anexos =
            k < 59 ? std::vector<std::string>{}
                   : std::vector<std::string>{entradaDeMuitos(n, "60", "10.1.0.59", "10 segundos")};
        confere(h, n, {{"5000", kNaoEncontrado, anexos}});
        h.sockets.termina(n);
        const std::string e = novo();
        ASSERT_EQ(h.conecta(e), n) << e;
    }
    // Every address that has not logged in since Inicia waits, a new one
    // too: its keys are dropped.
    const int novato = slots[60 % 31];
    h.sockets.tomaEnviados(novato);
    EXPECT_TRUE(h.recebe(novato, "5001").empty());
    EXPECT_TRUE(h.recebe(novato, "\r").empty());

    // The counter mistypes twice and logs in: answered at once, nothing logged.
    confere(h, balcao,
            {{"1243", kNaoEncontrado},
             {"\r", kPromptOperador},
             {"2134", kNaoEncontrado},
             {"\r", kPromptOperador},
             {"1234", kLogado},
             {"\x1b", kPromptOperador}});
    EXPECT_TRUE(h.tomaAnexos().empty());

    // Its two codes were taken from the pool too: 30 ticks until the pool
    // holds a code again, then the new one's code is answered.
    EXPECT_TRUE(tiques(h, novato, 29).empty());
    EXPECT_TRUE(h.recebe(novato, "5001").empty());
    EXPECT_TRUE(tiques(h, novato, 1).empty());
    // It empties the pool again: its Enter is kept for the pool's next code,
    // and within the minute of the last entry nothing is logged.
    confere(h, novato, {{"5001", kNaoEncontrado}, {"\r", {}}});
    EXPECT_TRUE(tiques(h, novato, 9).empty());
    EXPECT_EQ(tiques(h, novato, 1), kPromptOperador);
    EXPECT_TRUE(h.tomaAnexos().empty());
}

TEST(Retencao, ContagemEEsperaSobrevivemAReconexaoEATerminaInicia) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    cincoErrados(h, 1);
    // Coming back resets the slot, not the count: the sixth code is held.
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);
    EXPECT_EQ(h.sockets.tomaEnviados(1), kPromptOperador);
    confere(h, 1, {{"8888", kNaoEncontrado, {entrada(1, "6", "127.0.0.2", "5 segundos")}}});
    confere(h, 1, {{"\r", {}}});

    // Coming back during the wait shows the prompt as ever, but no key is
    // taken until the wait is over; the Enter kept before is void.
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);
    EXPECT_EQ(h.sockets.tomaEnviados(1), kPromptOperador);
    confere(h, 1, {{"1234", {}}, {"\r", {}}});
    EXPECT_TRUE(tiques(h, 1, 5).empty());
    confere(h, 1, {{"7777", kNaoEncontrado}, {"\r", {}}});  // the seventh waits 10
    EXPECT_TRUE(h.tomaAnexos().empty());                    // within the minute

    // "Termina" and "Inicia" clear nothing of it.
    h.nucleo.servidor.btIniciar_Click();
    h.nucleo.servidor.btIniciar_Click();
    ASSERT_EQ(h.janela.caption, "Termina");
    EXPECT_TRUE(tiques(h, 1, 3).empty());
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);
    EXPECT_EQ(h.sockets.tomaEnviados(1), kPromptOperador);
    confere(h, 1, {{"1234", {}}});
    EXPECT_TRUE(tiques(h, 1, 7).empty());
    EXPECT_EQ(h.nucleo.guarda.tentativas().contados("127.0.0.2"), 7u);
    confere(h, 1, {{"6666", kNaoEncontrado}, {"\r", {}}});
    EXPECT_TRUE(tiques(h, 1, 19).empty());
    EXPECT_EQ(tiques(h, 1, 1), kPromptOperador);  // the eighth waits 20
    confere(h, 1, {{"1234", kLogado, {acerto(1, "8", "127.0.0.2")}}});
}

TEST(Retencao, OutrosTerminaisNaoEsperam) {
    Host h;
    const int atacante = h.conecta("127.0.0.2");
    const int pesando = h.logado("127.0.0.3");
    const int balcao = h.conecta("127.0.0.4");
    h.sockets.tomaEnviados(atacante);
    h.sockets.tomaEnviados(balcao);
    cincoErrados(h, atacante);
    confere(h, atacante,
            {{"5555", kNaoEncontrado, {entrada(atacante, "6", "127.0.0.2", "5 segundos")}},
             {"\r", {}}});

    // While it waits, another terminal mistypes twice and gets in at once,
    // and a weighed sale goes on with the scale asked every four ticks.
    confere(h, balcao,
            {{"4444", kNaoEncontrado},
             {"\r", kPromptOperador},
             {"4444", kNaoEncontrado},
             {"\r", kPromptOperador},
             {"1234", kLogado}});
    h.aguardaPeso(pesando);
    h.sockets.tomaEnviados(pesando);
    h.sockets.ordem.clear();
    // The fourth tick asks the scale again; the fifth ends the wait.
    for (int k = 0; k < 5; ++k) h.tique();
    EXPECT_EQ(h.sockets.ordem,
              (std::vector<std::string>{std::to_string(pesando) + ":\x1b[?24h\x1b[5i\x05\x1b[4i",
                                        std::to_string(atacante) + ":\x1b[H\x1b[J",
                                        std::to_string(atacante) + ":OPERADOR: "}));
    h.sockets.tomaEnviados(pesando);
    confere(h, pesando,
            {{"01234\x03",
              {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("QUEIJO PRATO", "39,90", "1.234")}}});
    confere(h, balcao, {{"101\r", {"1", "0", "1", "\x1b[02;01H", "QTD:"}}});
}

TEST(Retencao, LogDizQuandoComecaEDepoisUmaVezPorMinuto) {
    Host h;
    h.conecta("127.0.0.5");
    h.sockets.tomaEnviados(1);
    cincoErrados(h, 1);
    const struct {
        int tique;          // ticks since the sixth code
        std::string anexo;  // the entry it brings, if any
        int espera;         // ticks until the prompt comes back
    } codigos[] = {
        {0, entrada(1, "6", "127.0.0.5", "5 segundos"), 5},
        {5, "", 10},
        {15, "", 20},
        {35, "", 40},
        {75, entrada(1, "10", "127.0.0.5", "1 minuto e 20 segundos"), 80},
        {155, entrada(1, "11", "127.0.0.5", "2 minutos e 40 segundos"), 160},
        {315, entrada(1, "12", "127.0.0.5", "5 minutos e 20 segundos"), 320},
        {635, entrada(1, "13", "127.0.0.5", "5 minutos e 20 segundos"), 320},
        {955, entrada(1, "14", "127.0.0.5", "5 minutos e 20 segundos"), 320},
    };
    int agora = 0;
    for (const auto& c : codigos) {
        SCOPED_TRACE("code at tick " + std::to_string(c.tique));
        EXPECT_EQ(agora, c.tique);
        const std::vector<std::string> anexos =
            c.anexo.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.anexo};
        confere(h, 1, {{"9090", kNaoEncontrado, anexos}, {"\r", {}}});
        EXPECT_TRUE(tiques(h, 1, c.espera - 1).empty());
        EXPECT_EQ(tiques(h, 1, 1), kPromptOperador);
        agora += c.espera;
    }
}

}  // namespace
