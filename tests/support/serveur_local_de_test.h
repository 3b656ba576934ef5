#pragma once
// The device's local-network server, started for a case on a free loopback
// port.
#include "fixture.h"
#include "outils_impression.h"
#include "synchronisation/server_api.h"
#include <stdexcept>

namespace zolt::test {

namespace detail {
// The fixture's wait for a task, from outside a case.
struct AttenteDeTest : ZoltTest {
    using ZoltTest::attendre;
};
}

// Starts the local-network server on a free port of `adresse` and returns that
// port. A free port is found, then let go for the server to take, and another
// test program running beside may take it in between: the server then finds it
// in use and starts again on another one.
inline quint16
lancerServeurLocal(const QString &adresse = QStringLiteral("127.0.0.1")) {
  for (int essai = 1;; ++essai) {
    const quint16 port = portLibre(adresse);
    qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
    try {
      detail::AttenteDeTest::attendre(ServeurLocal::instance().startServer(adresse));
      return port;
    } catch (const std::runtime_error &) {
      if (ServeurLocal::instance().ecoute() || essai == 20)
        throw;
    }
  }
}

} // namespace zolt::test
