/*
 * Keeps one table, shared by the whole program, from a name to the function that makes its screen;
 * registering a name again replaces its function.
 */
#include "components/cibles_retour.h"
#include <QHash>

namespace zolt {

namespace {
// Built on first use, so it is ready however early a registration comes.
QHash<QString, CiblesRetour::Fabrique>& registre()
{
    static QHash<QString, CiblesRetour::Fabrique> r;
    return r;
}
}

void CiblesRetour::enregistrer(const QString& nom, Fabrique fabrique) { registre().insert(nom, std::move(fabrique)); }

void CiblesRetour::retirer(const QString& nom) { registre().remove(nom); }

bool CiblesRetour::existe(const QString& nom) { return registre().contains(nom); }

QWidget* CiblesRetour::creer(const QString& nom)
{
    const auto it = registre().constFind(nom);
    // A name registered with an empty function also gives nullptr, although existe answers true
    // for it.
    return it == registre().cend() || !*it ? nullptr : (*it)();
}
}
