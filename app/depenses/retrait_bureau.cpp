/*
 * Runs the withdrawals screen: it loads the branch's expenses into _lignes, shows those that pass
 * the withdrawal test and the search, and lets the user add, cancel, print and report on them.
 * Saving and cancelling take the same path: write to the local database, reload through
 * fetchDepenses, then start envoiDepenses without waiting for it. The methods are coroutines that
 * may resume after the screen is gone, so they hold a QPointer to it and test it before touching
 * members again. _afficher redraws from _lignes, _recherche and _chargement, whichever of them
 * changed.
 */
#include "depenses/retrait_bureau.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "depenses/depenses_donnees.h"
#include "depenses/depenses_rapport.h"
#include "depenses/formulaire_depense.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "inventaire/carte_inventaire.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/choix_date.h"
#include <QDialog>
#include <QPointer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Reads the date of the form and writes the period of the report, so the form has to give its
// dates in this shape.
const QString formatJourRetrait = QStringLiteral("yyyy-MM-dd");
}

RetraitScreen::RetraitScreen(QWidget* parent) : EcranModule(QStringLiteral("RetraitScreen"), QStringLiteral("Retraits"), parent)
{
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Drops the connections from the back button to this screen, so that a click goes home and
        // does nothing else on it.
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueil(this); });
    }
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuRetraits"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuRetraitsListe"));
    // The label doubles as the action's object name, so changing a text also changes the name by
    // which the entry is found.
    const auto entree = [menu](const QString& texte, auto action) { menu->addAction(texte, menu, action)->setObjectName(texte); };
    entree(QStringLiteral("Dépenses"), [this] {
        // Replaces this screen, while the import and export entries push theirs on top and leave
        // this one beneath.
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("DepensesScreen")));
    });
    entree(QStringLiteral("Importer les Sorties"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}));
    });
    entree(QStringLiteral("Exporter les Sorties"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}));
    });
    entree(QStringLiteral("Rapport des Sorties"), [this] { _rapport(); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(new Logo(32));
    ajouterAction(menuBtn);

    QVBoxLayout* c = corps();
    // Takes out the first item of the body layout, so that the search field laid by construire
    // comes at the top. takeAt passes ownership to the caller, hence the delete.
    delete c->takeAt(0);
    ListeDepenses::Actions actions;
    // The text arrives in lower case. Searching redraws from the rows in memory and does not query
    // the database.
    actions.rechercher = [this](const QString& t) {
        _recherche = t;
        _afficher();
    };
    actions.supprimer = [this](bool balayage) { _supprimerChoisie(balayage); };
    actions.imprimer = [this] {
        const QVariantMap l = _liste.choisie();
        // Nothing is printed when no visible row is selected.
        if (!l.isEmpty()) _printBonDeSortie(l);
    };
    actions.ajouter = [this] { showAddDepenseBottomSheet(); };
    _liste.construire(this, c, QStringLiteral("Nouveau Retrait"), actions);

    // The start steps run without waiting for one another.
    const auto& p = prefs();
    // Read once, at construction: new rows and the form's suggestions use these copies, while
    // loading, cancelling and sending read the preferences afresh.
    _idsuc = p.texte(QStringLiteral("idsuc"));
    _idm = p.texte(QStringLiteral("idm"));
    _nom = p.texte(QStringLiteral("nom"));
    _caissier = p.texte(QStringLiteral("caissier"));
    // Put off to the event loop, so the constructor returns before the database is awaited.
    QTimer::singleShot(0, this, [this] {
        // The screen comes as a parameter and not as a capture: a coroutine keeps its parameters
        // in its own frame, but captures die with the lambda, here at the first suspension.
        auto demarrer = [](QPointer<RetraitScreen> moi) -> QCoro::Task<> {
            co_await bdd().database();
            if (!moi) co_return;
            // The table is prepared before the first read of it.
            depenses::preparerTable(false);
            moi->fetchDepenses();
        };
        demarrer(this);
    });
}

RetraitScreen::~RetraitScreen()
{
    // An open form does not outlast the screen.
    if (_formulaire) _formulaire->fermer();
}

void RetraitScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The add button belongs to no layout, so it is placed again at each resize. The constructor
    // has built it before the screen can be shown.
    _liste.placerAjout(this);
}

// Reloads the rows and redraws. A failed read is logged and leaves _lignes as it was; loading
// still ends, so the spinner does not stay and the earlier rows remain in view.
QCoro::Task<> RetraitScreen::fetchDepenses()
{
    QPointer<RetraitScreen> moi(this);
    try {
        co_await bdd().database();
        if (!moi) co_return;
        _lignes = depenses::depensesDeLaSuccursale(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la récupération des dépenses: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _chargement = false;
    _afficher();
}

void RetraitScreen::_afficher()
{
    const QString r = _recherche;
    // The search text is captured by value. Rows that fail visibleRetrait stay in the model,
    // hidden, so _lignes need not be reloaded when the search is cleared.
    _liste.remplir(_lignes, [r](const QVariantMap& l) { return depenses::visibleRetrait(l, r); }, false, _chargement);
}

void RetraitScreen::showAddDepenseBottomSheet()
{
    // One form at a time: a second click on the add button does nothing while one is open.
    if (_formulaire) return;
    FormulaireDepense::Options o;
    o.genre = FormulaireDepense::Genre::Retrait;
    o.categorie = _reseau;
    // Local copies, so the suggestion function does not depend on the screen.
    const QString idm = _idm, idsuc = _idsuc;
    o.suggestions = [idm, idsuc](const QString& colonne, const QString& texte) { return depenses::suggestions(colonne, texte, idm, idsuc); };
    _formulaire = new FormulaireDepense(this, o);
    // The category picked is kept in _reseau and proposed again when the next form opens.
    connect(_formulaire, &FormulaireDepense::categorieChoisie, this, [this](const QString& r) { _reseau = r; });
    connect(_formulaire, &FormulaireDepense::enregistrer, this, [this] { _enregistrer(); });
    _formulaire->ouvrir();
}

// Checks the form, inserts the withdrawal, prints its slip, then closes the form, reloads and
// sends. When the check or the insert fails the form stays open with what was typed. Every early
// exit after the flag is set calls finir; without it no further save could start.
QCoro::Task<> RetraitScreen::_enregistrer()
{
    QPointer<RetraitScreen> moi(this);
    QPointer<FormulaireDepense> f = _formulaire;
    // One withdrawal save at a time: the number check and the insert must not interleave.
    if (!f || _enregistrement) co_return;
    // Set before the first co_await, so a second click that arrives while the number is being
    // checked is turned away by the test above.
    _enregistrement = true;
    f->setEnregistrement(true);
    // The references point into this coroutine's frame and hold while it runs. Screen and form are
    // tested apart, since either may be gone first.
    const auto finir = [&] {
        if (moi) _enregistrement = false;
        if (f) f->setEnregistrement(false);
    };
    // Taken before the check suspends: the row carries the number as it stood when the save began.
    const QString numero = f->numero();
    const std::optional<double> montant =
        co_await f->verifierPourEnregistrer(true, QStringLiteral("Le numéro de bon "),
                                            QStringLiteral(" existe déjà. Veuillez en générer un nouveau ou saisir un autre."));
    // No amount means that the form was refused.
    if (!montant) {
        finir();
        co_return;
    }
    const QDate jour = QDate::fromString(f->date(), formatJourRetrait);
    QVariantMap ligne;
    ligne[QStringLiteral("motif")] = f->motif();
    ligne[QStringLiteral("categorie")] = f->categorie();
    ligne[QStringLiteral("montant")] = *montant;
    ligne[QStringLiteral("date_operation")] = f->date();
    ligne[QStringLiteral("beneficiaire")] = f->beneficiaire();
    // Month and year are derived from the date as text: 2024-03-07 gives "03" and "2024". The
    // month keeps its leading zero.
    ligne[QStringLiteral("mois")] = jour.toString(QStringLiteral("MM"));
    ligne[QStringLiteral("annee")] = jour.toString(QStringLiteral("yyyy"));
    ligne[QStringLiteral("user")] = _nom;
    ligne[QStringLiteral("id_user")] = QVariant();
    ligne[QStringLiteral("idm")] = _idm;
    ligne[QStringLiteral("id_suc")] = _idsuc;
    ligne[QStringLiteral("iu")] = numero;
    ligne[QStringLiteral("status")] = QStringLiteral("0");
    ligne[QStringLiteral("devise")] = f->devise();
    try {
        const QVariantMap relue = depenses::enregistrerRetrait(ligne);
        // The slip is printed from the row that the save returned, not from the map built above;
        // an empty one prints nothing.
        if (!relue.isEmpty()) co_await depenses::imprimerBonDeSortie(relue, UsageImpression::recu);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le retrait n'a pas été enregistré.")), BarreMessage::rouge(), 4000);
        finir();
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur enregistrement retrait: ") + QString::fromUtf8(e.what()));
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge(), 4000);
        finir();
        co_return;
    }
    finir();
    if (!moi) co_return;
    if (f) f->fermer();
    co_await fetchDepenses();
    if (!moi) co_return;
    // Runs before the upload, so rows given their currency here are sent with it. It is skipped
    // when the caissier preference is "oui".
    if (_caissier != QLatin1String("oui")) updateMissingDeviseInDepenses();
    // Not awaited: the save ends here and the upload goes on by itself, showing its bar.
    envoiDepenses();
}

// Fills in the currency on the branch's rows that lack one, from the preferences. Errors are
// logged and go no further, so the upload that follows a save still runs.
void RetraitScreen::updateMissingDeviseInDepenses()
{
    const auto& p = prefs();
    const auto devise = p.getString(QStringLiteral("devise"));
    const auto idm = p.getString(QStringLiteral("idm"));
    const auto idsuc = p.getString(QStringLiteral("idsuc"));
    // The currency must be present and not empty; for idm and idsuc being present is enough.
    if (!devise || devise->isEmpty() || !idm || !idsuc) {
        journal(QStringLiteral("⚠️ Valeurs requises manquantes dans les préférences (devise, idm, idsuc)"));
        return;
    }
    try {
        // The idm and id_suc conditions apply to both currency cases because of the brackets;
        // without them AND would bind first and rows with a NULL currency would be updated in
        // every branch.
        const int n = bdd().update(depenses::table, {{QStringLiteral("devise"), *devise}},
                                   QStringLiteral("(devise IS NULL OR devise = ?) AND idm = ? AND id_suc = ?"), {QString(), *idm, *idsuc});
        journal(QString::number(n) + QStringLiteral(" enregistrement(s) mis à jour avec la devise: ") + *devise);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur mise à jour devise: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> RetraitScreen::_supprimerChoisie(bool balayage)
{
    QPointer<RetraitScreen> moi(this);
    // Copied before the question is asked: a reload that resets the list while the dialog is open
    // cannot change which row is cancelled.
    const QVariantMap l = _liste.choisie();
    if (l.isEmpty()) co_return;
    // The balayage flag changes the dialog's title and nothing else.
    const bool oui = co_await confirmerDepense(this, QStringLiteral("dialogueConfirmer"),
                                               balayage ? QStringLiteral("Confirmer l'action") : QStringLiteral("Confirmer la suppression"),
                                               QStringLiteral("Voulez-vous vraiment supprimer cette dépense ?"));
    if (!moi || !oui) co_return;
    co_await changeDepenseStatus(l.value(QStringLiteral("id")));
}

QCoro::Task<> RetraitScreen::changeDepenseStatus(QVariant id)
{
    QPointer<RetraitScreen> moi(this);
    try {
        co_await bdd().database();
        // The cancellation is recorded with the user's name and the current moment. If it fails,
        // the message is shown and neither the reload nor the upload happens.
        depenses::annulerLocal(id, prefs().texte(QStringLiteral("nom")), depenses::momentAnnulation(Horloge::maintenant()));
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La dépense n'a pas été supprimée.")), BarreMessage::rouge(), 4000);
        co_return;
    }
    if (!moi) co_return;
    co_await fetchDepenses();
    if (moi) envoiDepenses();
}

QCoro::Task<> RetraitScreen::envoiDepenses()
{
    QPointer<RetraitScreen> moi(this);
    // Counts the uploads under way, since a save and a cancellation can overlap. With two running
    // the count is 2; the first to end brings it to 1 and the bar stays, the second brings it to 0
    // and hides it.
    ++_envois;
    _liste.envoi(true);
    try {
        // Every pending row in one request.
        const depenses::ResultatEnvoi r =
            co_await depenses::envoyer(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")), 0, std::chrono::seconds(10));
        // Three outcomes: nothing sent and no error is logged, an error text is logged even if
        // some rows went through, and the rest shows the green message if the screen still exists.
        if (r.envoyees == 0 && r.erreur.isEmpty())
            journal(QStringLiteral("Aucune donnée à synchroniser !"));
        else if (!r.erreur.isEmpty())
            journal(r.erreur);
        else if (moi)
            BarreMessage::afficher(this, QStringLiteral("Dépenses synchronisées en ligne avec succès !"), BarreMessage::vert(), 4000);
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
    if (moi && --_envois == 0) _liste.envoi(false);
}

// Takes the row by value: the print button's handler does not wait for the end, so a reference to
// its local map would dangle once the print suspends.
QCoro::Task<> RetraitScreen::_printBonDeSortie(QVariantMap ligne)
{
    QPointer<RetraitScreen> moi(this);
    try {
        co_await depenses::imprimerBonDeSortie(ligne, UsageImpression::recu);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur d'impression : ") + QString::fromUtf8(e.what()), BarreMessage::rouge(), 4000);
    }
}

QCoro::Task<> RetraitScreen::_rapport()
{
    QPointer<RetraitScreen> moi(this);
    const auto p = co_await _selectDateRange();
    if (!moi || !p) co_return;
    const QDate debut = p->value(QStringLiteral("startDate")), fin = p->value(QStringLiteral("endDate"));
    // The dialog can be accepted with a date left unpicked. A missing key gives an invalid QDate,
    // and the report is then dropped without a message.
    if (!debut.isValid() || !fin.isValid()) co_return;
    co_await _openSalesReport(debut, fin);
}

QCoro::Task<std::optional<QMap<QString, QDate>>> RetraitScreen::_selectDateRange()
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(this, QStringLiteral("dialogueRapport"), QStringLiteral("Rapport des dépenses"), &l);
    auto* f = new QFormLayout;
    // Shared, because a date picker still open can finish after this function and must have a map
    // to write to.
    auto dates = std::make_shared<QMap<QString, QDate>>();
    // Captures by reference, which holds since it is called just below; the click handler outlives
    // this call and so copies what it needs.
    const auto champ = [&](const QString& cle, const QString& nom, const QString& libelle) {
        auto* e = new QLineEdit(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setReadOnly(true);
        actionChamp(e, icone(QStringLiteral("calendar_today")), BordChamp::Fin, QStringLiteral("Choisir une date"));
        auto* b = new QToolButton(d);
        b->setObjectName(nom + QStringLiteral("Choisir"));
        b->setAccessibleName(libelle);
        poserIcone(b, QStringLiteral("edit_calendar"));
        auto* rang = new QHBoxLayout;
        rang->addWidget(e, 1);
        rang->addWidget(b);
        f->addRow(libelle, rang);
        QObject::connect(b, &QToolButton::clicked, d, [d, e, cle, dates, libelle] {
            auto tache = [](QPointer<QDialog> dlg, QPointer<QLineEdit> champ, QString c, std::shared_ptr<QMap<QString, QDate>> ds, QString aide) -> QCoro::Task<> {
                const auto jour = co_await choisirDate(dlg, aide, Horloge::maintenant().date(), QDate(2020, 1, 1), QDate(3100, 1, 1));
                // A cancelled picker or a field already destroyed leaves both the map and the text
                // as they were.
                if (!jour || !champ) co_return;
                // The map is what the caller receives; the read-only field just shows the same
                // date.
                ds->insert(c, *jour);
                champ->setText(jour->toString(QStringLiteral("yyyy-MM-dd")));
            };
            tache(d, e, cle, dates, libelle);
        });
    };
    champ(QStringLiteral("startDate"), QStringLiteral("dateDebut"), QStringLiteral("Date de début"));
    champ(QStringLiteral("endDate"), QStringLiteral("dateFin"), QStringLiteral("Date de fin"));
    l->addLayout(f);
    QPushButton* valider = boutonsDialogue(d, l, QStringLiteral("Valider"));
    QObject::connect(valider, &QPushButton::clicked, d, &QDialog::accept);
    // The dialog may be destroyed with the screen while it is being awaited, so it is deleted here
    // if it still exists.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    // Cancelling gives nullopt, which differs from an accepted dialog with an incomplete map.
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return *dates;
}

QCoro::Task<> RetraitScreen::_openSalesReport(QDate debut, QDate fin)
{
    QPointer<RetraitScreen> moi(this);
    const auto& p = prefs();
    depenses::EnteteRapport e;
    e.entreprise = p.texte(QStringLiteral("entreprise"));
    e.succursale = p.texte(QStringLiteral("nomsuccursale"));
    e.adresse = p.texte(QStringLiteral("adresse"));
    e.telephone = p.texte(QStringLiteral("telephone"));
    e.agent = p.texte(QStringLiteral("nom"));
    e.generation = depenses::momentGeneration();
    // For March 2024 this reads "2024-03-01 - 2024-03-31".
    e.periode = debut.toString(formatJourRetrait) + QStringLiteral(" - ") + fin.toString(formatJourRetrait);
    QByteArray pdf;
    try {
        co_await bdd().database();
        // Uses the preferences and this coroutine's own values, not the screen, so the test of moi
        // can wait until the PDF is made.
        pdf = depenses::rapportRetraits(e, depenses::lignesRapportRetraits(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), debut, fin));
    } catch (const std::exception& ex) {
        journal(QStringLiteral("Erreur rapport sorties: ") + QString::fromUtf8(ex.what()));
        co_return;
    }
    if (!moi) co_return;
    co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_depenses"));
}
}
