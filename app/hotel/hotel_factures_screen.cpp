/*
 * Shows the hotel's invoices as a searchable list of cards, creates new ones from a stay or from a
 * company's stays, and opens one invoice to collect a payment, cancel it or produce a PDF. In both
 * screens _load reads through the service and stores the result in members, and remplir rebuilds
 * the widgets from them; after a change the data is read again rather than patched. The work runs
 * in coroutines, so a screen can be gone when a wait ends: a QPointer named moi is tested before
 * results are stored. Load generations discard answers that come too late.
 */
#include "hotel/hotel_factures_screen.h"
#include "components/bandeau_ecran.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "hotel/document_facture.h"
#include "hotel/documents_locataire.h"
#include "hotel/hotel_factures.h"
#include "hotel/locataires_mois.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/mode_paiement_service.h"
#include "services/preferences_service.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;
using hotel::reel;
using hotel::texteOu;

namespace {
// A discount on an invoice: an amount of 0 or more in cents, 0 when the field is left empty.
const nombres::ReglesSaisie reglesRemise{.videVautZero = true};

QLabel* etiquetteFacture(const QString& t, QWidget* parent, const QString& nom = {}, const QString& css = {})
{
    auto* l = new QLabel(t, parent);
    if (!nom.isEmpty()) l->setObjectName(nom);
    l->setWordWrap(true);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

bool modeEnLigne() { return prefs().getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui"); }
}

// ============================================================================ Invoices screen

QColor HotelFacturesScreen::_couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("payee")) return QColor(0x2E, 0x7D, 0x32);
    if (statut == QLatin1String("partiel")) return QColor(0xEF, 0x6C, 0x00);
    if (statut == QLatin1String("annulee")) return QColor(0x75, 0x75, 0x75);
    return QColor(0x15, 0x65, 0xC0);
}

// Builds the page and the add menu, then starts the first load. The stay passed in may be empty,
// which means the list is opened on its own; otherwise _premierChargement goes on to invoice it.
HotelFacturesScreen::HotelFacturesScreen(QVariantMap sejour, QWidget* parent) : QWidget(parent), _sejourInitial(std::move(sejour))
{
    setObjectName(QStringLiteral("HotelFacturesScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Factures"), [this] { _load(); });
    _contenu = new QWidget(_cadre.pages);
    auto* l = new QVBoxLayout(_contenu);
    l->setContentsMargins(12, 8, 12, 0);
    _recherche = hotel::champRecherche(_contenu, QStringLiteral("rechercheFactures"), QStringLiteral("Rechercher (n°, client, société, statut)"));
    l->addWidget(_recherche);
    connect(_recherche, &QLineEdit::textChanged, this, [this] { remplir(); });
    _aucune = new QLabel(QStringLiteral("Aucune facture."), _contenu);
    _aucune->setObjectName(QStringLiteral("aucuneFacture"));
    _cartes = hotel::colonneCartes(_contenu, l, QStringLiteral("listeFactures"), _aucune);
    _cadre.pages->addWidget(_contenu);

    auto* ajouter = new hotel::BoutonFlottant(QStringLiteral("Nouvelle"), QStringLiteral("add"), QStringLiteral("ajouterFacture"), this);
    _menuAjout = new QMenu(ajouter);
    QAction* sejourAction = _menuAjout->addAction(icone(QStringLiteral("hotel")), QStringLiteral("Facture d'un séjour"));
    sejourAction->setObjectName(QStringLiteral("factureSejour"));
    QAction* societe = _menuAjout->addAction(icone(QStringLiteral("business")), QStringLiteral("Facture société"));
    societe->setObjectName(QStringLiteral("factureSociete"));
    connect(sejourAction, &QAction::triggered, this, [this] { _choisirSejour(); });
    connect(societe, &QAction::triggered, this, [this] { _factureSociete(); });
    // The menu opens above the button: for a menu 80 pixels high, its top left corner is put 80
    // pixels above the button's top edge, so its lower edge meets the button.
    connect(ajouter, &QPushButton::clicked, this, [this, ajouter] { _menuAjout->popup(ajouter->mapToGlobal(QPoint(0, -_menuAjout->sizeHint().height()))); });

    // Last in the constructor, because the coroutine runs at once up to its first wait and already
    // uses _cadre; remplir will need _recherche, _cartes and _aucune as well.
    _premierChargement();
}

QCoro::Task<> HotelFacturesScreen::_premierChargement()
{
    // moi turns null when the screen is destroyed; after a wait it is tested first, since the
    // other tests read the screen.
    QPointer<HotelFacturesScreen> moi(this);
    // _load handles its own errors and returns normally after one, so a stay passed in can still
    // be invoiced when the list could not be read.
    co_await _load();
    // Opened with a stay: it is invoiced once the list has loaded.
    if (!moi || _sejourInitial.isEmpty() || !ecranToujoursAffiche(this)) co_return;
    const QVariantMap s = _sejourInitial;
    co_await _facturerSejour(s);
}

bool HotelFacturesScreen::eventFilter(QObject* objet, QEvent* e)
{
    // The cards built by remplir carry the iuFacture property, which tells them from another
    // watched object. It holds the identifier, not the row, and the row is looked up in _factures
    // at the time of the click.
    if (e->type() == QEvent::MouseButtonRelease && objet->property("iuFacture").isValid()) {
        const QString iu = objet->property("iuFacture").toString();
        for (const QVariantMap& f : std::as_const(_factures))
            if (hotel::valeurTexte(f, "iu") == iu) {
                _ouvrir(f);
                return true;
            }
    }
    return QWidget::eventFilter(objet, e);
}

Lignes HotelFacturesScreen::_facturesFiltrees() const
{
    const QString q = _recherche->text().trimmed().toLower();
    if (q.isEmpty()) return _factures;
    Lignes r;
    for (const QVariantMap& f : _factures) {
        // The four fields are joined with spaces, so a search can run over the border of two:
        // number "F12" and client "Alpha" become "f12 alpha ...", which "12 al" matches.
        const QString foin = QStringList{hotel::valeurTexte(f, "numero"), hotel::valeurTexte(f, "client_nom"), hotel::valeurTexte(f, "societe"), hotel::valeurTexte(f, "statut")}.join(QLatin1Char(' ')).toLower();
        if (foin.contains(q)) r << f;
    }
    return r;
}

void HotelFacturesScreen::remplir()
{
    hotel::viderCartes(_cartes);
    const Lignes liste = _facturesFiltrees();
    int i = 0;
    for (const QVariantMap& f : liste) {
        QString titre = hotel::valeurTexte(f, "numero") + QStringLiteral(" · ") + hotel::valeurTexte(f, "client_nom");
        if (hotel::valeurTexte(f, "type") == QLatin1String("consolidee")) titre += QStringLiteral(" (société)");
        const QString sous = QStringLiteral("Total ") + montantFr(reel(f.value(QStringLiteral("montant_total")))) + QStringLiteral(" · Solde ")
                             + montantFr(reel(f.value(QStringLiteral("solde")))) + QLatin1Char(' ') + hotel::valeurTexte(f, "devise") + QStringLiteral(" · ")
                             + hotel::valeurTexte(f, "statut");
        auto* ouvrir = new QToolButton;
        ouvrir->setObjectName(QStringLiteral("ouvrirFacture"));
        ouvrir->setAccessibleName(QStringLiteral("Ouvrir ") + hotel::valeurTexte(f, "numero"));
        ouvrir->setAutoRaise(true);
        ouvrir->setIcon(icone(QStringLiteral("chevron_right")));
        // The handler keeps its own copy of the row, so it does not depend on _factures, which a
        // reload replaces while the button may still exist.
        connect(ouvrir, &QToolButton::clicked, this, [this, f] { _ouvrir(f); });
        QWidget* carte = hotel::carteLigne(_cartes->parentWidget(), QStringLiteral("carteFacture"), titre, sous, {ouvrir}, QStringLiteral("receipt"),
                                           _couleurStatut(hotel::valeurTexte(f, "statut")));
        carte->setCursor(Qt::PointingHandCursor);
        carte->installEventFilter(this);
        carte->setProperty("iuFacture", hotel::valeurTexte(f, "iu"));
        _cartes->insertWidget(i++, carte);
    }
    _aucune->setVisible(liste.isEmpty());
}

QCoro::Task<> HotelFacturesScreen::_load()
{
    QPointer<HotelFacturesScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    // commencer hands out a number for this load, and valable tells at the end whether its outcome
    // may still be shown. A result or error that it refuses is dropped in silence.
    const int generation = _chargement.commencer(_cadre);
    Lignes factures;
    try {
        factures = co_await service.getFactures();
    } catch (const SqliteErreur& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("Les factures n'ont pas pu être chargées."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    // _factures is replaced after the checks and in one step, so a failed load leaves the earlier
    // rows in place.
    _factures = factures;
    _chargement.enCours = false;
    remplir();
    _cadre.pages->setCurrentWidget(_contenu);
}

// Opens the detail on a copy of the row. What is done there does not touch _factures, so the list
// reloads once the detail is closed. Without a navigator around this screen nothing opens.
void HotelFacturesScreen::_ouvrir(const QVariantMap& facture)
{
    Navigateur* nav = navigateurDe(this);
    if (!nav) return;
    auto* e = new HotelFactureDetailScreen(facture);
    QPointer<HotelFacturesScreen> moi(this);
    // Reloaded on the next turn: when the whole window closes, this screen goes too and the
    // queued reload is dropped with it.
    apresFermeture(e, this, [moi] {
        if (moi) QMetaObject::invokeMethod(moi, [moi] { if (moi) moi->_load(); }, Qt::QueuedConnection);
    });
    nav->push(e);
}

// Offers the stays to invoice in a bottom sheet. The coroutine ends once the sheet is open; the
// choice is carried on by the click handler, which starts _facturerSejour.
QCoro::Task<> HotelFacturesScreen::_choisirSejour()
{
    QPointer<HotelFacturesScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    Lignes candidats;
    try {
        candidats = co_await service.sejoursEnCoursEtClotures();
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Les séjours n'ont pas pu être chargés."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (candidats.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun séjour à facturer."), BarreMessage::neutre(), 4000);
        co_return;
    }
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("choixSejourFacture"));
    QListWidget* l = f->listeTitree(QStringLiteral("Choisir le séjour à facturer"), QStringLiteral("sejoursAFacturer"));
    for (const QVariantMap& s : candidats) {
        auto* it = new QListWidgetItem(icone(QStringLiteral("bed")), hotel::valeurTexte(s, "client_nom") + QStringLiteral(" · Ch. ") + hotel::valeurTexte(s, "chambre_numero")
                                                                             + QLatin1Char('\n') + hotel::valeurTexte(s, "date_entree").section(QLatin1Char('T'), 0, 0)
                                                                             + QStringLiteral(" · ") + hotel::valeurTexte(s, "statut"),
                                       l);
        // The whole stay travels with its item, because candidats is a local of this coroutine and
        // is gone by the time of the click.
        it->setData(Qt::UserRole, s);
    }
    connect(l, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* it) {
        // The stay is copied out before the sheet is closed, since the item belongs to the sheet's
        // list.
        const QVariantMap s = it->data(Qt::UserRole).toMap();
        f->fermer();
        if (moi) moi->_facturerSejour(s);
    });
    f->ouvrir();
}

// Asks for a discount and returns it, or nothing when the dialog is cancelled or destroyed. An
// accepted 0 is a value, not an absence, so callers must test the optional itself and not the
// amount.
QCoro::Task<std::optional<double>> HotelFacturesScreen::_demanderRemise()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueRemise"));
    d->setWindowTitle(QStringLiteral("Remise sur la facture"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(etiquetteFacture(QStringLiteral("Remise sur la facture"), d, {}, QStringLiteral("font-weight:bold;font-size:15px;")));
    l->addWidget(etiquetteFacture(QStringLiteral("Montant de la remise (0 si aucune)"), d));
    auto* champ = new QLineEdit(QStringLiteral("0"), d);
    champ->setObjectName(QStringLiteral("remiseFacture"));
    champ->setAccessibleName(QStringLiteral("Montant de la remise (0 si aucune)"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    l->addWidget(champ);
    auto* erreur = etiquetteFacture({}, d, QStringLiteral("erreurRemise"), QStringLiteral("color:#C62828;"));
    erreur->setWordWrap(true);
    erreur->hide();
    l->addWidget(erreur);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerRemise"));
    boutons->addButton(QStringLiteral("Générer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("genererRemise"));
    // "Générer" closes the dialog only on a discount the invoice can carry; otherwise the reason
    // shows under the field, which keeps its text.
    connect(boutons, &QDialogButtonBox::accepted, d, [d, champ, erreur] {
        const nombres::Saisie s = nombres::lireSaisie(champ->text(), reglesRemise);
        erreur->setText(s.erreur);
        erreur->setVisible(!s);
        if (s) d->accept();
    });
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    // The dialog is a child of the screen and goes with it, even while it is open. garde tells
    // whether champ may still be read and whether the dialog is left to delete.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    std::optional<double> remise;
    // Same text and same rules as in the check that accepted the dialog, so this second reading
    // gives the amount already validated.
    if (garde && r == QDialog::Accepted) remise = nombres::lireSaisie(champ->text(), reglesRemise).valeur;
    if (garde) garde->deleteLater();
    co_return remise;
}

// Reloads first, because the new invoice is not yet in _factures, then finds it by its identifier
// and opens it. When it is not found, for example after a failed load, no detail opens. iu is
// taken by value so that it lives through the wait.
QCoro::Task<> HotelFacturesScreen::_ouvrirApresCreation(QString iu)
{
    QPointer<HotelFacturesScreen> moi(this);
    co_await _load();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    for (const QVariantMap& f : std::as_const(_factures))
        if (hotel::valeurTexte(f, "iu") == iu) {
            _ouvrir(f);
            co_return;
        }
}

// Asks for the discount, creates the invoice and opens it. The stay is taken by value, so the
// coroutine has its own copy: the click handler of _choisirSejour passes a local that is gone
// while the discount dialog is still open.
QCoro::Task<> HotelFacturesScreen::_facturerSejour(QVariantMap sejour)
{
    QPointer<HotelFacturesScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const std::optional<double> remise = co_await _demanderRemise();
    // A cancelled dialog ends here, before the invoice is created; a discount of 0 goes on.
    if (!moi || !remise) co_return;
    QString iu;
    try {
        iu = co_await service.genererFactureSejour(sejour, *remise);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La facture n'a pas été créée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _ouvrirApresCreation(iu);
}

// Creates one invoice for the stays of a company over a period. The form offers the company names
// found in the stays, so without one it is not opened at all.
QCoro::Task<> HotelFacturesScreen::_factureSociete()
{
    QPointer<HotelFacturesScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    Lignes sejours;
    try {
        sejours = co_await service.sejoursEnCoursEtClotures();
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Les séjours n'ont pas pu être chargés."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    QStringList societes;
    for (const QVariantMap& s : std::as_const(sejours)) {
        // Names are compared here with their case: "Alpha" and "ALPHA" become two choices, though
        // hotel::sejoursDeSociete, which ignores case, finds the same stays for both.
        const QString nom = hotel::valeurTexte(s, "societe").trimmed();
        if (!nom.isEmpty() && !societes.contains(nom)) societes << nom;
    }
    if (societes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun séjour « société ». Faites un check-in de type Société."), BarreMessage::neutre(), 4000);
        co_return;
    }
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Facture société (consolidée)"), QStringLiteral("formulaireFactureSociete"),
                                         QStringLiteral("genererSociete"));
    f->enregistrer()->setText(QStringLiteral("Générer la facture consolidée"));
    poserIcone(f->enregistrer(), QStringLiteral("receipt_long"), Qt::white);
    f->enregistrer()->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;padding:10px;border-radius:6px;}"));
    QComboBox* societe = f->choix(QStringLiteral("Société"), QStringLiteral("societeFacture"), societes, societes.first());
    const QDateTime maintenant = Horloge::maintenant();
    // The period starts as the last 30 days up to now. It is shared with the date handlers, which
    // belong to the form's widgets and must not point into this coroutine's frame.
    auto periode = std::make_shared<QPair<QDateTime, QDateTime>>(maintenant.addDays(-30), maintenant);
    auto* rangee = new QWidget(f->panneau());
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    // Builds one labelled date field; debut tells which end of the period it shows and changes. It
    // captures by reference and so must be called while this coroutine's locals exist, as in the
    // two calls below; the date handler inside captures by value because it runs later.
    const auto tuile = [&](const QString& libelle, const QString& nom, bool debut) {
        QWidget* col = f->colonne(rangee);
        col->layout()->addWidget(etiquetteFacture(libelle, col, {}, QStringLiteral("color:#616161;font-size:12px;")));
        auto* d = new QDateEdit(col);
        d->setObjectName(nom);
        d->setAccessibleName(libelle);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDateRange(QDate(2020, 1, 1), maintenant.date());
        // Set before the handler is connected: a field left untouched keeps the original instant
        // with its time of day, and a change by the user moves it to midnight.
        d->setDate((debut ? periode->first : periode->second).date());
        // A picked day counts from its midnight.
        connect(d, &QDateEdit::dateChanged, f, [periode, debut](const QDate& j) {
            (debut ? periode->first : periode->second) = QDateTime(j, QTime(0, 0));
        });
        col->layout()->addWidget(d);
        lr->addWidget(col, 1);
    };
    tuile(QStringLiteral("Du"), QStringLiteral("duFacture"), true);
    tuile(QStringLiteral("Au"), QStringLiteral("auFacture"), false);
    f->champs()->addWidget(rangee);
    QLineEdit* remise = f->ligne(QStringLiteral("Remise"), QStringLiteral("remiseSociete"), QStringLiteral("0"));
    remise->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // This check and the reading after the form use the same rules, so the amount read at the end
    // is one that was accepted.
    f->valide = [f, remise] { return f->montant(remise, {}, reglesRemise).has_value(); };
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    const QString nom = societe->currentText();
    const double r = nombres::lireSaisie(remise->text(), reglesRemise).valeur;
    const QDateTime debut = periode->first, fin = periode->second;
    QString iu;
    try {
        iu = co_await service.genererFactureSociete(debut, fin, nom, r);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La facture n'a pas été créée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // An empty identifier is taken as the answer for a period without a stay of this company; it
    // is not an error, so it gets a neutral message.
    if (iu.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun séjour de cette société sur la période."), BarreMessage::neutre(), 4000);
        co_return;
    }
    co_await _ouvrirApresCreation(iu);
}

// ============================================================================ Invoice detail

HotelFactureDetailScreen::HotelFactureDetailScreen(QVariantMap facture, QWidget* parent) : QWidget(parent), _f(std::move(facture))
{
    setObjectName(QStringLiteral("HotelFactureDetailScreen"));
    _lignes = _parseLignes(_f);
    // _barre is filled in by this call, so it has to come before the menu button that is added to
    // the bar.
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Facture ") + hotel::valeurTexte(_f, "numero"), [this] { _load(); }, &_barre);

    auto* bouton = new QToolButton(_barre);
    bouton->setObjectName(QStringLiteral("menuFacture"));
    bouton->setAccessibleName(QStringLiteral("Menu"));
    bouton->setAutoRaise(true);
    bouton->setIcon(icone(QStringLiteral("more_vert"), Qt::white));
    survolSurBarreSombre(bouton);
    _menu = new QMenu(bouton);
    QAction* a4 = _menu->addAction(icone(QStringLiteral("picture_as_pdf")), QStringLiteral("Imprimer A4"));
    a4->setObjectName(QStringLiteral("imprimerA4"));
    QAction* rouleau = _menu->addAction(icone(QStringLiteral("receipt")), QStringLiteral("Reçu thermique"));
    rouleau->setObjectName(QStringLiteral("recuThermique"));
    _actionAnnuler = _menu->addAction(icone(QStringLiteral("cancel")), QStringLiteral("Annuler la facture"));
    _actionAnnuler->setObjectName(QStringLiteral("annulerFacture"));
    connect(a4, &QAction::triggered, this, [this] { _exporter(false); });
    connect(rouleau, &QAction::triggered, this, [this] { _exporter(true); });
    connect(_actionAnnuler, &QAction::triggered, this, [this] { _annuler(); });
    bouton->setMenu(_menu);
    ouvrirMenuAuClic(bouton);
    _barre->ajouterAction(bouton);

    auto* defil = new QScrollArea(_cadre.pages);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defil);
    _contenu->setObjectName(QStringLiteral("contenuFacture"));
    _corps = new QVBoxLayout(_contenu);
    _corps->setContentsMargins(16, 12, 16, 80);
    defil->setWidget(_contenu);
    _cadre.pages->addWidget(defil);

    _boutonEncaisser = new hotel::BoutonFlottant(QStringLiteral("Encaisser"), QStringLiteral("payments"), QStringLiteral("encaisserFacture"), this);
    _boutonEncaisser->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:22px;padding:10px 18px;}"));
    connect(_boutonEncaisser, &QPushButton::clicked, this, [this] { _encaisser(); });
    // The balances are still empty here, so "Encaisser" shows unless the row is cancelled;
    // _encaisser returns at once while there is no balance to collect.
    majActions();
    _load();
}

// Reads the stored lines without failing: an absent value counts as an empty list, and text that
// is not a JSON array gives no line. An entry that is not an object turns into an empty map.
QList<QVariantMap> HotelFactureDetailScreen::_parseLignes(const QVariantMap& facture)
{
    const QVariant brut = facture.value(QStringLiteral("lignes_json"));
    const QString json = brut.isNull() || !brut.isValid() ? QStringLiteral("[]") : brut.toString();
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    QList<QVariantMap> l;
    if (!doc.isArray()) return l;
    for (const QJsonValue& v : doc.array()) l << v.toObject().toVariantMap();
    return l;
}

QString HotelFactureDetailScreen::_devise() const { return texteOu(_f.value(QStringLiteral("devise")), QStringLiteral("FC")); }

// Empty balances mean that there is nothing to judge by, not that the invoice is paid, hence the
// early false. Otherwise a single currency with something left is enough for false: 0 USD and 500
// FC left is unpaid.
bool HotelFactureDetailScreen::_toutPaye() const
{
    if (_soldes.soldes.estVide()) return false;
    for (const auto& [d, v] : _soldes.soldes.entrees())
        if (nombres::depasse(v, 0, d)) return false;
    return true;
}

// Cancelling stays possible on a paid invoice; collecting needs an invoice that is neither
// cancelled nor fully paid. The answer depends on _f and _soldes, so this must run again after
// they change.
void HotelFactureDetailScreen::majActions()
{
    const bool annulee = hotel::factureAnnulee(_f);
    _actionAnnuler->setVisible(!annulee);
    _boutonEncaisser->setVisible(!annulee && !_toutPaye());
}

// Empties the body and builds it again from _f, _lignes, _paiements and _soldes. It does not call
// the service, so these must be set first.
void HotelFactureDetailScreen::remplir()
{
    viderDisposition(_corps);
    _barre->titre()->setText(QStringLiteral("Facture ") + hotel::valeurTexte(_f, "numero"));
    auto* carte = new QFrame(_contenu);
    carte->setObjectName(QStringLiteral("resumeFacture"));
    carte->setStyleSheet(QStringLiteral("QFrame#resumeFacture{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* lc = new QVBoxLayout(carte);
    lc->addWidget(etiquetteFacture(hotel::valeurTexte(_f, "client_nom"), carte, QStringLiteral("clientFacture"), QStringLiteral("font-weight:bold;font-size:16px;")));
    lc->addWidget(etiquetteFacture(QStringLiteral("Statut : ") + hotel::valeurTexte(_f, "statut"), carte, QStringLiteral("statutFacture")));
    // One row per currency, with no conversion: an invoice with lines in USD and FC shows two
    // totals and two balances.
    for (const auto& [d, v] : _soldes.totaux.entrees())
        lc->addWidget(etiquetteFacture(QStringLiteral("Total ") + d + QStringLiteral(" : ") + hotel::montantEnDevise(v, d), carte, QStringLiteral("totalFacture")));
    // A currency with nothing paid gets no row here, whereas its balance is still listed below.
    for (const auto& [d, v] : _soldes.payes.entrees())
        if (v > 0) lc->addWidget(etiquetteFacture(QStringLiteral("Payé ") + d + QStringLiteral(" : ") + hotel::montantEnDevise(v, d), carte, QStringLiteral("payeFacture")));
    // Green once nothing is left in that currency, orange until then; the test is the same as in
    // _toutPaye, so colour and button agree.
    for (const auto& [d, v] : _soldes.soldes.entrees())
        lc->addWidget(etiquetteFacture(QStringLiteral("Solde ") + d + QStringLiteral(" : ") + hotel::montantEnDevise(v, d), carte, QStringLiteral("soldeFacture"),
                                QStringLiteral("font-weight:bold;color:%1;").arg(!nombres::depasse(v, 0, d) ? QStringLiteral("#2E7D32") : QStringLiteral("#EF6C00"))));
    _corps->addWidget(carte);

    _corps->addWidget(etiquetteFacture(QStringLiteral("Détail"), _contenu, {}, QStringLiteral("font-weight:bold;font-size:15px;margin-top:10px;")));
    for (const QVariantMap& l : std::as_const(_lignes)) {
        auto* rang = new QWidget(_contenu);
        rang->setObjectName(QStringLiteral("ligneFacture"));
        auto* lr = new QHBoxLayout(rang);
        lr->setContentsMargins(0, 2, 0, 2);
        lr->addWidget(etiquetteFacture(hotel::valeurTexte(l, "libelle"), rang), 1);
        auto* m = new QLabel(hotel::montantEnDevise(reel(l.value(QStringLiteral("montant"))), texteOu(l.value(QStringLiteral("devise")), _devise())), rang);
        m->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lr->addWidget(m);
        rang->setAccessibleName(hotel::valeurTexte(l, "libelle") + QStringLiteral(" | ") + m->text());
        _corps->addWidget(rang);
    }
    auto* trait = new QFrame(_contenu);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    _corps->addWidget(trait);
    _corps->addWidget(etiquetteFacture(QStringLiteral("Encaissements"), _contenu, {}, QStringLiteral("font-weight:bold;font-size:15px;")));
    if (_paiements.isEmpty()) _corps->addWidget(etiquetteFacture(QStringLiteral("Aucun encaissement."), _contenu, QStringLiteral("aucunEncaissement"),
                                                          QStringLiteral("color:#757575;")));
    for (const QVariantMap& p : std::as_const(_paiements)) {
        QString sous = hotel::valeurTexte(p, "date_paiement").section(QLatin1Char('T'), 0, 0);
        if (!hotel::valeurTexte(p, "note").isEmpty()) sous += QStringLiteral(" · ") + hotel::valeurTexte(p, "note");
        auto* rang = new QWidget(_contenu);
        rang->setObjectName(QStringLiteral("paiementFacture"));
        auto* lr = new QHBoxLayout(rang);
        lr->setContentsMargins(0, 2, 0, 2);
        lr->addWidget(etiquetteIcone(QStringLiteral("check_circle"), 20, QColor(0x2E, 0x7D, 0x32), rang));
        const QString titre = hotel::montantEnDevise(reel(p.value(QStringLiteral("montant"))), hotel::valeurTexte(p, "devise")) + QStringLiteral(" · ") + hotel::valeurTexte(p, "mode_paiement");
        lr->addWidget(etiquetteFacture(titre + QLatin1Char('\n') + sous, rang), 1);
        rang->setAccessibleName(titre);
        rang->setAccessibleDescription(sous);
        _corps->addWidget(rang);
    }
    _corps->addStretch(1);
}

// Reads the invoice, its payments, its balances and the payment modes, and stores them together
// once the last has arrived. A failure in one of them leaves _f, _paiements, _soldes and _modes as
// they were, so the page does not mix old and new data.
QCoro::Task<> HotelFactureDetailScreen::_load()
{
    QPointer<HotelFactureDetailScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const int generation = _chargement.commencer(_cadre);
    // Starts from the row already held, so an invoice absent from the fresh list keeps its last
    // known state.
    QVariantMap f = _f;
    Lignes paiements;
    HotelService::Soldes soldes;
    QStringList modes;
    try {
        const Lignes factures = co_await service.getFactures();
        for (const QVariantMap& x : factures)
            if (hotel::valeurTexte(x, "iu") == hotel::valeurTexte(_f, "iu")) {
                f = x;
                break;
            }
        paiements = co_await service.getPaiements(hotel::valeurTexte(f, "iu"));
        soldes = co_await service.soldesFacture(f);
        modes = co_await PaymentModeService::instance().getPaymentModes(modeEnLigne());
    } catch (const SqliteErreur& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("La facture n'a pas pu être chargée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    _f = f;
    _lignes = _parseLignes(_f);
    _paiements = paiements;
    _soldes = soldes;
    // _encaisser needs at least one mode to offer, so "Cash" stands in for an empty list.
    _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    _chargement.enCours = false;
    remplir();
    majActions();
    // The scroll area is at index 2 as long as cadreEcranHotel puts two pages before it; a page
    // added there would shift this number.
    _cadre.pages->setCurrentIndex(2);
}

// Collects one payment, in one currency, towards the balance. The full balance is proposed and a
// smaller amount can be typed, so an invoice may be settled in several steps.
QCoro::Task<> HotelFactureDetailScreen::_encaisser()
{
    QPointer<HotelFactureDetailScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    QStringList devises;
    // Currencies already settled are left out: with 0 USD and 500 FC left, the form offers FC
    // alone.
    for (const auto& [d, v] : _soldes.soldes.entrees())
        if (nombres::depasse(v, 0, d)) devises << d;
    if (devises.isEmpty()) co_return;
    // The form works on a copy, as a reload may replace _soldes while it is open.
    const MontantsParDevise soldes = _soldes.soldes;
    // The current currency is shared by the handlers, the check and the code after the form, so
    // they see the latest choice.
    auto courante = std::make_shared<QString>(devises.first());
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Encaisser une tranche"), QStringLiteral("formulaireEncaissement"),
                                         QStringLiteral("confirmerEncaissement"));
    f->enregistrer()->setText(QStringLiteral("Encaisser"));
    poserIcone(f->enregistrer(), QStringLiteral("payments"), Qt::white);
    f->enregistrer()->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;padding:10px;border-radius:6px;}"));
    auto* reste = etiquetteFacture({}, f->panneau(), QStringLiteral("soldeRestant"), QStringLiteral("color:#616161;"));
    f->champs()->addWidget(reste);
    QComboBox* choixDevise = nullptr;
    // With one currency there is nothing to choose and choixDevise stays null, which is tested
    // before the connection below.
    if (devises.size() >= 2) {
        QStringList libelles;
        // The labels carry the balance as well, so the choice is read back by its index in
        // devises, and the two lists must keep the same order.
        for (const QString& d : devises) libelles << d + QStringLiteral(" · solde ") + montantFr(soldes.valeur(d));
        choixDevise = f->choix(QStringLiteral("Devise à encaisser"), QStringLiteral("deviseEncaissement"), libelles, libelles.first());
    }
    QLineEdit* montant = f->ligne({}, QStringLiteral("montantEncaissement"), hotel::reelSimple(soldes.valeur(*courante)));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLabel* libelleMontant = nullptr;
    // The label tied to the amount field is found through its buddy, so that nommer can put the
    // currency in it; it stays null when there is none.
    for (auto* lab : f->panneau()->findChildren<QLabel*>())
        if (lab->buddy() == montant) libelleMontant = lab;
    const QString mode0 = _modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : _modes.value(0);
    QComboBox* mode = f->choix(QStringLiteral("Mode de paiement"), QStringLiteral("modeEncaissement"), _modes, mode0);
    QLineEdit* note = f->ligne(QStringLiteral("Note"), QStringLiteral("noteEncaissement"), {});
    // Writes the current currency into the balance text, the amount label and the accessible name.
    // It runs once now and again after a change of currency.
    const auto nommer = [=] {
        reste->setText(QStringLiteral("Solde restant (") + *courante + QStringLiteral(") : ") + hotel::montantEnDevise(soldes.valeur(*courante), *courante));
        const QString lib = QStringLiteral("Montant reçu (") + *courante + QStringLiteral(") *");
        if (libelleMontant) libelleMontant->setText(lib);
        montant->setAccessibleName(lib);
    };
    nommer();
    if (choixDevise)
        connect(choixDevise, &QComboBox::currentIndexChanged, f, [=](int i) {
            *courante = devises.value(i);
            // A typed amount means nothing in another currency, so it gives way to the whole
            // balance of the new one.
            montant->setText(hotel::reelSimple(soldes.valeur(*courante)));
            nommer();
        });
    const nombres::ReglesSaisie reglesMontant{.zeroPermis = false};
    // courante is read at the time of the check, because the amount is judged with the currency
    // chosen at that moment.
    f->valide = [f, montant, courante, reglesMontant] { return f->montant(montant, *courante, reglesMontant).has_value(); };
    const bool confirme = co_await f->executer();
    if (!confirme || !moi) co_return;
    const double m = nombres::lireSaisieMontant(montant->text(), *courante, reglesMontant).valeur;
    const QString modeChoisi = mode->currentText().isEmpty() ? QStringLiteral("Cash") : mode->currentText();
    const QString noteSaisie = note->text().trimmed();
    const QString devise = *courante;
    const QVariantMap facture = _f;
    try {
        co_await service.encaisser(devise, facture, modeChoisi, noteSaisie, m);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le paiement n'a pas été enregistré."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}

// Cancels the invoice after a confirmation, then reloads so that the stored status shows and
// majActions can hide both actions.
QCoro::Task<> HotelFactureDetailScreen::_annuler()
{
    QPointer<HotelFactureDetailScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const QString titre = QStringLiteral("Annuler la facture");
    const QString question = QStringLiteral("Annuler cette facture ?");
    const QString non = QStringLiteral("Non");
    const QString oui = QStringLiteral("Oui");
    const bool confirme = co_await hotel::confirmerHotel(this, titre, question, non, oui);
    if (!confirme || !moi) co_return;
    try {
        // _f may be read here because moi was tested after the last wait.
        co_await service.annulerFacture(hotel::valeurTexte(_f, "iu"));
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La facture n'a pas été annulée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}

// Gathers what the last load left in the members; missing names of the company or branch become
// empty text. rouleau chooses the roll format, otherwise A4.
QByteArray HotelFactureDetailScreen::_buildPdf(bool rouleau) const
{
    hotel::ContenuFacture c;
    c.facture = _f;
    c.lignes = _lignes;
    c.totaux = _soldes.totaux;
    c.payes = _soldes.payes;
    c.soldes = _soldes.soldes;
    c.entreprise = prefs().getString(QStringLiteral("entreprise")).value_or(QString());
    c.succursale = prefs().getString(QStringLiteral("nomsuccursale")).value_or(QString());
    c.maintenant = Horloge::maintenant();
    return hotel::documentFacture(c, rouleau);
}

// Writes the PDF to a temporary file, then asks what to do with it. Returns that file's path,
// whatever the user chose and even if a later save fails; an empty text means that the temporary
// file could not be written.
QCoro::Task<QString> HotelFactureDetailScreen::_exporter(bool rouleau)
{
    QPointer<HotelFactureDetailScreen> moi(this);
    // Built once before the wait, so the file shown, shared or saved has the same content even if
    // the screen reloads meanwhile.
    const QByteArray pdf = _buildPdf(rouleau);
    const QString prefixe = rouleau ? QStringLiteral("facture_thermique") : QStringLiteral("facture_a4");
    const QString temporaire = Dossiers::assurer(Dossiers::temporaire()) + QLatin1Char('/') + prefixe + QLatin1Char('_')
                               + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    try {
        hotel::ecrireDocument(temporaire, pdf);
    } catch (const std::exception& e) {
        hotel::signalerEchec(this, QStringLiteral("Erreur sauvegarde : ") + QString::fromUtf8(e.what()));
        co_return QString();
    }
    const QList<QPair<QString, QString>> boutons{{QStringLiteral("Afficher"), QStringLiteral("factureAfficher")},
                                                 {QStringLiteral("Partager"), QStringLiteral("facturePartager")},
                                                 {QStringLiteral("Sauvegarder"), QStringLiteral("factureSauvegarder")}};
    const QString nom = QStringLiteral("DialogueExportFacture");
    const QString titre = rouleau ? QStringLiteral("Reçu thermique") : QStringLiteral("Facture A4");
    const QString question = QStringLiteral("Que voulez-vous faire ?");
    const int choix = co_await hotel::choixParBoutons(this, nom, titre, question, boutons);
    // The file exists by now, so its path is returned although the screen is gone and nothing can
    // be shown.
    if (!moi) co_return temporaire;
    // Choices follow the order of boutons, counted from 0; a value outside 0 to 2 does nothing and
    // leaves the temporary file where it is.
    if (choix == 0) hotel::ouvrirDocument(this, temporaire);
    if (choix == 1)
        if (const auto e = partagerFichier(temporaire, QString())) hotel::signalerEchec(this, *e);
    if (choix == 2) {
        try {
            const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QLatin1Char('/') + prefixe + QLatin1Char('_')
                                  + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
            hotel::ecrireDocument(cible, pdf);
            hotel::ouvrirDocument(this, cible);
        } catch (const std::exception& e) {
            hotel::signalerEchec(this, QStringLiteral("Erreur sauvegarde : ") + QString::fromUtf8(e.what()));
        }
    }
    co_return temporaire;
}
}
