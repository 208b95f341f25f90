#pragma once

#include <filesystem>
#include <string_view>

/// The whole core driven through its entry points by a fuzzer's input: one
/// input is a sequence of events (connection requests from more addresses
/// than there are slots, data blocks, timer ticks, socket errors, failing
/// accepts and listens, clicks on "Inicia"/"Termina", print options, port
/// texts) played on a new host built from the recording fakes. Every event is
/// checked on its own, and what must always hold is checked after each one;
/// the first thing wrong aborts with a message, which the fuzzer reports.
///
/// The entry the targets call. Behind it, one file pair each: how an input
/// is read as events (decodificador.h, which also lays out the input's
/// format), one run that plays them and checks each one's outcome
/// (execucao.h), the fakes it is played on (fakes_vigiados.h), what holds
/// after every event (invariantes.h), the models the host is held to
/// (modelo_tentativas.h, modelo_erros.h) and the coverage summary (resumo.h).
namespace eventos {

/// Plays `entrada` on a new host whose data files lie in `diretorio`.
void executa(std::string_view entrada, const std::filesystem::path& diretorio);

/// Writes the fixed operator and product files of the runs into `diretorio`.
void escreveArquivosFixos(const std::filesystem::path& diretorio);

/// A new directory of its own, in memory (/dev/shm) when it can be, else
/// under the temporary directory; removed at exit.
std::filesystem::path diretorioTemporario(const char* prefixo);

/// When the environment has PDV_FUZZ_RESUMO, counts what the inputs reach
/// (dialogue states and their steps, error paths, kinds of sends) and prints
/// the counts at exit; replaying a corpus with -runs=0 so measures it.
void iniciaResumo();

}  // namespace eventos
