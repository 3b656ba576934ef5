#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

namespace demo {

struct Requete;

// A multipart/form-data body: its text fields, and its file parts by field name.
struct FormulaireMultipart {
    struct Fichier {
        QString nomFichier;
        QByteArray octets;
    };
    bool valide = false;   // the request was multipart with a boundary
    QMap<QString, QString> champs;
    QMap<QString, Fichier> fichiers;

    static FormulaireMultipart lire(const Requete& r);
};
}
