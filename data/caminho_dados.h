#pragma once

#include <filesystem>

/// The file the shop edits for the data file at `caminho`: where the link by
/// that name points, link after link (an installed host keeps the files in
/// /etc/pdvhost and links to them from the program's folder), also when the
/// file it points to is missing. `caminho` itself when it is no link, and
/// the last one reached when the links go round in a circle.
std::filesystem::path caminhoEditado(const std::filesystem::path& caminho);
