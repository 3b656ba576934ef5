/*
 * Shows cash balances per cashier, branch and currency, and starts the actions that move cash,
 * list past movements, print a report or copy data to and from the server. Loading reads the
 * preferences into members, fetches the balances from the server or from the local table, and
 * rebuilds the cards from those members. An action works on a copy of the members taken by
 * contexte(), leaves the recording to MouvementsCaisse or JournalCaisse, and a successful change
 * is followed by a fresh load. Nearly everything runs in coroutines, so the page and the sheet in
 * use are checked again after a wait, before they are touched.
 */
#include "change/solde_caisse_change.h"
#include "components/vider_disposition.h"
#include "change/disposition_fluide.h"
#include "change/feuille_historique_caisse.h"
#include "change/feuille_rapport_caisse.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "utilisateurs/succursale_picker.h"
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>

namespace zolt {

namespace {

// Expects a balance that can be read as a number, which _loadSoldes has seen to. The white tiles
// and the administrator's chips both use it, so the same balance reads alike in the two places.
QString texteSoldeCaisse(const QVariantMap& s)
{
    return nombres::montantAuPlusDeuxDecimales(s.value(QStringLiteral("solde")).toDouble()) + QLatin1Char(' ') + guichet::texte(s.value(QStringLiteral("devise")));
}

// The size goes into the style sheet in px: 16 gives font-size:16px. The background is made
// transparent so that the colour of the card shows behind the title.
QLabel* titreCarteCaisse(QWidget* parent, const QString& texte, int points, const QString& couleur)
{
    auto* t = new QLabel(texte, parent);
    t->setObjectName(QStringLiteral("titreCarte"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:") + couleur + QStringLiteral(";background:transparent;font-weight:bold;font-size:") + QString::number(points) +
                     QStringLiteral("px;"));
    return t;
}

// The user's own balances: a green card whose tiles wrap onto new lines.
QFrame* carteMesSoldes(QWidget* parent, const QString& nom, const QList<QVariantMap>& miens)
{
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("carteMonSolde"));
    // The rule names the card. QLabel derives from QFrame, so a rule on QFrame alone would also
    // paint the gradient and the rounded corners on each label inside.
    c->setStyleSheet(QStringLiteral("QFrame#carteMonSolde{border-radius:14px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #0F9D58,stop:1 #0B7A43);}"));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto* entete = new QHBoxLayout;
    auto* portefeuille = new QLabel(c);
    poserIcone(portefeuille, QStringLiteral("account_balance_wallet"), 22, QColor(Qt::white));
    portefeuille->setStyleSheet(QStringLiteral("background:transparent;"));
    entete->addWidget(portefeuille);
    entete->addWidget(titreCarteCaisse(c, QStringLiteral("Mon solde — ") + nom, 16, QStringLiteral("white")), 1);
    v->addLayout(entete);
    // Without a balance the card keeps its heading and says so, and the method ends before any
    // tile layout is created.
    if (miens.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun solde pour le moment"), c);
        vide->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
        v->addWidget(vide);
        return c;
    }
    auto* tuiles = new DispositionFluide(nullptr, 10);
    for (const auto& s : miens) {
        auto* t = new QLabel(texteSoldeCaisse(s), c);
        t->setObjectName(QStringLiteral("ligneSolde"));
        t->setStyleSheet(QStringLiteral("color:white;font-weight:bold;font-size:18px;background:rgba(255,255,255,0.18);border-radius:10px;padding:8px 14px;"));
        tuiles->addWidget(t);
    }
    v->addLayout(tuiles);
    return c;
}

// One cashier's balances in one branch, for the administrator: a person in an indigo circle,
// the name, and a compact chip per currency. The branch groups the rows but is not written.
QFrame* carteCaissier(QWidget* parent, const QString& titre)
{
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("carteCaissier"));
    c->setStyleSheet(QStringLiteral("QFrame#carteCaissier{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(12, 12, 12, 12);
    auto* entete = new QHBoxLayout;
    auto* personne = new QLabel(c);
    personne->setFixedSize(36, 36);
    personne->setAlignment(Qt::AlignCenter);
    poserIcone(personne, QStringLiteral("person"), 20, QColor(Qt::white));
    personne->setStyleSheet(QStringLiteral("background:#3F51B5;border-radius:18px;"));
    entete->addWidget(personne);
    // The title is empty only when the row had neither a name nor a caissier_iu, since montrer
    // falls back from one to the other.
    entete->addWidget(titreCarteCaisse(c, titre.isEmpty() ? QStringLiteral("(sans nom)") : titre, 15, QStringLiteral("#212121")), 1);
    v->addLayout(entete);
    // This layout must remain the last item of the card, because puceSolde finds it by that
    // position. Anything added to the card later has to go before it.
    v->addLayout(new DispositionFluide(nullptr, 8));
    return c;
}

void puceSolde(QFrame* carte, const QVariantMap& s)
{
    auto* l = new QLabel(texteSoldeCaisse(s), carte);
    l->setObjectName(QStringLiteral("ligneSolde"));
    // A balance may fall below zero, when more went out than came in, and is then written in red.
    const bool negatif = s.value(QStringLiteral("solde")).toDouble() < 0;
    l->setStyleSheet(QStringLiteral("background:#F1F3F9;border-radius:8px;padding:4px 10px;color:") +
                     (negatif ? QStringLiteral("#D32F2F") : QStringLiteral("#212121")) + QLatin1Char(';'));
    // Takes the last item of the card as the chip layout. layout() would be null if that item were
    // a widget, hence the order kept in carteCaissier.
    static_cast<QLayout*>(carte->layout()->itemAt(carte->layout()->count() - 1)->layout())->addWidget(l);
}
}

// Creates once the parts that last as long as the page: the menu, the two stacked views and the
// error bar. The cards are not made here but in montrer, each time the balances or the state
// change.
SoldeCaisseChangePage::SoldeCaisseChangePage(QWidget* parent) : EcranModule(QStringLiteral("SoldeCaisseChangePage"), QStringLiteral("Solde de caisse"), parent)
{
    ajouterAction(new Logo(32));
    auto* actualiser = new QToolButton;
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"), QColor(Qt::white));
    ajouterAction(actualiser);
    _menu = guichet::menuBarre(this, QStringLiteral("menuSoldes"));
    _menu->addAction(icone(QStringLiteral("history")), QStringLiteral("Historique des soldes"), this, [this] { _showHistorySheet(); })
            ->setObjectName(QStringLiteral("Historique"));
    _actionImporter = _menu->addAction(icone(QStringLiteral("download")), QStringLiteral("Importer les données"), this, [this] { _importerDonnees(); });
    _actionImporter->setObjectName(QStringLiteral("Importer"));
    _actionExporter = _menu->addAction(icone(QStringLiteral("upload")), QStringLiteral("Exporter les données"), this, [this] { _exporterDonnees(); });
    _actionExporter->setObjectName(QStringLiteral("Exporter"));
    QVBoxLayout* c = guichet::corpsVide(this);
    _pages = new QStackedWidget(this);
    auto* attente = new QProgressBar(_pages);
    attente->setObjectName(QStringLiteral("chargementSoldes"));
    // A range from 0 to 0 turns the bar into a busy indicator, as the length of the load is not
    // known.
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setMaximumHeight(6);
    attente->setAccessibleName(QStringLiteral("Chargement"));
    // The bar is view 0 of the stack and the scroll area, added next, is view 1. montrer chooses
    // between them by number, so the two additions must keep this order.
    _pages->addWidget(attente);
    auto* defile = new QScrollArea(_pages);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defile);
    _cartes = new QVBoxLayout(contenu);
    _cartes->setSpacing(12);
    defile->setWidget(contenu);
    _pages->addWidget(defile);
    c->addWidget(_pages, 1);
    // The bar sits under the stack and not in one of its views, so redrawing the cards or
    // switching to the waiting view does not remove it.
    _barreErreur = new QFrame(this);
    _barreErreur->setObjectName(QStringLiteral("barreErreur"));
    _barreErreur->setStyleSheet(QStringLiteral("QFrame#barreErreur{background:#D32F2F;border-radius:6px;} QLabel{color:white;} QPushButton{color:white;border:none;font-weight:bold;}"));
    auto* h = new QHBoxLayout(_barreErreur);
    _texteErreur = new QLabel(_barreErreur);
    _texteErreur->setObjectName(QStringLiteral("texteErreur"));
    _texteErreur->setWordWrap(true);
    h->addWidget(_texteErreur, 1);
    auto* copier = guichet::boutonNomme(QStringLiteral("Copier"), QStringLiteral("copierErreur"), _barreErreur);
    h->addWidget(copier);
    // The failure stays until the user closes it or copies it.
    auto* fermer = new QToolButton(_barreErreur);
    fermer->setObjectName(QStringLiteral("fermerErreur"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"), QColor(Qt::white));
    fermer->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    h->addWidget(fermer);
    connect(fermer, &QToolButton::clicked, _barreErreur, &QWidget::hide);
    _barreErreur->hide();
    c->addWidget(_barreErreur);
    connect(copier, &QPushButton::clicked, this, [this] {
        // The clipboard receives the bare message kept in the property, without the French
        // introduction that the label puts before it.
        QApplication::clipboard()->setText(_barreErreur->property("erreur").toString());
        _barreErreur->hide();
    });
    connect(actualiser, &QToolButton::clicked, this, [this] { _load(); });
    montrer();
    // A constructor cannot wait, so the load is only started. It runs up to its first suspension
    // and completes later, by which time the page is built.
    _load();
}

// An empty text means no restriction to one cashier, and soldesLocaux then leaves its condition
// out. For others it is the e-mail, the value held in the caissier_iu column.
QString SoldeCaisseChangePage::caissierVu() const
{
    if (isAdmin()) return {};
    return _email;
}

// An administrator asks for every branch and cashier (both fields empty).
ChampsFormulaire SoldeCaisseChangePage::champsSoldes() const
{
    if (isAdmin()) return champsDe("action", QStringLiteral("get_soldes"), "idm", _idm, "id_suc", QString(), "caissier_iu", QString());
    // The signed-in user is named to the server by e-mail, in the field caissier_iu. montrer
    // compares that same column with _email to pick out the user's own balances.
    return champsDe("action", QStringLiteral("get_soldes"), "idm", _idm, "id_suc", _idsuc, "caissier_iu", _email);
}

// Local counterpart of the get_soldes request, with the columns that montrer reads. Entries of 500
// and outflows of 120 give one row with a balance of 380.
Lignes SoldeCaisseChangePage::soldesLocaux(const QString& idm, const QString& caissier)
{
    // The database keeps each cashier's entries and outflows per branch and currency as the
    // ledger is written: the balances cost no pass over the ledger's rows.
    QString sql = QStringLiteral("SELECT id_suc, caissier_iu, caissier_nom, devise, entrees - sorties AS solde FROM caisse_change_soldes WHERE idm = ?");
    QVariantList args{idm};
    // The condition and its argument are added together, so the placeholders always match the list
    // in number and order.
    if (!caissier.isEmpty()) {
        sql += QStringLiteral(" AND caissier_iu = ?");
        args.append(caissier);
    }
    // This order decides what the administrator sees: montrer creates its groups as their first
    // row turns up, so the cards come by branch, then by name, with the currencies in order
    // inside.
    return bdd().rawQuery(sql + QStringLiteral(" ORDER BY id_suc, caissier_nom, devise"), args);
}

double SoldeCaisseChangePage::_toDouble(const QVariant& v) { return guichet::nombre(v); }

QString SoldeCaisseChangePage::_newIu() { return CaisseChangeService::nouvelleCle(); }

// Turns a raw answer into JSON or throws a text meant for the user, which _loadSoldes catches. The
// checks go from the connection to the HTTP status, then to the look of the body and last to its
// syntax, so the message names the earliest thing that failed.
QJsonValue SoldeCaisseChangePage::_decode(const ReponseApi& r)
{
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    const QByteArray corps = r.corps.trimmed();
    journal(QStringLiteral("[CAISSE] HTTP ") + QString::number(r.statutHttp) + QStringLiteral(" — réponse brute:"));
    journal(QString::fromUtf8(corps));
    if (r.statutHttp != 200)
        throw std::runtime_error((QStringLiteral("Serveur indisponible (HTTP ") + QString::number(r.statutHttp) +
                                  QStringLiteral("). Vérifiez que api_caisse_change.php est bien déployé."))
                                         .toStdString());
    // An error page in HTML, or an empty body, would otherwise end in a bare syntax error. Looking
    // at the first character allows a message that quotes up to 200 characters of what was
    // received.
    if (!corps.startsWith('{') && !corps.startsWith('['))
        throw std::runtime_error((QStringLiteral("Réponse non-JSON du serveur (api_caisse_change.php absent ou en erreur). Début de la réponse : ") +
                                  QString::fromUtf8(corps).left(200))
                                         .toStdString());
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corps, &e);
    if (e.error != QJsonParseError::NoError) throw std::runtime_error(e.errorString().toStdString());
    // Both forms are accepted here. _loadSoldes then asks for an object: an array becomes an empty
    // one, whose missing status is refused as a server error.
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// Reads the preferences again at each call, so a change of user, branch or mode counts from the
// next refresh on. The waiting view is drawn before the first suspension, the cards when the
// balances are there.
QCoro::Task<> SoldeCaisseChangePage::_load()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    _chargement = true;
    montrer();
    auto& p = prefs();
    _enLigne = p.texte(QStringLiteral("internet_only")) == QStringLiteral("oui");
    _conditionne = p.texte(QStringLiteral("solde_conditionne_sortie")) == QStringLiteral("oui");
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    _role = p.texte(QStringLiteral("role"));
    _nom = p.texte(QStringLiteral("nom"));
    _email = p.texte(QStringLiteral("email"));
    _nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
    co_await _loadSoldes();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _chargement = false;
    montrer();
}

// Can be called by itself, as after a deletion: the cards then stay in view while it runs, since
// it does not touch _chargement. The balances are replaced in one step at the end.
QCoro::Task<> SoldeCaisseChangePage::_loadSoldes()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    QList<QVariantMap> lignes;
    QString erreur;
    try {
        if (_enLigne) {
            const ChampsFormulaire champs = champsSoldes();
            const QString chemin = CaisseChangeService::script();
            const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(20));
            if (!moi) co_return;
            const QJsonObject o = _decode(r).toObject();
            // An HTTP 200 is not enough: the body has to say "success". The server's own message
            // is preferred, with a general one when it sent none, and both join the other failures
            // in the handler below.
            if (o.value(QStringLiteral("status")).toString() != QStringLiteral("success")) {
                const QString m = o.value(QStringLiteral("message")).toString();
                throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur serveur") : m).toStdString());
            }
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) lignes.append(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : soldesLocaux(_idm, caissierVu())) lignes.append(l);
        }
    } catch (const std::exception& e) {
        // The failure is kept as text so that both outcomes meet in the common end, where the list
        // is replaced and the page redrawn.
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    QList<QVariantMap> gardees;
    if (erreur.isEmpty()) {
        for (QVariantMap l : lignes) {
            // The server may send the balance as text. It is stored back as a number, which the
            // test below, the captions and the colour of the chips then read directly.
            l.insert(QStringLiteral("solde"), _toDouble(l.value(QStringLiteral("solde"))));
            // Sums in doubles seldom come back to an exact zero: 0.1 + 0.2 - 0.3 leaves about
            // 0.00000000000000006. Such a remainder is dropped as an empty balance, while -12.5 is
            // kept, the test being on the absolute value.
            if (qAbs(l.value(QStringLiteral("solde")).toDouble()) > 0.0001) gardees.append(l);
        }
    }
    // After a failure this list is empty, so earlier figures do not stay on screen as if they were
    // current.
    _soldes = gardees;
    if (!erreur.isEmpty()) {
        journal(QStringLiteral("[CAISSE] Erreur _loadSoldes: ") + erreur);
        journal(QStringLiteral("[CAISSE] Stacktrace: ") + QStringLiteral("SoldeCaisseChangePage::_loadSoldes"));
        if (ecranToujoursAffiche(this)) erreurChargement(erreur);
    }
    montrer();
}

void SoldeCaisseChangePage::erreurChargement(const QString& texte)
{
    _texteErreur->setText(QStringLiteral("Erreur de chargement des soldes: ") + texte);
    _barreErreur->setProperty("erreur", texte);
    _barreErreur->show();
}

// Draws the page anew from the members and may be called in any state, even before the first load.
// The cards of the previous drawing are discarded, so no pointer to one of them may be kept
// between two calls.
void SoldeCaisseChangePage::montrer()
{
    // The copy with the server is for the local table only.
    _actionImporter->setVisible(!_enLigne);
    _actionExporter->setVisible(!_enLigne);
    _pages->setCurrentIndex(_chargement ? 0 : 1);
    viderDisposition(_cartes);
    QWidget* hote = _cartes->parentWidget();
    QList<QVariantMap> miens;
    // For an administrator _soldes holds everybody's rows, so the user's own are picked out by
    // e-mail. They are copied, not moved, and therefore appear again in the groups further down.
    for (const auto& s : _soldes)
        if (guichet::texte(s.value(QStringLiteral("caissier_iu"))) == _email) miens.append(s);
    _cartes->addWidget(carteMesSoldes(hote, _nom, miens));
    _cartes->addSpacing(16);
    _cartes->addWidget(rangeeActions(hote));
    if (isAdmin()) {
        _cartes->addSpacing(24);
        auto* titre = new QLabel(QStringLiteral("Soldes par caissier / succursale"), hote);
        titre->setObjectName(QStringLiteral("titreSoldesAdmin"));
        titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        _cartes->addWidget(titre);
        _cartes->addSpacing(8);
        if (_soldes.isEmpty()) {
            auto* vide = new QLabel(QStringLiteral("Aucun solde enregistré"), hote);
            vide->setObjectName(QStringLiteral("aucunSolde"));
            _cartes->addWidget(vide);
        }
        // Groups by name (or e-mail) and branch, in the order of their first row.
        QHash<QString, QFrame*> groupes;
        for (const auto& s : _soldes) {
            QString qui = guichet::texte(s.value(QStringLiteral("caissier_nom")));
            if (qui.isEmpty()) qui = guichet::texte(s.value(QStringLiteral("caissier_iu")));
            // The key joins the person and the branch. "Caisse A" in branches 3 and 5 gives
            // "Caisse A|3" and "Caisse A|5", two cards with the same title; USD and EUR in branch
            // 3 alone give one card with two chips.
            const QString cle = qui + QLatin1Char('|') + guichet::texte(s.value(QStringLiteral("id_suc")));
            if (!groupes.contains(cle)) {
                auto* g = carteCaissier(hote, cle.section(QLatin1Char('|'), 0, 0));
                groupes.insert(cle, g);
                _cartes->addWidget(g);
            }
            puceSolde(groupes.value(cle), s);
        }
    }
    // The stretch takes the height left over, which keeps the cards together at the top when there
    // are few of them.
    _cartes->addStretch(1);
}

// A copy of the members at this moment: an action that waits keeps the same user, branch and mode
// even if _load rewrites the members meanwhile. The values are matched to the fields by position,
// and several neighbours are texts, so a swap would compile unnoticed.
ContexteCaisse SoldeCaisseChangePage::contexte() const { return ContexteCaisse{_enLigne, _conditionne, _idm, _email, _nom, _idsuc, isAdmin()}; }

// One fixed width for all these buttons keeps them aligned when the row wraps onto a second line.
QPushButton* SoldeCaisseChangePage::boutonAction(QWidget* parent, const QString& texte, const QString& nom, const QString& icone,
                                                 const QString& couleur)
{
    auto* b = guichet::boutonNomme(texte, nom, parent);
    b->setFixedWidth(150);
    b->setMinimumHeight(40);
    b->setIconSize(QSize(18, 18));
    poserIcone(b, icone, QColor(Qt::white));
    b->setStyleSheet(QStringLiteral("QPushButton{background:") + couleur + QStringLiteral(";color:white;border:none;border-radius:8px;font-weight:bold;}"));
    return b;
}

// Administrators give opening balances and dotations; everybody gives back cash.
QWidget* SoldeCaisseChangePage::rangeeActions(QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("rangeeActions"));
    auto* h = new DispositionFluide(rangee, 10);
    // The buttons are made again at each drawing, along with the cards, so a change of role shows
    // as soon as the page has reloaded.
    if (isAdmin()) {
        auto* initial = boutonAction(rangee, QStringLiteral("Solde initial"), QStringLiteral("boutonSoldeInitial"), QStringLiteral("savings"), QStringLiteral("#3F51B5"));
        connect(initial, &QPushButton::clicked, this, [this] { _openInitialForm(); });
        h->addWidget(initial);
        auto* dotation = boutonAction(rangee, QStringLiteral("Dotation"), QStringLiteral("boutonDotation"), QStringLiteral("call_split"), QStringLiteral("#673AB7"));
        connect(dotation, &QPushButton::clicked, this, [this] { _openDispatchForm(); });
        h->addWidget(dotation);
    }
    auto* restitution = boutonAction(rangee, QStringLiteral("Restitution"), QStringLiteral("boutonRestitution"), QStringLiteral("undo"), QStringLiteral("#FF9800"));
    connect(restitution, &QPushButton::clicked, this, [this] { _openRestitutionForm(); });
    h->addWidget(restitution);
    auto* rapport = boutonAction(rangee, QStringLiteral("Rapport"), QStringLiteral("boutonRapport"), QStringLiteral("picture_as_pdf"), QStringLiteral("#607D8B"));
    connect(rapport, &QPushButton::clicked, this, [this] { _openReportConfig(); });
    h->addWidget(rapport);
    return rangee;
}

// The branch picker of a sheet (a movement or the statement); each sheet decides what a choice does.
template <typename Feuille>
QCoro::Task<> SoldeCaisseChangePage::_choisirSuccursale(QPointer<Feuille> f)
{
    // Works with any sheet that has choisirSuccursale(id, nom); the movement sheet and the report
    // sheet both come here. The members it needs are copied first, since a reload may change them
    // while the picker is open.
    QPointer<SoldeCaisseChangePage> moi(this);
    const QString idm = _idm;
    const bool enLigne = _enLigne;
    const std::optional<SuccursaleChoice> choix = co_await showSuccursalePicker(this, bdd(), idm, enLigne);
    // The sheet may have been closed behind the picker, and a picker left without a choice returns
    // nothing. In the second case the sheet keeps the branch it had.
    if (!moi || !f || !choix) co_return;
    f->choisirSuccursale(choix->id, choix->nom);
}

// The handlers hold a guarded pointer and not f itself, because the coroutines they start go on
// after a wait during which the sheet may be closed and deleted.
void SoldeCaisseChangePage::ouvrirFeuille(FeuilleMouvementCaisse* f)
{
    _feuille = f;
    QPointer<FeuilleMouvementCaisse> p(f);
    connect(f, &FeuilleMouvementCaisse::enregistrer, this, [this, p] { _enregistrerFeuille(p); });
    connect(f, &FeuilleMouvementCaisse::succursaleDemandee, this, [this, p] { _choisirSuccursale(p); });
    f->ouvrir();
}

QCoro::Task<> SoldeCaisseChangePage::_openInitialForm()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    const ContexteCaisse ctx = contexte();
    // The currencies are loaded before the sheet is created, as its constructor needs them. No
    // sheet appears if the user has left the page by then.
    const QStringList devises = co_await MouvementsCaisse::chargerDevises(ctx);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // An opening balance has no other party, so the list of users is empty. The sheet starts on
    // the signed-in branch.
    ouvrirFeuille(new FeuilleMouvementCaisse(this, FeuilleMouvementCaisse::Genre::Initial, devises, {}, _idsuc, _nomSuccursale));
}

QCoro::Task<> SoldeCaisseChangePage::_openDispatchForm()
{
    co_await _ouvrirTransfert(FeuilleMouvementCaisse::Genre::Dotation);
}

QCoro::Task<> SoldeCaisseChangePage::_openRestitutionForm()
{
    co_await _ouvrirTransfert(FeuilleMouvementCaisse::Genre::Restitution);
}

// A dotation goes to any other user; a restitution to an administrator, oneself included.
QCoro::Task<> SoldeCaisseChangePage::_ouvrirTransfert(FeuilleMouvementCaisse::Genre genre)
{
    QPointer<SoldeCaisseChangePage> moi(this);
    const ContexteCaisse ctx = contexte();
    const bool dotation = genre == FeuilleMouvementCaisse::Genre::Dotation;
    const QStringList devises = co_await MouvementsCaisse::chargerDevises(ctx);
    if (!moi) co_return;
    const QList<CaissierChange> tous = co_await MouvementsCaisse::chargerCaissiers(ctx);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    QList<CaissierChange> offerts;
    // With the signed-in administrator A, another administrator B and a cashier C, a dotation
    // offers B and C, and a restitution offers A and B.
    for (const auto& c : tous)
        if (dotation ? c.email != ctx.email : c.role == QStringLiteral("Admin")) offerts.append(c);
    // With nobody to choose, the transfer could not be completed, so a message takes the place of
    // the sheet.
    if (offerts.isEmpty()) {
        BarreMessage::afficher(this, dotation ? QStringLiteral("Aucun utilisateur à doter") : QStringLiteral("Aucun administrateur trouvé"),
                               BarreMessage::orange());
        co_return;
    }
    ouvrirFeuille(new FeuilleMouvementCaisse(this, genre, devises, offerts, _idsuc, _nomSuccursale));
}

// Checks the amount, marks the sheet busy, records, then either frees the sheet with a message or
// closes it and reloads the balances. What was typed is therefore still there after a refusal.
QCoro::Task<> SoldeCaisseChangePage::_enregistrerFeuille(QPointer<FeuilleMouvementCaisse> f)
{
    QPointer<SoldeCaisseChangePage> moi(this);
    if (!f) co_return;
    // The amount is read for the chosen currency. This comes before the sheet is marked busy, so a
    // refused amount leaves it ready for correction.
    const nombres::Saisie lu = MouvementsCaisse::saisieMontant(f->montantTexte(), f->devise());
    if (!lu) {
        BarreMessage::afficher(this, QStringLiteral("Montant invalide : ") + lu.erreur, BarreMessage::orange());
        co_return;
    }
    f->occupe(true);
    const double montant = lu.valeur;
    const ContexteCaisse ctx = contexte();
    const FeuilleMouvementCaisse::Genre genre = f->genre();
    // All that is needed from the sheet is taken now, since it may be gone after the wait. That
    // includes the success text, shown once the sheet has closed.
    const QString date = f->date().toString(QStringLiteral("yyyy-MM-dd")), devise = f->devise(), succes = f->texteSucces();
    // A restitution is recorded in the signed-in user's current branch.
    const QString idSuc = genre == FeuilleMouvementCaisse::Genre::Restitution ? _idsuc : f->idSuc();
    const CaissierChange autre = f->autre();
    QString erreur;
    // Lack of funds is kept apart from the other failures because its message gives the amount
    // available. An optional is needed: 0 is a possible balance and must not read as "no such
    // failure".
    std::optional<double> disponible;
    try {
        if (genre == FeuilleMouvementCaisse::Genre::Initial) {
            co_await MouvementsCaisse::enregistrerInitial(ctx, date, devise, idSuc, montant);
        } else {
            const bool dotation = genre == FeuilleMouvementCaisse::Genre::Dotation;
            co_await MouvementsCaisse::enregistrerTransfert(ctx, dotation, date, devise, idSuc, autre, montant);
        }
    } catch (const FondsInsuffisants& e) {
        // This handler stands before the general one. Handlers are tried in order, so a type
        // derived from std::exception placed after it would never be reached, and the amount would
        // be lost.
        disponible = e.solde();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (disponible || !erreur.isEmpty()) {
        // Only a failure gives the sheet back to the user; after a success it is closed while
        // still marked busy.
        if (f) f->occupe(false);
        if (!ecranToujoursAffiche(this)) co_return;
        if (disponible)
            BarreMessage::afficher(this, QStringLiteral("Fonds insuffisants (disponible : ") + nombres::montantAuPlusDeuxDecimales(*disponible) + QLatin1Char(')'),
                                   BarreMessage::rouge());
        else
            BarreMessage::afficher(this, QStringLiteral("Erreur: Exception: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    // The user may have closed the sheet during the recording. The movement is recorded all the
    // same, so the message and the reload do not depend on the sheet.
    if (f) f->fermer();
    if (!ecranToujoursAffiche(this)) co_return;
    BarreMessage::afficher(this, succes, BarreMessage::vert());
    _load();
}

// ---- History and deletion ----

QCoro::Task<QList<QVariantMap>> SoldeCaisseChangePage::_loadHistory(QString debut, QString fin, QString recherche)
{
    const ContexteCaisse ctx = contexte();
    const QList<QVariantMap> lignes = co_await JournalCaisse::chargerHistorique(ctx, debut, fin, recherche);
    co_return lignes;
}

QCoro::Task<> SoldeCaisseChangePage::_showHistorySheet()
{
    // A second request replaces the open sheet. _historique has to point to the new one before the
    // first load, which takes its filters from there.
    if (_historique) _historique->fermer();
    auto* f = new FeuilleHistoriqueCaisse(this, isAdmin());
    _historique = f;
    connect(f, &FeuilleHistoriqueCaisse::filtresChanges, this, [this] { _rechargerHistorique(); });
    connect(f, &FeuilleHistoriqueCaisse::plageDemandee, this, [this] { _choisirPlageHistorique(); });
    connect(f, &FeuilleHistoriqueCaisse::suppressionDemandee, this, [this](const QVariantMap& l) { _confirmDeleteOperation(l); });
    f->ouvrir();
    // Started without waiting for it, so that the sheet already shows that it is loading. The task
    // itself then lasts as long as the sheet is open.
    _rechargerHistorique();
    co_await FeuilleBas::attendreFermeture(f);
}

// Loads may overlap as the user types: only the one started last is shown.
QCoro::Task<> SoldeCaisseChangePage::_rechargerHistorique()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    QPointer<FeuilleHistoriqueCaisse> f = _historique;
    if (!f) co_return;
    Travail travail(this);
    // Each load takes the next number. If load 4 is still running when load 5 starts, the counter
    // stands at 5, and when 4 ends it differs from the counter and its rows are discarded.
    const int generation = ++_generationHistorique;
    // A day that was not chosen is passed on as an empty text.
    const auto iso = [](const std::optional<QDate>& d) { return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString(); };
    const QString debut = iso(f->debut()), fin = iso(f->fin()), recherche = f->recherche();
    f->montrerChargement();
    QList<QVariantMap> lignes;
    QString erreur;
    try {
        lignes = co_await _loadHistory(debut, fin, recherche);
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
    // The test comes before both outcomes, so a load that has been overtaken shows neither its
    // rows nor its error over the newer one.
    if (!moi || !f || generation != _generationHistorique) co_return;
    if (erreur.isEmpty())
        f->montrerLignes(lignes);
    else
        f->montrerErreur(erreur);
}

QCoro::Task<> SoldeCaisseChangePage::_choisirPlageHistorique()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    QPointer<FeuilleHistoriqueCaisse> f = _historique;
    if (!f) co_return;
    const QDate aujourdhui = Horloge::maintenant().date();
    // An end that is not filtered yet is proposed as today. Giving up in the dialog leaves the
    // filter unchanged.
    const QDate debut = f->debut().value_or(aujourdhui), fin = f->fin().value_or(aujourdhui);
    const QString aide = QStringLiteral("Filtrer par dates");
    const auto plage = co_await guichet::choisirPeriode(this, aide, debut, fin);
    if (!moi || !f || !plage) co_return;
    // Only the sheet is told of the new days. Loading is not asked for here; it is tied to the
    // sheet's filtresChanges signal.
    f->choisirDates(plage->first, plage->second);
}

// The row is taken by value: the signal passes a reference, which need not outlive the emission,
// while this copy lives through the question and the deletion.
QCoro::Task<> SoldeCaisseChangePage::_confirmDeleteOperation(QVariantMap ligne)
{
    QPointer<SoldeCaisseChangePage> moi(this);
    Travail travail(this);
    const QString type = guichet::texte(ligne.value(QStringLiteral("type")));
    const QString texte = QStringLiteral("« ") + JournalCaisse::libelleType(type) + QStringLiteral(" » de ") +
                          nombres::montantAuPlusDeuxDecimales(_toDouble(ligne.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                          guichet::texte(ligne.value(QStringLiteral("devise"))) +
                          QStringLiteral(".\n\nElle sera retirée du calcul du solde. Action réservée à l'administrateur.");
    const QString nom = QStringLiteral("confirmerSuppressionMouvement"), titre = QStringLiteral("Supprimer cette opération ?");
    const QString non = QStringLiteral("Annuler"), supprimer = QStringLiteral("Supprimer");
    const QColor rouge(0xD3, 0x2F, 0x2F);
    const bool oui = co_await guichet::demander(this, nom, titre, texte, non, supprimer, rouge);
    if (!moi || !oui) co_return;
    // Taken after the answer, so the deletion is made with the user and mode in force when it was
    // confirmed.
    const ContexteCaisse ctx = contexte();
    QString erreur;
    try {
        co_await JournalCaisse::supprimer(ctx, ligne);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Erreur : Exception: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    // The history comes first and the balances second, and success is announced after both, when
    // the figures on screen take the deletion into account. Calling _loadSoldes and not _load
    // keeps the cards in view meanwhile.
    co_await _rechargerHistorique();
    if (!moi) co_return;
    co_await _loadSoldes();
    if (!moi) co_return;
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Opération supprimée"), BarreMessage::vert());
}

// ---- Report ----

// A cashier reports on their own cash in their branch; an administrator on the sheet's choices
// (all branches and all cashiers at first).
SoldeCaisseChangePage::ParametresRapportCaisse SoldeCaisseChangePage::parametresRapport(const FeuilleRapportCaisse* f) const
{
    ParametresRapportCaisse p;
    // For a cashier the scope comes from the signed-in user, and the sheet is not consulted at
    // all, so nothing chosen there can widen the report.
    if (!isAdmin()) {
        p.caissier = _email;
        p.idSuc = _idsuc;
        p.portee = _nomSuccursale.isEmpty() ? QStringLiteral("Ma succursale") : _nomSuccursale;
        p.libelleCaissier = _nom;
        return p;
    }
    // The texts say "all" while caissier and idSuc stay empty, and that emptiness is what carries
    // the absence of a restriction to the loading of the report.
    p.portee = QStringLiteral("Toutes les succursales");
    p.libelleCaissier = QStringLiteral("Tous");
    // _openReportConfig asks for the starting values before it has created the sheet, hence the
    // null pointer allowed here.
    if (!f) return p;
    p.idSuc = f->idSuc();
    p.portee = f->portee();
    // As long as no cashier is chosen on the sheet, the empty value and the label "Tous" set above
    // remain.
    if (const std::optional<CaissierChange> choisi = f->caissier()) {
        p.caissier = choisi->email;
        p.libelleCaissier = choisi->nom;
    }
    return p;
}

QCoro::Task<> SoldeCaisseChangePage::_openReportConfig()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    Travail travail(this);
    const ContexteCaisse ctx = contexte();
    QList<CaissierChange> caissiers;
    // Only an administrator can choose a cashier, so the list is loaded for that role alone, and
    // the sheet opens without a wait for the others.
    if (isAdmin()) {
        caissiers = co_await MouvementsCaisse::chargerCaissiers(ctx);
        if (!moi) co_return;
    }
    if (!ecranToujoursAffiche(this)) co_return;
    const ParametresRapportCaisse depart = parametresRapport(nullptr);
    auto* f = new FeuilleRapportCaisse(this, isAdmin(), caissiers, depart.idSuc, depart.portee);
    _rapport = f;
    QPointer<FeuilleRapportCaisse> p(f);
    connect(f, &FeuilleRapportCaisse::enregistrer, this, [this, p] { _enregistrerRapport(p); });
    connect(f, &FeuilleRapportCaisse::succursaleDemandee, this, [this, p] { _choisirSuccursale(p); });
    f->ouvrir();
}

QCoro::Task<> SoldeCaisseChangePage::_enregistrerRapport(QPointer<FeuilleRapportCaisse> f)
{
    QPointer<SoldeCaisseChangePage> moi(this);
    if (!f) co_return;
    Travail travail(this);
    f->occupe(true);
    const ContexteCaisse ctx = contexte();
    const QString debut = f->debut().toString(QStringLiteral("yyyy-MM-dd")), fin = f->fin().toString(QStringLiteral("yyyy-MM-dd"));
    // The same rule that gave the sheet its starting values now reads its choices, so what is
    // proposed and what is printed follow one definition.
    const ParametresRapportCaisse p = parametresRapport(f);
    const QString caissier = p.caissier, idSuc = p.idSuc, portee = p.portee, libelleCaissier = p.libelleCaissier;
    // The fields are filled by position: company name, address, telephone. All are texts, so a
    // change of order would go unnoticed until printing.
    const EnteteRapportCaisse entete{prefs().texte(QStringLiteral("entreprise")), prefs().texte(QStringLiteral("adresse")),
                                     prefs().texte(QStringLiteral("telephone"))};
    QByteArray pdf;
    QString erreur;
    bool vide = false;
    try {
        const DonneesRapportCaisse d = co_await JournalCaisse::chargerRapport(ctx, caissier, debut, fin, idSuc);
        // Both parts must be empty. A period without any movement but with an opening balance
        // still has something to say and gives a report.
        vide = d.ouverture.isEmpty() && d.mouvements.isEmpty();
        if (!vide) pdf = JournalCaisse::rapportPdf(entete, libelleCaissier, debut, fin, d, portee);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // An empty period and a failure both give the sheet back, so that the dates or the scope can
    // be changed and tried again.
    if (vide || !erreur.isEmpty()) {
        if (f) f->occupe(false);
        if (!ecranToujoursAffiche(this)) co_return;
        if (vide)
            BarreMessage::afficher(this, QStringLiteral("Aucune donnée pour cette période"), BarreMessage::orange());
        else
            BarreMessage::afficher(this, QStringLiteral("Erreur: Exception: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    if (f) f->fermer();
    if (!ecranToujoursAffiche(this)) co_return;
    BarreMessage::afficher(this, QStringLiteral("Rapport généré"), BarreMessage::vert());
    // Not awaited: the balances are refreshed while the user decides what to do with the PDF.
    _load();
    co_await _showPdfOptions(pdf);
}

QCoro::Task<> SoldeCaisseChangePage::_showPdfOptions(QByteArray pdf)
{
    QPointer<SoldeCaisseChangePage> moi(this);
    // An unwritable temporary file or a failed copy is said in red; the screen stays usable.
    const std::function<void(QString)> echec = [moi](QString texte) {
        // The callback holds the guarded pointer and not the page, since it may be called after
        // the page has been closed.
        if (moi && ecranToujoursAffiche(moi)) BarreMessage::afficher(moi, texte, BarreMessage::rouge());
    };
    const QString prefixe = QStringLiteral("rapport_solde_caisse"), invite = QStringLiteral("Que souhaitez-vous faire ?");
    const QString copie = co_await proposerRapportPdf(this, pdf, prefixe, QString(), invite, QString(), QString(), echec);
    // An empty path means that there is no saved copy to announce.
    if (!moi || copie.isEmpty()) co_return;
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Enregistré : ") + copie, BarreMessage::vert());
}

// ---- Copy with the server ----

QCoro::Task<std::optional<QPair<QDate, QDate>>> SoldeCaisseChangePage::_pickPeriod(QString aide)
{
    // Proposes the month so far: on 2024-03-15 the dialog starts with 2024-03-01 to 2024-03-15. No
    // member is read after the wait, so the page need not be tested here; the callers do it.
    const QDate aujourdhui = Horloge::maintenant().date();
    const QDate premier(aujourdhui.year(), aujourdhui.month(), 1);
    const auto plage = co_await guichet::choisirPeriode(this, aide, premier, aujourdhui);
    co_return plage;
}

// Asks for the period, shows a waiting dialog during the copy, then gives the number of rows added
// and updated. Leaving the period dialog without a choice ends it before anything is shown.
QCoro::Task<> SoldeCaisseChangePage::_importerDonnees()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    Travail travail(this);
    const QString aide = QStringLiteral("Importer le solde de caisse");
    const auto plage = co_await _pickPeriod(aide);
    if (!moi || !plage) co_return;
    const ContexteCaisse ctx = contexte();
    const QString debut = plage->first.toString(QStringLiteral("yyyy-MM-dd")), fin = plage->second.toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours…"));
    QString erreur;
    BilanCopie bilan;
    try {
        bilan = co_await JournalCaisse::importer(ctx, debut, fin);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // Closed here for success and failure alike, and before the page is tested, so the waiting
    // dialog does not stay behind if the page has gone.
    if (attente) attente->close();
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Erreur import : Exception: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    if (ecranToujoursAffiche(this))
        BarreMessage::afficher(this, QStringLiteral("Import terminé : ") + QString::number(bilan.ajouts) + QStringLiteral(" ajout(s), ") +
                                             QString::number(bilan.majs) + QStringLiteral(" mise(s) à jour"),
                               BarreMessage::vert());
    // The imported movements can change the balances, so they are read again. _exporterDonnees
    // ends with its message and does not reload.
    co_await _load();
}

QCoro::Task<> SoldeCaisseChangePage::_exporterDonnees()
{
    QPointer<SoldeCaisseChangePage> moi(this);
    Travail travail(this);
    const QString aide = QStringLiteral("Exporter le solde de caisse");
    const auto plage = co_await _pickPeriod(aide);
    if (!moi || !plage) co_return;
    const ContexteCaisse ctx = contexte();
    const QString debut = plage->first.toString(QStringLiteral("yyyy-MM-dd")), fin = plage->second.toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours…"));
    QString erreur;
    // Empty without an error means that the period held nothing to export, which differs from an
    // export whose counts are both 0.
    std::optional<BilanCopie> bilan;
    try {
        bilan = co_await JournalCaisse::exporter(ctx, debut, fin);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (attente) attente->close();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // The error is tested first: after a failure bilan is empty too, and would be announced as a
    // period with nothing to export.
    if (!erreur.isEmpty())
        BarreMessage::afficher(this, QStringLiteral("Erreur export : Exception: ") + erreur, BarreMessage::rouge());
    else if (!bilan)
        BarreMessage::afficher(this, QStringLiteral("Aucune donnée à exporter sur cette période"), BarreMessage::orange());
    else
        BarreMessage::afficher(this, QStringLiteral("Export terminé : ") + QString::number(bilan->ajouts) + QStringLiteral(" ajout(s), ") +
                                             QString::number(bilan->majs) + QStringLiteral(" mise(s) à jour"),
                               BarreMessage::vert());
}
}
