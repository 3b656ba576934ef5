/*
 * Collects the period, and for an administrator the branch and the cashier, that a balance
 * statement is to cover. The constructor fills the fields with the current month and the scope it
 * is given. The branch button and the cashier list stay null for other users, and the methods that
 * use them test for that. Presses go out as signals, after which the listener reads the getters or
 * hands back the picked branch.
 */
#include "change/feuille_rapport_caisse.h"
#include "change/feuille_mouvement_caisse.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

FeuilleRapportCaisse::FeuilleRapportCaisse(QWidget* ecran, bool admin, const QList<CaissierChange>& caissiers, const QString& idSuc,
                                           const QString& portee)
    : FeuilleBas(ecran, 0.7, QStringLiteral("FeuilleRapportCaisse")), _caissiers(caissiers), _idSuc(idSuc), _portee(portee)
{
    QVBoxLayout* v = colonneFeuilleCaisse(this, QStringLiteral("Rapport de solde"));
    auto* contenu = new QWidget(panneau());
    contenu->setObjectName(QStringLiteral("champsFeuille"));
    auto* colonne = new QVBoxLayout(contenu);
    auto* form = new QFormLayout;
    colonne->addLayout(form);
    const QDate aujourdhui = Horloge::maintenant().date();
    const auto jour = [&](const QString& nom, const QString& libelle, const QDate& valeur) {
        auto* e = new QDateEdit(contenu);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        // The range is set before the value because the editor clamps a date to the range in
        // force.
        e->setDateRange(QDate(2020, 1, 1), aujourdhui);
        e->setDate(valeur);
        form->addRow(libelle, e);
        return e;
    };
    // Opened on the 17th, the sheet proposes the 1st to the 17th of the same month.
    _debut = jour(QStringLiteral("champDebut"), QStringLiteral("Date début"), QDate(aujourdhui.year(), aujourdhui.month(), 1));
    _fin = jour(QStringLiteral("champFin"), QStringLiteral("Date fin"), aujourdhui);
    if (admin) {
        _succursale = new QPushButton(portee, contenu);
        _succursale->setObjectName(QStringLiteral("champSuccursale"));
        _succursale->setAccessibleName(QStringLiteral("Succursale"));
        poserIcone(_succursale, QStringLiteral("store"));
        connect(_succursale, &QPushButton::clicked, this, &FeuilleRapportCaisse::succursaleDemandee);
        form->addRow(QStringLiteral("Succursale"), _succursale);
        _caissier = new QComboBox(contenu);
        _caissier->setObjectName(QStringLiteral("champCaissier"));
        _caissier->setAccessibleName(QStringLiteral("Caissier"));
        // This extra row takes position 0 and moves the cashiers down by one; caissier() takes the
        // shift back.
        _caissier->addItem(icone(QStringLiteral("person_search")), QStringLiteral("Tous les caissiers"));
        for (const auto& c : caissiers) _caissier->addItem(c.nom);
        form->addRow(QStringLiteral("Caissier"), _caissier);
    }
    _enregistrer = boutonEnregistrerCaisse(contenu);
    connect(_enregistrer, &QPushButton::clicked, this, &FeuilleRapportCaisse::enregistrer);
    colonne->addSpacing(12);
    colonne->addWidget(_enregistrer);
    colonne->addStretch(1);
    v->addWidget(contenu, 1);
}

QDate FeuilleRapportCaisse::debut() const { return _debut->date(); }
QDate FeuilleRapportCaisse::fin() const { return _fin->date(); }

std::optional<CaissierChange> FeuilleRapportCaisse::caissier() const
{
    if (!_caissier) return std::nullopt;
    // Row 0 gives -1 and means no particular cashier; row 3 gives 2, the third of _caissiers. A
    // list with no selection gives -2 and ends the same way.
    const int i = _caissier->currentIndex() - 1;
    if (i < 0 || i >= _caissiers.size()) return std::nullopt;
    return _caissiers.at(i);
}

void FeuilleRapportCaisse::choisirSuccursale(const QString& id, const QString& nom)
{
    // Without the button the scope stays what the constructor received. An empty id is accepted
    // here, unlike in the movement sheet, since a statement can cover all branches.
    if (!_succursale) return;
    _idSuc = id;
    _portee = nom;
    _succursale->setText(nom);
}

void FeuilleRapportCaisse::occupe(bool oui) { occuperBoutonCaisse(_enregistrer, oui); }
}
