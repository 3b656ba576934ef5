/*
 * Gives the parking screens their shared frame: small builders for form fields, buttons and row
 * menus, then the base screen that loads, deletes and saves rows. The branch filter drives
 * everything: it is set from the configuration or by the picker, shown in the subtitle and passed
 * to each read in _load. Deleting and saving both end in a reload when they succeed and in a
 * message when they fail. These flows are coroutines, so the screen may be destroyed while they
 * wait; a QPointer is tested before members are touched again. _travaux counts the writes under
 * way, and a failed write gives the buttons back through reactiver.
 */
#include "parking/ecran_parking.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "impression/ui_impression.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "utilisateurs/succursale_picker.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace zolt {

namespace {
// A tap on the title area of the bar (an administrator then picks the branch shown).
class ClicTitreParking : public QObject {
public:
    ClicTitreParking(QObject* parent, std::function<void()> action) : QObject(parent), _action(std::move(action)) {}

protected:
    // Acts on the release of any mouse button. Returning true ends the delivery there, so a
    // release on a label does not travel on to the zone, which carries the same filter, and run
    // the action twice.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease) return QObject::eventFilter(o, e);
        _action();
        return true;
    }

private:
    std::function<void()> _action;
};
}

// The label text is also the object name, so a field can be found by it. With a null colonne the
// field and its label are created under parent but placed in no layout, which leaves the placing
// to the caller.
QLineEdit* champParking(QWidget* parent, QVBoxLayout* colonne, const QString& libelle)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(libelle);
    e->setAccessibleName(libelle);
    auto* etiquette = new QLabel(libelle, parent);
    etiquette->setBuddy(e);
    etiquette->setStyleSheet(QStringLiteral("color:#475569;font-size:12px;"));
    if (colonne) {
        colonne->addWidget(etiquette);
        colonne->addWidget(e);
    }
    return e;
}

// Each entry shows a libelle and carries a valeur as its data, the part valeurChoisie reads back.
QComboBox* choixParking(QWidget* parent, QVBoxLayout* colonne, const QString& libelle, const QStringList& libelles, const QStringList& valeurs)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(libelle);
    c->setAccessibleName(libelle);
    // An empty valeurs makes each label its own value. A list that is merely too short gives an
    // empty string to the rest: labels A, B, C with values a, b leave C carrying "".
    for (int i = 0; i < libelles.size(); ++i) c->addItem(libelles.at(i), valeurs.isEmpty() ? libelles.at(i) : valeurs.value(i));
    auto* etiquette = new QLabel(libelle, parent);
    etiquette->setBuddy(c);
    etiquette->setStyleSheet(QStringLiteral("color:#475569;font-size:12px;"));
    if (colonne) {
        colonne->addWidget(etiquette);
        colonne->addWidget(c);
    }
    return c;
}

QString valeurChoisie(const QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentData().toString(); }

// A value absent from the list leaves the current choice as it is, so the caller gets no sign that
// nothing matched.
void choisirValeur(QComboBox* c, const QString& valeur)
{
    const int i = c->findData(valeur);
    if (i >= 0) c->setCurrentIndex(i);
}

// Returns the amount first, then the currency. Unlike in champParking, colonne must not be null
// here.
std::pair<QLineEdit*, QLineEdit*> champsMontantDevise(QWidget* parent, QVBoxLayout* colonne, const QString& libelleMontant)
{
    auto* ligne = new QHBoxLayout;
    auto* colMontant = new QVBoxLayout;
    auto* colDevise = new QVBoxLayout;
    auto* montant = champParking(parent, colMontant, libelleMontant);
    // Only a hint for on-screen keyboards: other text can still be typed or pasted, so the amount
    // has to be parsed when it is read.
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* devise = champParking(parent, colDevise, QStringLiteral("Devise"));
    devise->setMaximumWidth(110);
    ligne->addLayout(colMontant, 1);
    ligne->addLayout(colDevise);
    colonne->addLayout(ligne);
    return {montant, devise};
}

QPushButton* boutonEnregistrer(QWidget* parent, QVBoxLayout* colonne)
{
    auto* b = new QPushButton(QStringLiteral("Enregistrer"), parent);
    b->setObjectName(QStringLiteral("Enregistrer"));
    poserIcone(b, QStringLiteral("save"), Qt::white);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:8px;padding:10px;}"
                                    "QPushButton:disabled{background:#94A3B8;}"));
    colonne->addWidget(b);
    // The stretch takes the space left under the button and keeps the form packed at the top, so
    // this is meant to be the last call on a column; a widget added later would land below the
    // gap.
    colonne->addStretch();
    return b;
}

// Every widget of the row gets its own actions, so a right click on any cell opens the same menu.
// The widget owns its actions and is the context of the connections, so both end with it. A second
// call on the same widgets would add the entries again.
QList<QWidget*> menuLigne(const QList<QWidget*>& widgets, const ActionsLigne& actions)
{
    for (QWidget* w : widgets) {
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const auto& [texte, action] : actions) {
            auto* a = new QAction(texte, w);
            a->setObjectName(texte);
            QObject::connect(a, &QAction::triggered, w, action);
            w->addAction(a);
        }
    }
    return widgets;
}

QToolButton* boutonLigneParking(QWidget* parent, const QString& bulle, const QString& icone, const QColor& couleur, const QString& nom)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(bulle);
    b->setToolTip(bulle);
    // The object name and tooltip are the same on every row; nom lets a screen reader tell one
    // row's button from another's.
    b->setAccessibleName(nom.isEmpty() ? bulle : nom);
    b->setAutoRaise(true);
    poserIcone(b, icone, couleur);
    return b;
}

QString texteParking(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// An empty field gets the bare message, since a parsing error would add nothing. Otherwise the
// reason in lu.erreur follows, joined according to the ending: "Montant invalide." is followed by
// a space, "Montant invalide" by " : ".
QString refusSaisieParking(const QString& message, const QString& texte, const nombres::Saisie& lu)
{
    if (texte.trimmed().isEmpty()) return message;
    return message + (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(" : ")) + lu.erreur;
}

EcranParking::EcranParking(const QString& nomClasse, const QString& titre, QWidget* parent) : EcranModule(nomClasse, titre, parent)
{
    // The title becomes a button over two lines: the title, then the branch shown.
    auto* barre = EcranModule::titre()->parentWidget();
    // The bar has to be laid out by a QHBoxLayout: the cast yields null for any other layout, and
    // the insertion below relies on it.
    auto* ligne = qobject_cast<QHBoxLayout*>(barre->layout());
    auto* zone = new QWidget(barre);
    zone->setObjectName(QStringLiteral("titreSuccursale"));
    zone->setAccessibleName(titre);
    zone->setCursor(Qt::PointingHandCursor);
    auto* lz = new QVBoxLayout(zone);
    lz->setContentsMargins(0, 0, 0, 0);
    lz->setSpacing(0);
    auto* haut = new QHBoxLayout;
    // Changing the parent takes the title out of the bar's own row, so index 1 in the insertion
    // below counts only the items that remain. The class prefix is needed because the titre
    // parameter hides the accessor.
    EcranModule::titre()->setParent(zone);
    haut->addWidget(EcranModule::titre());
    _fleche = etiquetteIcone(QStringLiteral("arrow_drop_down"), 22, Qt::white, zone);
    _fleche->setObjectName(QStringLiteral("flecheSuccursale"));
    // Stays hidden until majSousTitre knows whether the user is an administrator.
    _fleche->hide();
    haut->addWidget(_fleche);
    haut->addStretch();
    lz->addLayout(haut);
    _sousTitre = new QLabel(zone);
    _sousTitre->setObjectName(QStringLiteral("sousTitre"));
    _sousTitre->setStyleSheet(QStringLiteral("font-size:11px;color:#DCE6F5;"));
    lz->addWidget(_sousTitre);
    ligne->insertWidget(1, zone, 1);
    // The right is tested at each click, not here, because _init refreshes the service after
    // construction.
    auto* clic = new ClicTitreParking(zone, [this] {
        if (_service.isAdmin()) _chooseSuccursale();
    });
    // The labels cover most of the zone and receive the releases first, so they carry the filter
    // as well. It belongs to zone and is destroyed with it.
    for (QWidget* w : {zone, static_cast<QWidget*>(EcranModule::titre()), static_cast<QWidget*>(_fleche), static_cast<QWidget*>(_sousTitre)})
        w->installEventFilter(clic);
    ajouterAction(new Logo(32, this));
    setMinimumWidth(320);
}

QString EcranParking::sousTitre() const { return _sousTitre->text(); }

// An empty filter means all branches. A filter without a name is the state _init leaves, as it
// sets only the id: id "7" with no name reads "Ma succursale" until a branch is picked.
void EcranParking::majSousTitre()
{
    QString t;
    if (_filtreSuc.isEmpty())
        t = QStringLiteral("Toutes les succursales");
    else
        t = _nomSuc.isEmpty() ? QStringLiteral("Ma succursale") : _nomSuc;
    _sousTitre->setText(t);
    _fleche->setVisible(_service.isAdmin());
}

QCoro::Task<> EcranParking::_init()
{
    QPointer<EcranParking> moi(this);
    _service.refresh();
    // Read after refresh() so that the filter starts from the refreshed configuration.
    _filtreSuc = _service.config().idsuc;
    majSousTitre();
    co_await _load();
}

// Reads one list per kind given by _aLire and hands them to _recevoir in that same order, so the
// two must agree on positions. If one read fails, _recevoir is not called and the rows received
// earlier stay. Either way the loading state ends and afficher runs, provided the screen still
// exists.
QCoro::Task<> EcranParking::_load()
{
    QPointer<EcranParking> moi(this);
    // The copy lives in the coroutine's frame, so the reads keep a valid object even if the screen
    // goes away meanwhile. The branch is copied too: all the lists of one load then concern the
    // same branch.
    ParkingService s = _service;
    const QString suc = _filtreSuc;
    const QList<GenreLigne> genres = _aLire();
    _chargement = true;
    // A load may run before the stack of pages exists; page 0 is the one shown while waiting.
    if (_pile) _pile->setCurrentIndex(0);
    try {
        QList<QList<QVariantMap>> lues;
        for (const GenreLigne g : genres) {
            QList<QVariantMap> l;
            if (g == GenreLigne::Tarif)
                l = co_await s.getTarifs(suc);
            else if (g == GenreLigne::Place)
                l = co_await s.getPlaces(suc);
            else
                l = co_await s.getAbonnes(suc);
            lues << l;
        }
        if (!moi) co_return;
        _recevoir(lues);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        _dire(messageEchecBase(e, QStringLiteral("La liste n'a pas pu être chargée.")), true);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _dire(QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what()), true);
    }
    _chargement = false;
    afficher();
}

QCoro::Task<> EcranParking::_chooseSuccursale()
{
    QPointer<EcranParking> moi(this);
    const QString idm = _service.config().idm;
    const bool enLigne = _service.online();
    const auto choix = co_await showSuccursalePicker(this, DatabaseService::instance(), idm, enLigne);
    // Without a choice, the filter and the list stay as they are.
    if (!moi || !choix) co_return;
    co_await choisirSuccursale(choix->id, choix->nom);
}

// Sets the id and the name together, since majSousTitre reads both, and updates the subtitle
// before the reload rather than after it.
QCoro::Task<> EcranParking::choisirSuccursale(QString id, QString nom)
{
    _filtreSuc = id;
    _nomSuc = nom;
    majSousTitre();
    co_await _load();
}

void EcranParking::_dire(const QString& texte, bool erreur)
{
    BarreMessage::afficher(this, texte, erreur ? BarreMessage::rouge() : BarreMessage::neutre(), 5000);
}

// Answers true only for a click on Supprimer; Annuler or closing the box gives false.
QCoro::Task<bool> EcranParking::_confirmer(QString texte)
{
    QPointer<QMessageBox> d = new QMessageBox(this);
    d->setObjectName(QStringLiteral("Confirmation"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    d->setText(texte);
    auto* annuler = d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* supprimer = d->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    supprimer->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    co_await executerDialogue(d);
    // The box is a child of the screen and may vanish with it during the wait. The null pointer
    // then gives false, and the button is not compared.
    const bool oui = d && d->clickedButton() == supprimer;
    if (d) d->deleteLater();
    co_return oui;
}

// The accessible names include the row: ligne "Place 12" gives "Modifier Place 12", a blank one
// just "Modifier". The screen is the context of both connections, so the callbacks cannot run once
// it is destroyed.
QWidget* EcranParking::_actionsLigne(QWidget* parent, const QString& ligne, std::function<void()> modifier, std::function<void()> supprimer)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    const auto nom = [&ligne](const QString& action) { return ligne.trimmed().isEmpty() ? action : action + QLatin1Char(' ') + ligne.trimmed(); };
    auto* m = boutonLigneParking(w, QStringLiteral("Modifier"), QStringLiteral("edit"), QColor(0x15, 0x65, 0xC0), nom(QStringLiteral("Modifier")));
    auto* s = boutonLigneParking(w, QStringLiteral("Supprimer"), QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28), nom(QStringLiteral("Supprimer")));
    connect(m, &QToolButton::clicked, this, std::move(modifier));
    connect(s, &QToolButton::clicked, this, std::move(supprimer));
    l->addWidget(m);
    l->addWidget(s);
    return w;
}

// Text parameters are taken by value because they are used after the confirmation, when the
// caller's strings may be gone. echec serves database errors, prefixeErreur the other exceptions.
QCoro::Task<> EcranParking::_supprimerLigne(GenreLigne genre, QString question, QString id, QString prefixeErreur, QString echec)
{
    QPointer<EcranParking> moi(this);
    const bool oui = co_await _confirmer(question);
    if (!oui || !moi) co_return;
    ParkingService s = _service;
    // Raised only once the user has confirmed, and lowered on every path where the screen still
    // exists; on success that is after the reload, so the count covers it too.
    ++_travaux;
    try {
        switch (genre) {
        case GenreLigne::Tarif: co_await s.deleteTarif(id); break;
        case GenreLigne::Place: co_await s.deletePlace(id); break;
        case GenreLigne::Abonne: co_await s.deleteAbonne(id); break;
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        --_travaux;
        _dire(messageEchecBase(e, echec), true);
        co_return;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        --_travaux;
        _dire(prefixeErreur + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!moi) co_return;
    co_await _load();
    if (moi) --_travaux;
}

// On failure the sheet stays open with its entries and its buttons work again; on success it
// closes before the list reloads. The sheet may be closed during the save: the write goes on, and
// f is tested before each use.
QCoro::Task<> EcranParking::_enregistrerFeuille(QPointer<FeuilleBas> f, GenreLigne genre, QVariantMap valeurs, QString id)
{
    QPointer<EcranParking> moi(this);
    ParkingService s = _service;
    ++_travaux;
    QString erreur;
    try {
        if (genre == GenreLigne::Tarif)
            co_await s.saveTarif(valeurs, id);
        else if (genre == GenreLigne::Place)
            co_await s.savePlace(valeurs, id);
        else
            co_await s.saveAbonne(valeurs, id);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, genre == GenreLigne::Tarif ? QStringLiteral("Le tarif n'a pas été enregistré.") : genre == GenreLigne::Place ? QStringLiteral("L'emplacement n'a pas été enregistré.") : QStringLiteral("L'abonné n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    // Past this point both outcomes touch the screen, so one test here covers the error and the
    // success branches.
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        --_travaux;
        if (f) reactiver(f);
        _dire(erreur, true);
        co_return;
    }
    if (f) f->fermer();
    co_await _load();
    if (moi) --_travaux;
}

// The outcome is written back into *op, which the caller shares, so results and error can be read
// there after the wait. False also means that the screen is gone, in which case *op is left
// untouched. Buttons are given back on failure only; after a success they stay as the caller set
// them.
QCoro::Task<bool> EcranParking::_executer(QPointer<QWidget> conteneur, std::shared_ptr<OperationParking> op)
{
    QPointer<EcranParking> moi(this);
    ParkingService s = _service;
    ++_travaux;
    const OperationParking r = co_await s.executer(*op);
    if (!moi) co_return false;
    --_travaux;
    *op = r;
    if (r.erreur.isEmpty()) co_return true;
    if (conteneur) reactiver(conteneur);
    _dire(r.erreur, true);
    co_return false;
}

// Carries over what the form does not edit, so that saving a changed row keeps its branch and its
// iu. Returns the row's id as plain decimal text, or an empty string when it is missing or not a
// whole number: 12 gives "12", "abc" gives "".
QString EcranParking::garderBrancheEtCle(QVariantMap& valeurs, const QVariantMap& ligne)
{
    valeurs.insert(QStringLiteral("id_suc"), texteParking(ligne.value(QStringLiteral("id_suc"))));
    // Copied only if the row has the column, so that no empty iu is added to the values.
    if (ligne.contains(QStringLiteral("iu"))) valeurs.insert(QStringLiteral("iu"), ligne.value(QStringLiteral("iu")));
    bool ok = false;
    const qint64 id = texteParking(ligne.value(QStringLiteral("id"))).toLongLong(&ok);
    return ok ? QString::number(id) : QString();
}

// Stores the resting text for reactiver, so call it once per wait: a second call would store the
// waiting text in its place. An empty texte disables the button without renaming it.
void EcranParking::attente(QPushButton* b, const QString& texte)
{
    b->setProperty("texteRepos", b->text());
    b->setEnabled(false);
    if (!texte.isEmpty()) b->setText(texte);
}

// Enables every push button below conteneur at any depth, including one disabled for another
// reason. Only those that went through attente have a stored text to restore.
void EcranParking::reactiver(QWidget* conteneur)
{
    for (auto* b : conteneur->findChildren<QPushButton*>()) {
        b->setEnabled(true);
        const QVariant repos = b->property("texteRepos");
        if (repos.isValid()) b->setText(repos.toString());
    }
}

// The button belongs to no layout; placerFlottant positions it now and again at each resize. For a
// button with an icon alone, libelle supplies the accessible name.
QPushButton* EcranParking::ajouterFlottant(const QString& texte, const QString& icone, const QString& nom, const QString& libelle)
{
    _flottant = new QPushButton(texte, this);
    _flottant->setObjectName(nom);
    _flottant->setAccessibleName(texte.isEmpty() ? libelle : texte);
    poserIcone(_flottant, icone, Qt::white);
    _flottant->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:18px;padding:10px 18px;}"));
    placerFlottant();
    return _flottant;
}

void EcranParking::placerFlottant()
{
    // Resizes also occur before a button is added, and on screens that have none.
    if (!_flottant) return;
    // The size must be settled before the position is computed from it. On a 400 by 700 screen, a
    // 140 by 40 button goes to x = 400 - 140 - 20 = 240 and y = 700 - 40 - 20 = 640.
    _flottant->adjustSize();
    _flottant->move(width() - _flottant->width() - 20, height() - _flottant->height() - 20);
    // Keeps the button above sibling widgets created after it.
    _flottant->raise();
}

void EcranParking::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    placerFlottant();
}

// Returns the column to fill with fields. It sits inside a scroll area while the title stays above
// it, so a long form scrolls under a fixed title. It installs the panel's layout, so it is called
// once per sheet, on a panel that has none yet.
QVBoxLayout* EcranParking::formulaire(FeuilleBas* f, const QString& titre)
{
    // A screen reader names the sheet as it shows itself, never by its object name.
    f->setAccessibleName(titre);
    auto* l = new QVBoxLayout(f->panneau());
    auto* t = new QLabel(titre, f->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(t);
    auto* defil = new QScrollArea(f->panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 8, 0);
    // The page already has its layout at this point, as QScrollArea requires for fields added
    // later to size and show properly.
    defil->setWidget(page);
    l->addWidget(defil, 1);
    return colonne;
}
}
