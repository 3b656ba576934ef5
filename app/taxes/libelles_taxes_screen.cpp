/*
 * Shows the tax labels as a grid of tiles, lets administrators add, change or delete them, and
 * takes payments against them. GestionTaxes supplies the list, the search and the saving, and
 * calls back into the overrides here to match and draw rows. A payment goes from a tile to its
 * sheet, then through _processPayment and stocker to the receipt. A mobile payment is also written
 * to the preferences between confirmation and storage, so that _reessayer can send it again. The
 * coroutines hold a QPointer to the screen and test it after waiting, before touching members,
 * since the screen may be gone by then.
 */
#include "taxes/libelles_taxes_screen.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "taxes/imprimer_recu_taxes.h"
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Everything that sets this screen apart from others built on GestionTaxes is gathered here: its
// texts, its server actions, its local query and the rules for copying rows in bulk.
GestionTaxes::Mots motsLibelles()
{
    GestionTaxes::Mots m;
    m.indication = QStringLiteral("Rechercher un libellé ou service...");
    m.vide = QStringLiteral("Aucun libellé");
    m.icone = QStringLiteral("label_off");
    m.erreurChargement = QStringLiteral("Erreur chargement libelles: ");
    m.chargementEnConsole = true;
    m.actionListe = QStringLiteral("list_libelles");
    m.listeParSuccursale = true;
    // The service name comes from a subquery rather than a join: a label whose service is missing
    // stays in the list with a null name, and LIMIT 1 keeps a duplicated service key from
    // repeating the label. The single placeholder takes the idm.
    m.sqlLocal = QStringLiteral("SELECT l.*, (SELECT s.nom_service FROM services_taxes s WHERE s.iu = l.iu_service_taxe LIMIT 1) AS nom_service "
                                "FROM libelles_taxes l WHERE l.idm = ? AND l.status = '0' ORDER BY l.libelle");
    m.actionSuppression = QStringLiteral("delete_libelle");
    m.question = QStringLiteral("Supprimer ce libellé de taxe ?");
    m.supprime = QStringLiteral("Libellé supprimé");
    m.dejaEnLigne = QStringLiteral("Déjà en mode en ligne");
    m.repli = QStringLiteral("Erreur serveur");
    taxes::Famille& f = m.famille;
    f.table = QStringLiteral("libelles_taxes");
    f.actionLot = QStringLiteral("sync_batch_libelles");
    f.champLot = QStringLiteral("libelles");
    f.actionListe = QStringLiteral("list_libelles");
    f.listeAvecSuccursaleVide = true;
    f.texteExport = QStringLiteral(" libellé(s) exporté(s)");
    f.texteImport = QStringLiteral(" libellé(s) importé(s)");
    // Rebuilds a row with a fixed set of columns, so extras such as the joined nom_service are
    // left out, and the idm passed in replaces the one in the row.
    f.ligne = [](const QVariantMap& r, const QString& idm) {
        // d serves only when the row has a currency that is not null: a missing or null one
        // becomes "FC", but an empty text stays empty. A missing status becomes "0", the value the
        // queries in this screen select.
        const QString d = taxes::texte(r.value(QStringLiteral("devise")));
        return QVariantMap{{QStringLiteral("libelle"), taxes::texte(r.value(QStringLiteral("libelle")))},
                           {QStringLiteral("iu_service_taxe"), taxes::texte(r.value(QStringLiteral("iu_service_taxe")))},
                           {QStringLiteral("montant"), taxes::nombre(r.value(QStringLiteral("montant")))},
                           {QStringLiteral("devise"), r.contains(QStringLiteral("devise")) && !r.value(QStringLiteral("devise")).isNull() ? d : QStringLiteral("FC")},
                           {QStringLiteral("iu"), taxes::texte(r.value(QStringLiteral("iu")))},
                           {QStringLiteral("idm"), idm},
                           {QStringLiteral("id_suc"), taxes::texte(r.value(QStringLiteral("id_suc")))},
                           {QStringLiteral("status"), r.contains(QStringLiteral("status")) ? taxes::texte(r.value(QStringLiteral("status"))) : QStringLiteral("0")}};
    };
    return m;
}

// The networks whose payments the payer confirms on the telephone.
bool libEstMobile(const QString& mode)
{
    // The match is on part of the lowercased name, so "Orange Money" passes through "orange" and
    // "MPESA" through "mpesa", while "Cash" and "Virement" match nothing. A mode accepted here
    // must be confirmed through PaiementMobileAbonne before the payment is recorded.
    const QString bas = mode.toLower();
    for (const char* m : {"mpesa", "orange", "airtel", "afrimoney", "mobile money"})
        if (bas.contains(QLatin1String(m))) return true;
    return false;
}

// Two decimals with a point and no grouping, whatever the system's language: 1500 in FC gives
// "1500.00 FC".
QString libMontantDevise(const QVariantMap& item)
{
    return QString::number(taxes::nombre(item.value(QStringLiteral("montant"))), 'f', 2) + QLatin1Char(' ') + taxes::devise(item.value(QStringLiteral("devise")));
}

QLabel* libEtiquette(const QString& t, const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(nom);
    return l;
}
}

LibellesTaxesScreen::LibellesTaxesScreen(QWidget* parent) : GestionTaxes(QStringLiteral("LibellesTaxesScreen"), QStringLiteral("Libellés"), motsLibelles(), parent)
{
    _defilement = new QScrollArea(this);
    _defilement->setObjectName(QStringLiteral("grilleLibelles"));
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(_defilement);
    _grilleLayout = new QGridLayout(_grille);
    _grilleLayout->setSpacing(12);
    _grilleLayout->setAlignment(Qt::AlignTop);
    _defilement->setWidget(_grille);
    remplacerVue(_defilement);
    // The viewport is watched as well as the screen because placerTuiles works from the viewport's
    // width, which also changes when a scroll bar appears or goes without the screen itself being
    // resized.
    _defilement->viewport()->installEventFilter(this);

    // The button sits just before the last item of the empty page's layout. Other users get the
    // empty page without it.
    if (session().admin()) {
        auto* ajouter = new QPushButton(QStringLiteral("Ajouter un libellé"), this);
        ajouter->setObjectName(QStringLiteral("ajouterLibelleVide"));
        poserIcone(ajouter, QStringLiteral("add"));
        pageVide()->insertWidget(pageVide()->count() - 1, ajouter, 0, Qt::AlignHCenter);
        connect(ajouter, &QPushButton::clicked, this, [this] { _showLibelleModal(); });
    }

    // A payment confirmed by mobile money and not stored: its record waits here to be sent again.
    _enAttente = new QFrame(this);
    _enAttente->setObjectName(QStringLiteral("paiementEnAttente"));
    _enAttente->setStyleSheet(QStringLiteral("QFrame#paiementEnAttente{background:#FFF3E0;border:1px solid #FB8C00;border-radius:6px;}"));
    auto* h = new QHBoxLayout(_enAttente);
    _texteEnAttente = libEtiquette(QString(), QStringLiteral("texteEnAttente"), _enAttente);
    _texteEnAttente->setWordWrap(true);
    h->addWidget(_texteEnAttente, 1);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), _enAttente);
    reessayer->setObjectName(QStringLiteral("boutonReessayer"));
    h->addWidget(reessayer);
    corps()->insertWidget(0, _enAttente);
    connect(reessayer, &QPushButton::clicked, this, [this] { _reessayer(); });
    // A record may already be waiting in the preferences when the screen opens. This call shows
    // it, and has to come after the banner and its text are created, as it writes to both.
    montrerEnAttente();
    _loadAll();
}

QString LibellesTaxesScreen::texteLigne(const QVariantMap& l) const { return taxes::texte(l.value(QStringLiteral("libelle"))); }

// Ignores case and looks in both the label and its service name. An empty search matches every
// row, since any text contains the empty one.
bool LibellesTaxesScreen::correspond(const QVariantMap& l, const QString& r) const
{
    const QString bas = r.toLower();
    return taxes::texte(l.value(QStringLiteral("libelle"))).toLower().contains(bas) || taxes::texte(l.value(QStringLiteral("nom_service"))).toLower().contains(bas);
}

// Loads what the two sheets offer before the labels themselves, so that a freshly loaded tile
// opens on complete lists. Each step handles its own failure, and a service list that can't be
// read does not keep the labels from loading.
QCoro::Task<> LibellesTaxesScreen::_loadAll()
{
    // Becomes null if the screen is destroyed while this coroutine is suspended. Resuming and
    // touching a member without testing it would use freed memory.
    QPointer<LibellesTaxesScreen> moi(this);
    if (session().idm.isEmpty()) co_return;
    _loadDevises();
    co_await _loadServices();
    if (!moi) co_return;
    co_await _loadPaymentModes();
    if (!moi) co_return;
    co_await _load();
}

QCoro::Task<> LibellesTaxesScreen::_loadServices()
{
    QPointer<LibellesTaxesScreen> moi(this);
    // Copied before any wait, so the choice of source and the idm used in the request belong to
    // the same session state.
    const taxes::Session s = session();
    try {
        QList<QVariantMap> lignes;
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list_services"), "idm", s.idm);
            taxes::Cadre cadre;
            cadre.repli = QStringLiteral("Erreur serveur");
            const QJsonObject r = co_await taxes::poster(champs, cadre);
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) lignes.append(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM services_taxes WHERE idm = ? AND status = '0' ORDER BY nom_service"), {s.idm}))
                lignes.append(l);
        }
        // The member is replaced only once the whole list has been read: an exception leaves the
        // previous services in place and is merely logged.
        if (!moi) co_return;
        _services = lignes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement services: ") + taxes::messageDe(e));
    }
}

// If the modes can't be read, four usual ones take their place so that payment stays possible. An
// empty answer is not an error and leaves _modes as it was.
QCoro::Task<> LibellesTaxesScreen::_loadPaymentModes()
{
    QPointer<LibellesTaxesScreen> moi(this);
    const bool enLigne = session().enLigne;
    QStringList modes;
    try {
        modes = co_await PaymentModeService::instance().getPaymentModes(enLigne);
    } catch (const std::exception&) {
        modes = QStringList{QStringLiteral("Cash"), QStringLiteral("Virement"), QStringLiteral("MPESA"), QStringLiteral("Orange Money")};
    }
    if (!moi) co_return;
    if (!modes.isEmpty()) _modes = modes;
}

// Reads the currencies from the local database alone, and only if it is already open. Online, on
// failure or with no usable row, _devises keeps its present content, so the currency choice is not
// emptied by a failed read.
void LibellesTaxesScreen::_loadDevises()
{
    if (session().enLigne || !bdd().estOuverte()) return;
    try {
        QStringList d;
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT DISTINCT devise FROM devises WHERE idm = ? AND status = '0'"), {session().idm})) {
            const QString v = taxes::texte(l.value(QStringLiteral("devise")));
            if (!v.isEmpty()) d << v;
        }
        if (!d.isEmpty()) _devises = d;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement devises: ") + taxes::messageDe(e));
    }
}

// Opens the payment sheet when the mouse is released on a tile. Labels let mouse events pass up to
// the tile, so a click on the text counts too, whereas the buttons keep their own clicks. A resize
// of the viewport is acted on but still handed to the base.
bool LibellesTaxesScreen::eventFilter(QObject* o, QEvent* e)
{
    if (o == _defilement->viewport() && e->type() == QEvent::Resize) placerTuiles();
    if (e->type() == QEvent::MouseButtonRelease) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->property("rangTuile").isValid()) {
            // The rank was stored when the tile was drawn, so it is checked against the current
            // list before being used as an index.
            const int rang = w->property("rangTuile").toInt();
            if (rang >= 0 && rang < affiches().size()) _showPaymentSheet(affiches().at(rang));
            return true;
        }
    }
    return GestionTaxes::eventFilter(o, e);
}

void LibellesTaxesScreen::resizeEvent(QResizeEvent* e)
{
    GestionTaxes::resizeEvent(e);
    placerTuiles();
}

QWidget* LibellesTaxesScreen::tuile(const QVariantMap& item)
{
    const QString iu = taxes::texte(item.value(QStringLiteral("iu")));
    auto* t = new QFrame(_grille);
    t->setObjectName(QStringLiteral("tuile_") + iu);
    // The style rule selects on this property because object names differ from tile to tile, and
    // because a plain QFrame rule would also frame the labels inside. It must be set before the
    // style sheet: Qt does not reapply a rule when a property changes later.
    t->setProperty("tuileTaxe", true);
    t->setStyleSheet(QStringLiteral("QFrame[tuileTaxe=\"true\"]{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    t->setCursor(Qt::PointingHandCursor);
    t->installEventFilter(this);
    auto* v = new QVBoxLayout(t);
    // Each tile's buttons say the label they act on: read one after the other, the tiles' buttons
    // would otherwise all sound alike.
    const QString nomLibelle = taxes::texte(item.value(QStringLiteral("libelle"))).trimmed();
    const auto pour = [&nomLibelle](const QString& action) { return nomLibelle.isEmpty() ? action : action + QLatin1Char(' ') + nomLibelle; };
    if (session().admin()) {
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        auto* modifier = new QToolButton(t);
        modifier->setObjectName(QStringLiteral("modifier_") + iu);
        modifier->setToolTip(QStringLiteral("Modifier"));
        modifier->setAccessibleName(pour(QStringLiteral("Modifier")));
        poserIcone(modifier, QStringLiteral("edit"), QColor(0x00, 0x20, 0x60));
        auto* supprimer = new QToolButton(t);
        supprimer->setObjectName(QStringLiteral("supprimer_") + iu);
        supprimer->setToolTip(QStringLiteral("Supprimer"));
        supprimer->setAccessibleName(pour(QStringLiteral("Supprimer")));
        poserIcone(supprimer, QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F));
        h->addWidget(modifier);
        h->addWidget(supprimer);
        v->addLayout(h);
        // The handler keeps its own copy of the item. The parameter is a reference into the
        // displayed list, which may be replaced while the tile's button still exists.
        connect(modifier, &QToolButton::clicked, this, [this, item] { _showLibelleModal(item); });
        connect(supprimer, &QToolButton::clicked, this, [this, iu] { _delete(iu); });
    }
    const QString service = taxes::texte(item.value(QStringLiteral("nom_service")));
    if (!service.isEmpty()) {
        auto* tag = libEtiquette(QString(), QStringLiteral("service"), t);
        tag->setStyleSheet(QStringLiteral("background:#E3F2FD;color:#002060;border-radius:8px;padding:2px 8px;font-size:11px;"));
        // The name is cut at 220 pixels so that a long service can't force the tile wider; the
        // tooltip gives it in full.
        tag->setText(tag->fontMetrics().elidedText(service, Qt::ElideRight, 220));
        tag->setToolTip(service);
        v->addWidget(tag, 0, Qt::AlignLeft);
    }
    auto* libelle = libEtiquette(taxes::texte(item.value(QStringLiteral("libelle"))), QStringLiteral("libelle"), t);
    libelle->setWordWrap(true);
    QFont gras = libelle->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.15);
    libelle->setFont(gras);
    // Room for three lines of the enlarged bold font plus 4 pixels: a line spacing of 20 gives 64.
    // The metrics must come from that font, as the label's original one would give too small a
    // height. Longer text is cut off.
    libelle->setMaximumHeight(QFontMetrics(gras).lineSpacing() * 3 + 4);
    v->addWidget(libelle);
    v->addStretch(1);
    auto* montant = libEtiquette(libMontantDevise(item), QStringLiteral("montant"), t);
    montant->setStyleSheet(QStringLiteral("color:#002060;font-weight:bold;"));
    v->addWidget(montant);
    auto* payer = new QPushButton(QStringLiteral("Payer"), t);
    payer->setObjectName(QStringLiteral("payer_") + iu);
    payer->setAccessibleName(pour(QStringLiteral("Payer")));
    payer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:6px;padding:6px;font-weight:bold;}"));
    v->addWidget(payer);
    connect(payer, &QPushButton::clicked, this, [this, item] { _showPaymentSheet(item); });
    return t;
}

// Rebuilds every tile from the displayed rows. Each tile's rank is its index in affiches(), so
// ranks are good only until the list changes and this runs again.
void LibellesTaxesScreen::afficherLignes()
{
    qDeleteAll(_tuiles);
    _tuiles.clear();
    for (int i = 0; i < affiches().size(); ++i) {
        QWidget* t = tuile(affiches().at(i));
        t->setProperty("rangTuile", i);
        _tuiles << t;
    }
    // Zero matches no real column count, which forces placerTuiles to put the new tiles in the
    // grid. Without it, an unchanged count would leave them with a size but no place in the
    // layout.
    _colonnes = 0;
    placerTuiles();
}

void LibellesTaxesScreen::placerTuiles()
{
    if (!_defilement) return;
    const int largeur = _defilement->viewport()->width();
    const int colonnes = largeur > 600 ? 3 : 2;
    // The 12 repeats the spacing given to the grid in the constructor, so the two must change
    // together; the left margin is counted for both sides. A width of 660 with margins of 10 gives
    // 3 columns, (660 - 24 - 20) / 3 = 205 wide and int(205 / 0.85) = 241 high. A width of exactly
    // 600 still gives 2 columns, and no tile goes below 80.
    const int largeurTuile = qMax(80, (largeur - 12 * (colonnes - 1) - 2 * _grilleLayout->contentsMargins().left()) / colonnes);
    const int hauteur = int(largeurTuile / 0.85);
    // Tiles change place only when the column count does; a plain change of width just resizes
    // them. With 3 columns, tile 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
    if (colonnes != _colonnes) {
        _colonnes = colonnes;
        for (QWidget* t : std::as_const(_tuiles)) _grilleLayout->removeWidget(t);
        for (int i = 0; i < _tuiles.size(); ++i) _grilleLayout->addWidget(_tuiles.at(i), i / colonnes, i % colonnes);
    }
    for (QWidget* t : std::as_const(_tuiles)) t->setFixedSize(largeurTuile, hauteur);
}

// ---- The item sheet ----

void LibellesTaxesScreen::_showLibelleModal(const std::optional<QVariantMap>& item)
{
    // Gives an empty text both when adding, where there is no item, and when the item lacks the
    // field, so the form below needs no separate path for each case.
    const auto val = [&item](const char* c) { return item ? taxes::texte(item->value(QLatin1String(c))) : QString(); };
    // These members outlive a sheet, so what the previous one left is cleared first. An empty
    // _cleEditee is what tells _save to add rather than update.
    _cleEditee.reset();
    _serviceChoisi.reset();
    if (item) _cleEditee = val("iu");
    if (item && !val("iu_service_taxe").isEmpty()) _serviceChoisi = val("iu_service_taxe");
    _deviseChoisie = val("devise").isEmpty() ? QStringLiteral("FC") : val("devise");
    const bool ajout = !_cleEditee;
    FeuilleBas* f = nouvelleFeuille(QStringLiteral("feuilleLibelle"), ajout ? QStringLiteral("Ajouter un libellé") : QStringLiteral("Modifier le libellé"), 0.6);
    auto* v = qobject_cast<QVBoxLayout*>(f->panneau()->layout());
    auto* ls = new QLabel(QStringLiteral("Service de taxe"), f->panneau());
    v->addWidget(ls);
    _choixService = new QComboBox(f->panneau());
    _choixService->setObjectName(QStringLiteral("choixService"));
    _choixService->setAccessibleName(ls->text());
    ls->setBuddy(_choixService);
    int courant = -1;
    for (const QVariantMap& s : std::as_const(_services)) {
        const QString cle = taxes::texte(s.value(QStringLiteral("iu")));
        _choixService->addItem(taxes::texte(s.value(QStringLiteral("nom_service"))), cle);
        if (_serviceChoisi && cle == *_serviceChoisi) courant = _choixService->count() - 1;
    }
    // A combo box selects its first entry as soon as it is filled, which would show a service
    // nobody chose. Setting -1 leaves it blank. A label whose service is not in the list also
    // shows blank, but _serviceChoisi keeps its key, so saving without a new choice preserves it.
    _choixService->setCurrentIndex(courant);
    // activated is emitted for the user's choices only, so the code above can set the index
    // without changing _serviceChoisi.
    connect(_choixService, &QComboBox::activated, this, [this](int i) { _serviceChoisi = _choixService->itemData(i).toString(); });
    v->addWidget(_choixService);
    auto* ll = new QLabel(QStringLiteral("Libellé *"), f->panneau());
    v->addWidget(ll);
    _champLibelle = new QLineEdit(val("libelle"), f->panneau());
    _champLibelle->setObjectName(QStringLiteral("champLibelle"));
    _champLibelle->setAccessibleName(ll->text());
    ll->setBuddy(_champLibelle);
    v->addWidget(_champLibelle);
    auto* ligne = new QHBoxLayout;
    auto* colMontant = new QVBoxLayout;
    auto* lm = new QLabel(QStringLiteral("Montant"), f->panneau());
    colMontant->addWidget(lm);
    // A new label, or one whose amount is missing or null, starts at "0".
    const QString montant = item && item->contains(QStringLiteral("montant")) && !item->value(QStringLiteral("montant")).isNull() ? val("montant") : QStringLiteral("0");
    _champMontant = new QLineEdit(montant, f->panneau());
    _champMontant->setObjectName(QStringLiteral("champMontant"));
    _champMontant->setAccessibleName(lm->text());
    _champMontant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lm->setBuddy(_champMontant);
    colMontant->addWidget(_champMontant);
    ligne->addLayout(colMontant, 2);
    auto* colDevise = new QVBoxLayout;
    auto* ld = new QLabel(QStringLiteral("Devise"), f->panneau());
    colDevise->addWidget(ld);
    _choixDevise = new QComboBox(f->panneau());
    _choixDevise->setObjectName(QStringLiteral("choixDevise"));
    _choixDevise->setAccessibleName(ld->text());
    ld->setBuddy(_choixDevise);
    _choixDevise->addItems(_devises);
    _choixDevise->setCurrentIndex(qMax(0, int(_devises.indexOf(_deviseChoisie))));
    connect(_choixDevise, &QComboBox::activated, this, [this](int i) { _deviseChoisie = _choixDevise->itemText(i); });
    colDevise->addWidget(_choixDevise);
    ligne->addLayout(colDevise, 1);
    v->addLayout(ligne);
    v->addStretch(1);
    QPushButton* b = boutonEnregistrer(ajout);
    v->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this] { _save(); });
    f->ouvrir();
    _champLibelle->setFocus();
}

// Checks the form, then prepares both ways of saving, a server request and a local write, and
// hands them to the base's enregistrer with the success message. Both carry the same key and
// values, so a label is described alike wherever it is stored.
QCoro::Task<> LibellesTaxesScreen::_save()
{
    if (occupe() || !_champLibelle) co_return;
    const QString libelle = _champLibelle->text().trimmed();
    if (libelle.isEmpty()) {
        taxes::toast(this, QStringLiteral("Libellé requis"), true);
        co_return;
    }
    const QString service = _serviceChoisi.value_or(QString()), devise = _deviseChoisie;
    // An item's amount is money of its currency: a typing slip is refused here, with the sheet
    // and its text left as they are, rather than stored as some other sum.
    const nombres::Saisie lu = nombres::lireSaisieMontant(_champMontant->text(), devise);
    if (!lu) {
        taxes::toast(this, lu.erreur, true);
        co_return;
    }
    const double montant = lu.valeur;
    const taxes::Session s = session();
    const bool ajout = !_cleEditee;
    QString cle;
    // An edited label keeps its key, by which the update finds it; a new one receives its key
    // here, before either form of saving is built.
    if (_cleEditee) cle = *_cleEditee;
    else cle = taxes::nouvelleCle(QStringLiteral("libelles_taxes"));
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("save_libelle"), "idm", s.idm, "id_suc", s.idSuc, "iu", cle, "libelle", libelle,
                                            "iu_service_taxe", service, "montant", taxes::decimal(montant), "devise", devise);
    // Captures copies of all it uses, so it stays valid even if enregistrer calls it after a wait,
    // when the sheet's fields may have gone.
    const std::function<std::optional<QString>()> local = [=]() -> std::optional<QString> {
        // Adding writes the full row with status "0". Updating changes the label, service, amount
        // and currency and sets etat to 'no', in the row matching both key and idm; the branch and
        // status stay as they were.
        if (ajout)
            bdd().insert(QStringLiteral("libelles_taxes"),
                         {{QStringLiteral("libelle"), libelle}, {QStringLiteral("iu_service_taxe"), service}, {QStringLiteral("montant"), montant},
                          {QStringLiteral("devise"), devise}, {QStringLiteral("iu"), cle}, {QStringLiteral("idm"), s.idm}, {QStringLiteral("id_suc"), s.idSuc},
                          {QStringLiteral("status"), QStringLiteral("0")}},
                         Conflit::Remplacer);
        else
            bdd().execute(QStringLiteral("UPDATE libelles_taxes SET libelle = ?, iu_service_taxe = ?, montant = ?, devise = ?, etat = 'no' WHERE iu = ? AND idm = ?"),
                          {libelle, service, montant, devise, cle, s.idm});
        return std::nullopt;
    };
    const QString message = taxes::selon(ajout, QStringLiteral("Libellé ajouté"), QStringLiteral("Libellé modifié"));
    co_await enregistrer(champs, local, message);
}

// ---- The payment sheet ----

void LibellesTaxesScreen::_showPaymentSheet(const QVariantMap& item)
{
    // Only one payment sheet exists at a time: members such as _boutonPayer and _propositions
    // point into the current one. The choices are then reset so that the last taxpayer is not
    // carried over to this payment.
    if (_feuillePaiement) _feuillePaiement->fermer();
    // A copy, so the payment uses the label and amount shown on the sheet even if the list is
    // reloaded meanwhile.
    _itemPaye = item;
    _modeChoisi = _modes.isEmpty() ? QStringLiteral("Cash") : _modes.first();
    _codeChoisi.clear();
    _nomChoisi.clear();
    _telChoisi.clear();
    _feuilleOccupee = false;
    _feuillePaiement = new FeuilleBas(this, 0.82, QStringLiteral("feuillePaiement"));
    QWidget* p = _feuillePaiement->panneau();
    auto* racine = new QVBoxLayout(p);
    auto* defil = new QScrollArea(p);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    auto* v = new QVBoxLayout(contenu);
    defil->setWidget(contenu);
    racine->addWidget(defil, 1);
    const QString service = taxes::texte(item.value(QStringLiteral("nom_service")));
    if (!service.isEmpty()) {
        auto* tag = libEtiquette(service, QStringLiteral("serviceFeuille"), contenu);
        tag->setStyleSheet(QStringLiteral("background:#E3F2FD;color:#002060;border-radius:8px;padding:2px 8px;font-size:11px;"));
        v->addWidget(tag, 0, Qt::AlignLeft);
    }
    auto* libelle = libEtiquette(taxes::texte(item.value(QStringLiteral("libelle"))), QStringLiteral("libelleFeuille"), contenu);
    libelle->setWordWrap(true);
    QFont grand = libelle->font();
    grand.setBold(true);
    grand.setPointSizeF(grand.pointSizeF() * 1.5);
    libelle->setFont(grand);
    v->addWidget(libelle);
    auto* montant = libEtiquette(libMontantDevise(item), QStringLiteral("montantFeuille"), contenu);
    montant->setStyleSheet(QStringLiteral("color:#002060;font-weight:bold;font-size:18px;"));
    v->addWidget(montant);
    auto* trait = new QFrame(contenu);
    trait->setFrameShape(QFrame::HLine);
    v->addWidget(trait);
    auto* lc = libEtiquette(QStringLiteral("Contribuable (optionnel)"), QStringLiteral("titreContribuable"), contenu);
    v->addWidget(lc);
    auto* recherche = new QLineEdit(contenu);
    recherche->setObjectName(QStringLiteral("rechercheContribuable"));
    recherche->setPlaceholderText(QStringLiteral("Code, nom ou téléphone..."));
    recherche->setAccessibleName(lc->text());
    lc->setBuddy(recherche);
    v->addWidget(recherche);
    _propositions = new QListWidget(contenu);
    _propositions->setObjectName(QStringLiteral("propositions"));
    _propositions->setAccessibleName(QStringLiteral("Contribuables proposés"));
    _propositions->setMaximumHeight(180);
    _propositions->hide();
    v->addWidget(_propositions);
    _choisi = libEtiquette(QString(), QStringLiteral("contribuableChoisi"), contenu);
    _choisi->setStyleSheet(QStringLiteral("background:#E8F5E9;border-radius:6px;padding:8px;"));
    _choisi->hide();
    v->addWidget(_choisi);
    auto* lm = libEtiquette(QStringLiteral("Mode de paiement"), QStringLiteral("titreMode"), contenu);
    v->addWidget(lm);
    auto* mode = new QComboBox(contenu);
    mode->setObjectName(QStringLiteral("choixMode"));
    mode->setAccessibleName(lm->text());
    lm->setBuddy(mode);
    mode->addItems(_modes);
    mode->setCurrentIndex(qMax(0, int(_modes.indexOf(_modeChoisi))));
    v->addWidget(mode);
    v->addStretch(1);
    _boutonPayer = new QPushButton(QStringLiteral("Enregistrer le paiement"), p);
    _boutonPayer->setObjectName(QStringLiteral("enregistrerPaiement"));
    _boutonPayer->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;padding:12px;border-radius:6px;font-weight:bold;}"
                                               "QPushButton:disabled{background:#9E9E9E;}"));
    racine->addWidget(_boutonPayer);

    connect(recherche, &QLineEdit::textChanged, this, [this](const QString& t) { proposer(t); });
    connect(_propositions, &QListWidget::itemClicked, this, [this, recherche](QListWidgetItem* i) {
        // A copy of the taxpayer's map. Clearing the list below deletes the item it came from, so
        // everything needed is read beforehand.
        const QVariantMap c = i->data(Qt::UserRole).toMap();
        _codeChoisi = taxes::texte(c.value(QStringLiteral("code_contribuable")));
        _nomChoisi = taxes::texte(c.value(QStringLiteral("nom_contribuable")));
        _telChoisi = taxes::texte(c.value(QStringLiteral("telephone")));
        QString t = _nomChoisi;
        if (!_codeChoisi.isEmpty()) t += QStringLiteral(" (") + _codeChoisi + QLatin1Char(')');
        if (!_telChoisi.isEmpty()) t += QStringLiteral(" • ") + _telChoisi;
        _choisi->setText(t);
        _choisi->show();
        // Writing the chosen name into the search field would otherwise emit textChanged, start
        // another search and bring the suggestions back.
        QSignalBlocker b(recherche);
        recherche->setText(_nomChoisi);
        _propositions->clear();
        _propositions->hide();
    });
    connect(mode, &QComboBox::activated, this, [this, mode](int i) { _modeChoisi = mode->itemText(i); });
    connect(_boutonPayer, &QPushButton::clicked, this, [this] {
        // The flag is raised before _processPayment starts, so a second click finds it set and is
        // ignored. From there on, _processPayment has to lower it on every way out while the
        // screen exists.
        if (_feuilleOccupee || occupe()) return;
        _feuilleOccupee = true;
        montrerEnAttente();
        _processPayment();
    });
    _feuillePaiement->ouvrir();
    // Puts the new button in its proper state at once: if the screen is busy with something else,
    // it opens disabled with the waiting text.
    montrerEnAttente();
}

// The text is taken by value because the coroutine may outlive the field's signal; a reference
// could point to a string already gone when it resumes.
QCoro::Task<> LibellesTaxesScreen::proposer(QString t)
{
    QPointer<LibellesTaxesScreen> moi(this);
    // Each search takes the next number. If "ma" is number 1 and "mar" number 2, a late answer to
    // "ma" finds the counter at 2 and is dropped.
    const int demande = ++_demandeProposition;
    const QList<QVariantMap> trouves = co_await _searchContribuable(t);
    // Only the answer to the last keystroke is shown.
    if (!moi || demande != _demandeProposition || !_propositions) co_return;
    _propositions->clear();
    for (const QVariantMap& c : trouves) {
        auto* i = new QListWidgetItem(taxes::texte(c.value(QStringLiteral("nom_contribuable"))) + QLatin1Char('\n') +
                                      taxes::texte(c.value(QStringLiteral("code_contribuable"))) + QStringLiteral(" • ") +
                                      taxes::texte(c.value(QStringLiteral("telephone"))));
        // The whole map travels with the item, so the click handler reads the code, name and
        // telephone from it rather than taking the displayed text apart.
        i->setData(Qt::UserRole, c);
        poserIcone(i, QStringLiteral("person"));
        _propositions->addItem(i);
    }
    _propositions->setVisible(!trouves.isEmpty());
}

// Returns an empty list for fewer than two characters and on any failure, so the caller has no
// error to handle. After its waits it uses locals alone, which is why it does not test whether the
// screen still exists.
QCoro::Task<QList<QVariantMap>> LibellesTaxesScreen::_searchContribuable(QString t)
{
    QList<QVariantMap> r;
    if (t.size() < 2) co_return r;
    const taxes::Session s = session();
    try {
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("search_contribuable"), "idm", s.idm, "q", t);
            taxes::Cadre cadre;
            cadre.refusEstEchec = false;
            const QJsonObject rep = co_await taxes::poster(champs, cadre);
            for (const auto& v : rep.value(QStringLiteral("data")).toArray()) r.append(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            // "ma" becomes "%ma%", which finds the text anywhere in the name, code or telephone.
            // It is bound as a value, so a quote in a name can't break the query.
            const QString motif = QLatin1Char('%') + t + QLatin1Char('%');
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT nom_contribuable, code_contribuable, telephone FROM contribuables WHERE idm = ? AND status = '0' "
                                                               "AND (nom_contribuable LIKE ? OR code_contribuable LIKE ? OR telephone LIKE ?) LIMIT 10"),
                                                {s.idm, motif, motif, motif}))
                r.append(l);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Recherche contribuable: ") + taxes::messageDe(e));
        // Rows added before the failure are dropped: an error gives no suggestions rather than a
        // partial list.
        r.clear();
    }
    co_return r;
}

// Builds the full record of a payment, with the label, service and amount copied as they are now,
// so later changes to the label don't alter it. The label's own iu goes to iu_libelle_taxes, while
// iu holds the key of the payment. Its keys serve as the columns of the local insert and are
// listed again in stocker.
QVariantMap LibellesTaxesScreen::enregistrement(const QVariantMap& item, const taxes::Session& s, const QString& mode, const QString& cle, const QString& code,
                                                const QString& nom, const QString& tel)
{
    // The clock is read once for both fields: two readings around midnight could pair one day's
    // date with the next day's time.
    const QDateTime t = Horloge::maintenant();
    return QVariantMap{{QStringLiteral("date_operation"), t.toString(QStringLiteral("yyyy-MM-dd"))},
                       {QStringLiteral("heure"), t.toString(QStringLiteral("HH:mm"))},
                       {QStringLiteral("libelle_taxes"), taxes::texte(item.value(QStringLiteral("libelle")))},
                       {QStringLiteral("iu_libelle_taxes"), taxes::texte(item.value(QStringLiteral("iu")))},
                       {QStringLiteral("iu_service_taxes"), taxes::texte(item.value(QStringLiteral("iu_service_taxe")))},
                       {QStringLiteral("nom_service"), taxes::texte(item.value(QStringLiteral("nom_service")))},
                       {QStringLiteral("idm"), s.idm},
                       {QStringLiteral("id_suc"), s.idSuc},
                       {QStringLiteral("montant"), taxes::nombre(item.value(QStringLiteral("montant")))},
                       {QStringLiteral("devise"), taxes::devise(item.value(QStringLiteral("devise")))},
                       {QStringLiteral("user"), s.email},
                       {QStringLiteral("nom_user"), s.nom},
                       {QStringLiteral("mode_paiement"), mode},
                       {QStringLiteral("iu"), cle},
                       {QStringLiteral("code_contribuable"), code},
                       {QStringLiteral("nom_contribuable"), nom},
                       {QStringLiteral("tel_contribuable"), tel},
                       {QStringLiteral("status"), QStringLiteral("0")}};
}

// Stores a record on the server or in the local database, for a first attempt and for a retry
// alike. Success is a normal return and failure an exception, which both callers catch and turn
// into a message.
QCoro::Task<> LibellesTaxesScreen::stocker(QVariantMap record, bool enLigne)
{
    if (enLigne) {
        ChampsFormulaire champs = champsDe("action", QStringLiteral("save_operation"));
        // The server receives just the fields named here, whereas the local insert takes the whole
        // map. A field added to enregistrement must be added to this list too, or it would be
        // stored locally but not sent.
        for (const char* c : {"date_operation", "heure", "libelle_taxes", "iu_libelle_taxes", "iu_service_taxes", "nom_service", "idm", "id_suc", "montant", "devise",
                              "user", "nom_user", "mode_paiement", "iu", "code_contribuable", "nom_contribuable", "tel_contribuable", "status"}) {
            const QString cle = QLatin1String(c);
            // The amount goes as its shortest decimal text.
            QString valeur = taxes::texte(record.value(cle));
            if (cle == QLatin1String("montant")) valeur = taxes::decimal(taxes::nombre(record.value(cle)));
            champs.append(qMakePair(cle, valeur));
        }
        taxes::Cadre cadre;
        cadre.secondes = 20;
        cadre.examinerHttp = false;
        co_await taxes::poster(champs, cadre);
        co_return;
    }
    co_await bdd().database();
    bdd().insert(QStringLiteral("operations_paiement_taxes"), record, Conflit::Remplacer);
}

void LibellesTaxesScreen::ouvrirRecu(const QVariantMap& record)
{
    // By now the payment is stored, so without a navigator the receipt simply does not open and
    // nothing is lost.
    if (Navigateur* n = navigateurDe(this)) n->push(new ImprimerRecuTaxesScreen(record));
}

// Runs one payment from the sheet to the receipt. For a mobile mode the order is confirmation,
// copy in the preferences, storage, removal of the copy. Other modes go straight to storage.
QCoro::Task<> LibellesTaxesScreen::_processPayment()
{
    QPointer<LibellesTaxesScreen> moi(this);
    if (occupe() || _enregistrement) {
        // The click handler has already raised this flag, so it must be lowered here or the
        // sheet's button would stay disabled.
        _feuilleOccupee = false;
        montrerEnAttente();
        co_return;
    }
    // The session, item and choices are copied before the first wait. Confirming on a telephone
    // takes time, and the members may by then belong to another sheet; the record must describe
    // what the payer confirmed.
    const taxes::Session s = session();
    const QVariantMap item = _itemPaye;
    const QString mode = _modeChoisi, code = _codeChoisi, nom = _nomChoisi, tel = _telChoisi;
    const QString cle = taxes::nouvelleCle(QStringLiteral("operations_paiement_taxes"));
    const bool mobile = libEstMobile(mode);
    if (mobile) {
        if (_feuillePaiement) _feuillePaiement->fermer();
        ParametresPaiementMobileAbonne p;
        p.modePaiement = mode;
        p.nomClient = taxes::selon(nom.isEmpty(), QStringLiteral("Contribuable"), nom);
        p.telephone = tel;
        p.montant = taxes::nombre(item.value(QStringLiteral("montant")));
        p.devise = taxes::devise(item.value(QStringLiteral("devise")));
        p.libelle = taxes::texte(item.value(QStringLiteral("libelle")));
        p.verrouille = true;
        const std::optional<PaiementMobileConfirme> confirme = co_await PaiementMobileAbonne::ouvrir(this, p);
        if (!moi) co_return;
        _feuilleOccupee = false;
        // No confirmation means no payment: nothing is recorded, and the sheet was closed before
        // the confirmation opened.
        if (!confirme) {
            montrerEnAttente();
            co_return;
        }
    }
    _enregistrement = true;
    setOccupe(true);
    montrerEnAttente();
    // Built after the confirmation, so a mobile payment bears the time at which it was confirmed
    // rather than the time of the click.
    const QVariantMap record = enregistrement(item, s, mode, cle, code, nom, tel);
    if (mobile) {
        // Until it is stored, the confirmed payment keeps its record here, to be sent again.
        prefs().setString(QString::fromLatin1(clePaiementEnAttente), QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact)));
    }
    QString erreur;
    try {
        co_await stocker(record, s.enLigne);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, mobile ? QStringLiteral("Le paiement confirmé n'a pas été enregistré.") : QStringLiteral("Le paiement n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + taxes::messageDe(e);
    }
    // Comes before the test on the screen, because the payment is stored whether or not the screen
    // is still open. Leaving the copy behind would offer a payment already stored for sending
    // again.
    if (erreur.isEmpty() && mobile) prefs().remove(QString::fromLatin1(clePaiementEnAttente));
    if (!moi) co_return;
    _enregistrement = false;
    _feuilleOccupee = false;
    setOccupe(false);
    montrerEnAttente();
    // After a failure the sheet of a non-mobile payment stays open with its choices. A mobile
    // payment's sheet is already closed, and the banner with its retry button takes over.
    if (!erreur.isEmpty()) {
        taxes::toast(this, erreur, true);
        co_return;
    }
    if (_feuillePaiement) _feuillePaiement->fermer();
    ouvrirRecu(record);
}

// Gives nothing when the preference is empty or does not hold a filled JSON object: unreadable
// text parses to a null document, whose object is empty.
std::optional<QVariantMap> LibellesTaxesScreen::paiementEnAttente() const
{
    const QString json = prefs().texte(QString::fromLatin1(clePaiementEnAttente));
    if (json.isEmpty()) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (o.isEmpty()) return std::nullopt;
    return o.toVariantMap();
}

// Sends the waiting record as it stands, with its first key, date and amount, and asks for no new
// confirmation since the payer has already paid. Where it goes depends on whether the session is
// online now, not on how it was when the payment was made.
QCoro::Task<> LibellesTaxesScreen::_reessayer()
{
    QPointer<LibellesTaxesScreen> moi(this);
    const std::optional<QVariantMap> record = paiementEnAttente();
    // Tested before any flag is raised, so leaving here has nothing to undo.
    if (!record || occupe() || _enregistrement) co_return;
    const bool enLigne = session().enLigne;
    _enregistrement = true;
    setOccupe(true);
    montrerEnAttente();
    QString erreur;
    try {
        co_await stocker(*record, enLigne);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le paiement confirmé n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + taxes::messageDe(e);
    }
    // As in _processPayment, the copy is removed before the test on the screen, and only when
    // storage succeeded. After a failure it stays for another try.
    if (erreur.isEmpty()) prefs().remove(QString::fromLatin1(clePaiementEnAttente));
    if (!moi) co_return;
    _enregistrement = false;
    setOccupe(false);
    montrerEnAttente();
    if (!erreur.isEmpty()) {
        taxes::toast(this, erreur, true);
        co_return;
    }
    ouvrirRecu(*record);
}

// Brings the banner, its retry button and the sheet's pay button in line with the saved record and
// the busy flags. Nothing calls it automatically when _enregistrement or _feuilleOccupee changes,
// so each change must be followed by a call, or a button may stay disabled.
void LibellesTaxesScreen::montrerEnAttente()
{
    const std::optional<QVariantMap> r = paiementEnAttente();
    if (r) {
        _texteEnAttente->setText(QStringLiteral("Paiement mobile money confirmé non enregistré : ") + taxes::texte(r->value(QStringLiteral("libelle_taxes"))) +
                                 QStringLiteral(" — ") + taxes::montant(taxes::nombre(r->value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                                 taxes::devise(r->value(QStringLiteral("devise"))) + QStringLiteral(" (N° ") + taxes::texte(r->value(QStringLiteral("iu"))) +
                                 QLatin1Char(')'));
    }
    _enAttente->setVisible(r.has_value());
    // Retrying is blocked while anything is being saved, so the same record can't be sent twice at
    // once.
    if (auto* b = _enAttente->findChild<QPushButton*>(QStringLiteral("boutonReessayer"))) b->setEnabled(!occupe() && !_enregistrement);
    // The pay button exists only once a payment sheet has been opened, while the banner is
    // refreshed from the constructor onwards.
    if (_boutonPayer) {
        const bool attente = _feuilleOccupee || occupe();
        _boutonPayer->setEnabled(!attente);
        _boutonPayer->setText(attente ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Enregistrer le paiement"));
    }
}
}
