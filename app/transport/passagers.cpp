/*
 * Shows one branch's passengers over a period, lets the user search, add, edit and delete them,
 * and exchanges a period's rows with the server in both directions. setPeriode starts
 * _loadPassagers, which fills _lignes from the server when online and from the local table
 * otherwise; _filterPassagers copies the matching rows into _affiches, and afficher gives those to
 * the list model. Saving and deleting end with a new load, so the list reflects what was stored.
 * _chargement marks work in progress and makes afficher show the waiting page. The page's
 * coroutines hold a QPointer to it, because it can be closed while they wait.
 */
#include "transport/passagers.h"
#include "services/echec_base.h"
#include "transport/outils_ecrans_transport.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include "transport/transport_service.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace zolt {

using namespace transport;

namespace {
const QString scriptPassagers = QStringLiteral("/zolt/mob/api_passagers.php");
const QStringList modesPaiement = {QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Carte"), QStringLiteral("Virement")};
// The fields champsLigne posts, in this order. The row's id is not among them, so an edit adds it
// separately. A column added to the row in _savePassager reaches the server only if it is listed
// here too.
const char* const colonnesPassager[] = {"nom", "telephone", "adresse", "destination", "idm", "id_suc", "iu", "status", "siege", "montant", "heure",
                                        "mode_paiement", "date_operation"};

// A reply of the passengers' scripts: any status but 200 is a server error.
QCoro::Task<QJsonObject> poster(QString script, ChampsFormulaire champs, std::chrono::milliseconds delai)
{
    // The arguments are taken by value so that they live in the coroutine's own frame for the
    // length of the wait.
    const ReponseApi r = co_await ApiHttp::postUnique(script, champs, delai);
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    // Tested before the JSON, so a 500 with an HTML page reads "Erreur serveur (500)" and not
    // "Réponse illisible". This case returns an object instead of throwing, so callers must pass
    // the reply through exigerSucces, which turns it into the exception.
    if (r.statutHttp != 200) co_return QJsonObject{{"status", "error"}, {"message", QStringLiteral("Erreur serveur (%1)").arg(r.statutHttp)}};
    if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
    co_return r.json;
}

// Throws unless the status is exactly "success". An object without a status is refused too, since
// a missing value reads as an empty string; a refusal without a message gets a general one.
void exigerSucces(const QJsonObject& r)
{
    if (r.value(QStringLiteral("status")).toString() == QLatin1String("success")) return;
    const QString m = r.value(QStringLiteral("message")).toString();
    throw ErreurTransport(m.isEmpty() ? QStringLiteral("Erreur serveur") : m);
}

ChampsFormulaire champsLigne(const QVariantMap& l)
{
    ChampsFormulaire c;
    for (const char* k : colonnesPassager) {
        const QVariant v = l.value(QString::fromLatin1(k));
        // Numbers held as double take the short form of nombres::reelCourt; the other values go
        // through texte. In the row built by _savePassager the amount is the one double.
        c << qMakePair(QString::fromLatin1(k), v.typeId() == QMetaType::Double ? nombres::reelCourt(v.toDouble()) : texte(v));
    }
    return c;
}
}

// The passengers' cards over the shown rows: a card's text is made when the view draws it, so a
// month of thousands of passengers lays out only what is shown.
class ModelePassagers : public QAbstractListModel {
public:
    // The icon is made once and shared by the cards instead of being built at each draw.
    explicit ModelePassagers(QObject* parent) : QAbstractListModel(parent), _icone(icone(QStringLiteral("person"))) {}
    void remplacer(const QList<Passager>& lignes)
    {
        // A full reset makes the view drop its current row, so after a search or a load the user
        // has to pick a card again before Modifier or Supprimer acts.
        beginResetModel();
        _lignes = lignes;
        endResetModel();
    }
    // The list is flat: a valid parent is a card, and cards have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_lignes.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _lignes.size()) return {};
        switch (role) {
        case Qt::DisplayRole:
        // The reader's text is the card's text, so what is heard and what is seen cannot drift
        // apart.
        case Qt::AccessibleTextRole: return texteCarte(_lignes.at(index.row()));
        case Qt::DecorationRole: return _icone;
        case roleIcone: return QStringLiteral("person");
        default: return {};
        }
    }

private:
    // Joins the card's lines with line breaks. A missing phone drops its line, giving four lines
    // instead of five, while a missing name is replaced so that the card keeps a heading.
    static QString texteCarte(const Passager& r)
    {
        QStringList lignes{r.nom.isEmpty() ? QStringLiteral("Sans nom") : r.nom};
        if (!r.telephone.isEmpty()) lignes << QStringLiteral("Tél: ") + r.telephone;
        lignes << QStringLiteral("Dest: ") + r.destination;
        lignes << QStringLiteral("Montant: ") + PassagersPage::texteMontant(r.montant) + QLatin1Char(' ') + r.modePaiement;
        lignes << QStringLiteral("Date: ") + r.dateOperation + QLatin1Char(' ') + r.heure;
        return lignes.join(QLatin1Char('\n'));
    }
    QList<Passager> _lignes;
    QIcon _icone;
};

// An absent amount gives an empty text, not "0". An amount stored as text is returned untouched,
// so one that is not a number stays visible; the rest is formatted as a number. The cards and the
// edit form both use this.
QString PassagersPage::texteMontant(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QString) return v.toString();
    return nombres::reelCourt(v.toDouble());
}

PassagersPage::PassagersPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PassagersPage"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Gestion des Passagers"));
    // The page opens on today alone: both ends of the period are the same day.
    _debut = _fin = Horloge::maintenant().date();
    // This layout has to exist before barreRetourAccueil is called, since that function looks it
    // up on the page to put the bar at the top.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    QHBoxLayout* lb = barreRetourAccueil(this, QStringLiteral("Gestion des Passagers"));
    QWidget* barre = lb->parentWidget();
    lb->addWidget(new Logo(32, barre));
    auto* menuBtn = boutonOutil(barre, QStringLiteral("Menu"), QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    auto* menu = new QMenu(menuBtn);
    QAction* importer = menu->addAction(QStringLiteral("Importer"));
    importer->setObjectName(QStringLiteral("Importer"));
    // The flag is the direction: false receives from the server, true sends to it.
    connect(importer, &QAction::triggered, this, [this] { choisirPeriodeEchange(false); });
    QAction* exporter = menu->addAction(QStringLiteral("Exporter"));
    exporter->setObjectName(QStringLiteral("Exporter"));
    connect(exporter, &QAction::triggered, this, [this] { choisirPeriodeEchange(true); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    lb->addWidget(menuBtn);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(12, 12, 12, 12);
    auto* ligneRecherche = new QHBoxLayout;
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un passager"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un passager..."));
    // Typing filters the rows already loaded; it starts no query.
    connect(_recherche, &QLineEdit::textChanged, this, &PassagersPage::_filterPassagers);
    ligneRecherche->addWidget(_recherche, 1);
    auto* calendrier = new QToolButton(this);
    calendrier->setObjectName(QStringLiteral("periode"));
    calendrier->setAccessibleName(QStringLiteral("Selectionner la periode"));
    poserIcone(calendrier, QStringLiteral("date_range"));
    connect(calendrier, &QToolButton::clicked, this, [this] {
        // The dialog starts on the period shown. A cancel returns nothing and leaves both the
        // period and the list as they are.
        const auto p = demanderPeriode(this, QStringLiteral("Selectionner la periode"), _debut, _fin, Horloge::maintenant().date());
        if (p) setPeriode(p->first, p->second);
    });
    ligneRecherche->addWidget(calendrier);
    contenu->addLayout(ligneRecherche);
    _periode = new QLabel(this);
    _periode->setObjectName(QStringLiteral("lignePeriode"));
    contenu->addWidget(_periode);

    _formulaire = new QFrame(this);
    _formulaire->setObjectName(QStringLiteral("formulairePassager"));
    _formulaire->setStyleSheet(QStringLiteral("#formulairePassager{border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* lf = new QVBoxLayout(_formulaire);
    auto* tete = new QHBoxLayout;
    _titreForm = new QLabel(_formulaire);
    _titreForm->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    tete->addWidget(_titreForm, 1);
    auto* fermer = new QToolButton(_formulaire);
    fermer->setObjectName(QStringLiteral("fermerFormulaire"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    tete->addWidget(fermer);
    lf->addLayout(tete);
    auto* form = new QFormLayout;
    // These labels are also the object names that champ() searches for, accents and asterisk
    // included. Changing one here without changing the callers would make champ() return null,
    // which they dereference.
    for (const char* nom : {"Nom complet *", "Téléphone", "Adresse", "Destination *", "Siège", "Montant *"}) {
        auto* e = new QLineEdit(_formulaire);
        e->setObjectName(QString::fromUtf8(nom));
        e->setAccessibleName(QString::fromUtf8(nom));
        form->addRow(QString::fromUtf8(nom), e);
    }
    _mode = new QComboBox(_formulaire);
    _mode->setObjectName(QStringLiteral("Mode de paiement"));
    _mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    _mode->addItems(modesPaiement);
    form->addRow(QStringLiteral("Mode de paiement"), _mode);
    lf->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"), _formulaire);
    annuler->setObjectName(QStringLiteral("ANNULER"));
    _enregistrer = new QPushButton(QStringLiteral("AJOUTER"), _formulaire);
    _enregistrer->setObjectName(QStringLiteral("enregistrerPassager"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(_enregistrer);
    lf->addLayout(boutons);
    // Closing also resets the form, which forgets the passenger being edited; a row id left behind
    // would turn a later save into an update of that passenger.
    const auto masquer = [this] {
        _formulaire->hide();
        _ajouter->show();
        _resetForm();
    };
    connect(fermer, &QToolButton::clicked, this, masquer);
    connect(annuler, &QPushButton::clicked, this, masquer);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _savePassager(); });
    _formulaire->hide();
    contenu->addWidget(_formulaire);

    // The order in which pages are added matters, because afficher selects them by number: 0 is
    // the wait, 1 the empty result, 2 the list.
    _pile = new QStackedWidget(this);
    _pile->addWidget(pageAttente(_pile));
    auto* vide = new QWidget(_pile);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* image = new QLabel(vide);
    poserIcone(image, QStringLiteral("person_search"), 72, QColor(0x9E, 0x9E, 0x9E));
    image->setAlignment(Qt::AlignCenter);
    lv->addWidget(image);
    _aucun = new QLabel(vide);
    _aucun->setObjectName(QStringLiteral("aucunPassager"));
    _aucun->setAlignment(Qt::AlignCenter);
    lv->addWidget(_aucun);
    _effacer = new QPushButton(QStringLiteral("Effacer la recherche"), vide);
    _effacer->setObjectName(QStringLiteral("effacerRecherche"));
    // Clearing the field emits textChanged, which runs the filter again and brings the full list
    // back.
    connect(_effacer, &QPushButton::clicked, _recherche, &QLineEdit::clear);
    lv->addWidget(_effacer, 0, Qt::AlignHCenter);
    lv->addStretch();
    _pile->addWidget(vide);
    auto* pageListe = new QWidget(_pile);
    auto* ll = new QVBoxLayout(pageListe);
    ll->setContentsMargins(0, 0, 0, 0);
    _liste = new QListView;
    _modele = new ModelePassagers(_liste);
    _liste->setModel(_modele);
    _liste->setObjectName(QStringLiteral("listePassagers"));
    _liste->setAccessibleName(QStringLiteral("Passagers"));
    _liste->setSpacing(4);
    _liste->setWordWrap(true);
    // A month's thousands of cards are sized a batch at a time, not all before the first is drawn.
    _liste->setLayoutMode(QListView::Batched);
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    ll->addWidget(new ListeResponsive(_liste, pageListe), 1);
    // The selected row's actions also stand outside the list, where every reader reaches them.
    auto* actions = new QHBoxLayout;
    auto* modifier = new QPushButton(QStringLiteral("Modifier"), pageListe);
    modifier->setObjectName(QStringLiteral("Modifier"));
    auto* supprimerB = new QPushButton(QStringLiteral("Supprimer"), pageListe);
    supprimerB->setObjectName(QStringLiteral("Supprimer"));
    actions->addStretch();
    actions->addWidget(modifier);
    actions->addWidget(supprimerB);
    actions->addStretch();
    ll->addLayout(actions);
    // Returns the current row as a map, or an empty one when no row is current (row -1). The bound
    // is checked against _affiches and not the model, because the model keeps its former rows
    // while the empty page is shown. The buttons do nothing on an empty map.
    const auto choisie = [this]() -> QVariantMap {
        const int r = _liste->currentIndex().row();
        return r >= 0 && r < _affiches.size() ? _affiches.at(r).ligne() : QVariantMap();
    };
    connect(modifier, &QPushButton::clicked, this, [this, choisie] {
        if (!choisie().isEmpty()) _showForm(choisie());
    });
    connect(supprimerB, &QPushButton::clicked, this, [this, choisie] {
        if (!choisie().isEmpty()) _deletePassager(choisie());
    });
    connect(_liste, &QListView::customContextMenuRequested, this, [this, choisie](const QPoint& p) {
        const QModelIndex i = _liste->indexAt(p);
        if (!i.isValid()) return;
        // A right click makes the card under the pointer current first, since choisie reads the
        // current row and would otherwise return the one picked before.
        _liste->setCurrentIndex(i);
        QMenu m(this);
        QAction* a = m.addAction(QStringLiteral("Modifier"));
        QAction* b = m.addAction(QStringLiteral("Supprimer"));
        // Closing the menu without a choice gives null, which matches neither action.
        QAction* c = m.exec(_liste->viewport()->mapToGlobal(p));
        if (c == a) _showForm(choisie());
        else if (c == b) _deletePassager(choisie());
    });
    _pile->addWidget(pageListe);
    contenu->addWidget(_pile, 1);
    l->addLayout(contenu, 1);

    _ajouter = new QPushButton(QStringLiteral("Ajouter un passager"), this);
    _ajouter->setObjectName(QStringLiteral("ajouterPassager"));
    poserIcone(_ajouter, QStringLiteral("person_add"), Qt::white);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:22px;padding:10px 18px;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showForm(); });
    // The row's buttons keep clear of the floating button in the bottom right corner.
    actions->setContentsMargins(0, 0, _ajouter->sizeHint().width() + 20, 0);
    // Comes last because it starts the first load, which already uses the period label, the save
    // button, the stack and the floating button made above.
    setPeriode(_debut, _fin);
}

// Finds a form field by its label, which must match exactly; an unknown name gives null.
QLineEdit* PassagersPage::champ(const QString& nom) const { return _formulaire->findChild<QLineEdit*>(nom); }

// Takes the days in the order given, without sorting them: demanderPeriode has already done so.
// The load is started but not awaited, so this returns while the rows may still be on their way.
void PassagersPage::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    _periode->setText(QStringLiteral("Du ") + debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + fin.toString(QStringLiteral("dd/MM/yyyy")));
    _loadPassagers();
}

QCoro::Task<> PassagersPage::_loadPassagers()
{
    QPointer<PassagersPage> moi(this);
    // Shows the waiting page and blocks saving until the load ends. Both are undone below, after
    // success and failure alike.
    _chargement = true;
    _enregistrer->setEnabled(false);
    afficher();
    const Contexte c = Contexte::lire();
    _enLigne = c.enLigne;
    const QString du = _debut.toString(QStringLiteral("yyyy-MM-dd")), au = _fin.toString(QStringLiteral("yyyy-MM-dd"));
    try {
        // Rows gather in a local list and replace _lignes only once the whole load has succeeded.
        // A refused or broken reply therefore leaves the previous rows in place, with the error
        // shown over them.
        QList<Passager> l;
        if (c.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_passagers"), "idm", c.idm, "id_suc", c.idsuc, "date_debut", du, "date_fin", au);
            const QJsonObject r = co_await poster(scriptPassagers, champs, std::chrono::seconds(20));
            // A refusal by the server becomes an exception here and takes the same path as a
            // network failure.
            exigerSucces(r);
            for (const QVariant& v : TransportApi::liste(r.value(QStringLiteral("data")).toVariant())) l << Passager::depuis(v.toMap());
        } else {
            co_await DatabaseService::instance().init();
            l = passagersDeLaPeriode(c, du, au);
        }
        if (!moi) co_return;
        _lignes = l;
    } catch (const SqliteErreur& e) {
        // Database errors are caught ahead of the general case to get their own wording through
        // messageEchecBase.
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les passagers n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur lors du chargement des passagers: ") + m);
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur de chargement: ") + m, BarreMessage::rouge());
    }
    // Reached after an error as well, so the page is tested again before its members are touched.
    if (!moi) co_return;
    _chargement = false;
    _enregistrer->setEnabled(true);
    // Applies the search text again, so a filter typed before or during the load holds for the new
    // rows.
    _filterPassagers();
}

void PassagersPage::_filterPassagers()
{
    // Both sides are lowered, so case does not count. An empty term keeps all the rows.
    const QString terme = _recherche->text().toLower();
    _affiches.clear();
    for (const Passager& r : std::as_const(_lignes)) {
        if (terme.isEmpty()) {
            _affiches << r;
            continue;
        }
        // The term may be found anywhere in the name, phone, destination or seat. The break stops
        // at the first field that matches: "12" found in both the phone and seat A12 adds the
        // passenger once.
        for (const QString* t : {&r.nom, &r.telephone, &r.destination, &r.siege})
            if (t->toLower().contains(terme)) {
                _affiches << r;
                break;
            }
    }
    // While a load runs this still shows the waiting page, because afficher tests _chargement
    // first.
    afficher();
}

// Gives the rows left by the search, not all those loaded, as copies the caller may change without
// touching the page.
QList<QVariantMap> PassagersPage::affiches() const
{
    QList<QVariantMap> l;
    l.reserve(_affiches.size());
    for (const Passager& r : _affiches) l << r.ligne();
    return l;
}

void PassagersPage::afficher()
{
    // isHidden tells whether the form itself was hidden. isVisible would also be false while the
    // page is not yet on screen, as during the constructor, and would bring the button out beside
    // an open form.
    _ajouter->setVisible(_formulaire->isHidden());
    placerAjouter();
    // The order of the tests matters: during a load the list may be empty simply because nothing
    // has arrived, and that must not read as "Aucun passager trouvé".
    if (_chargement) return _pile->setCurrentIndex(0);
    if (_affiches.isEmpty()) {
        // An empty period and a fruitless search get different texts, and the clear button appears
        // only when there is a search to clear.
        const QString terme = _recherche->text();
        _aucun->setText(terme.isEmpty() ? QStringLiteral("Aucun passager trouvé") : QStringLiteral("Aucun résultat pour \"") + terme + QLatin1Char('"'));
        _effacer->setVisible(!terme.isEmpty());
        return _pile->setCurrentIndex(1);
    }
    _modele->remplacer(_affiches);
    _pile->setCurrentIndex(2);
}

// Brings the form back to adding: an invalid _idEdite is what _savePassager reads as a new
// passenger, and the emptied _ligneEditee makes it draw a new key.
void PassagersPage::_resetForm()
{
    for (auto* e : _formulaire->findChildren<QLineEdit*>()) e->clear();
    _mode->setCurrentText(QStringLiteral("Cash"));
    _idEdite = QVariant();
    _ligneEditee.clear();
}

// Opens the form empty to add, or filled from the row to edit. The reset runs before the row is
// read, so _ligneEditee itself must not be passed: it would be cleared first.
void PassagersPage::_showForm(const QVariantMap& passager)
{
    _resetForm();
    if (!passager.isEmpty()) {
        const QList<QPair<const char*, const char*>> champs = {{"Nom complet *", "nom"}, {"Téléphone", "telephone"}, {"Adresse", "adresse"},
                                                                {"Destination *", "destination"}, {"Siège", "siege"}};
        for (const auto& [nom, col] : champs) champ(QString::fromUtf8(nom))->setText(texte(passager.value(QString::fromLatin1(col))));
        champ(QStringLiteral("Montant *"))->setText(texteMontant(passager.value(QStringLiteral("montant"))));
        const QString mode = texte(passager.value(QStringLiteral("mode_paiement")));
        _mode->setCurrentText(mode.isEmpty() ? QStringLiteral("Cash") : mode);
        // The id makes the save an update; the whole row is kept as well because the save takes
        // the key, day and time from it, none of which the form shows.
        _idEdite = passager.value(QStringLiteral("id"));
        _ligneEditee = passager;
    }
    _titreForm->setText(passager.isEmpty() ? QStringLiteral("Ajouter un passager") : QStringLiteral("Modifier le passager"));
    _enregistrer->setText(passager.isEmpty() ? QStringLiteral("AJOUTER") : QStringLiteral("MODIFIER"));
    _formulaire->show();
    // Called after show(), since afficher hides the floating button according to the form's state.
    afficher();
}

QCoro::Task<> PassagersPage::_savePassager()
{
    QPointer<PassagersPage> moi(this);
    // The default reading is marked ok for refusals that have no reason to add; an unreadable
    // amount passes its own reading so that the reason is shown.
    const auto refus = [this](const char* m, const nombres::Saisie& lu = {.ok = true}) {
        BarreMessage::afficher(this, nombres::refusAvecRaison(QString::fromUtf8(m), lu), BarreMessage::orange(), 4000);
    };
    // The checks run before the page is marked busy, so a refusal leaves the form open and usable
    // with nothing to undo. They stop at the first problem and show one message at a time.
    if (champ(QStringLiteral("Nom complet *"))->text().isEmpty()) co_return refus("Le nom du passager est requis");
    if (champ(QStringLiteral("Destination *"))->text().isEmpty()) co_return refus("La destination est requise");
    const QString saisi = champ(QStringLiteral("Montant *"))->text();
    if (saisi.isEmpty()) co_return refus("Le montant est requis");
    // The table keeps no currency: the amount is read in cents, the rule of most currencies.
    const nombres::Saisie lu = nombres::lireSaisieMontant(saisi);
    if (!lu) co_return refus("Montant invalide", lu);
    const double montant = lu.valeur;
    // The disabled button keeps a second click from saving the same passenger again during the
    // wait.
    _chargement = true;
    _enregistrer->setEnabled(false);
    // Read once, so the choice between server and local table and the branch's ids stay the same
    // throughout this save.
    const Contexte c = Contexte::lire();
    // One instant serves the key, time and day, so they agree even around midnight. On 5 March
    // 2024 at 14:07:09 the key is 20240305140709 followed by the random characters, the time
    // 14:07:09 and the day 2024-03-05.
    const QDateTime maintenant = Horloge::maintenant();
    const bool edition = _idEdite.isValid();
    // Empty for a new passenger, and for an edited row stored without a key; in both cases the row
    // below receives a fresh one.
    const QString cle = texte(_ligneEditee.value(QStringLiteral("iu")));
    // A new key carries random characters, so two passengers saved in one second never collide;
    // an edit keeps the key and the day and time the passenger was recorded.
    QVariantMap ligne{{"nom", champ(QStringLiteral("Nom complet *"))->text()},
                      {"telephone", champ(QStringLiteral("Téléphone"))->text()},
                      {"adresse", champ(QStringLiteral("Adresse"))->text()},
                      {"destination", champ(QStringLiteral("Destination *"))->text()},
                      {"siege", champ(QStringLiteral("Siège"))->text()},
                      {"idm", c.idm},
                      {"id_suc", c.idsuc},
                      {"iu", edition && !cle.isEmpty() ? cle : maintenant.toString(QStringLiteral("yyyyMMddHHmmss")) + rand4()},
                      {"status", QStringLiteral("0")},
                      {"montant", montant},
                      {"heure", maintenant.toString(QStringLiteral("HH:mm:ss"))},
                      {"mode_paiement", _mode->currentText()},
                      {"date_operation", maintenant.toString(QStringLiteral("yyyy-MM-dd"))}};
    if (edition) {
        for (const char* k : {"heure", "date_operation"}) {
            // A row stored without a time or a day takes those of this save instead of staying
            // blank.
            const QString avant = texte(_ligneEditee.value(QString::fromLatin1(k)));
            if (!avant.isEmpty()) ligne.insert(QString::fromLatin1(k), avant);
        }
    }
    try {
        if (c.enLigne) {
            ChampsFormulaire champs = champsDe("action", edition ? QStringLiteral("update_passager") : QStringLiteral("add_passager"));
            // An update names its row by id, placed after the action and before the passenger's
            // fields.
            if (edition) champs << qMakePair(QStringLiteral("id"), texte(_idEdite));
            champs << champsLigne(ligne);
            const QString script = scriptPassagers;
            exigerSucces(co_await poster(script, champs, std::chrono::seconds(20)));
        } else {
            co_await DatabaseService::instance().init();
            // The local table has to be opened by init() before this. The update finds the row by
            // its local id.
            if (edition) bdd().update(QStringLiteral("passagers"), ligne, QStringLiteral("id = ?"), {_idEdite});
            else bdd().insert(QStringLiteral("passagers"), ligne);
        }
    } catch (const SqliteErreur& e) {
        // After a failure the form stays open with what was typed, so the user can try again. No
        // load follows on this path, hence the busy mark and the button are restored by hand.
        if (!moi) co_return;
        _chargement = false;
        _enregistrer->setEnabled(true);
        BarreMessage::afficher(this, messageEchecBase(e, edition ? QStringLiteral("Le passager n'a pas été modifié.") : QStringLiteral("Le passager n'a pas été ajouté.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        // Logged before the page is tested, so the error is recorded even if the page was closed
        // meanwhile.
        journal(QStringLiteral("Erreur lors de la sauvegarde: ") + m);
        if (!moi) co_return;
        _chargement = false;
        _enregistrer->setEnabled(true);
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la sauvegarde: ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    BarreMessage::afficher(this, edition ? QStringLiteral("Passager modifié avec succès") : QStringLiteral("Passager ajouté avec succès"),
                           edition ? QColor(0x15, 0x65, 0xC0) : BarreMessage::vert());
    // Hidden and reset before the load, whose first afficher then brings the floating button back.
    // The load also clears the busy mark and enables the save button.
    _formulaire->hide();
    _resetForm();
    co_await _loadPassagers();
}

// Asks for confirmation, then leaves the work to supprimer. The passenger is taken by value, so
// the row stays the one clicked even if the list changes while the question is open.
QCoro::Task<> PassagersPage::_deletePassager(QVariantMap passager)
{
    QPointer<PassagersPage> moi(this);
    QPointer<QMessageBox> d = new QMessageBox(this);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    d->setText(QStringLiteral("Voulez-vous vraiment supprimer ce passager ?"));
    d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    auto* oui = d->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    oui->setObjectName(QStringLiteral("Supprimer"));
    oui->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    co_await executerDialogue(d);
    // The dialog is tested first because it disappears with the page. Any answer other than the
    // Supprimer button, closing the box included, counts as a no.
    const bool confirme = d && d->clickedButton() == oui;
    if (d) d->deleteLater();
    if (confirme && moi) co_await supprimer(passager);
}

// Deletes without asking, so the confirmation belongs to the caller. The row is not erased: its
// status goes from the "0" given at creation to "1", on the server when online and in the local
// table otherwise.
QCoro::Task<> PassagersPage::supprimer(QVariantMap passager)
{
    QPointer<PassagersPage> moi(this);
    _chargement = true;
    const Contexte c = Contexte::lire();
    try {
        if (c.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("update_status"), "id", texte(passager.value(QStringLiteral("id"))), "status", QStringLiteral("1"));
            const QString script = scriptPassagers;
            exigerSucces(co_await poster(script, champs, std::chrono::seconds(20)));
        } else {
            // Marked for upload too, so that the server learns of the deletion.
            co_await DatabaseService::instance().init();
            // The 'no' has a second effect: _recevoirPassagersAvecDates skips rows marked so, and
            // a reception cannot undo this deletion while the mark stands.
            bdd().rawUpdate(QStringLiteral("UPDATE passagers SET status = '1', etat = 'no' WHERE id = ?"), {passager.value(QStringLiteral("id"))});
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        // No load follows a failure, so the busy mark is cleared here; the passenger stays in the
        // list.
        _chargement = false;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le passager n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur suppression: ") + m);
        if (!moi) co_return;
        _chargement = false;
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    BarreMessage::afficher(this, QStringLiteral("Passager supprimé avec succès"), BarreMessage::vert());
    co_await _loadPassagers();
}

// Asks for the period of an exchange, then sends when envoi is true and receives otherwise. Both
// fields start on today and accept days from 1 January 2020 to today.
QCoro::Task<> PassagersPage::choisirPeriodeEchange(bool envoi)
{
    QPointer<PassagersPage> moi(this);
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("periodeEchange"));
    d->setWindowTitle(QStringLiteral("Sélectionner la période"));
    auto* f = new QFormLayout(d);
    auto* du = new QDateEdit(Horloge::maintenant().date(), d);
    du->setObjectName(QStringLiteral("Date de début"));
    auto* au = new QDateEdit(Horloge::maintenant().date(), d);
    au->setObjectName(QStringLiteral("Date de fin"));
    for (auto* e : {du, au}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(envoi ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(QDate(2020, 1, 1), Horloge::maintenant().date());
        e->setAccessibleName(e->objectName());
    }
    // The end cannot precede the start: with 01/03 to 05/03, moving the start to 10/03 pushes the
    // end to 10/03. This is why the dates need no sorting afterwards, unlike those of
    // demanderPeriode.
    connect(du, &QDateEdit::dateChanged, au, [au](const QDate& x) { au->setMinimumDate(x); });
    f->addRow(QStringLiteral("Date de début"), du);
    f->addRow(QStringLiteral("Date de fin"), au);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    b->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("Valider"));
    connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(b);
    const int r = co_await executerDialogue(d);
    // The date fields are children of the dialog, so they are read while it still exists and
    // before its deletion is requested.
    const QDate debut = d ? du->date() : QDate(), fin = d ? au->date() : QDate();
    if (d) d->deleteLater();
    if (r != QDialog::Accepted || !moi) co_return;
    if (envoi) co_await _envoyerPassagersAvecDates(debut, fin);
    else co_await _recevoirPassagersAvecDates(debut, fin);
}

// Uploads the period's local passengers in a single request. It reads the local table whatever the
// connection mode, and nothing is sent when the period holds no row.
QCoro::Task<> PassagersPage::_envoyerPassagersAvecDates(QDate debut, QDate fin)
{
    QPointer<PassagersPage> moi(this);
    // A null cancel label gives no cancel button, and the 0 to 0 range shows a busy bar without a
    // percentage.
    auto attente = std::make_unique<QProgressDialog>(QStringLiteral("Envoi des passagers…"), QString(), 0, 0, this);
    attente->setWindowModality(Qt::WindowModal);
    attente->setObjectName(QStringLiteral("attenteEchange"));
    attente->show();
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    try {
        co_await DatabaseService::instance().init();
        // Both end days are included, and comparing text works because yyyy-MM-dd sorts in date
        // order. Neither status nor etat is filtered, so deleted passengers and rows not waiting
        // for upload go too.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM passagers WHERE idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?"),
                                        {idm, idsuc, debut.toString(QStringLiteral("yyyy-MM-dd")), fin.toString(QStringLiteral("yyyy-MM-dd"))});
        if (l.isEmpty()) {
            attente.reset();
            if (moi) BarreMessage::afficher(moi, QStringLiteral("Aucun passager à synchroniser pour cette période"));
            co_return;
        }
        QJsonArray a;
        // The rows become one JSON array, posted as text in a single form field with all their
        // columns, the local id included.
        for (const auto& r : l) a.append(QJsonObject::fromVariantMap(r));
        const QString script = QStringLiteral("/zolt/mob/sync_passagers.php");
        const ChampsFormulaire champs = champsDe("passagers", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc);
        const ReponseApi r = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(10));
        // The wait closes before the reply is judged, so no message appears beneath it. The resets
        // in the catch blocks serve errors raised earlier and do nothing once it is gone.
        attente.reset();
        // From the outside in: no reply at all, then the HTTP status, then the script's own
        // verdict, so the message names the first thing that failed.
        if (!r.ok) throw ErreurTransport(r.erreur);
        if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp));
        if (!r.succes()) throw ErreurTransport(r.message());
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Passagers synchronisés avec succès !"));
    } catch (const SqliteErreur& e) {
        attente.reset();
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les passagers n'ont pas été envoyés.")));
    } catch (const std::exception& e) {
        attente.reset();
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
    }
}

// Downloads the period's passengers and merges them into the local table: known ones are updated,
// the others inserted.
QCoro::Task<> PassagersPage::_recevoirPassagersAvecDates(QDate debut, QDate fin)
{
    QPointer<PassagersPage> moi(this);
    auto attente = std::make_unique<QProgressDialog>(QStringLiteral("Réception des passagers…"), QString(), 0, 0, this);
    attente->setWindowModality(Qt::WindowModal);
    attente->setObjectName(QStringLiteral("attenteEchange"));
    attente->show();
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    // Without both ids the request could not name a branch, so it stops before sending anything.
    // Nothing has been awaited yet, which is why the page is used directly.
    if (idm.isEmpty() || idsuc.isEmpty()) {
        attente.reset();
        BarreMessage::afficher(this, QStringLiteral("ID utilisateur ou succursale manquant !"));
        co_return;
    }
    try {
        const QString script = QStringLiteral("/zolt/mob/recuperer_passagers.php");
        const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc, "date_debut", debut.toString(QStringLiteral("yyyy-MM-dd")), "date_fin",
                                                 fin.toString(QStringLiteral("yyyy-MM-dd")));
        const ReponseApi r = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(20));
        attente.reset();
        if (!r.ok) throw ErreurTransport(r.erreur);
        if (r.statutHttp != 200) {
            if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp));
            co_return;
        }
        if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
        const QJsonValue data = r.json.value(QStringLiteral("data"));
        // A refusal and a reply without an array are treated alike: the server's message or
        // "Aucune donnée" is shown, and the local table is left untouched.
        if (!r.succes() || !data.isArray()) {
            if (moi) BarreMessage::afficher(moi, r.message().isEmpty() ? QStringLiteral("Aucune donnée") : r.message());
            co_return;
        }
        // Opened only now, since the local table plays no part until there are rows to write.
        co_await DatabaseService::instance().init();
        for (const QJsonValue& v : data.toArray()) {
            const QVariantMap recu = v.toObject().toVariantMap();
            const QString iu = texte(recu.value(QStringLiteral("iu"))), ligneIdm = texte(recu.value(QStringLiteral("idm"))),
                          ligneSuc = texte(recu.value(QStringLiteral("id_suc")));
            // A passenger is recognised by his key and the two ids sent with his own row, not by
            // the row id, which the insertion below drops.
            const Lignes existe = bdd().rawQuery(QStringLiteral("SELECT id FROM passagers WHERE iu = ? AND idm = ? AND id_suc = ?"), {iu, ligneIdm, ligneSuc});
            if (!existe.isEmpty()) {
                // Ten columns are overwritten; the key, the two ids and the local row id stay. The
                // status is among them, so a deletion sent by the server is applied here. The
                // update's IS NOT also accepts a row whose etat is NULL, which <> would leave out.
                QVariantMap maj;
                for (const char* k : {"nom", "telephone", "adresse", "destination", "siege", "montant", "heure", "mode_paiement", "date_operation", "status"})
                    maj.insert(QString::fromLatin1(k), recu.value(QString::fromLatin1(k)));
                // The server's passenger, written as sent: it never goes back up.
                // A passenger changed here that waits to go up keeps his change.
                bdd().updateRecu(QStringLiteral("passagers"), maj, QStringLiteral("iu = ? AND idm = ? AND id_suc = ? AND etat IS NOT 'no'"), {iu, ligneIdm, ligneSuc});
            } else {
                QVariantMap nouvelle = recu;
                // The server's row id could already belong to another passenger here, so the local
                // table is left to give its own. The etat sent is dropped as well, since that
                // column holds this device's upload mark.
                nouvelle.remove(QStringLiteral("id"));
                nouvelle.remove(QStringLiteral("etat"));
                bdd().insertRecu(QStringLiteral("passagers"), nouvelle);
            }
        }
        // The rows are written even if the page was closed meanwhile; only the message and the
        // reload need it.
        if (!moi) co_return;
        BarreMessage::afficher(moi, QStringLiteral("Passagers importés avec succès !"));
        // Reloads the period shown on the page, which may differ from the one received: passengers
        // outside it appear once that period is chosen.
        _loadPassagers();
    } catch (const SqliteErreur& e) {
        attente.reset();
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La réception des passagers n'a pas abouti.")));
    } catch (const std::exception& e) {
        attente.reset();
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
    }
}

// The button belongs to no layout, so it is placed by hand, 20 pixels from both edges: on an 800
// by 600 page a 180 by 44 button goes to (600, 536). Raising it keeps it above its sibling
// widgets.
void PassagersPage::placerAjouter()
{
    // The floating button stays in the bottom right corner over the list.
    _ajouter->adjustSize();
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    _ajouter->raise();
}

// No layout follows the button, so it is placed again at each change of size; otherwise it would
// stay where the former corner was.
void PassagersPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placerAjouter();
}
}
