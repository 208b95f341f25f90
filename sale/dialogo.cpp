#include "sale/dialogo.h"

#include <string>

#include "common/numero.h"

namespace {

constexpr std::string_view kMascaraOperador = "****";
constexpr std::string_view kMascaraCodigo = "9999";
constexpr std::string_view kMascaraBalanca = "\x03";  // collect up to ETX

/// True when a completed field holds nothing, or was abandoned with ESC.
bool vazioOuAbandonado(const std::string& campo) { return campo.empty() || campo == "\x1b"; }

}  // namespace

std::string DialogoVenda::textoPeso(std::string_view campo) const {
    // The first character collected is always skipped; five characters follow.
    const std::string_view fatia = campo.size() >= 2 ? campo.substr(1, 5) : std::string_view{};
    double peso = 0;
    if (!numero::leRegional(fatia, regional_.separadorMilhar, regional_.separadorDecimal, peso)) {
        peso = 0;  // an empty or non-numeric slice reads as a weight of 0
    }
    return numero::formataMilhar(peso, regional_.separadorMilhar);
}

void DialogoVenda::TrataTerminais() {
    Terminal& t = tabela_.atual();
    switch (t.estado) {
        case estados::kPromptOperador:
            tela_.Glimpa();
            tela_.Gescreve("OPERADOR: ");
            editor_.Gget(kMascaraOperador);
            t.estado = estados::kCodigoOperador;
            break;

        case estados::kCodigoOperador: {
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                t.estado = estados::kPromptOperador;
                break;
            }
            const auto codigo = numero::paraInt16(numero::valor(numero::apara(t.campo)));
            t.operador = arquivos_.operadorGet(codigo);
            if (!t.operador.empty()) {
                t.estado = estados::kPromptProduto;
                break;
            }
            tela_.Glimpa();
            tela_.Gescreve("OPERADOR");
            tela_.Gposcur(2, "1");
            tela_.Gescreve("NAO ENCONTRADO");
            t.estado = estados::kOperadorNaoEncontrado;
            break;
        }

        case estados::kPromptProduto:
            tela_.Glimpa();
            tela_.Gescreve("PRODUTO: ");
            editor_.Gget(kMascaraCodigo);
            t.estado = estados::kCodigoProduto;
            break;

        case estados::kCodigoProduto: {
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                t.estado = estados::kPromptOperador;
                break;
            }
            // "0" in front makes a text that begins with "/" read as product 0.
            const std::string texto = "0" + std::string(numero::apara(t.campo));
            const auto codigo = numero::paraInt16(numero::valor(texto));
            t.produto = arquivos_.produtoGet(codigo);
            if (t.produto.empty()) {
                t.estado = estados::kPromptProduto;
                break;
            }
            t.descricao = ArquivosDados::produtoGetDescricao(t.produto);
            t.valor = ArquivosDados::produtoGetValor(t.produto);
            t.estado = ArquivosDados::produtoGetPesar(t.produto) == "1"
                           ? estados::kPedePeso
                           : estados::kPromptQuantidade;
            break;
        }

        case estados::kPromptQuantidade:
            tela_.Gposcur(2, "1");
            tela_.Gescreve("QTD:");
            editor_.Gget(kMascaraCodigo);
            t.estado = estados::kQuantidade;
            break;

        case estados::kQuantidade:
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                tela_.Gposcur(2, "1");
                tela_.Gescreve("\x1b[K");
                t.estado = estados::kPromptQuantidade;
                break;
            }
            t.quantidade = t.campo;
            t.estado = estados::kFechaItem;
            break;

        case estados::kPedePeso:
            tela_.Glimpa();
            tela_.Gescreve("AGUARDANDO PESO...");
            t.campo.clear();
            tela_.GpedePeso();
            editor_.Gget(kMascaraBalanca);
            t.estado = estados::kAguardaPeso;
            t.espera = 4;
            break;

        case estados::kAguardaPeso:
            if (editor_.Gtrtecla() != 1) {
                if (t.espera != 0) break;
                // The countdown has run out: drop a partial answer and ask again.
                t.campo.clear();
                tela_.GpedePeso();
                t.espera = 4;
                break;
            }
            if (t.campo.empty()) {
                editor_.Gget(kMascaraBalanca);
                t.estado = estados::kPedePeso;
                t.espera = 4;
                break;
            }
            t.quantidade = textoPeso(t.campo);
            t.estado = estados::kFechaItem;
            t.espera = 0;
            break;

        case estados::kFechaItem:
            tela_.Glimpa();
            tela_.Gescreve("VENDA FINALIZADA");
            t.estado = estados::kPromptProduto;
            saida_.registraVenda();
            break;

        case estados::kOperadorNaoEncontrado:
            if (editor_.Gtrtecla() == 1) t.estado = estados::kPromptOperador;
            break;

        default:
            break;  // no other state is ever stored
    }
}
