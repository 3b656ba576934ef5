/*
 * Builds the loyalty PDFs and runs the period sheet that asks for the global one. Both document
 * functions fill a rapport_clients::Contenu with rows, infos, headers and totals, then hand it to
 * rapport_clients::document for the bytes. On the global path the sheet collects two dates,
 * generer() closes it and starts genererRapportGlobal, which loads the rows, aggregates them,
 * builds the document and offers it for export. That task outlives the sheet, so it works on the
 * calling screen through a guarded pointer and reports progress through the Chargement callback.
 */
#include "clients/fidelite_rapports.h"
#include "clients/outils_ecrans_clients.h"
#include "clients/rapport_clients_page.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace fidelite {

namespace {
// Fixed to the French locale whatever the system uses: 12.5 gives "12,50".
QString montantFr(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }
QString jourAfficheFr(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
}

// Only the exact text "Entree" selects the earned wording; another type gets the wording for spent
// points. The movements are printed as given: neither the type nor the dates filter them here.
QByteArray documentClient(const QString& client, const QString& type, const Lignes& mouvements, std::optional<QDate> debut,
                          std::optional<QDate> fin)
{
    const auto e = rapport_clients::Entete::lire();
    const bool entree = type == QLatin1String("Entree");
    const QString titre = entree ? QStringLiteral("Historique Cumul Points") : QStringLiteral("Historique Utilisation Points");
    double total = 0;
    rapport_clients::Contenu c = rapport_clients::contenu(e, titre + QStringLiteral(" — ") + client);
    int n = 0;
    for (const auto& m : mouvements) {
        // The total adds the unrounded points, so it can differ from the sum of the printed ones:
        // three movements of 1.004 print as 1,00 each and total 3,01.
        total += d(m.value(QStringLiteral("point")));
        c.lignes.append({QString::number(++n), s(m.value(QStringLiteral("date_operation"))), s(m.value(QStringLiteral("facture"))),
                         s(m.value(QStringLiteral("user"))), montantFr(d(m.value(QStringLiteral("point"))))});
    }
    c.infos = {{QStringLiteral("Client"), client}, {QStringLiteral("Agent"), e.agent}, {QStringLiteral("Date"), e.date}};
    if (debut && fin) c.infos.append({QStringLiteral("Période"), jourAfficheFr(*debut) + QStringLiteral("  -  ") + jourAfficheFr(*fin)});
    c.infos.append({QStringLiteral("Total points"), montantFr(total)});
    c.entetes = {QStringLiteral("#"), QStringLiteral("Date"), QStringLiteral("Facture"), QStringLiteral("Agent"), QStringLiteral("Points")};
    // Columns count from 0, so 4 is "Points"; the index has to follow any change in the headers or
    // in the order of the row cells.
    c.alignements = {{4, Qt::AlignRight}};
    c.totaux = {{QStringLiteral("Enregistrements"), QString::number(mouvements.size())},
                {QStringLiteral("Total points ") + (entree ? QStringLiteral("cumulés") : QStringLiteral("utilisés")), montantFr(total)}};
    return rapport_clients::document(c);
}

QByteArray documentRapport(const QList<LigneRapport>& lignes, const Reglages& reglages, QDate debut, QDate fin)
{
    const auto e = rapport_clients::Entete::lire();
    rapport_clients::Contenu c = rapport_clients::contenu(e, QStringLiteral("Rapport Fidélité Clients"));
    double tc = 0, tu = 0, tr = 0, te = 0;
    int n = 0;
    for (const auto& l : lignes) {
        // A customer who spent more than was earned counts as 0 left, not as a debt. With 100
        // earned and 130 spent, then 50 and 20, the totals are 150 earned and 150 spent, yet 30
        // left.
        const double reste = std::max(0.0, l.cumul - l.utilise);
        const double eq = equivalent(reste, reglages);
        tc += l.cumul, tu += l.utilise, tr += reste, te += eq;
        c.lignes.append({QString::number(++n), l.client, montantFr(l.cumul), montantFr(l.utilise), montantFr(reste),
                         montantFr(eq) + QLatin1Char(' ') + reglages.devise});
    }
    c.infos = {{QStringLiteral("Agent"), e.agent},
               {QStringLiteral("Date"), e.date},
               {QStringLiteral("Période"), jourAfficheFr(debut) + QStringLiteral("  -  ") + jourAfficheFr(fin)},
               {QStringLiteral("Clients"), QString::number(lignes.size())}};
    c.entetes = {QStringLiteral("#"),          QStringLiteral("Client"),       QStringLiteral("Pts Cumulés"),
                 QStringLiteral("Pts Utilisés"), QStringLiteral("Pts Restants"), QStringLiteral("Équivalent")};
    c.alignements = {{2, Qt::AlignRight}, {3, Qt::AlignRight}, {4, Qt::AlignRight}, {5, Qt::AlignRight}};
    c.totaux = {{QStringLiteral("Total cumulés"), montantFr(tc)},
                {QStringLiteral("Total utilisés"), montantFr(tu)},
                {QStringLiteral("Total restants"), montantFr(tr)},
                {QStringLiteral("Équivalent total"), montantFr(te) + QLatin1Char(' ') + reglages.devise}};
    return rapport_clients::document(c);
}

// The screen may be destroyed during either wait, so each use of it after the first one goes
// through the guarded pointer. The callback is taken by value and lives in the coroutine's frame.
QCoro::Task<> genererRapportGlobal(QWidget* ecran, QDate debut, QDate fin, Chargement chargement)
{
    QPointer<QWidget> moi(ecran);
    if (chargement) chargement(true);
    try {
        const Lignes source = co_await chargerRapport(Contexte::lire(), debut, fin);
        // Rows whose names are all blank still give a document, with an empty table.
        if (source.isEmpty()) {
            if (moi) BarreMessage::afficher(moi, QStringLiteral("Aucune donnée fidélité pour cette période."));
        } else {
            const QByteArray pdf = documentRapport(agreger(source), Reglages::lire(), debut, fin);
            // The load may have taken a while: the export starts only if the screen still exists
            // and is still the one displayed.
            if (moi && ecranToujoursAffiche(moi)) co_await rapport_clients::exporter(moi, pdf, QStringLiteral("rapportFidelite"));
        }
    } catch (const SqliteErreur& e) {
        // A database failure gets its wording from messageEchecBase; the other exceptions are
        // journalled and shown with their own text.
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Le rapport de fidélité n'a pas pu être établi.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur rapport fidélité: ") + QString::fromUtf8(e.what()));
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur rapport fidélité: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Reached after success, an empty period and a caught failure alike, so that a screen still
    // displayed leaves its loading state.
    if (chargement && moi && ecranToujoursAffiche(moi)) chargement(false);
}
}

// The content is a child of the sheet's panel and is built before the sheet opens. The returned
// pointer is therefore not the caller's to delete.
FeuilleRapportFidelite* FeuilleRapportFidelite::ouvrir(QWidget* ecran, fidelite::Chargement chargement)
{
    auto* feuille = new FeuilleBas(ecran, 0.34, QStringLiteral("FeuilleRapportFidelite"));
    auto* f = new FeuilleRapportFidelite(feuille, ecran, std::move(chargement));
    feuille->ouvrir();
    return f;
}

FeuilleRapportFidelite::FeuilleRapportFidelite(FeuilleBas* feuille, QWidget* ecran, fidelite::Chargement chargement)
    : QWidget(feuille->panneau()), _feuille(feuille), _ecran(ecran), _chargement(std::move(chargement))
{
    setObjectName(QStringLiteral("RapportFideliteClients"));
    QVBoxLayout* l = colonneFeuille(feuille, this, QMargins(20, 8, 20, 16));
    poigneeFeuille(l, this);
    auto* titre = new QLabel(QStringLiteral("Rapport Fidélité Clients"), this);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* sous = new QLabel(QStringLiteral("Sélectionnez une période"), this);
    sous->setStyleSheet(QStringLiteral("color:#757575;"));
    l->addWidget(sous);
    // The flag given by the period buttons goes through unchanged: true is the start date, false
    // the end date.
    const auto boutons = rapport_clients::boutonsPeriode(this, l, [this](bool d) { choisirDansCalendrier(d); });
    _boutonDebut = boutons.debut;
    _boutonFin = boutons.fin;
    connect(boutons.generer, &QPushButton::clicked, this, &FeuilleRapportFidelite::generer);
    l->addStretch(1);
    // Needs both button pointers, hence its place after they are stored.
    rafraichir();
}

void FeuilleRapportFidelite::rafraichir()
{
    rapport_clients::afficherPeriode(_boutonDebut, _boutonFin, _debut, _fin);
}

void FeuilleRapportFidelite::choisir(bool debut, QDate d)
{
    (debut ? _debut : _fin) = d;
    rafraichir();
}

// The sheet can be closed while the calendar is open, so the guard is tested before choisir()
// touches a member. A calendar left without a date keeps the previous one.
QCoro::Task<> FeuilleRapportFidelite::choisirDansCalendrier(bool debut)
{
    QPointer<FeuilleRapportFidelite> moi = this;
    const std::optional<QDate> actuel = debut ? _debut : _fin;
    const auto d = co_await rapport_clients::choisirJourPeriode(this, debut, actuel);
    if (moi && d) choisir(debut, *d);
}

void FeuilleRapportFidelite::generer()
{
    if (!_debut || !_fin) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez sélectionner une période."), BarreMessage::orange());
        return;
    }
    // Dates, screen and callback are copied before fermer(), since closing may take this object
    // with it; no member is read after that call.
    const QDate debut = *_debut, fin = *_fin;
    QPointer<QWidget> ecran = _ecran;
    auto chargement = _chargement;
    _feuille->fermer();
    // The task is not awaited: a QCoro task starts at once and goes on after its handle is
    // dropped.
    if (ecran) fidelite::genererRapportGlobal(ecran, debut, fin, chargement);
}
}
