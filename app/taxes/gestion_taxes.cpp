/*
 * Drives a register screen: rows are read from the server or the local database into `_tous`,
 * narrowed by the search into `_affiches`, and drawn through a one-column table model. Changes go
 * out by the same two routes, chosen by the session, and a completed save, deletion or import then
 * reloads the rows. Two flags, `_chargement` and `_occupe`, together with the selection decide
 * what is visible and enabled, and `montrer` is the place that applies them. The long operations
 * are coroutines that may outlive the screen, so they hold a QPointer to it and test that after
 * waiting before touching members.
 */
#include "taxes/gestion_taxes.h"
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/vue_liste.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// The layer is a child of the widget it covers, outside that widget's layout, so it has to set its
// own geometry and follow later resizes through an event filter. It starts hidden and is shown by
// `montrer` while the screen is busy.
VoileTaxes::VoileTaxes(QWidget* couvert) : QWidget(couvert)
{
    setObjectName(QStringLiteral("voileOccupe"));
    // Without this attribute, mouse events the layer leaves unhandled would be passed on to the
    // covered parent.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* v = new QVBoxLayout(this);
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteAttente"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteAttente{background:white;border-radius:10px;}"));
    auto* c = new QVBoxLayout(carte);
    c->addWidget(taxes::barreAttente(carte));
    auto* t = new QLabel(QStringLiteral("Veuillez patienter..."), carte);
    t->setObjectName(QStringLiteral("texteAttente"));
    t->setAlignment(Qt::AlignCenter);
    c->addWidget(t);
    v->addStretch(1);
    v->addWidget(carte, 0, Qt::AlignHCenter);
    v->addStretch(1);
    couvert->installEventFilter(this);
    setGeometry(couvert->rect());
    hide();
}

bool VoileTaxes::eventFilter(QObject* o, QEvent* e)
{
    // The geometry is the parent's rect() and not its geometry(), because a child is placed in its
    // parent's own coordinates, starting at 0,0. The event itself is passed on, so the covered
    // widget still handles its resize.
    if (o == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(o, e);
}

void VoileTaxes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An alpha of 90 out of 255 paints black at about 35 percent, so the covered content stays
    // visible underneath.
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

// The register's shown rows as the list draws them: a row's text is made when the row is
// drawn and rows of one icon share it, so refilling the list at a keystroke costs nothing per row.
class ModeleRegistreTaxes : public QAbstractTableModel {
public:
    using Texte = std::function<QString(const QVariantMap&)>;
    ModeleRegistreTaxes(Texte texte, Texte icone, QObject* parent) : QAbstractTableModel(parent), _texte(std::move(texte)), _icone(std::move(icone)) {}
    void remplacer(const QList<QVariantMap>& lignes)
    {
        // A reset makes the view drop its selection, and the selection model sends no
        // selectionChanged for it. That is why `remplir` calls `montrer` after the rows are
        // replaced: otherwise the row buttons would keep the state of the old selection.
        beginResetModel();
        _lignes = lignes;
        endResetModel();
    }
    // The rows have no children, so a valid parent must give 0 here and in columnCount, as Qt
    // expects of a table model.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_lignes.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= _lignes.size()) return {};
        const QVariantMap& l = _lignes.at(i.row());
        if (role == Qt::DisplayRole) return _texte(l);
        if (role == Qt::UserRole) return taxes::texte(l.value(QStringLiteral("iu")));
        if (role == Qt::DecorationRole) {
            // Icons are cached by name, so two hundred rows naming the same icon build it once.
            // The cache is mutable because data() is const, and it survives `remplacer` since it
            // depends on names and not on rows.
            const QString nom = _icone(l);
            auto it = _icones.find(nom);
            if (it == _icones.end()) it = _icones.insert(nom, icone(nom, QColor(0x00, 0x20, 0x60)));
            return *it;
        }
        return {};
    }

private:
    QList<QVariantMap> _lignes;
    Texte _texte, _icone;
    mutable QHash<QString, QIcon> _icones;
};

// Builds the whole page with no rows in it. Loading is left to `demarrer`, because the row texts,
// icons and search keys come from virtual methods that the derived class supplies, and these
// cannot be reached while this base constructor runs.
GestionTaxes::GestionTaxes(const QString& nomClasse, const QString& titre, Mots mots, QWidget* parent)
    : EcranModule(nomClasse, titre, parent), _session(taxes::Session::lire()), _mots(std::move(mots))
{
    ajouterAction(new Logo(32));
    if (_session.admin()) {
        auto* bouton = new QToolButton;
        bouton->setObjectName(QStringLiteral("boutonMenu"));
        bouton->setAccessibleName(QStringLiteral("Menu"));
        poserIcone(bouton, QStringLiteral("more_vert"), QColor(Qt::white));
        survolSurBarreSombre(bouton);
        auto* menu = new QMenu(bouton);
        bouton->setMenu(menu);
        ouvrirMenuAuClic(bouton);
        // The entry's text also serves as its object name, so changing a caption changes the name
        // the action is found by.
        const auto entree = [menu](const QString& t, auto&& f) { menu->addAction(t, std::forward<decltype(f)>(f))->setObjectName(t); };
        entree(QStringLiteral("Ajouter"), [this] { ouvrirFeuille(std::nullopt); });
        entree(QStringLiteral("Importer"), [this] { _importFromServer(); });
        entree(QStringLiteral("Exporter"), [this] { _exportToServer(); });
        ajouterAction(bouton);
    }
    // The inherited body layout is emptied first, so that the search zone and the button row added
    // below are its only items.
    QVBoxLayout* c = corps();
    while (c->count() > 0) delete c->takeAt(0);

    // The part that the busy layer covers: the search field and the list.
    _zone = new QWidget(this);
    auto* z = new QVBoxLayout(_zone);
    z->setContentsMargins(0, 0, 0, 0);
    _recherche = new QLineEdit(_zone);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(_mots.indication);
    _recherche->setAccessibleName(_mots.indication);
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    z->addWidget(_recherche);

    // The order in which pages are added matters: waiting is index 0, empty is 1 and the list is
    // 2. `montrer` uses 0 and 1 literally, and `_pageLignes` starts at 2.
    _pages = new QStackedWidget(_zone);
    auto* attente = new QWidget(_pages);
    auto* la = new QVBoxLayout(attente);
    la->addStretch(1);
    la->addWidget(taxes::barreAttente(attente, QStringLiteral("chargementListe")));
    la->addStretch(1);
    _pages->addWidget(attente);
    auto* pageVide = new QWidget(_pages);
    auto* lv = _pageVide = new QVBoxLayout(pageVide);
    lv->addStretch(1);
    lv->addWidget(etiquetteIcone(_mots.icone, 72, QColor(0xBD, 0xBD, 0xBD), pageVide), 0, Qt::AlignHCenter);
    _vide = new QLabel(_mots.vide, pageVide);
    _vide->setObjectName(QStringLiteral("texteVide"));
    _vide->setAlignment(Qt::AlignCenter);
    lv->addWidget(_vide);
    lv->addStretch(1);
    lv->setAlignment(Qt::AlignHCenter);
    _pages->addWidget(pageVide);
    // The model receives callbacks instead of the virtual methods themselves. They are called when
    // the view asks for a cell, by which time the derived screen exists and can answer.
    _modele = new ModeleRegistreTaxes([this](const QVariantMap& l) { return texteLigne(l); }, [this](const QVariantMap& l) { return iconeLigne(l); }, this);
    _vue = vueListe(_modele, QStringLiteral("liste"), titre, _pages);
    _vue->horizontalHeader()->hide();
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Fixed sections keep the single height set by `afficherLignes`, instead of letting the
    // contents decide each row's height.
    _vue->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _vue->setWordWrap(true);
    _vue->setIconSize(QSize(28, 28));
    _pages->addWidget(_vue);
    z->addWidget(_pages, 1);
    c->addWidget(_zone, 1);
    _voile = new VoileTaxes(_zone);

    auto* actions = new QHBoxLayout;
    _modifier = new QPushButton(QStringLiteral("Modifier"), this);
    _modifier->setObjectName(QStringLiteral("boutonModifier"));
    poserIcone(_modifier, QStringLiteral("edit"));
    _supprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    _supprimer->setObjectName(QStringLiteral("boutonSupprimer"));
    _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#D32F2F;}"));
    poserIcone(_supprimer, QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F));
    _ajouter = new QPushButton(QStringLiteral("Ajouter"), this);
    _ajouter->setObjectName(QStringLiteral("boutonAjouter"));
    poserIcone(_ajouter, QStringLiteral("add"), QColor(Qt::white));
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px 18px;border-radius:18px;font-weight:bold;}"));
    actions->addWidget(_modifier);
    actions->addWidget(_supprimer);
    actions->addStretch(1);
    actions->addWidget(_ajouter);
    c->addLayout(actions);
    // The three buttons are created for non-administrators too and merely hidden, so `montrer` can
    // enable or disable them without testing for null.
    for (auto* b : {_modifier, _supprimer, _ajouter}) b->setVisible(_session.admin());

    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) { _filter(t); });
    connect(_ajouter, &QPushButton::clicked, this, [this] { ouvrirFeuille(std::nullopt); });
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (auto l = choisie()) ouvrirFeuille(*l);
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        if (auto l = choisie()) _delete(taxes::texte(l->value(QStringLiteral("iu"))));
    });
    // The connection is to the selection model the view has now. Rows are later exchanged inside
    // the same `_modele`, which keeps this selection model in place; giving the view another model
    // would cut the link.
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { montrer(); });
    if (_session.admin()) {
        // The row's own menu presses the buttons under the list, on that row.
        _vue->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(_vue, &QWidget::customContextMenuRequested, this, [this](const QPoint& ou) {
            const QModelIndex i = _vue->indexAt(ou);
            if (!i.isValid()) return;
            // Selecting the row comes before the menu opens: it triggers `montrer`, which enables
            // the two buttons, and `choisie` then returns this row when they are pressed. click()
            // on a disabled button would do nothing.
            _vue->selectRow(i.row());
            auto* menu = new QMenu(_vue);
            menu->setObjectName(QStringLiteral("menuLigne"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(QStringLiteral("Modifier"), _modifier, &QPushButton::click)->setObjectName(QStringLiteral("Modifier"));
            menu->addAction(QStringLiteral("Supprimer"), _supprimer, &QPushButton::click)->setObjectName(QStringLiteral("Supprimer"));
            // The position comes in viewport coordinates, as usual for a scroll area, so the
            // viewport and not the view maps it to the screen.
            menu->popup(_vue->viewport()->mapToGlobal(ou));
        });
    }
    // Comes last because it touches the pages, the layer and the row buttons, which must all exist
    // by then.
    montrer();
}

// The returned task is dropped on purpose of no one waiting: a QCoro task starts at once and goes
// on without its handle, and `_load` deals with its own failures.
void GestionTaxes::demarrer() { _load(); }

// Derives the visible state from the flags, the shown rows and the selection, so it can be called
// again at any time. Code that changes one of these has to call it, or the buttons and pages lag
// behind.
void GestionTaxes::montrer()
{
    // Loading wins over emptiness: while `_chargement` is true page 0 shows even if `_affiches` is
    // empty, so the empty text does not flash before the rows arrive.
    _pages->setCurrentIndex(_chargement ? 0 : _affiches.isEmpty() ? 1 : _pageLignes);
    const bool une = choisie().has_value();
    _modifier->setEnabled(une);
    _supprimer->setEnabled(une);
    _zone->setEnabled(!_occupe);
    _voile->setVisible(_occupe);
    if (_occupe) _voile->raise();
    // The save button belongs to a sheet and may be gone. `_enregistrer` is a QPointer, which
    // turns null when the button is destroyed.
    if (_enregistrer) _enregistrer->setEnabled(!_occupe);
}

void GestionTaxes::setOccupe(bool oui)
{
    _occupe = oui;
    montrer();
}

// Relies on the model holding `_affiches` in the same order, with no sorting or filtering proxy
// between: view row 3 is `_affiches.at(3)`. Gives nothing when no row is selected or the row lies
// beyond the list.
std::optional<QVariantMap> GestionTaxes::choisie() const
{
    const QModelIndexList l = _vue->selectionModel()->selectedRows();
    if (l.isEmpty() || l.first().row() >= _affiches.size()) return std::nullopt;
    return _affiches.at(l.first().row());
}

void GestionTaxes::remplacerVue(QWidget* vue)
{
    // addWidget returns the new page's index, 3 on the first call after the three built-in pages,
    // and `montrer` shows that page from then on. The table stays in the stack, because `choisie`
    // and `afficherLignes` still refer to it.
    _pageLignes = _pages->addWidget(vue);
    _modifier->hide();
    _supprimer->hide();
    _vue->setContextMenuPolicy(Qt::NoContextMenu);
    montrer();
}

void GestionTaxes::remplir()
{
    // Rows go in first and the state is refreshed second, since replacing them clears the
    // selection that `montrer` reads.
    afficherLignes();
    montrer();
}

void GestionTaxes::afficherLignes()
{
    // One height serves all rows: the taller of icon and text, plus 12 pixels. With a line spacing
    // of 17, one line gives max(28, 17) + 12 = 40 and two lines give max(28, 34) + 12 = 46.
    const int hauteurTexte = lignesTexte() * _vue->fontMetrics().lineSpacing();
    _vue->verticalHeader()->setDefaultSectionSize(qMax(_vue->iconSize().height(), hauteurTexte) + 12);
    _modele->remplacer(_affiches);
}

// Rebuilds `_affiches` from `_tous` at each change of the text, never from the previous result, so
// deleting a character brings rows back. The order of `_tous` is kept.
void GestionTaxes::_filter(const QString& t)
{
    _affiches.clear();
    if (t.isEmpty()) {
        _affiches = _tous;
    } else if (_cles.size() == _tous.size()) {
        // Only the typed text is lowered here, so a key's `sansCasse` must already be in lower
        // case. Typing "Ab" looks for "ab" in `sansCasse` and for "Ab" in `telleQuelle`; either
        // match keeps the row.
        const QString bas = t.toLower();
        for (qsizetype i = 0; i < _tous.size(); ++i)
            if (_cles.at(i).sansCasse.contains(bas) || _cles.at(i).telleQuelle.contains(t)) _affiches.append(_tous.at(i));
    } else {
        // Taken when no full set of keys exists: each row is then put to the register's own
        // `correspond`.
        for (const QVariantMap& l : _tous)
            if (correspond(l, t)) _affiches.append(l);
    }
    remplir();
}

QCoro::Task<> GestionTaxes::_load()
{
    QPointer<GestionTaxes> moi(this);
    const taxes::Session s = _session;
    if (s.idm.isEmpty()) co_return;
    _chargement = true;
    montrer();
    try {
        // Rows gather in a local list and reach `_tous` once reading has succeeded, so an
        // exception midway leaves the previous rows in place.
        QList<QVariantMap> lignes;
        if (s.enLigne) {
            ChampsFormulaire champs = champsDe("action", _mots.actionListe, "idm", s.idm);
            if (_mots.listeParSuccursale) champs.append(qMakePair(QStringLiteral("id_suc"), s.idSuc));
            taxes::Cadre cadre;
            cadre.repli = _mots.repli;
            const QJsonObject r = co_await taxes::poster(champs, cadre);
            // The screen may have been destroyed during the wait, so `moi` is tested before any
            // member is used again.
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) lignes.append(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : bdd().rawQuery(_mots.sqlLocal, {s.idm})) lignes.append(l);
        }
        _tous = lignes;
        _cles.clear();
        for (const QVariantMap& l : std::as_const(_tous)) {
            // Keys are kept for all rows or for none. `_filter` pairs `_cles` with `_tous` by
            // index and checks equal sizes, so a single row without a key clears the list and
            // sends the search to `correspond`.
            const std::optional<CleRecherche> c = cleRecherche(l);
            if (!c) {
                _cles.clear();
                break;
            }
            _cles.append(*c);
        }
        _affiches = lignes;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        if (!_mots.chargementEnConsole) taxes::toast(this, messageEchecBase(e, QStringLiteral("La liste n'a pas pu être chargée.")), true);
    } catch (const std::exception& e) {
        journal(_mots.erreurChargement + taxes::messageDe(e));
        if (!moi) co_return;
        if (!_mots.chargementEnConsole) taxes::toast(this, _mots.erreurChargement + taxes::messageDe(e), true);
    }
    // Success and caught failures both end here. After a failure, `remplir` puts back the rows
    // that were shown before.
    _chargement = false;
    remplir();
}

FeuilleBas* GestionTaxes::nouvelleFeuille(const QString& nom, const QString& titre, double fraction)
{
    // One sheet at a time: an earlier one is closed before `_feuille` is pointed at the new one.
    // The panel gets its layout here, and the register appends its fields below the handle and
    // title.
    if (_feuille) _feuille->fermer();
    _feuille = new FeuilleBas(this, fraction, nom);
    auto* v = new QVBoxLayout(_feuille->panneau());
    v->addWidget(taxes::poignee(_feuille->panneau()), 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, _feuille->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    t->setFont(f);
    v->addWidget(t);
    return _feuille;
}

// Needs a sheet from `nouvelleFeuille` first, since the button is created as a child of
// `_feuille`'s panel. The caller places it in the layout.
QPushButton* GestionTaxes::boutonEnregistrer(bool ajout)
{
    _enregistrer = new QPushButton(ajout ? QStringLiteral("Enregistrer") : QStringLiteral("Modifier"), _feuille->panneau());
    _enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    poserIcone(_enregistrer, QStringLiteral("save"), QColor(Qt::white));
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:10px;border-radius:6px;font-weight:bold;}"
                                               "QPushButton:disabled{background:#9E9E9E;}"));
    _enregistrer->setEnabled(!_occupe);
    return _enregistrer;
}

void GestionTaxes::fermerFeuille()
{
    if (_feuille) _feuille->fermer();
}

QCoro::Task<> GestionTaxes::enregistrer(const ChampsFormulaire& enLigne, const std::function<std::optional<QString>()>& local, const QString& message)
{
    QPointer<GestionTaxes> moi(this);
    // The route is read before the first wait, so the whole operation follows one choice.
    const bool versServeur = _session.enLigne;
    setOccupe(true);
    try {
        if (versServeur) {
            taxes::Cadre cadre;
            cadre.repli = _mots.repli;
            co_await taxes::poster(enLigne, cadre);
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // A refusal is an ordinary result and not an exception. It leaves by its own return,
            // so it must lift the busy state itself, and the sheet stays open with what was
            // entered.
            if (const std::optional<QString> refus = local()) {
                taxes::toast(this, *refus, true);
                setOccupe(false);
                co_return;
            }
        }
        if (!moi) co_return;
        // Reached when the post or the local write has not thrown; an exception jumps past this
        // line and the sheet stays open. `_load` catches its own standard exceptions, so a failed
        // reload does not show up here as a failed save.
        fermerFeuille();
        co_await _load();
        if (!moi) co_return;
        taxes::toast(this, message);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        taxes::toast(this, messageEchecBase(e, QStringLiteral("L'enregistrement n'a pas été fait.")), true);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        taxes::toast(this, QStringLiteral("Erreur: ") + taxes::messageDe(e), true);
    }
    setOccupe(false);
}

// `iu` is taken by value because the coroutine keeps using it after the caller has returned. The
// session and the words are copied for the same reason: they are needed after the confirmation,
// without going through the screen.
QCoro::Task<> GestionTaxes::_delete(QString iu)
{
    QPointer<GestionTaxes> moi(this);
    const taxes::Session s = _session;
    const Mots mots = _mots;
    const bool oui = co_await taxes::confirmerSuppression(this, mots.question);
    if (!moi || !oui) co_return;
    try {
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", mots.actionSuppression, "idm", s.idm, "iu", iu);
            taxes::Cadre cadre;
            cadre.repli = mots.repli;
            co_await taxes::poster(champs, cadre);
        } else {
            co_await bdd().database();
            // The local row is marked, not removed. The table name is inserted by arg() because
            // SQL cannot bind an identifier, while `iu` and `idm` are bound. No member is used
            // here, so the update goes ahead even if the screen closed while the database was
            // opening.
            bdd().execute(QStringLiteral("UPDATE %1 SET status = '1', etat = 'no' WHERE iu = ? AND idm = ?").arg(mots.famille.table), {iu, s.idm});
        }
        if (!moi) co_return;
        co_await _load();
        if (!moi) co_return;
        taxes::toast(this, mots.supprime);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        taxes::toast(this, messageEchecBase(e, QStringLiteral("La suppression n'a pas été faite.")), true);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        taxes::toast(this, QStringLiteral("Erreur: ") + taxes::messageDe(e), true);
    }
}

QCoro::Task<> GestionTaxes::_exportToServer() { return echanger(false); }

QCoro::Task<> GestionTaxes::_importFromServer() { return echanger(true); }

QCoro::Task<> GestionTaxes::echanger(bool import)
{
    QPointer<GestionTaxes> moi(this);
    // Copying between server and local database applies to the local mode; an online session gets
    // a message and stops before the busy state is set.
    if (_session.enLigne) {
        taxes::toast(this, _mots.dejaEnLigne);
        co_return;
    }
    const taxes::Famille famille = _mots.famille;
    const QString idm = _session.idm;
    setOccupe(true);
    try {
        int n = 0;
        if (import) {
            n = co_await taxes::importer(famille, idm);
            if (!moi) co_return;
            // An import changes the local rows, so the list is read again while the busy layer is
            // still up. An export leaves the list as it is.
            co_await _load();
        } else {
            n = co_await taxes::exporter(famille, idm);
        }
        if (!moi) co_return;
        // The count and the family's text are joined with nothing between them, so any space has
        // to be in the text itself.
        taxes::toast(this, QString::number(n) + (import ? famille.texteImport : famille.texteExport));
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        taxes::toast(this, messageEchecBase(e, taxes::selon(import, QStringLiteral("L'import n'a pas abouti."), QStringLiteral("L'export n'a pas abouti."))), true);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        taxes::toast(this, taxes::selon(import, QStringLiteral("Erreur import: "), QStringLiteral("Erreur export: ")) + taxes::messageDe(e), true);
    }
    setOccupe(false);
}
}
