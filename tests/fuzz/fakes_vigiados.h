#pragma once

// The recording fakes of the unit tests, watched: the socket set and the
// window of the core targets, which refuse, as broken invariants, whatever
// the core must never ask of them, and feed what they are sent and asked to
// log to the model of wrong operator codes and to the summary.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminais.h"
#include "tests/common/fakes.h"

namespace eventos {

class ModeloTentativas;

/// The recording socket set, which also refuses anything the core must never
/// ask: an index outside the table, a send to a connection that is not open,
/// an empty send, a print frame cut in two, an accept of a request that is
/// not pending. What it sends feeds the model of wrong operator codes.
struct SocketsVigiados : FakeSockets {
    TabelaTerminais* tabela = nullptr;
    ModeloTentativas* tentativas = nullptr;
    std::filesystem::path usuarios;  // the operator file the host reads
    ResultadoSocket resultadoAccept;
    int escutas = 0;  // listen calls so far

    static void indice(int n, int de, const char* oque);

    void defineLocalPort(int n, std::int32_t porta) override;
    ResultadoSocket listen(int n) override;
    ResultadoSocket accept(int n, std::int64_t pedido) override;
    void recusa(std::int64_t pedido) override;
    std::string remoteHostIP(int n) override;
    void close(int n) override;
    void cria(int n) override;
    void destroi(int n) override;
    std::string leDados(int n) override;
    void envia(int n, std::string_view texto) override;

    /// The terminal connections open now, in index order.
    std::vector<int> abertos();
};

/// The recording window, which takes only whole log entries: a sale record
/// of the current terminal's item, or an error entry.
struct JanelaVigiada : FakeJanela {
    TabelaTerminais* tabela = nullptr;
    SocketsVigiados* sockets = nullptr;
    ModeloTentativas* tentativas = nullptr;
    std::filesystem::path diretorio;
    std::string separadorMilhar;

    void anexaLog(std::string_view texto) override;

    void confereRegistro(std::string_view texto) const;
    void confereErro(std::string_view resto) const;

    /// An entry of wrong operator codes, or of a login after them: due by
    /// the model, and exactly its text, so no code typed can be in it.
    void confereTentativas(std::string_view resto) const;

    /// The entry of a login: written while the right code is being checked on
    /// the current terminal, whose address has waited since its count was
    /// last at 0 and since its last logged login.
    void confereLogin(std::string_view resto) const;
};

}  // namespace eventos
