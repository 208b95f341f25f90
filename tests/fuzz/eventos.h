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
/// An input is a byte that picks the regional settings, then events, each an
/// operation byte (taken modulo 12) and its arguments; bytes missing at the
/// end read as 0.
///   0-2  connection request: address (one of 44), accept (below 24: fails)
///   3-5  data block: connection (one of the open ones; 0xF0 and above: an
///        index the platform never reports), length, the bytes
///   6    timer tick
///   7    socket error: connection (0xE0 and above: the listener), number,
///        length of the description, the description
///   8    the terminal closes its connection in order (nothing reported)
///   9    click on btIniciar: listen (below 48: fails)
///   10   print options: bit 0 chkimprimir, the rest the option button
///   11   port text: length (modulo 24), the bytes
/// Requests come only while the listener listens, errors and data only from
/// open connections, as the platform delivers them.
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
