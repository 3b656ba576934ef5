/*
 * Shows the salon's revenue over a period: takings, the split between owner and hairdressers,
 * expenses, and what is paid or still owed. Each change of period goes through the same path: the
 * dates are stored, _loadData recomputes the totals, and montrer rebuilds the cards from them. The
 * stacked pages follow that path, index 0 while loading and index 1 once the cards are ready.
 */
#include "salon/revenu_salon.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "plateforme/horloge.h"
#include "salon/ui_salon.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace salon;

// The period starts as the current month to date: on the 17th it runs from the 1st to the 17th.
RevenuSalonScreen::RevenuSalonScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("RevenuSalonScreen"));
    const QDate aujourdhui = Horloge::maintenant().date();
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;
    const CadreRapportSalon c = cadreRapportSalon(this, QStringLiteral("Revenus"), [this] { allerAccueil(this); });
    _pages = c.pages;
    _contenu = c.contenu;
    QAction* filtrer = c.menu->addAction(QStringLiteral("Filtrer les données"));
    filtrer->setObjectName(QStringLiteral("Filtrer les données"));
    QAction* situation = c.menu->addAction(QStringLiteral("Situation des Coiffeurs"));
    situation->setObjectName(QStringLiteral("Situation des Coiffeurs"));
    connect(filtrer, &QAction::triggered, this, [this] { _selectDateRange(); });
    // The toolbar button and the menu entry open the same date choice.
    connect(c.periode, &QToolButton::clicked, this, [this] { _selectDateRange(); });
    connect(situation, &QAction::triggered, this, [this] {
        // When no navigator is found for this screen, the action does nothing.
        if (auto* n = navigateurDe(this)) n->push(creerEcran(QStringLiteral("SituationCoiffeursScreen")));
    });
    // Loading waits for the event loop, after the constructor has returned. With this as context,
    // the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _loadData(); });
}

// Stores the dates only; the figures on screen stay as they are until _loadData runs, so callers
// must load afterwards.
void RevenuSalonScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
}

QCoro::Task<> RevenuSalonScreen::_selectDateRange()
{
    QPointer<RevenuSalonScreen> moi(this);
    const auto p = co_await choisirPlage(this, _debut, _fin, Horloge::maintenant().date());
    // The screen may be gone when the dialog ends, and a cancelled choice gives no range; in both
    // cases the period is left alone. The pointer must be checked before any member is used.
    if (!moi || !p) co_return;
    setPeriode(p->first, p->second);
    co_await _loadData();
}

// Computes for the merchant and branch read from preferences at each load. Errors raised by the
// calculation are shown as a red message and do not leave this method.
QCoro::Task<> RevenuSalonScreen::_loadData()
{
    QPointer<RevenuSalonScreen> moi(this);
    _pages->setCurrentIndex(0);
    co_await _db.init();
    // Last point where the screen can have vanished: nothing below awaits, so this stays usable to
    // the end.
    if (!moi) co_return;
    assurerStatutPaiements(_db);
    const auto& p = prefs();
    try {
        _totaux = calculerRevenus(_db, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), _debut, _fin);
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les revenus n'ont pas pu être calculés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    _charge = true;
    // A failed calculation also gets here, so the page leaves the loading index after the error
    // message.
    montrer();
}

// Rebuilds the column from _totaux and the dates instead of updating cards in place, which is why
// it empties the column first; otherwise every load would add a second set. It computes no amounts
// itself.
void RevenuSalonScreen::montrer()
{
    viderColonne(_contenu);
    int i = 0;
    // Inserts at 0, 1, 2 and so on, so the order of the calls is the order on screen. Widgets made
    // without a parent get one when the layout takes them.
    const auto ajouter = [this, &i](QWidget* w) { _contenu->insertWidget(i++, w); };
    const auto titre = [&](const QString& t) {
        auto* l = new QLabel(t);
        QFont f = l->font();
        f.setBold(true);
        // Relative to the label's default size, so a 10 point font gives a 12 point title.
        f.setPointSizeF(f.pointSizeF() * 1.2);
        l->setFont(f);
        ajouter(l);
    };
    // Used for takings and expenses, where an empty set of amounts shows "Aucune donnée"; the
    // other cards pass their amounts straight to lignesMontants.
    const auto cartes = [](const MontantsParDevise& m) { return m.estVide() ? QStringList{QStringLiteral("Aucune donnée")} : lignesMontants(m); };
    ajouter(carteLignes(nullptr, QStringLiteral("Période sélectionnée"),
                        {_debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + _fin.toString(QStringLiteral("dd/MM/yyyy"))},
                        QStringLiteral("cartePeriode")));
    titre(QStringLiteral("Total des recettes"));
    ajouter(carteLignes(nullptr, QStringLiteral("Recettes"), cartes(_totaux.recettes), QStringLiteral("recettes")));
    titre(QStringLiteral("Répartition"));
    auto* rangee = new QWidget;
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(carteLignes(rangee, QStringLiteral("Part Propriétaire"), lignesMontants(_totaux.partProprietaire), QStringLiteral("partProprietaire")));
    h->addWidget(carteLignes(rangee, QStringLiteral("Part Coiffeurs"), lignesMontants(_totaux.partCoiffeurs), QStringLiteral("partCoiffeurs")));
    ajouter(rangee);
    titre(QStringLiteral("Dépenses"));
    ajouter(carteLignes(nullptr, QStringLiteral("Dépenses"), cartes(_totaux.depenses), QStringLiteral("depenses")));
    titre(QStringLiteral("Situation des coiffeurs (global)"));
    // The total to pay is the hairdressers' share shown above under "Part Coiffeurs", so both
    // cards carry the same amounts.
    ajouter(carteLignes(nullptr, QStringLiteral("Total à payer"), lignesMontants(_totaux.partCoiffeurs), QStringLiteral("totalAPayer"), QStringLiteral("#ef6c00")));
    ajouter(carteLignes(nullptr, QStringLiteral("Total payé"), lignesMontants(_totaux.paye), QStringLiteral("totalPaye"), QStringLiteral("#2e7d32")));
    // The remainder comes ready from calculerRevenus; it is not subtracted here from the two cards
    // before it.
    ajouter(carteLignes(nullptr, QStringLiteral("Reste à payer"), lignesMontants(_totaux.reste), QStringLiteral("resteAPayer"), QStringLiteral("#c62828")));
    // Done last, so the loading page stays up until the column is complete.
    _pages->setCurrentIndex(1);
}
}
