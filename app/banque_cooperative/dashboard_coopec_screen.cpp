/*
 * Builds the cooperative's home: a bar with a menu above a stack that shows loading, an error or
 * the day's figures. Loading methods fill the state (_chiffres, _erreur, _chargement) and
 * afficher() paints from it, so a change of figures goes through _chargerChiffres(). The menu
 * leads to other screens or to two dialogues with the user, the history and the treasury report,
 * both of which first ask for a period through choisirPeriode(). Long steps are coroutines that
 * may outlive the screen, so they hold a QPointer to it and test it after waiting. _travaux is
 * raised while a deletion or a report is under way and is lent to the logo refresh.
 */
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "banque_cooperative/envoi_coopec.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "ecrans_secteur/barre_finance.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/logout_service.h"
#include "impression/options_rapport.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/stock_ecarts_screen.h"
#include "synchronisation/choix_date.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// The menu: who sees each entry and the screen it opens (none when the home handles it); the
// catalogues take the home's place.
const QList<accueil::EntreeMenu> entreesCoopec = accueil::avecEntreesCommunes({
    {.libelle = "Produit Epargne", .valeur = "Produit Epargne", .ecran = "ProduitEpargneCoopecScreen", .remplace = true},
    {.libelle = "Produit Crédit", .valeur = "Produit Crédit", .ecran = "ProduitCreditCoopecScreen", .remplace = true},
    {.libelle = "Profil", .valeur = "Profil", .ecran = "ProfileScreen"},
    {.libelle = "Exporter les opérations", .valeur = "Exporter", .ecran = "SyncStatsScreen", .arguments = {{"onglet", 0}}},
    {.libelle = "Rapport de Trésorerie", .valeur = "Rapport de Trésorerie"},
    {.libelle = "Historique", .valeur = "Historique"},
});

// A card that answers a tap anywhere on it.
class CarteCoopec : public QFrame {
public:
    // Left empty, the card ignores clicks, as the day's card does.
    std::function<void()> toucher;
    explicit CarteCoopec(const QString& nom, QWidget* parent) : QFrame(parent)
    {
        setObjectName(nom);
        // The selector names the card itself because QLabel derives from QFrame: a bare "QFrame"
        // rule would also draw the border and rounded corners around the labels inside.
        setStyleSheet(QStringLiteral("QFrame#%1{background:white;border:1px solid #E0E0E0;border-radius:12px;}").arg(nom));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && toucher) toucher();
    }
};

// Makes a label owned by `parent`. An empty name or style is not applied, so the label then keeps
// Qt's defaults.
QLabel* texte(const QString& t, QWidget* parent, const QString& nom = {}, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    if (!nom.isEmpty()) l->setObjectName(nom);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// Gives the text of a date button: 5 March 2024 reads "2024-03-05", and an unset date reads as the
// hint.
QString dateOuIndice(const std::optional<QDate>& d, const QString& indice) { return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : indice; }
}

// Builds the bar and the three pages of the stack, then starts the first loading. The labels and
// layouts kept as members are created once here; afficher() only changes their content.
DashboardCoopecScreen::DashboardCoopecScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardCoopecScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Tableau de bord"));
    // Set before the widgets are made, because the title of the day's card and the first loading
    // both read it. The "yyyy-MM-dd" text is the form handed to coopec::chargerChiffres().
    _jour = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreCoopec"), .fond = QStringLiteral("#0D1B3E"),
               .titre = {_entreprise, QStringLiteral("titreCoopec"), QStringLiteral("color:white;font-size:18pt;font-weight:bold;")},
               .sousTitre = {QStringLiteral("Tableau de bord"), QStringLiteral("sousTitreCoopec"), QStringLiteral("color:#B0B8C8;font-size:12pt;")},
               .succursaleChangee =
                   [this] {
                       // A change of branch reloads the title and role as well as the figures,
                       // since both come from the preferences.
                       _loadEntreprise();
                       _chargerChiffres();
                   },
               .nomBoutonMenu = QStringLiteral("menuCoopec"), .avantMenu = [this] { reconstruireMenu(); }});
    _titre = barre.titre;
    _menu = barre.menu;
    QVBoxLayout* l = barre.racine;

    // The order of the addWidget calls is a contract with afficher(), which selects pages by
    // number: 0 is loading, 1 the error with its retry button, 2 the figures. A page inserted
    // between them shifts those numbers.
    _pile = new QStackedWidget(this);
    auto* attente = texte(QStringLiteral("Chargement..."), _pile, QStringLiteral("chargementCoopec"));
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);

    auto* erreur = new QWidget(_pile);
    auto* le = new QVBoxLayout(erreur);
    le->addStretch(1);
    auto* icone = etiquetteIcone(QStringLiteral("error_outline"), 48, QColor(0xC6, 0x28, 0x28), erreur);
    le->addWidget(icone, 0, Qt::AlignHCenter);
    _texteErreur = texte(QString(), erreur, QStringLiteral("texteErreur"));
    _texteErreur->setWordWrap(true);
    _texteErreur->setAlignment(Qt::AlignCenter);
    le->addWidget(_texteErreur);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), erreur);
    reessayer->setObjectName(QStringLiteral("reessayer"));
    reessayer->setAccessibleName(QStringLiteral("Réessayer"));
    connect(reessayer, &QPushButton::clicked, this, [this] { _refresh(); });
    le->addWidget(reessayer, 0, Qt::AlignHCenter);
    le->addStretch(1);
    _pile->addWidget(erreur);

    auto* defil = new QScrollArea(_pile);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    page->setObjectName(QStringLiteral("pageCoopec"));
    page->setStyleSheet(QStringLiteral("#pageCoopec{background:#F3F4F6;}"));
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(16, 16, 16, 16);
    lp->setSpacing(12);

    auto* carteMembres = new CarteCoopec(QStringLiteral("carteMembres"), page);
    accueil::nommerCarte(carteMembres, {QStringLiteral("Nombre de membres")});
    carteMembres->setCursor(Qt::PointingHandCursor);
    auto* lm = new QVBoxLayout(carteMembres);
    lm->addWidget(texte(QStringLiteral("Nombre de membres"), carteMembres, {}, QStringLiteral("font-size:14pt;font-weight:bold;")));
    _membres = texte(QStringLiteral("0"), carteMembres, QStringLiteral("totalMembres"), QStringLiteral("color:#1565C0;font-size:32pt;font-weight:bold;"));
    lm->addWidget(_membres);
    auto* hf = new QHBoxLayout;
    _hommes = texte(QString(), carteMembres, QStringLiteral("hommes"));
    _femmes = texte(QString(), carteMembres, QStringLiteral("femmes"));
    hf->addWidget(_hommes);
    hf->addWidget(_femmes);
    hf->addStretch(1);
    lm->addLayout(hf);
    // The same function serves the mouse, through `toucher`, and the keyboard, through
    // carteAuClavier, so both ways open the same screen.
    carteMembres->toucher = [this] { ouvrir(QStringLiteral("MembresCoopecScreen")); };
    accueil::carteAuClavier(carteMembres, carteMembres->toucher);
    lp->addWidget(carteMembres);

    auto* carteJour = new CarteCoopec(QStringLiteral("carteJour"), page);
    accueil::carteAuClavier(carteJour);
    auto* lj = new QVBoxLayout(carteJour);
    _titreJour = texte(QStringLiteral("Opérations du ") + _jour, carteJour, QStringLiteral("titreJour"), QStringLiteral("font-size:14pt;font-weight:bold;"));
    lj->addWidget(_titreJour);
    // The currency rows have a layout of their own so that afficher() can empty it without
    // removing the title above.
    _lignesJour = new QVBoxLayout;
    lj->addLayout(_lignesJour);
    lp->addWidget(carteJour);

    _texteStatut = texte(QString(), page, QStringLiteral("statutCoopec"));
    _texteStatut->setWordWrap(true);
    lp->addWidget(_texteStatut);
    lp->addStretch(1);
    defil->setWidget(page);
    _pile->addWidget(defil);
    l->addWidget(_pile, 1);

    // These calls come after the widgets are built: _chargerChiffres() calls afficher() at once,
    // which needs _pile, and _loadEntreprise() writes into _titre.
    _loadEntreprise();
    _chargerChiffres();
    accueil::demarrer(this, {.synchronisation = false, .verificationEmail = false});
}

// Copies the company name and role from the preferences into the screen. Both are read before the
// wait and stored after it, so the members change together and only while the screen still exists.
QCoro::Task<> DashboardCoopecScreen::_loadEntreprise()
{
    QPointer<DashboardCoopecScreen> moi(this);
    auto& p = prefs();
    const QString entreprise = p.texte(QStringLiteral("entreprise")), role = p.texte(QStringLiteral("role"));
    co_await bdd().database();
    if (!moi) co_return;
    _entreprise = entreprise;
    _role = role;
    _titre->setText(_entreprise);
}

// Starts a loading and returns without waiting for its end. The loading page shows at once, and
// the coroutine paints the result or the error later.
void DashboardCoopecScreen::_chargerChiffres()
{
    // Numbers each loading so that only the latest may write its result. If F5 is pressed twice,
    // loadings 5 and 6 may both be running; when 5 ends it finds _generation at 6 and drops its
    // figures, while 6 shows its own.
    const int generation = ++_generation;
    _chargement = true;
    afficher();
    // The screen and the number come as parameters, not captures, because this lambda object is
    // gone once _chargerChiffres() returns, possibly before the coroutine resumes.
    auto charger = [](QPointer<DashboardCoopecScreen> moi, int generation) -> QCoro::Task<> {
        std::optional<QString> erreur;
        coopec::Chiffres c;
        try {
            co_await bdd().database();
            if (!moi) co_return;
            c = coopec::chargerChiffres(moi->_jour);
        } catch (const ErreurCoopec& e) {
            // ErreurCoopec is caught before std::exception, from which it derives, so that its own
            // QString text is used. Missing ids thus show as "Erreur: Informations de session
            // manquantes".
            erreur = QStringLiteral("Erreur: ") + e.message();
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("Les chiffres du jour n'ont pas pu être chargés."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
        }
        // Tests the pointer first, since reading _generation through a destroyed screen would be
        // invalid. An outdated loading leaves the state untouched, _chargement included, because
        // the newer one will reset it.
        if (!moi || moi->_generation != generation) co_return;
        moi->_chiffres = c;
        moi->_erreur = erreur;
        moi->_chargement = false;
        moi->afficher();
    };
    charger(this, generation);
}

// Waits for the name and role before reloading the figures. The retry button and F5 both come
// here.
QCoro::Task<> DashboardCoopecScreen::_refresh()
{
    QPointer<DashboardCoopecScreen> moi(this);
    co_await _loadEntreprise();
    if (!moi) co_return;
    _chargerChiffres();
}

// Keys other than F5 go to the base class, so that Qt's normal handling and propagation to the
// parent still happen.
void DashboardCoopecScreen::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) _refresh();
    else QWidget::keyPressEvent(e);
}

// Paints the screen from its state without reading the database. Loading wins over an error, and
// an error over figures, so old figures never show while either of the first two is set.
void DashboardCoopecScreen::afficher()
{
    if (_chargement) {
        _pile->setCurrentIndex(0);
        return;
    }
    if (_erreur) {
        _texteErreur->setText(*_erreur);
        _pile->setCurrentIndex(1);
        return;
    }
    _membres->setText(QString::number(_chiffres.totalMembres));
    _hommes->setText(QStringLiteral("Hommes: %1").arg(_chiffres.hommes));
    _femmes->setText(QStringLiteral("Femmes: %1").arg(_chiffres.femmes));
    // Each card heard as it is seen: its title, then its figures.
    accueil::nommerCarte(_membres->parentWidget(), {QStringLiteral("Nombre de membres"), _membres->text(), _hommes->text(), _femmes->text()});
    // Empties the rows of the previous painting; without this, each refresh would add the
    // currencies again below the old ones.
    viderDisposition(_lignesJour);
    auto* parent = _titreJour->parentWidget();
    // Collects what the card shows, title first, to become its accessible name. With one currency
    // "USD" at 1234.5, the list ends with "USD 1234.50".
    QStringList jour{_titreJour->text()};
    if (_chiffres.sommesParDevise.isEmpty()) {
        _lignesJour->addWidget(texte(QStringLiteral("Aucune opération aujourd'hui"), parent, QStringLiteral("aucuneOperation")));
        jour << QStringLiteral("Aucune opération aujourd'hui");
    }
    for (const auto& [devise, total] : _chiffres.sommesParDevise) {
        jour << devise + QLatin1Char(' ') + QString::number(total, 'f', 2);
        const accueil::OptionsLigneDevise o{QStringLiteral("jour_") + devise, QMargins(0, 2, 0, 2), {}, {}, QStringLiteral("total"),
                                            QStringLiteral("color:#2E7D32;font-weight:bold;")};
        QWidget* ligne = accueil::ligneDevise(_lignesJour, parent, devise, QString::number(total, 'f', 2), o);
        ligne->setAccessibleName(devise + QLatin1Char(' ') + QString::number(total, 'f', 2));
    }
    accueil::nommerCarte(parent, jour);
    _texteStatut->setText(_statut);
    _pile->setCurrentIndex(2);
}

// Keeps the text as well as showing it, because afficher() writes _statut back into the label
// whenever it paints the figures.
void DashboardCoopecScreen::setStatut(const QString& t)
{
    _statut = t;
    _texteStatut->setText(t);
}

// Rebuilds the menu before reading its texts, so the answer follows the current role even if the
// menu was not opened.
QStringList DashboardCoopecScreen::entreesMenu()
{
    reconstruireMenu();
    return accueil::textesMenu(_menu, false);
}

// Runs each time before the menu opens, through the bar's `avantMenu`. The role that
// _loadEntreprise() read later than the construction is therefore taken into account.
void DashboardCoopecScreen::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesCoopec, _role.toLower() == QLatin1String("admin"), false, QStringLiteral("Déconnexion"),
                         [this](const QString& v) { _onMenu(v); });
}

// Looks the entry up again with the same list and role test as the menu, and does nothing when it
// is not permitted. The four values tested below are handled by this screen; other permitted
// entries go to ouvrirEntree.
void DashboardCoopecScreen::_onMenu(const QString& valeur)
{
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesCoopec, valeur, _role.toLower() == QLatin1String("admin"), false);
    if (!e) return;
    if (valeur == QStringLiteral("Rapport de Trésorerie")) _showRapportTresorerieModal();
    else if (valeur == QLatin1String("Historique")) _showHistoriqueModal();
    else if (valeur == QStringLiteral("Télécharger")) checkAndDownloadLogo();
    else if (valeur == QStringLiteral("Déconnexion")) LogoutService::logout(this);
    else accueil::ouvrirEntree(this, *e);
}

void DashboardCoopecScreen::ouvrir(const QString& ecran, const QVariantMap& args) { accueil::ouvrirEcran(this, ecran, args); }

QCoro::Task<> DashboardCoopecScreen::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    o.siAffiche = true;
    o.travaux = &_travaux;
    co_await accueil::rafraichirLogo(this, o);
}

// The period of the history (a dialog) and of the treasury report (a sheet): the last 7 days,
// each end changed by a date picker from 1 January 2000 to now.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> DashboardCoopecScreen::choisirPeriode(QString titre, QString action, bool feuille)
{
    QPointer<DashboardCoopecScreen> moi(this);
    const QDateTime maintenant = Horloge::maintenant();
    // 604800 seconds are seven days of 86400, so at noon on 15 March the period proposed is 8
    // March to 15 March. The dates are held by shared pointers because the button handlers and
    // this coroutine must see the same values.
    auto debut = std::make_shared<std::optional<QDate>>(maintenant.addSecs(-604800).date());
    auto fin = std::make_shared<std::optional<QDate>>(maintenant.date());
    auto accepte = std::make_shared<bool>(false);

    // Only one of these two is set, according to `feuille`; `contenu` is then the widget that
    // receives the common controls, whichever container holds it.
    QPointer<QDialog> dialogue;
    QPointer<FeuilleBas> sheet;
    QWidget* contenu = nullptr;
    if (feuille) {
        sheet = new FeuilleBas(this, 0.45, QStringLiteral("periodeTresorerie"));
        contenu = sheet->panneau();
    } else {
        dialogue = new QDialog(this);
        dialogue->setObjectName(QStringLiteral("periodeHistorique"));
        dialogue->setWindowTitle(titre);
        contenu = dialogue;
    }
    auto* l = new QVBoxLayout(contenu);
    if (feuille) {
        auto* poignee = new QFrame(contenu);
        poignee->setFixedSize(42, 4);
        poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
        l->addWidget(poignee, 0, Qt::AlignHCenter);
    }
    l->addWidget(texte(titre, contenu, QStringLiteral("titrePeriode"), QStringLiteral("font-size:16px;font-weight:bold;")));
    auto* boutonDebut = new QPushButton(contenu);
    boutonDebut->setObjectName(QStringLiteral("dateDebut"));
    boutonDebut->setAccessibleName(QStringLiteral("Date de début"));
    auto* boutonFin = new QPushButton(contenu);
    boutonFin->setObjectName(QStringLiteral("dateFin"));
    boutonFin->setAccessibleName(QStringLiteral("Date de fin"));
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), contenu);
    annuler->setObjectName(QStringLiteral("annulerPeriode"));
    auto* valider = new QPushButton(action, contenu);
    valider->setObjectName(QStringLiteral("validerPeriode"));
    // Brings the two buttons and the validation button into line with the dates. It captures by
    // copy, but the copies point to the shared dates, so a later call reads their current values.
    const auto rafraichir = [=] {
        boutonDebut->setText(dateOuIndice(*debut, QStringLiteral("Date de début")));
        boutonFin->setText(dateOuIndice(*fin, QStringLiteral("Date de fin")));
        valider->setEnabled(debut->has_value() && fin->has_value());
    };
    rafraichir();
    // A coroutine lambda without captures: what it needs comes as parameters, which live in its frame.
    const auto choisir = [](QPointer<QWidget> garde, std::function<void()> apres, QDate jour, std::shared_ptr<std::optional<QDate>> cible,
                            QString aide) -> QCoro::Task<> {
        // The picker opens on the date already chosen, or on today if there is none, and today is
        // also its upper limit. Dismissing it gives no date and leaves the previous one in place.
        const auto d = co_await choisirDate(garde, aide, cible->value_or(jour), QDate(2000, 1, 1), jour);
        if (!garde || !d) co_return;
        *cible = *d;
        apres();
    };
    const QDate aujourdhui = maintenant.date();
    connect(boutonDebut, &QPushButton::clicked, contenu, [=] { choisir(contenu, rafraichir, aujourdhui, debut, QStringLiteral("Date de début")); });
    connect(boutonFin, &QPushButton::clicked, contenu, [=] { choisir(contenu, rafraichir, aujourdhui, fin, QStringLiteral("Date de fin")); });
    l->addWidget(boutonDebut);
    l->addWidget(boutonFin);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    if (feuille) {
        l->addStretch(1);
        connect(annuler, &QPushButton::clicked, sheet.data(), &FeuilleBas::fermer);
        // Sets the answer before closing, because the closing is what wakes the coroutine that
        // reads it. Cancelling, or closing in some other way, leaves it false.
        connect(valider, &QPushButton::clicked, sheet.data(), [sheet, accepte] {
            *accepte = true;
            sheet->fermer();
        });
        sheet->ouvrir();
        co_await FeuilleBas::attendreFermeture(sheet);
    } else {
        connect(annuler, &QPushButton::clicked, dialogue.data(), &QDialog::reject);
        connect(valider, &QPushButton::clicked, dialogue.data(), [dialogue, accepte] {
            *accepte = true;
            dialogue->accept();
        });
        dialogue->setWindowModality(Qt::WindowModal);
        // open() returns at once instead of running a nested event loop; the coroutine waits for
        // the `finished` signal, sent on acceptance as well as on rejection.
        dialogue->open();
        co_await qCoro(dialogue.data(), &QDialog::finished);
        // The dialog is a child of the screen and would otherwise stay in memory until the screen
        // goes. The pointer is tested because the dialog may have been destroyed during the wait.
        if (dialogue) dialogue->deleteLater();
    }
    // A caller gets a period only after validation with both dates present; a cancellation or a
    // vanished screen gives nullopt, on which both callers stop.
    if (!moi || !*accepte || !debut->has_value() || !fin->has_value()) co_return std::nullopt;
    co_return std::make_pair(**debut, **fin);
}

// Asks for a period, in a dialog, then lists its operations; without a period nothing happens.
QCoro::Task<> DashboardCoopecScreen::_showHistoriqueModal()
{
    QPointer<DashboardCoopecScreen> moi(this);
    const auto periode = co_await choisirPeriode(QStringLiteral("Historique des opérations"), QStringLiteral("Afficher"), false);
    if (!moi || !periode) co_return;
    co_await _afficherListeOperations(periode->first, periode->second);
}

// Reads the operations of the period and shows them in a bottom sheet, with one item per row and
// two actions on the selected item. The sheet is remembered in _liste so that
// _reimprimerOperation() can hide it and bring it back.
QCoro::Task<> DashboardCoopecScreen::_afficherListeOperations(QDate debut, QDate fin)
{
    QPointer<DashboardCoopecScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    Lignes lignes;
    try {
        lignes = coopec::operationsPeriode(debut, fin);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur historique: ") + QString::fromUtf8(e.what()));
    }
    if (lignes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune opération sur cette période."));
        co_return;
    }
    auto* feuille = new FeuilleBas(this, 0.9, QStringLiteral("listeOperationsCoopec"));
    _liste = feuille;
    QListWidget* liste = feuille->listeTitree(QStringLiteral("Liste des opérations"), QStringLiteral("listeOperations"));
    // With this policy Qt builds the context menu from the list's own QActions, which is why
    // `action` below calls addAction on the list.
    liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto& op : lignes) {
        const QString libelle = valeurVide(op.value(QStringLiteral("libelle"))) ? QStringLiteral("Opération") : texteOuVide(op.value(QStringLiteral("libelle")));
        const QString code = texteOuVide(op.value(QStringLiteral("operation")));
        const QString membre = valeurVide(op.value(QStringLiteral("idmemb"))) ? QStringLiteral("N/A") : texteOuVide(op.value(QStringLiteral("idmemb")));
        const QVariant montant = op.value(QStringLiteral("montant"));
        const QString somme = montant.isNull() ? QStringLiteral("0.00") : QString::number(montant.toDouble(), 'f', 2);
        QString entete = libelle;
        // The code follows the label when there is one: "Opération" with the code "depot" gives
        // "Opération   [depot]".
        if (!code.isEmpty()) entete += QStringLiteral("   [") + code + QLatin1Char(']');
        auto* item = new QListWidgetItem(entete + QStringLiteral("\nID Membre: ") + membre + QLatin1Char('\n') + coopec::dateHeure(op.value(QStringLiteral("date_operation"))) +
                                         QStringLiteral("\nMontant: ") + somme + QLatin1Char(' ') + texteOuVide(op.value(QStringLiteral("devise"))));
        // Green marks a deposit, red a withdrawal, and blue whatever other code the row carries.
        item->setForeground(code == QLatin1String("depot") ? QColor(0x2E, 0x7D, 0x32) : code == QLatin1String("retrait") ? QColor(0xC6, 0x28, 0x28) : QColor(0x15, 0x65, 0xC0));
        // The whole row travels with its item, so the actions need no second query and no index
        // into `lignes`, which is gone once this coroutine ends.
        item->setData(Qt::UserRole, op);
        liste->addItem(item);
    }
    // Selects the first row so that the buttons have something to act on as soon as the sheet
    // opens; the list is not empty at this point.
    liste->setCurrentRow(0);
    // A row's actions act on the selected row, from buttons under the list and its context menu.
    auto* boutons = new QHBoxLayout;
    // Makes the button and the context menu entry of one action, both calling the same function.
    // Capturing by reference is right here only because `action` is called before this function
    // ends and is not kept.
    const auto action = [&](const QString& nom, const QString& libelle, const QString& icone, std::function<void(const QVariantMap&)> f) {
        auto* b = new QPushButton(libelle, feuille->panneau());
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        poserIcone(b, icone);
        auto* a = new QAction(libelle, liste);
        a->setObjectName(nom);
        // Captures by copy, unlike the lambda around it, because it lives on in the connections.
        // The row is looked up at the moment of the click, so it is the one then selected, and
        // without a selection nothing happens.
        const auto agir = [liste, f] {
            if (auto* i = liste->currentItem()) f(i->data(Qt::UserRole).toMap());
        };
        connect(b, &QPushButton::clicked, liste, agir);
        connect(a, &QAction::triggered, liste, agir);
        liste->addAction(a);
        boutons->addWidget(b);
    };
    action(QStringLiteral("reimprimer"), QStringLiteral("Réimprimer"), QStringLiteral("print"), [this](const QVariantMap& op) { _reimprimerOperation(op); });
    action(QStringLiteral("supprimer"), QStringLiteral("Supprimer"), QStringLiteral("delete"), [this](const QVariantMap& op) { _confirmerSuppression(op); });
    // The cast requires the sheet's panel to have a QVBoxLayout as its layout; addLayout puts the
    // buttons at the end, under the list.
    static_cast<QVBoxLayout*>(feuille->panneau()->layout())->addLayout(boutons);
    feuille->ouvrir();
}

// Opens the receipt of a listed operation on top of this screen. Without a navigator it returns
// before creating the receipt, which would otherwise have nowhere to go.
void DashboardCoopecScreen::_reimprimerOperation(const QVariantMap& operation)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    auto* recu = new ImpressionCoopecScreen(coopec::donneesReimpression(operation), true);
    // The list stays open under the receipt: set aside while the receipt is shown, back when it closes.
    if (_liste) {
        _liste->hide();
        // The receipt's destruction is the signal to show the list again. With the list as
        // context, Qt drops the connection if the list is destroyed first, and a sheet closed in
        // the meantime is not reopened.
        connect(recu, &QObject::destroyed, _liste.data(), [liste = _liste] {
            if (liste && !liste->estFermee()) liste->ouvrir();
        });
    }
    nav->push(recu);
}

// Takes the operation by value: the parameter is kept in the coroutine's frame and stays valid
// while the question is open, whatever happens to the caller's map.
QCoro::Task<> DashboardCoopecScreen::_confirmerSuppression(QVariantMap operation)
{
    QPointer<DashboardCoopecScreen> moi(this);
    const bool oui = co_await barre_finance::confirmer(this, QStringLiteral("Confirmer la suppression"),
                                                   QStringLiteral("Voulez-vous vraiment supprimer cette opération ?"), QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    co_await _supprimerOperation(operation);
}

// Marks the operation deleted, sends the transaction, then reloads the name and the figures. A row
// without a transaction number ends it silently, before the role is looked at.
QCoro::Task<> DashboardCoopecScreen::_supprimerOperation(QVariantMap operation)
{
    QPointer<DashboardCoopecScreen> moi(this);
    const QString idtrans = texteOuVide(operation.value(QStringLiteral("idtrans")));
    if (idtrans.isEmpty()) co_return;
    // Reads the role from the preferences at the moment of deletion, not from _role, which dates
    // from the last _loadEntreprise().
    if (prefs().texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisés à supprimer."), BarreMessage::rouge());
        co_return;
    }
    ++_travaux;
    // Stays empty on success; this text alone decides below between sending with the green message
    // and showing the failure in red.
    QString erreur;
    try {
        coopec::marquerSupprimee(operation);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'opération n'a pas été supprimée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la suppression: ") + QString::fromUtf8(e.what());
    }
    if (erreur.isEmpty()) {
        // Sent only after the local marking succeeded. Progress texts arrive through setStatut(),
        // and the figures are reloaded once the sending has ended.
        co_await coopec::envoyerTransaction(this, idtrans, [this](const QString& t) { setStatut(t); });
        if (!moi) co_return;
        co_await _loadEntreprise();
        if (!moi) co_return;
        _chargerChiffres();
        BarreMessage::afficher(this, QStringLiteral("Opération supprimée avec succès"), BarreMessage::vert());
    } else {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
    }
    // Balances the increment above on both the success and failure paths. The early returns skip
    // it because the counter has gone with the screen.
    --_travaux;
}

// Same course as the history, but the period is asked in a bottom sheet and leads to the PDF
// report.
QCoro::Task<> DashboardCoopecScreen::_showRapportTresorerieModal()
{
    QPointer<DashboardCoopecScreen> moi(this);
    const auto periode = co_await choisirPeriode(QStringLiteral("Rapport de Trésorerie"), QStringLiteral("Générer"), true);
    if (!moi || !periode) co_return;
    co_await _genererRapportTresorerie(periode->first, periode->second);
}

// Reads the report's data, builds the PDF and offers it to the user. _travaux stays raised until
// the user has dealt with the file, and each path on which the screen survives lowers it once.
QCoro::Task<> DashboardCoopecScreen::_genererRapportTresorerie(QDate debut, QDate fin)
{
    QPointer<DashboardCoopecScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    ++_travaux;
    QByteArray pdf;
    try {
        const coopec::Tresorerie t = coopec::donneesTresorerie(debut, fin);
        // The PDF is built only when there are rows, so an empty byte array stands for "nothing to
        // offer" in the test below.
        if (!t.lignes.isEmpty()) pdf = coopec::pdfTresorerie(t, debut, fin, Horloge::maintenant());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur rapport de trésorerie: ") + QString::fromUtf8(e.what()));
    }
    if (pdf.isEmpty()) {
        --_travaux;
        if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Aucune opération sur cette période."));
        co_return;
    }
    const QString copie = co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_tresorerie"), {}, QStringLiteral("Choisissez une action pour ce fichier"),
                                                      QStringLiteral("Rapport de Trésorerie"));
    if (!moi) co_return;
    --_travaux;
    // The returned text is non-empty only when there is a copy to announce; otherwise the screen
    // stays silent.
    if (!copie.isEmpty()) BarreMessage::afficher(this, QStringLiteral("Rapport sauvegardé avec succès"), BarreMessage::vert());
}
}
