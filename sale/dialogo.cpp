#include "sale/dialogo.h"

#include <optional>
#include <string>

#include "common/numero.h"

namespace {

constexpr std::string_view kMascaraOperador = "****";
constexpr std::string_view kMascaraCodigo = "9999";
constexpr std::string_view kMascaraBalanca = "\x03";  // collect up to ETX

/// True when a completed field holds nothing, or was abandoned with ESC.
bool vazioOuAbandonado(const std::string& campo) { return campo.empty() || campo == "\x1b"; }

}  // namespace

std::optional<std::string> DialogoVenda::textoPeso(std::string_view campo) const {
    // Kept on purpose: ESC closes the item with a weight of 0 (docs/kept-behaviour.md).
    if (campo == "\x1b") return numero::formataMilhar(0, regional_.separadorMilhar);
    // The first character collected is always skipped; five characters follow.
    // Kept on purpose as well.
    const std::string_view fatia = campo.size() >= 2 ? campo.substr(1, 5) : std::string_view{};
    double peso = 0;
    if (!numero::leRegional(fatia, regional_.separadorMilhar, regional_.separadorDecimal, peso)) {
        // Empty, or garbled on the line (a byte pair of a telnet keep-alive
        // among the digits): no reading, the scale is asked again.
        return std::nullopt;
    }
    return numero::formataMilhar(peso, regional_.separadorMilhar);
}

void DialogoVenda::TrataTerminais() {
    Terminal& t = tabela_.atual();
    // Every state has its step and there is no default, so -Wswitch names a
    // state left without one; a value outside the states does nothing.
    // Kept on purpose: a prompt state ignores `tecla`, so the key after each
    // completed field, and after "VENDA FINALIZADA", is used up.
    switch (t.estado) {
        case EstadoDialogo::PromptOperador:
            tela_.Glimpa();
            tela_.Gescreve("OPERADOR: ");
            editor_.Gget(kMascaraOperador);
            t.estado = EstadoDialogo::CodigoOperador;
            break;

        case EstadoDialogo::CodigoOperador: {
            // While the terminal's address waits after wrong codes, no key is
            // taken: the prompt shown at a reconnection gets no code either.
            if (guarda_.segura()) break;
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                t.estado = EstadoDialogo::PromptOperador;
                break;
            }
            const auto codigo = numero::paraInt16(numero::valor(numero::apara(t.campo)));
            t.operador = arquivos_.operadorGet(codigo);
            if (!t.operador.empty()) {
                guarda_.codigoCerto();
                t.estado = EstadoDialogo::PromptProduto;
                break;
            }
            tela_.Glimpa();
            tela_.Gescreve("OPERADOR");
            tela_.Gposcur(2, "1");
            tela_.Gescreve("NAO ENCONTRADO");
            t.estado = EstadoDialogo::OperadorNaoEncontrado;
            // An operator file that cannot be read says nothing of the code.
            if (!arquivos_.leituraFalhou()) guarda_.codigoErrado();
            break;
        }

        case EstadoDialogo::PromptProduto:
            tela_.Glimpa();
            tela_.Gescreve("PRODUTO: ");
            editor_.Gget(kMascaraCodigo);
            t.estado = EstadoDialogo::CodigoProduto;
            break;

        case EstadoDialogo::CodigoProduto: {
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                // Kept on purpose: an empty product field logs the operator out.
                t.estado = EstadoDialogo::PromptOperador;
                break;
            }
            // "0" in front makes a text that begins with "/" read as product 0.
            const std::string texto = "0" + std::string(numero::apara(t.campo));
            const auto codigo = numero::paraInt16(numero::valor(texto));
            t.produto = arquivos_.produtoGet(codigo);
            if (t.produto.empty()) {
                t.estado = EstadoDialogo::PromptProduto;
                break;
            }
            t.descricao = ArquivosDados::produtoGetDescricao(t.produto);
            t.valor = ArquivosDados::produtoGetValor(t.produto);
            t.estado = ArquivosDados::produtoGetPesar(t.produto) == "1"
                           ? EstadoDialogo::PedePeso
                           : EstadoDialogo::PromptQuantidade;
            break;
        }

        case EstadoDialogo::PromptQuantidade:
            tela_.Gposcur(2, "1");
            tela_.Gescreve("QTD:");
            editor_.Gget(kMascaraCodigo);
            t.estado = EstadoDialogo::Quantidade;
            break;

        case EstadoDialogo::Quantidade:
            if (editor_.Gtrtecla() != 1) break;
            if (vazioOuAbandonado(t.campo)) {
                tela_.Gposcur(2, "1");
                tela_.Gescreve(seq::kApagaAteFimLinha);
                t.estado = EstadoDialogo::PromptQuantidade;
                break;
            }
            t.quantidade = t.campo;
            t.estado = EstadoDialogo::FechaItem;
            break;

        case EstadoDialogo::PedePeso:
            tela_.Glimpa();
            tela_.Gescreve("AGUARDANDO PESO...");
            std::string().swap(t.campo);  // empty, its memory given back
            tela_.GpedePeso();
            editor_.Gget(kMascaraBalanca);
            t.estado = EstadoDialogo::AguardaPeso;
            t.espera = 4;
            break;

        case EstadoDialogo::AguardaPeso: {
            if (editor_.Gtrtecla() != 1) {
                if (t.espera != 0) break;
                // The countdown has run out: drop a partial answer and ask again.
                std::string().swap(t.campo);
                tela_.GpedePeso();
                t.espera = 4;
                break;
            }
            const std::optional<std::string> peso = textoPeso(t.campo);
            if (!peso) {  // an empty answer, or one with no weight in it
                editor_.Gget(kMascaraBalanca);
                t.estado = EstadoDialogo::PedePeso;
                t.espera = 4;
                break;
            }
            t.quantidade = *peso;
            t.estado = EstadoDialogo::FechaItem;
            t.espera = 0;
            break;
        }

        case EstadoDialogo::FechaItem:
            tela_.Glimpa();
            tela_.Gescreve("VENDA FINALIZADA");
            t.estado = EstadoDialogo::PromptProduto;
            saida_.registraVenda();
            break;

        case EstadoDialogo::OperadorNaoEncontrado:
            // "NAO ENCONTRADO" stays while the address waits: keys are dropped,
            // an Enter kept for the end of the wait.
            if (guarda_.segura()) break;
            // Kept on purpose: no field is started, the key goes to the operator
            // field that has ended.
            if (editor_.Gtrtecla() == 1) t.estado = EstadoDialogo::PromptOperador;
            break;
    }
}
