/*
 * Builds a two-column board of item cards and opens a contract form from the card tapped. Data
 * enters through _loadItems, which fetches the items, then the active contracts of the rented
 * ones, and hands both to afficher, which rebuilds the cards from those stored copies. The
 * contract form's callback reloads the board by the same path, while the two menu actions share
 * echanger, which asks for a period before sending or receiving. The asynchronous methods hold the
 * page through a QPointer and test it after waiting, since the page can be destroyed meanwhile. A
 * busy counter and a loading flag together tell whether work is still running.
 */
#include "location/location_operation_page.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "location/contrat_form.h"
#include "location/location_item_page.h"
#include "location/location_items.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace lc = location_contrats;

namespace {
// Gives one field of a row as text, so the card code can compare and display it without handling a
// missing value each time.
QString champDe(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// The label belongs to `parent`, which deletes it; callers only have to place it in a layout.
QLabel* badge(const QString& texte, const QString& couleur, const QString& fond, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:6px;padding:1px 6px;font-size:11px;}").arg(couleur, fond));
    return l;
}
}

// The widgets are built first and the loading is started last, because the loading code switches
// the pages of _zone and fills _grille at once.
LocationOperationPage::LocationOperationPage(QWidget* parent) : EcranModule(QStringLiteral("LocationOperationPage"), QStringLiteral("Opérations"), parent)
{
    // Back leads to the rental items register, which opened the board in its place.
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Drops every connection from the button to this page before adding the new one; otherwise
        // a handler already connected to the page would run on the same click.
        disconnect(retourBtn, nullptr, this, nullptr);
        connect(retourBtn, &QToolButton::clicked, this, [this] {
            if (auto* nav = Navigateur::racine()) nav->replaceScreen(this, new LocationItemPage);
        });
    }
    ajouterAction(new Logo(35, this));
    auto* menu = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Menu"), this, QStringLiteral("menuOperations"));
    auto* m = new QMenu(menu);
    // The returned task is not kept: a QCoro task starts at the call and carries on by itself, so
    // the menu action returns while the exchange goes on.
    m->addAction(QStringLiteral("Importer"), this, [this] { recevoirLocContrats(); })->setObjectName(QStringLiteral("actionImporter"));
    m->addAction(QStringLiteral("Exporter"), this, [this] { envoyerLocContrats(); })->setObjectName(QStringLiteral("actionExporter"));
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    _zone = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement..."), _zone);
    attente->setAlignment(Qt::AlignCenter);
    auto* vide = new QLabel(QStringLiteral("Aucun article de location"), _zone);
    vide->setObjectName(QStringLiteral("texteVide"));
    vide->setAlignment(Qt::AlignCenter);
    auto* defilement = new QScrollArea(_zone);
    _defilement = defilement;
    defilement->setObjectName(QStringLiteral("grilleArticles"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The cards' height depends on the viewport's width, so its resizes are watched there rather
    // than on the page, whose size can stay the same when a scroll bar appears.
    defilement->viewport()->installEventFilter(this);
    _grille = new QWidget(defilement);
    _grilleLayout = new QGridLayout(_grille);
    _grilleLayout->setContentsMargins(12, 12, 12, 12);
    _grilleLayout->setSpacing(12);
    defilement->setWidget(_grille);
    // The order of these three calls fixes the page numbers used elsewhere: 0 for the waiting
    // text, 1 for the empty text, 2 for the grid.
    _zone->addWidget(attente);
    _zone->addWidget(vide);
    _zone->addWidget(defilement);
    corps()->addWidget(new ListeResponsive(_zone, this), 1);

    // _initData
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _suc = p.texte(QStringLiteral("idsuc"));
    _enLigne = lc::enLigne();
    // The page is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, whereas captures would vanish with this temporary lambda at the first
    // suspension.
    [](QPointer<LocationOperationPage> moi) -> QCoro::Task<> {
        auto& db = DatabaseService::instance();
        if (!moi->_enLigne) {
            // Counted as busy while the database opens, so auRepos() stays false before the first
            // load has set its own flag.
            ++moi->_occupe;
            co_await db.init();
            if (!moi) co_return;
            --moi->_occupe;
            // Runs once the database is open and before the first read of the items and contracts.
            lc::verifierColonnes();
        }
        co_await moi->_loadItems();
    }(QPointer<LocationOperationPage>(this));
}

// Reads into local variables and replaces the board's data only after a successful pass. A call
// made during a load returns at once, so its caller cannot take the end of the task as the end of
// the reading.
QCoro::Task<> LocationOperationPage::_loadItems()
{
    QPointer<LocationOperationPage> moi(this);
    // A reload asked while one runs is run once after it, never beside it.
    if (_charge) {
        _relire = true;
        co_return;
    }
    _charge = true;
    // The waiting text appears only when there is nothing to show; during a later reload the
    // current cards stay visible.
    if (_items.isEmpty()) _zone->setCurrentIndex(0);
    do {
        // Cleared before the reads, so a request arriving while they are suspended sets it again
        // and causes one more pass; several such requests still cost a single pass.
        _relire = false;
        QString erreur;
        QVariantList items;
        QHash<qint64, QVariantMap> contrats;
        try {
            items = co_await location_items::charger();
            QList<qint64> loues;
            for (const QVariant& v : items) {
                const QVariantMap i = v.toMap();
                // Only rented items are looked up for a contract; the others have no time left to
                // show.
                if (champDe(i, "etat") == QLatin1String("LOUE")) loues << i.value(QStringLiteral("id")).toLongLong();
            }
            // Has its own handler so that a failed contract lookup does not discard the items: the
            // cards are still refreshed, only without their remaining time.
            try {
                contrats = co_await lc::contratsActifs(loues);
            } catch (const std::exception& e) {
                journal(QStringLiteral("Erreur contrat actif: ") + QString::fromUtf8(e.what()));
            }
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        // Items and contracts change together, so the cards never pair new items with contracts of
        // an earlier pass. When the items could not be read, both keep their former content.
        if (erreur.isEmpty()) {
            _items = items;
            _contrats = contrats;
        } else {
            journal(QStringLiteral("Erreur chargement items: ") + erreur);
        }
    } while (_relire);
    // Must come before afficher(), which would keep the waiting text on an empty board as long as
    // this flag is set.
    _charge = false;
    afficher();
}

void LocationOperationPage::afficher()
{
    if (_items.isEmpty()) {
        _zone->setCurrentIndex(_charge || _occupe > 0 ? 0 : 1);
        return;
    }
    // takeAt gives up the layout item, which is deleted here, but the card is still a child of
    // _grille and needs its own deletion; deleteLater lets a card finish handling an event in
    // progress.
    while (QLayoutItem* i = _grilleLayout->takeAt(0)) {
        if (QWidget* w = i->widget()) w->deleteLater();
        delete i;
    }
    // Filled row by row: item 4 goes to row 2, column 0, and item 5 to row 2, column 1.
    for (int k = 0; k < _items.size(); ++k) _grilleLayout->addWidget(carte(_items.at(k).toMap()), k / 2, k % 2);
    // The stretch goes to the row under the last card: 5 items occupy rows 0 to 2, and (5 + 1) / 2
    // gives row 3.
    _grilleLayout->setRowStretch(int((_items.size() + 1) / 2), 1);
    _zone->setCurrentIndex(2);
    ajusterCartes();
}

// The 36 px taken off are the left margin, the gap and the right margin. A viewport of 336 px
// gives columns of 150 px and cards 166 px high; the floor of 80 px keeps a usable height, 88 px,
// before the viewport has a real width.
void LocationOperationPage::ajusterCartes()
{
    // Each card 0.9 times as wide as high, two a row, 12 px apart and around.
    const int colonne = std::max(80, (_defilement->viewport()->width() - 36) / 2);
    for (auto* c : _grille->findChildren<QPushButton*>(QStringLiteral("carteItem"), Qt::FindDirectChildrenOnly)) c->setFixedHeight(int(colonne / 0.9));
}

bool LocationOperationPage::eventFilter(QObject* o, QEvent* e)
{
    // Only reacts to the resize and then passes the event on, so the scroll area still handles it.
    if (o == _defilement->viewport() && e->type() == QEvent::Resize) ajusterCartes();
    return EcranModule::eventFilter(o, e);
}

// The whole card is one button with labels laid over it, its look and lower half depending on
// whether `etat` is LOUE. It reads _contrats, which must therefore be set before the cards are
// built.
QWidget* LocationOperationPage::carte(const QVariantMap& item)
{
    const bool loue = champDe(item, "etat") == QLatin1String("LOUE");
    auto* c = new QPushButton(_grille);
    c->setObjectName(QStringLiteral("carteItem"));
    const QString nom = champDe(item, "designation");
    c->setAccessibleName(nom);
    c->setStyleSheet(loue ? QStringLiteral("QPushButton#carteItem{background:#FFF3E0;border:1px solid #FB8C00;border-radius:12px;text-align:left;}")
                          : QStringLiteral("QPushButton#carteItem{background:white;border:1px solid #BDBDBD;border-radius:12px;text-align:left;}"));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(10, 10, 10, 10);
    auto* titre = new QLabel(c);
    titre->setObjectName(QStringLiteral("designationCarte"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    // At most two lines, the rest cut with an ellipsis.
    const QFontMetrics fm(titre->font());
    // The name is measured as a single line against 320 px, that is two lines of 160 px, and the
    // wrapping then spreads it over the height allowed below.
    titre->setText(fm.elidedText(nom, Qt::ElideRight, 2 * 160));
    titre->setMaximumHeight(2 * fm.height() + 4);
    v->addWidget(titre);
    auto* badges = new QHBoxLayout;
    badges->addWidget(badge(champDe(item, "categorie"), QStringLiteral("#1565C0"), QStringLiteral("#E3F2FD"), c));
    badges->addWidget(badge(champDe(item, "type_tarification"), QStringLiteral("#6A1B9A"), QStringLiteral("#F3E5F5"), c));
    badges->addStretch();
    v->addLayout(badges);
    auto* prix = new QLabel(location_items::nombreStocke(item.value(QStringLiteral("prix_unitaire"))) + QLatin1Char(' ') + champDe(item, "devise"), c);
    prix->setObjectName(QStringLiteral("prixCarte"));
    v->addWidget(prix);
    if (loue) {
        auto* trait = new QFrame(c);
        trait->setFixedHeight(1);
        trait->setStyleSheet(QStringLiteral("background:#FFCC80;"));
        v->addWidget(trait);
        auto* ligne = new QHBoxLayout;
        auto* ic = new QLabel(c);
        poserIcone(ic, QStringLiteral("person"), 16);
        ligne->addWidget(ic);
        const QString occupant = champDe(item, "occupant");
        auto* qui = new QLabel(occupant.isEmpty() ? QStringLiteral("Occupé") : occupant, c);
        qui->setObjectName(QStringLiteral("occupantCarte"));
        ligne->addWidget(qui, 1);
        v->addLayout(ligne);
        // A rented item may have no entry here, when no active contract was found or the lookup
        // failed; the card then shows the occupant without a time.
        const auto trouve = _contrats.constFind(item.value(QStringLiteral("id")).toLongLong());
        if (trouve != _contrats.cend()) {
            const QString t = lc::tempsRestant(*trouve, champDe(item, "type_tarification"), Horloge::maintenant());
            auto* temps = new QLabel(t, c);
            temps->setObjectName(QStringLiteral("tempsCarte"));
            // The colour is chosen from the text itself, so the wording that tempsRestant gives to
            // an overrun and this prefix have to change together.
            temps->setStyleSheet(t.startsWith(QStringLiteral("Dépassé")) ? QStringLiteral("color:#D32F2F;") : QStringLiteral("color:#2E7D32;"));
            v->addWidget(temps);
        }
    } else {
        auto* dispo = badge(QStringLiteral("DISPONIBLE"), QStringLiteral("white"), QStringLiteral("#43A047"), c);
        dispo->setObjectName(QStringLiteral("disponibleCarte"));
        v->addWidget(dispo, 0, Qt::AlignLeft);
    }
    v->addStretch();
    // Lets clicks on the texts reach the button underneath. It has to stay after the last label is
    // added, since it covers only those existing at this point.
    for (QLabel* l : c->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The item is captured by value, so the click does not depend on _items, which a reload may
    // have replaced.
    connect(c, &QPushButton::clicked, this, [this, item] { _showContratModal(item); });
    return c;
}

// `contrat` stays empty for an item that is not rented, and also when the lookup finds nothing or
// fails; the form then opens without one.
QCoro::Task<> LocationOperationPage::_showContratModal(QVariantMap item)
{
    QPointer<LocationOperationPage> moi(this);
    std::optional<QVariantMap> contrat;
    if (champDe(item, "etat") == QLatin1String("LOUE")) {
        // Looked up again at the tap: the board's copy may be older than the last save.
        const qint64 id = item.value(QStringLiteral("id")).toLongLong();
        try {
            QList<qint64> ids;
            ids << id;
            const auto trouves = co_await lc::contratsActifs(ids);
            if (trouves.contains(id)) contrat = trouves.value(id);
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur contrat actif: ") + QString::fromUtf8(e.what()));
        }
        if (!moi) co_return;
    }
    // The callback is created before ouvrir returns the sheet it must close, so both share this
    // holder, filled in afterwards. The inner QPointer becomes null if the sheet is destroyed
    // first.
    auto feuille = std::make_shared<QPointer<FeuilleBas>>();
    *feuille = ContratForm::ouvrir(this, item, contrat, [moi, feuille] {
        if (*feuille) (*feuille)->fermer();
        if (moi) moi->_loadItems();
    }, _idm, _suc);
}

// Builds the dialog, waits for its end and gives the two days chosen. The dates live outside the
// dialog's widgets, so they can still be read once it is being deleted.
QCoro::Task<std::optional<QPair<QDate, QDate>>> LocationOperationPage::demanderPeriode()
{
    QPointer<LocationOperationPage> moi(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("periodeContrats"));
    d->setWindowTitle(QStringLiteral("Sélectionner la période"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Sélectionner la période"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    auto* bDebut = bouton(QStringLiteral("Date de début"), d, QStringLiteral("choisirDebutPeriode"));
    auto* bFin = bouton(QStringLiteral("Date de fin"), d, QStringLiteral("choisirFinPeriode"));
    for (auto* b : {bDebut, bFin}) {
        poserIcone(b, QStringLiteral("calendar_today"));
        b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
        l->addWidget(b);
    }
    // One calendar under the two lines, for the line tapped last.
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrierPeriode"));
    cal->setLocale(QLocale(QLocale::French));
    cal->hide();
    l->addWidget(cal);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerPeriode"));
    auto* valider = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("validerPeriode"));
    valider->setEnabled(false);
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    // Shared pointers because the lambdas below copy what they capture: each copy must reach the
    // same dates and the same flag. A default QDate is invalid, which stands for "not chosen yet".
    auto debut = std::make_shared<QDate>(), fin = std::make_shared<QDate>();
    auto pourDebut = std::make_shared<bool>(true);
    const auto redessiner = [=] {
        bDebut->setText(debut->isValid() ? QStringLiteral("Début: ") + debut->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Date de début"));
        bFin->setText(fin->isValid() ? QStringLiteral("Fin: ") + fin->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Date de fin"));
        // Confirming becomes possible only with both days chosen.
        valider->setEnabled(debut->isValid() && fin->isValid());
    };
    connect(bDebut, &QPushButton::clicked, d, [=] {
        *pourDebut = true;
        cal->setMinimumDate(QDate(2020, 1, 1));
        cal->setMaximumDate(aujourdhui);
        cal->setSelectedDate(debut->isValid() ? *debut : aujourdhui);
        cal->show();
    });
    connect(bFin, &QPushButton::clicked, d, [=] {
        *pourDebut = false;
        cal->setMinimumDate(debut->isValid() ? *debut : QDate(2020, 1, 1));
        cal->setMaximumDate(aujourdhui);
        cal->setSelectedDate(fin->isValid() ? *fin : aujourdhui);
        cal->show();
    });
    // One handler serves both lines: pourDebut, set by the button tapped last, decides which date
    // receives the day.
    connect(cal, &QCalendarWidget::clicked, d, [=](QDate jour) {
        *(*pourDebut ? debut : fin) = jour;
        cal->hide();
        redessiner();
    });
    // The dialog is a child of the page and can disappear with it during the wait, so it is
    // touched afterwards only through this guard.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (!moi || r != QDialog::Accepted || !debut->isValid() || !fin->isValid()) co_return std::nullopt;
    co_return qMakePair(*debut, *fin);
}

QCoro::Task<> LocationOperationPage::echanger(bool envoi)
{
    QPointer<LocationOperationPage> moi(this);
    const auto periode = co_await demanderPeriode();
    if (!moi || !periode) co_return;
    // A null cancel text leaves out the cancel button, and the range 0 to 0 shows a busy bar
    // without a percentage.
    auto* attente = new QProgressDialog(envoi ? QStringLiteral("Envoi des contrats…") : QStringLiteral("Réception des contrats…"), QString(), 0, 0, this);
    attente->setObjectName(QStringLiteral("attenteContrats"));
    attente->setWindowModality(Qt::WindowModal);
    attente->setMinimumDuration(0);
    attente->show();
    QPointer<QProgressDialog> garde(attente);
    ++_occupe;
    lc::Resultat r;
    try {
        if (envoi) r = co_await lc::exporter(periode->first, periode->second);
        else r = co_await lc::importer(periode->first, periode->second);
    } catch (const SqliteErreur& e) {
        // A database failure gets a sentence saying which exchange did not succeed; other failures
        // show their own text after "Erreur : ".
        r = {false, messageEchecBase(e, envoi ? QStringLiteral("L'envoi des locations n'a pas abouti.") : QStringLiteral("La réception des locations n'a pas abouti."))};
    } catch (const std::exception& e) {
        r = {false, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what())};
    }
    // Reached after success and failure alike, as both handlers only fill `r`; the waiting dialog
    // is thus removed in each case.
    if (garde) garde->deleteLater();
    if (!moi) co_return;
    --_occupe;
    BarreMessage::afficher(this, r.message, r.succes ? BarreMessage::vert() : BarreMessage::rouge());
}

QCoro::Task<> LocationOperationPage::envoyerLocContrats() { return echanger(true); }
QCoro::Task<> LocationOperationPage::recevoirLocContrats() { return echanger(false); }
}
