// What pdvcarga expects of the host: the steps of a session and of a sale,
// with the host's answers as literal bytes.

#include "tools/pdvcarga/dialogo_esperado.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/visivel.h"

namespace ferramentas::pdvcarga {

// A step as a failing test shows it.
void PrintTo(const Etapa& e, std::ostream* os) {
    *os << "{tipo " << static_cast<int>(e.tipo) << ", \"" << visivel(e.tecla) << "\" -> \""
        << visivel(e.esperado) << "\", \"" << e.nome << "\"" << (e.aceitaLixo ? ", garbage" : "")
        << (e.fechaVenda ? ", closes \"" + e.descricao + "\" \"" + e.valor + "\" \"" +
                               visivel(e.quantidade) + "\""
                         : "")
        << "}";
}

namespace {

using T = Etapa::Tipo;

Etapa tecla(std::string k, std::string esperado, std::string nome) {
    return {T::Tecla, std::move(k), std::move(esperado), std::move(nome), true};
}

TEST(DialogoEsperado, EntradaComCodigoDeQuatroDigitosOuMenos) {
    const Etapa conexao{T::Conexao, "", "\x1b[H\x1b[JOPERADOR: ", "connection"};
    const struct {
        std::string operador;
        std::vector<Etapa> etapas;
    } casos[] = {
        {"0001",
         {conexao, tecla("0", "*", "operator code key 1"), tecla("0", "*", "operator code key 2"),
          tecla("0", "*", "operator code key 3"),
          tecla("1", "*\x1b[H\x1b[JPRODUTO: ", "operator code key 4")}},
        // A shorter code is ended with Enter, which brings the product prompt.
        {"12",
         {conexao, tecla("1", "*", "operator code key 1"), tecla("2", "*", "operator code key 2"),
          tecla("\r", "\x1b[H\x1b[JPRODUTO: ", "operator code Enter")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.operador);
        EXPECT_EQ(etapasDeEntrada(c.operador), c.etapas);
    }
}

TEST(DialogoEsperado, VendaContadaImpressaNaSerial1) {
    const ProdutoCarga leite{"LEITE INTEGRAL 1L", "4,79", false};
    Etapa fim = tecla("\r",
                      "\x1b[H\x1b[JVENDA FINALIZADA"
                      "\x1b[?24r\x1b[5iVENDA FINALIZADA\r\n\r\x1b[4i"
                      "\x1b[?24r\x1b[5iPRODUTO: LEITE INTEGRAL 1L\r\n\r\x1b[4i"
                      "\x1b[?24r\x1b[5iVALOR: 4,79\r\n\r\x1b[4i"
                      "\x1b[?24r\x1b[5iQTD:7\n\r\x1b[4i",
                      "sale 3, quantity Enter");
    fim.fechaVenda = true;
    fim.descricao = "LEITE INTEGRAL 1L";
    fim.valor = "4,79";
    fim.quantidade = "7";
    EXPECT_EQ(etapasDeVenda(3, "101", leite, "7", Porta::Serial1),
              (std::vector<Etapa>{
                  tecla("1", "1", "sale 3, product 101 key 1"),
                  tecla("0", "0", "sale 3, product 101 key 2"),
                  tecla("1", "1", "sale 3, product 101 key 3"),
                  tecla("\r", "\x1b[02;01HQTD:", "sale 3, product 101 Enter"),
                  tecla("7", "7", "sale 3, quantity key"),
                  fim,
              }));
}

TEST(DialogoEsperado, VendaPesadaComSeparadorAindaDesconhecido) {
    const ProdutoCarga pao{"P\xC3O FRANC\xCAS", "14,90", true};
    const std::string peso(
        "1\0"
        "234",
        5);
    const Etapa balanca{T::Balanca,
                        "",
                        std::string("\x1b[H\x1b[JVENDA FINALIZADA"
                                    "\x1b[?24l\x1b[5iVENDA FINALIZADA\r\n\r\x1b[4i"
                                    "\x1b[?24l\x1b[5iPRODUTO: P\xC3O FRANC\xCAS\r\n\r\x1b[4i"
                                    "\x1b[?24l\x1b[5iVALOR: 14,90\r\n\r\x1b[4i"
                                    "\x1b[?24l\x1b[5iQTD:1") +
                            std::string(1, '\0') + "234\n\r\x1b[4i",
                        "sale 1, scale answer for product 2050",
                        false,
                        true,
                        "P\xC3O FRANC\xCAS",
                        "14,90",
                        peso};
    EXPECT_EQ(etapasDeVenda(1, "2050", pao, peso, Porta::Paralela),
              (std::vector<Etapa>{
                  tecla("2", "2", "sale 1, product 2050 key 1"),
                  tecla("0", "0", "sale 1, product 2050 key 2"),
                  tecla("5", "5", "sale 1, product 2050 key 3"),
                  // The fourth key completes the field: the host asks the
                  // scale (ENQ on serial 0) at once.
                  tecla("0", "0\x1b[H\x1b[JAGUARDANDO PESO...\x1b[?24h\x1b[5i\x05\x1b[4i",
                        "sale 1, product 2050 key 4"),
                  balanca,
              }));
}

TEST(DialogoEsperado, FimDeVendaSemImpressaoESeguinte) {
    EXPECT_EQ(fimDeVenda("A", "1,00", "2", std::nullopt), "\x1b[H\x1b[JVENDA FINALIZADA");
    EXPECT_EQ(pedidoPeso(), "\x1b[?24h\x1b[5i\x05\x1b[4i");
    // The product field ignores "X", so no garbage may come before it.
    EXPECT_EQ(etapaSeguinte(2), (Etapa{T::Seguinte, "X", "\x1b[H\x1b[JPRODUTO: ",
                                       "sale 2, key after VENDA FINALIZADA", false}));
}

TEST(DialogoEsperado, TextoPesoComoOHostMostra) {
    const struct {
        const char* peso;
        const char* separador;
        const char* texto;
    } casos[] = {
        {"01234", ".", "1.234"},                              // characters 2 to 6, grouped by three
        {"00150", ",", "0,150"},                              // at least four digits: "0,000"
        {"00000", ".", "0.000"},        {"5", ".", "0.000"},  // nothing after the first character
        {"012345", ".", "12.345"},                            // five digits after the first
        {"01234567890", ".", "12.345"},                       // the rest is not read
        {"09999", "'", "9'999"},                              // the separator as the host PC has it
        {"01234", "", "1234"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.peso);
        EXPECT_EQ(textoPeso(c.peso, c.separador), c.texto);
    }
}

TEST(DialogoEsperado, VisivelEsperadoNomeiaOSeparadorECorta) {
    EXPECT_EQ(visivelEsperado(std::string("QTD:1\0"
                                          "234\n\r",
                                          11)),
              "QTD:1<thousands separator>234\\n\\r");
    EXPECT_EQ(visivelEsperado("\x1b[H\x1b[J"), "\\e[H\\e[J");
    EXPECT_EQ(visivelEsperado(std::string(120, 'a')), std::string(120, 'a'));
    EXPECT_EQ(visivelEsperado(std::string(119, 'a') + std::string("b\0c", 3)),
              std::string(119, 'a') + "b...");
    EXPECT_EQ(visivelEsperado(std::string(119, 'a') + std::string(2, '\0')),
              std::string(119, 'a') + "<thousands separator>...");
}

}  // namespace
}  // namespace ferramentas::pdvcarga
