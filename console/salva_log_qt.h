#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

/// Writes `bytes` to the file `caminho` whole or not at all: they go to a
/// file beside it first, which takes the name only once every byte is on
/// disk, so a failed write (no permission, a full disk) leaves no partial
/// file and an existing file as it was. Answers the empty text when the file
/// is written, the reason it is not otherwise, in Portuguese ("a pasta ...
/// não existe").
QString gravaLog(std::string_view bytes, const QString& caminho);

/// Asks the person where to save the log, in a file dialog over `pai`'s
/// window, and writes there what `log` answers at that moment: the log's
/// bytes exactly. An existing file is replaced only when the person says so;
/// a failed write is told in a message box. Dialog and boxes are window-modal
/// and opened without an event loop of their own, so the terminals go on
/// being served while they are up. While a dialog of `pai` is open, it is
/// brought to the front instead of a second one.
void pedeSalvarLog(QWidget* pai, std::function<const std::string&()> log);
