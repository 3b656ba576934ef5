#pragma once
#include "components/faces_modele_carte.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace zolt {

// What a learner's card says of him, read from his row of the learners table: a field missing,
// null or "no" counts as unset.
namespace carte_eleve {

// The school's texts printed on every card, and the learner's section, option and class names.
struct Textes {
    QString nomEcole, mention, annee;
    QString sectionNom, optionNom, classeNom;
};

QString texte(const QVariantMap& eleve, const char* champ);
bool present(const QString& t);
// "nom postnom prenom", the present ones kept as they are, one blank between them.
QString nomComplet(const QVariantMap& eleve);
// "Masculin" or "Féminin" for the usual spellings, anything else as stored.
QString sexe(const QVariantMap& eleve);
// The first letters of the first two words of the full name, in capitals ("?" without name).
QString initiales(const QVariantMap& eleve);
// The recto's information lines (label, value); unset values are left out when drawn.
QList<QPair<QString, QString>> lignes(const QVariantMap& eleve, const Textes& t, const QDate& delivrance);
// Shrinks the recto's name and lines when more than six lines are printed: 6 / n, at least 0.7.
double reduction(const QVariantMap& eleve, const Textes& t);
// The title line: the card's title, then the school year when there is one ("  -  " between them
// on a page, "  •  " on screen).
QString titre(const Textes& t, bool ecran = false);
// Everything a card face prints of the learner (no picture).
cartes::DonneesCarte donnees(const QVariantMap& eleve, const Textes& t, const QDate& delivrance, bool ecran = false);

// The name of the row whose code is `code`; the code itself when no row has it.
QString nomDe(const Lignes& lignes, const QString& code);
}
}
