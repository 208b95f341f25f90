#pragma once

// What the in-process tests of pdvcarga's engines share: loading the
// products the engine sells from the window's own produto.txt, and running
// the engine against the window until it ends.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "apoio.h"
#include "tools/pdvcarga/carga.h"

namespace carga_apoio {

namespace pdvcarga = ferramentas::pdvcarga;

/// The descriptions and prices of `c.codigos`, from the produto.txt beside
/// the test program (the window's).
inline void carregaProdutos(pdvcarga::ConfigCarga& c) {
    std::string erro;
    EXPECT_TRUE(pdvcarga::carregaProdutos(QCoreApplication::applicationDirPath().toStdString(),
                                          c.codigos, c.produtos, erro))
        << erro;
}

/// Starts the engine with `c` and gives it a round every `rodadaMs` of the
/// window's event loop until it ends, for `prazoMs` at most.
inline std::unique_ptr<pdvcarga::Carga> rodaAteOFim(const pdvcarga::ConfigCarga& c, int rodadaMs,
                                                    int prazoMs) {
    auto carga = std::make_unique<pdvcarga::Carga>(c);
    std::string erro;
    EXPECT_TRUE(carga->inicia(erro)) << erro;
    QTimer motor;
    QObject::connect(&motor, &QTimer::timeout, [&] { carga->passo(0); });
    motor.start(rodadaMs);
    EXPECT_TRUE(apoio::espera([&] { return carga->terminou(); }, prazoMs)) << carga->textoResumo();
    motor.stop();
    return carga;
}

}  // namespace carga_apoio
