/*
 * Shows the members as a searchable list with row actions, and runs the download that renews them
 * on this device. Typing, F5, the edit form and a deletion lead to `_loadMembres`, which queries
 * with the two identifiers from the preferences and the current search text, then hands rows or an
 * error text to `afficher`. Loads can overlap, so a generation counter decides which one may
 * paint. Coroutines that wait hold a `QPointer` to the screen and test it on waking, because the
 * screen can be closed meanwhile. Row actions work on the full row stored in the selected list
 * item, without a new query.
 */
#include "banque_cooperative/membres_coopec_screen.h"
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/detail_coopec_screen.h"
#include "ecrans_secteur/barre_finance.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
QString v(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// The download's modal window: no close button, Escape does nothing.
class AttenteSynchro : public QDialog {
public:
    // `CustomizeWindowHint` drops the default window buttons and `WindowTitleHint` brings back the
    // title bar alone.
    AttenteSynchro(QWidget* parent, const QString& texte) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("attenteSynchro"));
        setWindowTitle(texte);
        setModal(true);
        auto* l = new QVBoxLayout(this);
        auto* barre = new QProgressBar(this);
        // An empty range makes Qt draw a busy bar, since no progress figure is available here.
        barre->setRange(0, 0);
        l->addWidget(barre);
        auto* t = new QLabel(texte, this);
        t->setObjectName(QStringLiteral("texteAttente"));
        l->addWidget(t);
        // `open()` returns at once, so the coroutine that built the window goes on while the
        // window blocks input to the screen behind it.
        open();
    }
    // Escape and a close request both end in `reject()`, so with an empty body the window stays up
    // until its creator deletes it.
    void reject() override {}
};

// An `ErreurCoopec` brings its own text, shown as it stands; the pointer cast gives null for other
// exceptions, which get the general prefix.
QString texteErreurSynchro(const std::exception& e)
{
    if (const auto* c = dynamic_cast<const ErreurCoopec*>(&e)) return c->message();
    return QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what());
}
}

MembresCoopecScreen::MembresCoopecScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MembresCoopecScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Membres"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = barre_finance::barre(this, QStringLiteral("Membres"), [this] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("DashboardCoopecScreen")));
    });
    auto* menuBtn = barre_finance::boutonBarre(barre, QStringLiteral("more_vert"), QStringLiteral("Menu"), QStringLiteral("menuMembres"));
    auto* menu = new QMenu(menuBtn);
    QAction* actualiser = menu->addAction(QStringLiteral("Actualiser"));
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    // The returned task is dropped on purpose: a QCoro coroutine starts at the call and runs to
    // its end without anyone holding its handle.
    connect(actualiser, &QAction::triggered, this, [this] { recevoirMembresEpargne(); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    l->addWidget(barre);

    _champRecherche = new QLineEdit(this);
    _champRecherche->setObjectName(QStringLiteral("rechercheMembres"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher par nom, prénom, téléphone..."));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher par nom, prénom, téléphone..."));
    effacementNomme(_champRecherche, QStringLiteral("Effacer la recherche"));
    // The clear button also changes the text, so emptying the field reloads the unfiltered list by
    // this same path.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        _loadMembres();
    });
    auto* zone = new QVBoxLayout;
    zone->setContentsMargins(12, 8, 12, 8);
    zone->addWidget(_champRecherche);

    // Pages are addressed by index: 0 waiting, 1 message, 2 list. `_loadMembres` and `afficher`
    // use these numbers, so the order of the `addWidget` calls must stay in step with them.
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement..."), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    _texteVide = new QLabel(_pile);
    _texteVide->setObjectName(QStringLiteral("texteVide"));
    _texteVide->setAlignment(Qt::AlignCenter);
    _texteVide->setWordWrap(true);
    _pile->addWidget(_texteVide);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeMembres"));
    _liste->setAccessibleName(QStringLiteral("Membres"));
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    _liste->setSpacing(4);
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
        if (auto* nav = navigateurDe(this)) nav->push(new DetailCoopecScreen(i->data(Qt::UserRole).toMap()));
    });
    _pile->addWidget(_liste);
    zone->addWidget(_pile, 1);

    // A row's actions act on the selected member, from the buttons and the list's context menu.
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    // Builds one row action twice, as a button and as an entry of the list's context menu, both
    // running a copy of `f`. The lambda captures the constructor's locals by reference, so it is
    // usable only inside this constructor.
    const auto action = [&](const QString& nom, const QString& libelle, const QString& icone, const QColor& couleur, std::function<void()> f) {
        auto* b = new QPushButton(libelle, this);
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        poserIcone(b, icone, couleur);
        connect(b, &QPushButton::clicked, this, f);
        auto* a = new QAction(libelle, _liste);
        a->setObjectName(nom);
        connect(a, &QAction::triggered, this, f);
        _liste->addAction(a);
        boutons->addWidget(b);
    };
    action(QStringLiteral("ouvrirMembre"), QStringLiteral("Comptes"), QStringLiteral("account_balance_wallet"), QColor(0x00, 0x20, 0x60), [this] {
        const QVariantMap m = ligneChoisie();
        if (auto* nav = navigateurDe(this); nav && !m.isEmpty()) nav->push(new DetailCoopecScreen(m));
    });
    action(QStringLiteral("modifierMembre"), QStringLiteral("Modifier"), QStringLiteral("edit"), QColor(0x19, 0x76, 0xD2), [this] {
        const QVariantMap m = ligneChoisie();
        if (!m.isEmpty()) _showMemberForm(m);
    });
    // The id and the name are taken from the row now and passed by value, so a selection that
    // changes while the question is open cannot redirect the deletion.
    action(QStringLiteral("supprimerMembre"), QStringLiteral("Supprimer"), QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28), [this] {
        const QVariantMap m = ligneChoisie();
        if (!m.isEmpty()) _confirmDelete(m.value(QStringLiteral("id")).toLongLong(), v(m, "nom"));
    });
    zone->addLayout(boutons);
    l->addLayout(zone, 1);
    // Comes last because the coroutine runs at once up to its first real wait and may reach
    // `_loadMembres`, which needs the stacked pages and the list.
    _loadSession();
}

void MembresCoopecScreen::keyPressEvent(QKeyEvent* e)
{
    // F5 stands for pulling the list down.
    if (e->key() == Qt::Key_F5) _loadMembres();
    else QWidget::keyPressEvent(e);
}

// Returns the row of the current item, or an empty map when there is none; the buttons test for
// that and do nothing.
QVariantMap MembresCoopecScreen::ligneChoisie() const
{
    auto* i = _liste->currentItem();
    return i ? i->data(Qt::UserRole).toMap() : QVariantMap();
}

QCoro::Task<> MembresCoopecScreen::_loadSession()
{
    QPointer<MembresCoopecScreen> moi(this);
    _idm = prefs().texte(QStringLiteral("idm"));
    _idsuc = prefs().texte(QStringLiteral("idsuc"));
    co_await bdd().database();
    if (!moi) co_return;
    _loadMembres();
}

// Each call takes the next number and shows the waiting page. Typing "a" then "ab" starts loads 1
// and 2; if load 1 wakes last, it finds `_generation` at 2 and leaves without touching the rows or
// the page.
void MembresCoopecScreen::_loadMembres()
{
    const int generation = ++_generation;
    _pile->setCurrentIndex(0);
    // The lambda captures nothing and takes all it needs by value: coroutine parameters are copied
    // into the coroutine's frame, whereas captures would live in the lambda object, gone once
    // `_loadMembres` returns.
    auto charger = [](QPointer<MembresCoopecScreen> moi, int generation, QString idm, QString idsuc, QString recherche) -> QCoro::Task<> {
        QString erreur;
        Lignes lignes;
        try {
            co_await bdd().database();
            if (!moi) co_return;
            lignes = coopec::membres(idm, idsuc, recherche);
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La liste des membres n'a pas pu être chargée."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
        }
        if (!moi || moi->_generation != generation) co_return;
        // After a failure `lignes` is still empty, so the former rows are dropped along with the
        // error display.
        moi->_lignes = lignes;
        moi->afficher(erreur);
    };
    charger(this, generation, _idm, _idsuc, _recherche);
}

void MembresCoopecScreen::afficher(const QString& erreur)
{
    _liste->clear();
    if (!erreur.isEmpty() || _lignes.isEmpty()) {
        _texteVide->setText(erreur.isEmpty() ? QStringLiteral("Aucun membre trouvé") : erreur);
        _pile->setCurrentIndex(1);
        return;
    }
    for (const auto& m : _lignes) {
        // Empty name parts leave double blanks after the join, which `simplified` reduces: "A",
        // "", "B" gives "A B".
        const QString nom = QStringList{v(m, "nom"), v(m, "postnom"), v(m, "prenom")}.join(QLatin1Char(' ')).simplified();
        auto* item = new QListWidgetItem(nom + QStringLiteral("\nTél: ") + v(m, "telephone") + QStringLiteral("\nCompte: ") + v(m, "tmp") +
                                         QStringLiteral("\nCivilité: ") + v(m, "civilite"));
        item->setData(Qt::UserRole, m);
        _liste->addItem(item);
    }
    // Selecting the first row gives the buttons a target straight after a load; an earlier
    // selection is not kept.
    _liste->setCurrentRow(0);
    _pile->setCurrentIndex(2);
}

// The name is a by-value parameter because the caller passes a temporary that would be gone after
// the wait.
QCoro::Task<> MembresCoopecScreen::_confirmDelete(qint64 id, QString nom)
{
    QPointer<MembresCoopecScreen> moi(this);
    const bool oui = co_await barre_finance::confirmer(this, QStringLiteral("Supprimer"), QStringLiteral("Voulez-vous vraiment supprimer ") + nom + QStringLiteral(" ?"),
                                                   QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    co_await _softDeleteMember(id);
}

QCoro::Task<> MembresCoopecScreen::_softDeleteMember(qint64 id)
{
    try {
        if (!coopec::masquerMembre(id)) co_return;
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le membre n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception&) {
        co_return;
    }
    _loadMembres();
    BarreMessage::afficher(this, QStringLiteral("Membre supprimé"), BarreMessage::vert());
}

void MembresCoopecScreen::_showMemberForm(const QVariantMap& membre)
{
    auto* f = new _MemberFormSheet(this, membre, _idm, _idsuc, [moi = QPointer<MembresCoopecScreen>(this)] {
        if (moi) moi->_loadMembres();
    });
    f->ouvrir();
}

// Downloads the members, then the balances only if the members arrived. A balance failure changes
// just its own message: the final one still reports the members, in green. The count `_occupe`
// spans the whole run and is what `occupe()` reads.
QCoro::Task<> MembresCoopecScreen::recevoirMembresEpargne()
{
    QPointer<MembresCoopecScreen> moi(this);
    ++_occupe;
    QPointer<QDialog> attente = new AttenteSynchro(this, QStringLiteral("Synchronisation des membres en cours..."));
    std::optional<coopec::Bilan> membres;
    QString message;
    try {
        membres = co_await coopec::recevoirMembres();
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("La réception des membres n'a pas abouti."));
    } catch (const std::exception& e) {
        message = texteErreurSynchro(e);
    }
    if (membres) {
        // The screen may have been closed during the first download; the balances are still
        // fetched, under a window without parent.
        QPointer<QDialog> attenteSoldes = new AttenteSynchro(moi ? moi.data() : nullptr, QStringLiteral("Synchronisation des soldes d'épargne en cours..."));
        QString messageSoldes;
        try {
            const coopec::Bilan s = co_await coopec::recevoirSoldes();
            messageSoldes = QStringLiteral("Soldes synchronisés : %1 nouveaux, %2 modifiés, %3 inchangés").arg(s.nouveaux).arg(s.modifies).arg(s.inchanges);
        } catch (const SqliteErreur& e) {
            messageSoldes = messageEchecBase(e, QStringLiteral("La réception des soldes n'a pas abouti."));
        } catch (const std::exception& e) {
            messageSoldes = texteErreurSynchro(e);
        }
        delete attenteSoldes.data();
        if (moi && ecranToujoursAffiche(moi)) BarreMessage::afficher(moi, messageSoldes);
        message = QStringLiteral("Membres synchronisés : %1 nouveaux, %2 modifiés, %3 inchangés").arg(membres->nouveaux).arg(membres->modifies).arg(membres->inchanges);
    }
    // The window is a child of the screen and may already have died with it; the `QPointer` is
    // then null and `delete` on null does nothing.
    delete attente.data();
    if (!moi) co_return;
    --_occupe;
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, message, membres ? BarreMessage::vert() : BarreMessage::rouge());
}

}
