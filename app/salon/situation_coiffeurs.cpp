/*
 * Shows what each hairdresser of the branch is due, has been paid and has left over a period, and
 * lets the user pay them or delete a past payment. Loading fills _coiffeurs and _situation from
 * the database, then montrer rebuilds the cards from those two members, so a new period or payment
 * shows only once _loadData has run again. A payment is stored twice, in paiementcoiffeurs and in
 * depenses, under one shared key, and deletion uses that key to mark both rows. The dialogs start
 * these writes and reload the screen only when they succeed.
 */
#include "salon/situation_coiffeurs.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "salon/echanges_salon.h"
#include "salon/ui_salon.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace salon;

// Builds the frame and the default period at once, but leaves the database for later: the first
// load is queued, and the pages stay null until cadreRapportSalon has filled them.
SituationCoiffeursScreen::SituationCoiffeursScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("SituationCoiffeursScreen"));
    const QDate aujourdhui = Horloge::maintenant().date();
    // The default period runs from the first of the current month to today, both included: opened
    // on the 17th, it covers the 1st to the 17th.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;
    // Going back replaces this screen with the revenue screen rather than closing it; without a
    // navigator around the widget the arrow does nothing.
    const CadreRapportSalon c = cadreRapportSalon(this, QStringLiteral("Situation"), [this] {
        if (auto* n = navigateurDe(this)) n->replace(creerEcran(QStringLiteral("RevenuSalonScreen")));
    });
    _pages = c.pages;
    _contenu = c.contenu;
    QAction* filtrer = c.menu->addAction(QStringLiteral("Filtrer les données"));
    filtrer->setObjectName(QStringLiteral("Filtrer les données"));
    connect(filtrer, &QAction::triggered, this, [this] { _selectDateRange(); });
    connect(c.periode, &QToolButton::clicked, this, [this] { _selectDateRange(); });
    // A zero delay runs the load on the next turn of the event loop, after the constructor has
    // returned. A caller that sets another period straight after building the screen therefore
    // gets it in the first load.
    QTimer::singleShot(0, this, [this] { _loadData(); });
}

// Only stores the bounds, without ordering or checking them and without reading anything; the
// caller has to run _loadData for the cards to follow.
void SituationCoiffeursScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
}

// Reached from both the menu entry and the floating button. The task is dropped by those callers,
// so nothing waits for it and it has to check by itself that the screen still exists.
QCoro::Task<> SituationCoiffeursScreen::_selectDateRange()
{
    QPointer<SituationCoiffeursScreen> moi(this);
    const auto p = co_await choisirPlage(this, _debut, _fin, Horloge::maintenant().date());
    // The screen can be destroyed while the range chooser is open, so moi is tested before any
    // member is touched. No range returned means the period stays and no reload is made.
    if (!moi || !p) co_return;
    setPeriode(p->first, p->second);
    co_await _loadData();
}

// Reads the hairdressers and their figures for the stored period, then shows them. The busy page
// comes first, and montrer is the step that leaves it, so every path that keeps the screen alive
// has to reach that call.
QCoro::Task<> SituationCoiffeursScreen::_loadData()
{
    QPointer<SituationCoiffeursScreen> moi(this);
    _pages->setCurrentIndex(0);
    co_await _db.init();
    // Opening the database may suspend this coroutine, and the screen may be gone when it resumes;
    // past this line nothing suspends, so one test is enough.
    if (!moi) co_return;
    assurerStatutPaiements(_db);
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    try {
        // Whole rows are kept because later steps need several of their columns: id finds the
        // figures and names the widgets, iu ties payments to the hairdresser, nom is shown and
        // copied into the payment.
        _coiffeurs = _db.rawQuery(QStringLiteral("SELECT * FROM coiffeurs WHERE idm = ? AND id_suc = ? AND status = ?"), {idm, idSuc, QStringLiteral("0")});
        // Takes the list just read, so the query above has to come first. If this call throws,
        // _coiffeurs is already the new list while _situation keeps its former content.
        _situation = calculerSituations(_db, idm, idSuc, _debut, _fin, _coiffeurs);
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La situation des coiffeurs n'a pas pu être calculée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Set after a failure too: it says that a load has ended, not that it succeeded. The cards are
    // then drawn from whatever the two members hold.
    _charge = true;
    montrer();
}

// Rebuilds the whole column from the members, without reading the database. The period card comes
// first, then one card per hairdresser in the order of the query.
void SituationCoiffeursScreen::montrer()
{
    viderColonne(_contenu);
    // Position of the next card. Inserting at a growing index keeps the cards in order and above
    // the stretch that viderColonne leaves at the end; a plain append would put them under it.
    int i = 0;
    _contenu->insertWidget(i++, carteLignes(nullptr, QStringLiteral("Période"),
                                            {QStringLiteral("Période : ") + _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                                             _fin.toString(QStringLiteral("dd/MM/yyyy"))},
                                            QStringLiteral("cartePeriode")));
    for (const QVariantMap& c : std::as_const(_coiffeurs)) {
        const qint64 id = c.value(QStringLiteral("id")).toLongLong();
        // A hairdresser missing from the hash gets a default-built value, so the card is still
        // drawn.
        const SituationCoiffeur s = _situation.value(id);
        auto* carte = new QFrame;
        // Names end with the row's id so that each card's parts can be found apart: for id 12,
        // carteCoiffeur_12, boutonPayer_12 and reste_12.
        carte->setObjectName(QStringLiteral("carteCoiffeur_") + QString::number(id));
        carte->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(carte);
        auto* h = new QHBoxLayout;
        auto* nom = new QLabel(c.value(QStringLiteral("nom")).toString(), carte);
        QFont f = nom->font();
        f.setBold(true);
        nom->setFont(f);
        h->addWidget(nom, 1);
        auto* payer = bouton(QStringLiteral("Payer"), carte, QStringLiteral("boutonPayer_") + QString::number(id));
        payer->setStyleSheet(QStringLiteral("color:#2e7d32;"));
        auto* historique = boutonIcone(QStringLiteral("history"), QStringLiteral("Historique des paiements"), carte,
                                       QStringLiteral("boutonHistorique_") + QString::number(id));
        // Each card's buttons say the hairdresser they act on.
        const QString qui = nom->text().trimmed();
        // With a blank name the buttons keep the accessible names they were created with, instead
        // of one ending in an empty space.
        if (!qui.isEmpty()) {
            payer->setAccessibleName(QStringLiteral("Payer ") + qui);
            historique->setAccessibleName(QStringLiteral("Historique des paiements ") + qui);
        }
        h->addWidget(payer);
        h->addWidget(historique);
        v->addLayout(h);
        // Adds one line to the current card: the label on the left, the amounts of all currencies
        // joined on the right. It captures the loop's locals by reference, so it may only be
        // called within this iteration.
        const auto detail = [&](const QString& libelle, const MontantsParDevise& m, const char* couleur, const QString& nomObjet) {
            auto* r = new QHBoxLayout;
            r->addWidget(new QLabel(libelle, carte));
            r->addStretch();
            auto* valeur = new QLabel(lignesMontants(m).join(QStringLiteral("   ")), carte);
            valeur->setObjectName(nomObjet + QString::number(id));
            valeur->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(couleur)));
            r->addWidget(valeur);
            v->addLayout(r);
        };
        detail(QStringLiteral("À payer :"), s.aPayer, "#ef6c00", QStringLiteral("aPayer_"));
        detail(QStringLiteral("Payé :"), s.paye, "#2e7d32", QStringLiteral("paye_"));
        detail(QStringLiteral("Reste :"), s.reste, "#c62828", QStringLiteral("reste_"));
        // The row is captured by value because _coiffeurs is replaced at the next load; a
        // reference into it would not outlast that.
        connect(payer, &QPushButton::clicked, this, [this, c] { _payerCoiffeur(c); });
        connect(historique, &QToolButton::clicked, this, [this, c] { _showHistoriquePaiements(c); });
        // The card was created without a parent; inserting it in the column's layout gives it one,
        // and with it an owner.
        _contenu->insertWidget(i++, carte);
    }
    _pages->setCurrentIndex(1);
}

// Opens the payment dialog and returns at once, the rest happening in the button handlers. The row
// is copied into the handler since the caller's reference may be gone by the time the user
// confirms.
void SituationCoiffeursScreen::_payerCoiffeur(const QVariantMap& coiffeur)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialoguePaiementCoiffeur"));
    d->setWindowTitle(QStringLiteral("Payer ") + coiffeur.value(QStringLiteral("nom")).toString());
    // The dialog deletes itself when closed, by either button, so nothing keeps a pointer to it
    // after that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    auto* montant = new QLineEdit(d);
    montant->setObjectName(QStringLiteral("champMontant"));
    montant->setAccessibleName(QStringLiteral("Montant"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* devise = new QComboBox(d);
    devise->setObjectName(QStringLiteral("choixDevise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems({QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
    form->addRow(QStringLiteral("Montant"), montant);
    form->addRow(QStringLiteral("Devise"), devise);
    v->addLayout(form);
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), d, QStringLiteral("boutonEnregistrer"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(enregistrer);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, d, [this, d, montant, devise, coiffeur] {
        // An amount of the chosen currency's cents, above 0; the reason of a refusal follows the
        // dialog's own words.
        const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), devise->currentText());
        const double m = lu.valeur;
        // Two cases are refused: a text the reader rejects, and a number it accepts that is zero
        // or negative.
        if (!lu || m <= 0) {
            // The reader's reason is added only when it rejected something typed. An empty field,
            // or an accepted 0, gets the bare "Montant invalide".
            const bool raison = !lu && !montant->text().trimmed().isEmpty();
            BarreMessage::afficher(this, QStringLiteral("Montant invalide") + (raison ? QStringLiteral(" : ") + lu.erreur : QString()), BarreMessage::orange(), 4000);
            return;
        }
        // A failed write keeps the dialog open with what was typed.
        if (!_enregistrerPaiement(coiffeur, devise->currentText(), m)) return;
        d->accept();
        // Runs after the write has succeeded, so the cards are recomputed with the new payment;
        // the task is not awaited.
        _loadData();
    });
    d->setModal(true);
    d->open();
}

// Writes the payment and the matching expense, then tells the user. The amount is stored as
// received, so the caller checks that it is above 0, as the dialog does. An empty result means
// that the error has already been shown.
std::optional<QString> SituationCoiffeursScreen::_enregistrerPaiement(const QVariantMap& coiffeur, const QString& devise, double montant)
{
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc")), nomUser = p.texte(QStringLiteral("nom"));
    // The clock is read once, so the key, the day, the month and the year agree even when the
    // payment is made around midnight.
    const QDateTime maintenant = Horloge::maintenant();
    // The shared key: "PAY", the idm, the time to the second, then the rand4() suffix, which tells
    // apart payments recorded within the same second. _supprimerPaiement relies on both rows
    // carrying it.
    const QString cle = QStringLiteral("PAY") + idm + maintenant.toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
    // Year first with padded parts, so that text order is date order; the BETWEEN of the history
    // query depends on this format.
    const QString jour = maintenant.toString(QStringLiteral("yyyy-MM-dd"));
    const QString nom = coiffeur.value(QStringLiteral("nom")).toString();
    try {
        // Both inserts share one transaction so that a failure of the second does not leave a
        // payment without its expense. The hairdresser is referenced by iu, not by the id that
        // keys _situation.
        _db.transaction([&](Transaction& t) {
            t.insert(QStringLiteral("paiementcoiffeurs"), {{QStringLiteral("id_coiffeur"), coiffeur.value(QStringLiteral("iu"))},
                                                          {QStringLiteral("coiffeur"), nom},
                                                          {QStringLiteral("montant"), montant},
                                                          {QStringLiteral("devise"), devise},
                                                          {QStringLiteral("date_paiement"), jour},
                                                          {QStringLiteral("idm"), idm},
                                                          {QStringLiteral("id_suc"), idSuc},
                                                          {QStringLiteral("user"), nomUser},
                                                          {QStringLiteral("iu"), cle},
                                                          {QStringLiteral("status"), QStringLiteral("0")}},
                     Conflit::Remplacer);
            // The expense repeats the amount, currency and day of the payment, and names the
            // hairdresser as beneficiary. Month and year are also stored apart as text, March
            // being "03".
            t.insert(QStringLiteral("depenses"), {{QStringLiteral("motif"), QStringLiteral("Paiement coiffeur - ") + nom},
                                                 {QStringLiteral("categorie"), QStringLiteral("Salaire coiffeur")},
                                                 {QStringLiteral("montant"), montant},
                                                 {QStringLiteral("mois"), maintenant.toString(QStringLiteral("MM"))},
                                                 {QStringLiteral("annee"), maintenant.toString(QStringLiteral("yyyy"))},
                                                 {QStringLiteral("date_operation"), jour},
                                                 {QStringLiteral("beneficiaire"), nom},
                                                 {QStringLiteral("user"), nomUser},
                                                 {QStringLiteral("status"), QStringLiteral("0")},
                                                 {QStringLiteral("delete_user"), QStringLiteral("no")},
                                                 {QStringLiteral("delete_time"), QStringLiteral("no")},
                                                 {QStringLiteral("id_user"), p.texte(QStringLiteral("email"))},
                                                 {QStringLiteral("idm"), idm},
                                                 {QStringLiteral("etat"), QStringLiteral("no")},
                                                 {QStringLiteral("id_enligne"), 0},
                                                 {QStringLiteral("iu"), cle},
                                                 {QStringLiteral("devise"), devise},
                                                 {QStringLiteral("type_depense"), QStringLiteral("Paiement coiffeur")},
                                                 {QStringLiteral("mode_paiement"), QStringLiteral("Espèces")},
                                                 {QStringLiteral("id_suc"), idSuc}},
                     Conflit::Remplacer);
        });
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le paiement du coiffeur n'a pas été enregistré.")), BarreMessage::rouge());
        return std::nullopt;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return std::nullopt;
    }
    // Reached only when the transaction has ended without an exception, so a failed payment is
    // never announced.
    AutoSyncService::instance().notifyWrite(QStringLiteral("depenses"));
    BarreMessage::afficher(this, QStringLiteral("Paiement enregistré"), BarreMessage::vert(), 4000);
    return cle;
}

// Soft deletion: both rows stay in their tables with status "1", which takes the payment out of
// the history query, as that one asks for status "0". True means that the transaction went
// through; the number of rows changed is not looked at.
bool SituationCoiffeursScreen::_supprimerPaiement(const QString& cle)
{
    const auto& p = prefs();
    // One list serves both updates, so its order has to match the placeholders of both conditions:
    // iu, idm, id_suc.
    const QVariantList filtre{cle, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))};
    try {
        _db.transaction([&](Transaction& t) {
            t.update(QStringLiteral("paiementcoiffeurs"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), filtre);
            // The expense also records who deleted it and when, replacing the "no" written at
            // creation, and its etat is set back to "no".
            t.update(QStringLiteral("depenses"), {{QStringLiteral("status"), QStringLiteral("1")},
                                                  {QStringLiteral("delete_user"), p.texte(QStringLiteral("email"))},
                                                  {QStringLiteral("delete_time"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                                                  {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), filtre);
        });
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le paiement n'a pas été supprimé.")), BarreMessage::rouge());
        return false;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return false;
    }
    AutoSyncService::instance().notifyWrite(QStringLiteral("depenses"));
    BarreMessage::afficher(this, QStringLiteral("Paiement supprimé"), BarreMessage::orange(), 4000);
    return true;
}

// Builds the sheet of one hairdresser's payments, with its own two dates that start at the current
// month and do not follow the screen's period. The sheet is opened before it is returned.
FeuilleBas* SituationCoiffeursScreen::_showHistoriquePaiements(const QVariantMap& coiffeur)
{
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("feuilleHistoriquePaiements"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* titre = new QLabel(QStringLiteral("Historique des paiements - ") + coiffeur.value(QStringLiteral("nom")).toString(), f->panneau());
    QFont ft = titre->font();
    ft.setBold(true);
    titre->setFont(ft);
    v->addWidget(titre);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* dates = new QHBoxLayout;
    const auto champDate = [&](const QString& libelle, const QString& nom, const QDate& valeur) {
        auto* e = new QDateEdit(valeur, f->panneau());
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // Dates outside the range are brought back into it by the editor, so no day after today
        // can be asked for.
        e->setDateRange(QDate(2020, 1, 1), aujourdhui);
        dates->addWidget(new QLabel(libelle, f->panneau()));
        dates->addWidget(e);
        return e;
    };
    auto* debut = champDate(QStringLiteral("Date début"), QStringLiteral("dateDebut"), QDate(aujourdhui.year(), aujourdhui.month(), 1));
    auto* fin = champDate(QStringLiteral("Date fin"), QStringLiteral("dateFin"), aujourdhui);
    auto* rafraichir = boutonIcone(QStringLiteral("refresh"), QStringLiteral("Actualiser"), f->panneau(), QStringLiteral("boutonActualiser"));
    dates->addWidget(rafraichir);
    v->addLayout(dates);
    auto* liste = new QListWidget(f->panneau());
    liste->setObjectName(QStringLiteral("listePaiements"));
    liste->setAccessibleName(QStringLiteral("Paiements"));
    v->addWidget(liste, 1);
    auto* supprimer = bouton(QStringLiteral("Supprimer"), f->panneau(), QStringLiteral("boutonSupprimerPaiement"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    supprimer->setEnabled(false);
    v->addWidget(supprimer);
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    const QString iu = coiffeur.value(QStringLiteral("iu")).toString();
    // Refills the list from the two date fields. It captures by value because it runs long after
    // this method has returned, from the signals connected below.
    const auto charger = [this, liste, debut, fin, idm, idSuc, iu] {
        liste->clear();
        // Both days are included. A start later than the end matches no row, and the list then
        // shows its "Aucun paiement trouvé" line.
        const Lignes l = _db.rawQuery(QStringLiteral("SELECT iu, montant, devise, date_paiement FROM paiementcoiffeurs WHERE id_coiffeur = ? AND idm = ? "
                                                     "AND id_suc = ? AND date_paiement BETWEEN ? AND ? AND status = ? ORDER BY date_paiement DESC"),
                                      {iu, idm, idSuc, debut->date().toString(QStringLiteral("yyyy-MM-dd")),
                                       fin->date().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("0")});
        if (l.isEmpty()) {
            auto* vide = new QListWidgetItem(QStringLiteral("Aucun paiement trouvé"), liste);
            // Without flags the line cannot be selected, and it carries no key, so it can never be
            // taken for a payment to delete.
            vide->setFlags(Qt::NoItemFlags);
        }
        for (const QVariantMap& r : l) {
            const QString devise = r.value(QStringLiteral("devise")).toString();
            auto* i = new QListWidgetItem(nombres::reelCourt(nombres::lireNombreStrict(r.value(QStringLiteral("montant")))) + QLatin1Char(' ') + devise +
                                              QStringLiteral("\nDate: ") + r.value(QStringLiteral("date_paiement")).toString(),
                                          liste);
            // The key travels with the item: it enables the delete button and tells
            // _supprimerPaiement which payment is meant.
            i->setData(Qt::UserRole, r.value(QStringLiteral("iu")));
        }
    };
    // The first fill is made by hand, since the dates were set before their signals were
    // connected.
    charger();
    connect(debut, &QDateEdit::dateChanged, f, charger);
    connect(fin, &QDateEdit::dateChanged, f, charger);
    connect(rafraichir, &QToolButton::clicked, f, charger);
    connect(liste, &QListWidget::currentItemChanged, f, [supprimer](QListWidgetItem* i) { supprimer->setEnabled(i && i->data(Qt::UserRole).isValid()); });
    QPointer<SituationCoiffeursScreen> moi(this);
    connect(supprimer, &QPushButton::clicked, f, [this, liste, charger, moi] {
        QListWidgetItem* i = liste->currentItem();
        if (!i) return;
        // The key is copied before the question is asked, because a refill of the list destroys
        // the item.
        const QString cle = i->data(Qt::UserRole).toString();
        confirmerSuppressionSalon(this, QStringLiteral("Voulez-vous vraiment supprimer ce paiement ?"), [this, cle, charger, moi] {
            // A refused or failed deletion leaves the list and the cards as they were; after a
            // success both are refreshed, as each has its own query.
            if (!moi || !_supprimerPaiement(cle)) return;
            charger();
            _loadData();
        }, QStringLiteral("Supprimer"));
    });
    f->ouvrir();
    return f;
}
}
