#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// The service lines of one customer's day, with their category columns in order of first
// appearance and the quantity total of each column.
struct LignesJour {
    QList<QVariantMap> lignes;   // id, description, qte, categorie; newest first
    QStringList categories;
    QList<double> totaux;
};

// The column a line falls in: its category, an empty one being a column of its own; a line
// received without any category goes to "Sans catégorie", so that its quantity is still counted.
QString categorieDeLigne(const QVariantMap& ligne);
LignesJour regrouperLignesJour(const QList<QVariantMap>& lignes);

// What the collection sheet of a day shows.
struct FicheCollecte {
    QString jour;          // day of recording, yyyy-MM-dd
    QString utilisateur;   // the user of the day group
    int nombre = 0;        // the group's count
    LignesJour details;
    QString client;
    QByteArray logo;       // the company logo, or empty
    QString mention;       // the preference mention_proforma
};

// The collection sheet ("FICHE DE COLLECTE") as PDF bytes: pages 81 × 114 mm without margins,
// the heading from the branch name, address and telephone preferences, the table of the lines
// per category and the signature lines.
QByteArray construireFicheCollecte(const FicheCollecte& fiche);

// Writes the sheet to the temporary folder as fiche_prestation_<milliseconds>.pdf and returns
// the path; throws with the reason when it cannot be written.
QString ecrireFicheTemporaire(const QByteArray& pdf);

// "Fiche de prestation générée": share, show, or save a copy in the Norvanta folder (then shown).
// `dialogueFerme` runs as soon as the dialog is gone, before the chosen action.
QCoro::Task<> proposerFicheCollecte(QWidget* ecran, QString chemin, std::function<void()> dialogueFerme = {});
}
