#pragma once
// The other devices' server of the receiving roads.
#include "serveur_demo.h"
#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zolt::test::ecritures {

// A server of the merchant's own, where the roads store what other devices sent; the program
// talks to it for the road's runs.
struct ServeurDesAutres {
    std::unique_ptr<QTemporaryDir> dossier;
    std::unique_ptr<demo::ServeurDemo> serveur;
    QByteArray ancien;

    void demarrer()
    {
        dossier = std::make_unique<QTemporaryDir>();
        serveur = std::make_unique<demo::ServeurDemo>();
        QString erreur;
        ASSERT_TRUE(serveur->demarrer(0, dossier->path(), &erreur)) << erreur.toStdString();
        ancien = qgetenv("ZOLT_SERVEUR");
        qputenv("ZOLT_SERVEUR", serveur->url().toUtf8());
    }
    void arreter()
    {
        qputenv("ZOLT_SERVEUR", ancien);
        if (serveur) serveur->arreter();
        serveur.reset();
        dossier.reset();
    }
};
}
