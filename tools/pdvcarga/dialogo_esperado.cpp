#include "tools/pdvcarga/dialogo_esperado.h"

#include "tools/lib/visivel.h"

namespace ferramentas::pdvcarga {

namespace {

// The host's screen commands, byte for byte.
constexpr std::string_view kLimpa = "\x1b[H\x1b[J";  // CUP home, ED
constexpr std::string_view kLinha2 = "\x1b[02;01H";  // CUP row 2, column 1

/// The key that brings the product prompt back after "VENDA FINALIZADA". The
/// product field ignores it, so it does no harm when the prompt is already
/// up (a scale countdown left over in the slot can bring it up unasked).
constexpr std::string_view kTeclaSeguinte = "X";

std::string tela(std::string_view texto) { return std::string(kLimpa) + std::string(texto); }

/// A step that closes no sale.
Etapa etapa(Etapa::Tipo tipo, std::string tecla, std::string esperado, std::string nome,
            bool aceitaLixo) {
    return Etapa{.tipo = tipo,
                 .tecla = std::move(tecla),
                 .esperado = std::move(esperado),
                 .nome = std::move(nome),
                 .aceitaLixo = aceitaLixo};
}

/// The keys of a code of up to four digits: each echoes itself (or "*"
/// when `mascarado`), the fourth completes the field and brings `depois`,
/// and a shorter code ends with Enter, which brings `depois` too.
void digitaCodigo(std::vector<Etapa>& etapas, const std::string& codigo, bool mascarado,
                  const std::string& depois, const std::string& nome) {
    for (std::size_t i = 0; i < codigo.size(); ++i) {
        std::string esp = mascarado ? std::string("*") : std::string(1, codigo[i]);
        if (i + 1 == 4) esp += depois;
        etapas.push_back(etapa(Etapa::Tipo::Tecla, std::string(1, codigo[i]), std::move(esp),
                               nome + " key " + std::to_string(i + 1), true));
    }
    if (codigo.size() < 4) {
        etapas.push_back(etapa(Etapa::Tipo::Tecla, "\r", depois, nome + " Enter", true));
    }
}

}  // namespace

std::string textoPeso(std::string_view peso, std::string_view separador) {
    const std::string_view fatia = peso.size() > 1 ? peso.substr(1, 5) : std::string_view{};
    std::string digitos = std::to_string(fatia.empty() ? 0 : std::stol(std::string(fatia)));
    if (digitos.size() < 4) digitos.insert(0, 4 - digitos.size(), '0');
    std::string r;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) r += separador;
        r += digitos[i];
    }
    return r;
}

std::vector<Etapa> etapasDeEntrada(const std::string& operador) {
    std::vector<Etapa> etapas;
    etapas.push_back(etapa(Etapa::Tipo::Conexao, "", tela("OPERADOR: "), "connection", false));
    digitaCodigo(etapas, operador, true, tela("PRODUTO: "), "operator code");
    return etapas;
}

std::vector<Etapa> etapasDeVenda(long numero, const std::string& codigo,
                                 const ProdutoCarga& produto, const std::string& quantidade,
                                 std::optional<Porta> impressao) {
    const std::string nomeVenda = "sale " + std::to_string(numero) + ", ";
    std::vector<Etapa> etapas;
    const std::string depois =
        produto.pesado ? tela("AGUARDANDO PESO...") + pedidoPeso() : std::string(kLinha2) + "QTD:";
    digitaCodigo(etapas, codigo, false, depois, nomeVenda + "product " + codigo);
    const std::string fim = fimDeVenda(produto.descricao, produto.valor, quantidade, impressao);
    if (produto.pesado) {
        etapas.push_back({Etapa::Tipo::Balanca, "", fim,
                          nomeVenda + "scale answer for product " + codigo, false, true,
                          produto.descricao, produto.valor, quantidade});
    } else {
        etapas.push_back(
            etapa(Etapa::Tipo::Tecla, quantidade, quantidade, nomeVenda + "quantity key", true));
        etapas.push_back({Etapa::Tipo::Tecla, "\r", fim, nomeVenda + "quantity Enter", true, true,
                          produto.descricao, produto.valor, quantidade});
    }
    return etapas;
}

Etapa etapaSeguinte(long numero) {
    return etapa(Etapa::Tipo::Seguinte, std::string(kTeclaSeguinte), tela("PRODUTO: "),
                 "sale " + std::to_string(numero) + ", key after VENDA FINALIZADA", false);
}

std::string linhasImpressas(const std::string& descricao, const std::string& valor,
                            const std::string& quantidade, std::optional<Porta> porta) {
    std::string s;
    for (const std::string& linha :
         {std::string("VENDA FINALIZADA\r"), "PRODUTO: " + descricao + "\r",
          "VALOR: " + valor + "\r", "QTD:" + quantidade}) {
        std::string q = quadro(porta.value_or(Porta::Serial0), linha + "\n\r");
        // The selector is ESC "[?24" and one byte.
        if (!porta) q[5] = kPortaDesconhecida;
        s += q;
    }
    return s;
}

std::optional<Porta> portaDoSeletor(char c) {
    for (const Porta p : {Porta::Serial0, Porta::Serial1, Porta::Paralela}) {
        if (seletorPorta(p).back() == c) return p;
    }
    return std::nullopt;
}

std::string fimDeVenda(const std::string& descricao, const std::string& valor,
                       const std::string& quantidade, std::optional<Porta> impressao) {
    std::string s = tela("VENDA FINALIZADA");
    if (impressao) s += linhasImpressas(descricao, valor, quantidade, impressao);
    return s;
}

const std::string& pedidoPeso() {
    static const std::string pedido = quadro(Porta::Serial0, "\x05");
    return pedido;
}

std::string visivelEsperado(std::string_view esperado) {
    std::string_view s = esperado.substr(0, kMaxVisivel);
    std::string r;
    for (;;) {
        const std::size_t p = s.find(kSeparadorDesconhecido);
        r += visivel(s.substr(0, p));
        if (p == std::string_view::npos) break;
        r += "<thousands separator>";
        s.remove_prefix(p + 1);
    }
    if (esperado.size() > kMaxVisivel) r += "...";
    return r;
}

}  // namespace ferramentas::pdvcarga
