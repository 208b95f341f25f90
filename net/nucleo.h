#pragma once

#include <filesystem>

#include "common/cota_entradas.h"
#include "common/regional.h"
#include "data/arquivos.h"
#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"
#include "net/servidor.h"
#include "output/saida_venda.h"
#include "sale/dialogo.h"
#include "sale/espera_balanca.h"
#include "sale/guarda_operador.h"
#include "terminal/comandos_tela.h"
#include "terminal/editor_campo.h"
#include "terminal/terminais.h"

/// The host's logic, composed in one place: the slot table and every
/// subsystem, wired to the window and the socket set it is given. The window
/// creates one and routes its events to `servidor` and `espera`.
struct Nucleo {
    Nucleo(Janela& janela, ConjuntoSockets& sockets, const std::filesystem::path& diretorio,
           Regional regional)
        : tela(tabela, sockets),
          editor(tabela, tela),
          arquivos(diretorio, janela),
          saida(tabela, janela, janela, tela),
          guarda(tabela, sockets, janela, cota),
          dialogo(tabela, tela, editor, arquivos, saida, guarda, std::move(regional)),
          espera(tabela, sockets, dialogo),
          servidor(tabela, sockets, janela, janela, dialogo, guarda, cota) {}

    /// The bound on the sum of the log entries peers can cause; every kind
    /// of such entry asks it before it logs.
    CotaEntradas cota;
    TabelaTerminais tabela;
    ComandosTela tela;
    EditorCampo editor;
    ArquivosDados arquivos;
    SaidaVenda saida;
    GuardaOperador guarda;
    DialogoVenda dialogo;
    EsperaBalanca espera;
    ServidorConexoes servidor;
};
