#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

namespace zolt {

// One PDF of the reports folder, read once when the list is loaded.
struct EntreeFichier {
    QString chemin;
    QDateTime modification;
    qint64 taille = 0;
    QString nom() const;
};

// What a load of the folder gave: the entries, or the text of the failure.
struct ListeFichiers {
    QList<EntreeFichier> entrees;
    QString erreur;
};

// The ".pdf" files (lower case only) directly in the folder, newest first; an empty list when the
// folder does not exist. Reads the disk: run it off the interface thread.
ListeFichiers listerFichiersPdf(const QString& dossier);

// The entries, in their order, whose file name contains the text whatever the case; all of them
// for an empty text.
QList<EntreeFichier> filtrerFichiers(const QList<EntreeFichier>& toutes, const QString& texte);

// The size as kilobytes with two decimals and a point: "0.50 KB".
QString tailleEnKo(qint64 octets);
}
