/*
 * Shows the branch's consultations as cards, newest first, with the day's paid total in the title.
 * Rows are read page by page into `_lignes`, and the search and the cards work from that list
 * alone. `charger` starts again from the first page and recomputes the total, and it runs after a
 * deletion or a modification. The actions are coroutines that wait for a dialog, so they check
 * that the screen still exists before touching it.
 */
#include "hopital/historique_consultations.h"
#include "hopital/pdf_hopital.h"
#include "hopital/rendez_vous_hopital.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/hopital_commun.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

using namespace hopital;

// Two decimals with a point and no thousands separator: 1250.5 gives "1250.50".
QString HistoriqueConsulationsScreen::montantHistorique(const QVariant& v) { return QString::number(montant(v), 'f', 2); }

HistoriqueConsulationsScreen::HistoriqueConsulationsScreen(QWidget* parent)
    : RegistreHopital(QStringLiteral("HistoriqueConsulationsScreen"), QStringLiteral("Rechercher..."), parent)
{
    _titre = new QLabel(this);
    _titre->setObjectName(QStringLiteral("titreHistorique"));
    _titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    // Relies on the base class's layout: a box whose first item is itself a box layout. The casts
    // are unchecked, so a change to that structure breaks this line.
    static_cast<QBoxLayout*>(static_cast<QBoxLayout*>(layout())->itemAt(0)->layout())->insertWidget(1, _titre);
    boutonAjouter()->hide();
    // The number is the tab to open: 1 for the import, 0 for the export.
    auto ouvrirSync = [this](int onglet) {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), onglet}}));
    };
    connect(entreeMenu(QStringLiteral("Importer les Consultations"), QStringLiteral("importer")), &QAction::triggered, this,
            [ouvrirSync] { ouvrirSync(1); });
    connect(entreeMenu(QStringLiteral("Exporter les Consultations"), QStringLiteral("exporter")), &QAction::triggered, this,
            [ouvrirSync] { ouvrirSync(0); });
    connect(entreeMenu(QStringLiteral("Rapport des Consulations"), QStringLiteral("rapportConsultations")), &QAction::triggered, this,
            &HistoriqueConsulationsScreen::rapportConsultations);
    connect(entreeMenu(QStringLiteral("Liste des rendez-vous"), QStringLiteral("rapportRendezVous")), &QAction::triggered, this,
            &HistoriqueConsulationsScreen::rapportRendezVous);
    _plus = new QPushButton(QStringLiteral("Afficher plus"), this);
    _plus->setObjectName(QStringLiteral("afficherPlus"));
    _plus->hide();
    static_cast<QBoxLayout*>(layout())->addWidget(_plus);
    connect(_plus, &QPushButton::clicked, this, [this] {
        chargerPage();
        afficher();
    });
    // Comes last, since it sets the text of `_titre` and the visibility of `_plus`, which must
    // both exist.
    charger();
}

// Status '0' marks the rows still shown; a deletion sets '1'. The bound values follow the SQL, so
// `taille` goes before `debut`, the reverse of the parameters.
Lignes HistoriqueConsulationsScreen::pageConsultations(const QString& idm, const QString& idsuc, int debut, int taille)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM consultations WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY id DESC LIMIT ? OFFSET ?"),
                          {idm, idsuc, taille, debut});
}

// Sums in the database, so the total covers the whole day whatever pages are loaded. SUM gives
// NULL when no row matches, and `montant` makes the number from it. `jour` is compared as text and
// must be written as yyyy-MM-dd.
double HistoriqueConsulationsScreen::payeDuJour(const QString& idm, const QString& idsuc, const QString& jour)
{
    return montant(bdd().rawQuery(QStringLiteral("SELECT SUM(montant_paye) AS count FROM consultations WHERE status = ? AND idm = ? "
                                                 "AND id_suc = ? AND date_consultation = ?"),
                                  {QStringLiteral("0"), idm, idsuc, jour})
                       .value(0)
                       .value(QStringLiteral("count")));
}

void HistoriqueConsulationsScreen::charger()
{
    // Must come before `chargerPage`, which uses the size of the list as its offset; left full,
    // the list would continue instead of restarting.
    _lignes.clear();
    chargerPage();
    const QString m = pref(QStringLiteral("idm"), {}), s = pref(QStringLiteral("idsuc"), {});
    try {
        _total = payeDuJour(m, s, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception& e) {
        // A failed sum is only logged: the title then shows `_total` as it stood, and the cards
        // are still drawn.
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
    _titre->setText(QStringLiteral("Consultations\nTotal : ") + QString::number(_total, 'f', 2));
    afficher();
}

void HistoriqueConsulationsScreen::chargerPage()
{
    const QString m = pref(QStringLiteral("idm"), {}), s = pref(QStringLiteral("idsuc"), {});
    try {
        // The rows already held give the offset: with pages of 20 and 40 rows loaded, reading
        // resumes at the 41st. When the last page is exactly full, "Afficher plus" stays for one
        // more press, which adds nothing and hides it.
        const Lignes page = pageConsultations(m, s, int(_lignes.size()), taillePage);
        _lignes += page;
        // A full page may have more behind it.
        _plus->setVisible(page.size() == taillePage);
    } catch (const std::exception& e) {
        // The list and the button keep their state, so another press asks for the same page again.
        journal(QStringLiteral("Erreur lors de la récupération des consultations: ") + QString::fromUtf8(e.what()));
    }
}

// Redraws from the rows in memory without reading the database; `charger` is the one that reads
// again.
void HistoriqueConsulationsScreen::recharger() { afficher(); }

void HistoriqueConsulationsScreen::afficher()
{
    viderCartes();
    const QString t = recherche()->text().toLower();
    for (const auto& c : _lignes) {
        const QVariant iu = c.value(QStringLiteral("iu"));
        if (!t.isEmpty()) {
            // The search looks at one value per row: `iu` when there is one, the surname only when
            // it is null. A row whose `iu` is "P12" is found by "p1" but not by its surname. Rows
            // of pages not yet loaded are not searched.
            const QString cle = iu.isNull() ? c.value(QStringLiteral("nom")).toString() : iu.toString();
            if (!cle.toLower().contains(t)) continue;
        }
        // Not bounded at zero: a cost of 100 with 40 paid leaves 60.00, and a payment above the
        // cost shows as negative.
        const double reste = montant(c.value(QStringLiteral("cout_consultation"))) - montant(c.value(QStringLiteral("montant_paye")));
        const QString sous = iu.toString() + QStringLiteral("   Total : ") + montantHistorique(c.value(QStringLiteral("cout_consultation")))
                             + QStringLiteral("\n") + c.value(QStringLiteral("date_consultation")).toString() + QStringLiteral("   ")
                             + montantHistorique(c.value(QStringLiteral("montant_paye"))) + QStringLiteral("\n")
                             + c.value(QStringLiteral("medecin")).toString() + QStringLiteral("   Reste : ") + QString::number(reste, 'f', 2);
        auto* carte = new CarteHopital(c.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + c.value(QStringLiteral("prenom")).toString(),
                                       sous, QStringLiteral("assignment"), QColor(0x15, 0x65, 0xC0), contenu());
        carte->setProperty("iu", iu.toString());
        auto* imp = carte->menu()->addAction(QStringLiteral("Imprimer"));
        imp->setObjectName(QStringLiteral("imprimer"));
        // Each handler keeps its own copy of the row, since `_lignes` may be emptied or grown
        // while the card exists.
        connect(imp, &QAction::triggered, this, [this, c] { imprimer(c); });
        auto* mod = carte->menu()->addAction(QStringLiteral("Modifier"));
        mod->setObjectName(QStringLiteral("modifier"));
        connect(mod, &QAction::triggered, this, [this, c] { modifier(c); });
        auto* sup = carte->menu()->addAction(QStringLiteral("Supprimer"));
        sup->setObjectName(QStringLiteral("supprimer"));
        connect(sup, &QAction::triggered, this, [this, c] { supprimer(c); });
        connect(carte, &CarteHopital::modifier, this, [this, c] { modifier(c); });
        connect(carte, &CarteHopital::supprimer, this, [this, c] { supprimer(c); });
        ajouterCarte(carte);
    }
}

// `creerEcran` gets no arguments here, so the key and the patient's name are written to the
// preferences before the screen is created. Nothing is awaited; `co_return` only makes this a
// coroutine like the other actions.
QCoro::Task<> HistoriqueConsulationsScreen::imprimer(QVariantMap c)
{
    auto& prefs = PreferencesService::instance();
    prefs.setString(QStringLiteral("facture"), c.value(QStringLiteral("iu")).toString());
    prefs.setString(QStringLiteral("client"), c.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + c.value(QStringLiteral("prenom")).toString());
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerConsultationScreen")));
    co_return;
}

// `c` is taken by value because it is read after the wait, when the card that supplied it may be
// gone.
QCoro::Task<> HistoriqueConsulationsScreen::supprimer(QVariantMap c)
{
    QPointer<HistoriqueConsulationsScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer l'action"), QStringLiteral("Voulez-vous vraiment supprimer cette consultation ?"),
                                        QStringLiteral("Confirmer"), QStringLiteral("DialogueSupprimerConsultation"));
    // `moi` becomes null if the screen was destroyed during the question; no member may be used
    // before this test.
    if (!oui || !moi) co_return;
    // The role is tested after the question, so a user who is not an admin sees the refusal only
    // once they have confirmed.
    if (!estAdmin()) {
        message(QStringLiteral("Impossible de supprimer. Seul un utilisateur avec le rôle Admin peut supprimer"), BarreMessage::rouge());
        co_return;
    }
    try {
        // The row is kept and only marked '1', which takes it out of the list and of the day's
        // total. No other table is written here.
        bdd().update(QStringLiteral("consultations"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"),
                     {c.value(QStringLiteral("id"))});
    } catch (const SqliteErreur& e) {
        // A database error is shown to the user; the other exceptions caught below only go to the
        // journal. Both leave the list as it was.
        message(messageEchecBase(e, QStringLiteral("La consultation n'a pas été supprimée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Consultations : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Goes back to the first page, so further pages loaded before must be asked for again.
    charger();
}

QCoro::Task<> HistoriqueConsulationsScreen::modifier(QVariantMap c)
{
    QPointer<HistoriqueConsulationsScreen> moi(this);
    const bool modifie = co_await modifierConsultation(this, c);
    // Reads again only when something was changed; otherwise the pages already loaded stay on
    // screen.
    if (moi && modifie) charger();
}

QCoro::Task<> HistoriqueConsulationsScreen::rapportConsultations()
{
    QPointer<HistoriqueConsulationsScreen> moi(this);
    const auto periode = co_await choisirPeriodeConsultations(this);
    if (!moi || !periode) co_return;
    QByteArray pdf;
    try {
        // The `hopital::` prefix is needed: inside the class, the plain name means this method,
        // which hides the free function that builds the PDF.
        pdf = hopital::rapportConsultations(periode->first, periode->second, Horloge::maintenant());
    } catch (const std::exception& e) {
        // A failing read prints nothing.
        journal(QStringLiteral("❌ Rapport des consultations : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    const QString nom = QStringLiteral("Rapport des Consultations");
    co_await imprimerDocument(pdf, nom);
}

// Follows the same path as the consultations report, but the choice also carries a doctor, by name
// and by key. A cancelled choice or a failed build ends before anything is printed.
QCoro::Task<> HistoriqueConsulationsScreen::rapportRendezVous()
{
    QPointer<HistoriqueConsulationsScreen> moi(this);
    const auto p = co_await choisirPeriodeRendezVous(this);
    if (!moi || !p) co_return;
    QByteArray pdf;
    try {
        pdf = hopital::rapportRendezVous(p->debut, p->fin, p->medecin, p->iuMedecin, Horloge::maintenant());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Rendez-vous : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    const QString nom = QStringLiteral("Rendez-vous");
    co_await imprimerDocument(pdf, nom);
}
}
