/*
 * Lists expense categories and, for a user whose role is Admin, lets them be added and deleted
 * through CategoriesDepensesService. The constructor builds the widgets, draws once and queues
 * _charger; a successful add or delete calls _charger again, so the list is read afresh rather
 * than edited in place. _afficher redraws from _categories, _admin and _chargement. Each coroutine
 * holds a QPointer to the screen and tests it after waiting, since the screen can be destroyed
 * meanwhile.
 */
#include "depenses/categories_depenses_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "depenses/categories_depenses_service.h"
#include "depenses/formulaire_depense.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

CategoriesDepensesScreen::CategoriesDepensesScreen(QWidget* parent)
    : EcranModule(QStringLiteral("CategoriesDepensesScreen"), QStringLiteral("Catégories de dépenses"), parent)
{
    auto* actualiser = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { _charger(); });
    ajouterAction(actualiser);
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    delete c->takeAt(0);

    _saisie = new QWidget(this);
    auto* ls = new QHBoxLayout(_saisie);
    ls->setContentsMargins(0, 0, 0, 0);
    auto* lib = new QLabel(QStringLiteral("Nouvelle catégorie"), _saisie);
    _champ = new QLineEdit(_saisie);
    _champ->setObjectName(QStringLiteral("nouvelleCategorie"));
    _champ->setAccessibleName(QStringLiteral("Nouvelle catégorie"));
    _champ->setPlaceholderText(QStringLiteral("Ex. : Frais de transport"));
    lib->setBuddy(_champ);
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter"), _saisie);
    ajouter->setObjectName(QStringLiteral("Ajouter"));
    poserIcone(ajouter, QStringLiteral("add"));
    ls->addWidget(lib);
    ls->addWidget(_champ, 1);
    ls->addWidget(ajouter);
    // The button and the Return key both drop the returned task: a QCoro task starts at once and
    // runs on without its handle.
    connect(ajouter, &QPushButton::clicked, this, [this] { _ajouter(); });
    connect(_champ, &QLineEdit::returnPressed, this, [this] { _ajouter(); });
    c->addWidget(_saisie);
    _note = new QLabel(QStringLiteral("Seul un Administrateur peut ajouter ou supprimer une catégorie."), this);
    _note->setObjectName(QStringLiteral("noteAdmin"));
    _note->setStyleSheet(QStringLiteral("font-style:italic;"));
    c->addWidget(_note);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compte"));
    c->addWidget(_compte);
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    c->addWidget(trait);

    // The order of the three addWidget calls on this stack fixes the indexes used by _afficher: 0
    // for the wait, 1 for the empty text, 2 for the list.
    _pile = new QStackedWidget(this);
    auto* attente = new QProgressBar(_pile);
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setAccessibleName(QStringLiteral("Chargement"));
    _pile->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucune catégorie."), _pile);
    vide->setObjectName(QStringLiteral("texteVide"));
    vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(vide);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeCategories"));
    _liste->setAccessibleName(QStringLiteral("Catégories de dépenses"));
    separerCategories(_liste);
    _pile->addWidget(_liste);
    c->addWidget(_pile, 1);
    _supprimerBtn = new QPushButton(QStringLiteral("Supprimer"), this);
    _supprimerBtn->setObjectName(QStringLiteral("Supprimer"));
    _supprimerBtn->setStyleSheet(QStringLiteral("QPushButton{color:#c62828;}"));
    poserIcone(_supprimerBtn, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    c->addWidget(_supprimerBtn, 0, Qt::AlignRight);
    connect(_supprimerBtn, &QPushButton::clicked, this, [this] {
        if (auto* it = _liste->currentItem()) _supprimer(it->data(Qt::UserRole).toString(), it->data(Qt::UserRole + 1).toString());
    });
    // The item is null when nothing is current. An empty iu marks a default kept in memory, with
    // no stored row to delete, so the button stays off for it.
    connect(_liste, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* it) {
        _supprimerBtn->setEnabled(_admin && it && !it->data(Qt::UserRole).toString().isEmpty());
    });
    // Read before the first _afficher, which shows or hides the input row, the note and the delete
    // button by it.
    _admin = prefs().texte(QStringLiteral("role")) == QLatin1String("Admin");
    _afficher();
    QTimer::singleShot(0, this, [this] { _charger(); });
}

void CategoriesDepensesScreen::_afficher()
{
    _saisie->setVisible(_admin);
    _note->setVisible(!_admin);
    _supprimerBtn->setVisible(_admin);
    // The list is about to be emptied, so no category stays current; selecting one turns the
    // button on again through currentItemChanged.
    _supprimerBtn->setEnabled(false);
    _compte->setText(QString::number(_categories.size()) + QStringLiteral(" catégorie(s)"));
    _liste->clear();
    for (const auto& c : _categories) {
        const QString nom = texteOuVide(c.value(QStringLiteral("libelle"))), type = texteOuVide(c.value(QStringLiteral("type_defaut")));
        // The item's text can carry a second line with the type, so the plain name is kept apart
        // under UserRole + 1 for the confirmation: Loyer with type Charge shows as two lines but
        // is asked about as Loyer.
        auto* it = new QListWidgetItem(type.isEmpty() ? nom : nom + QLatin1Char('\n') + type, _liste);
        it->setData(Qt::UserRole, texteOuVide(c.value(QStringLiteral("iu"))));
        it->setData(Qt::UserRole + 1, nom);
        // Announced with its default type, as it shows it.
        it->setData(Qt::AccessibleTextRole, type.isEmpty() ? nom : nom + QStringLiteral(", ") + type);
    }
    _pile->setCurrentIndex(_chargement ? 0 : _categories.isEmpty() ? 1 : 2);
}

// _categories keeps its old content until the new list is in, so the count stays while the
// progress page covers the list. Role and list are then published together, with no wait between
// them.
QCoro::Task<> CategoriesDepensesScreen::_charger()
{
    QPointer<CategoriesDepensesScreen> moi(this);
    _chargement = true;
    _afficher();
    CategoriesDepensesService service(bdd());
    // Read again at each load, so a changed role takes effect without rebuilding the screen.
    const bool admin = prefs().texte(QStringLiteral("role")) == QLatin1String("Admin");
    const QList<QVariantMap> cats = co_await service.getCategories();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _admin = admin;
    _categories = cats;
    _chargement = false;
    _afficher();
}

QCoro::Task<> CategoriesDepensesScreen::_ajouter()
{
    QPointer<CategoriesDepensesScreen> moi(this);
    const QString nom = _champ->text().trimmed();
    if (nom.isEmpty()) co_return;
    CategoriesDepensesService service(bdd());
    bool ajoute = false;
    // Handlers are tried in order: a database failure gets its text from messageEchecBase, while
    // other exceptions, such as an HTTP status the service rejects, show their own. In both cases
    // the field keeps the typed name for another try.
    try {
        ajoute = co_await service.ajouter(nom);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La catégorie n'a pas été ajoutée.")), BarreMessage::rouge(), 4000);
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QString::fromUtf8(e.what()), BarreMessage::rouge(), 4000);
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (!ajoute) {
        BarreMessage::afficher(this, QStringLiteral("Cette catégorie existe déjà."), BarreMessage::neutre(), 4000);
        co_return;
    }
    _champ->clear();
    co_await _charger();
}

// iu and libelle are copies: the list can be rebuilt while the dialog is open, which deletes the
// item they were read from.
QCoro::Task<> CategoriesDepensesScreen::_supprimer(QString iu, QString libelle)
{
    QPointer<CategoriesDepensesScreen> moi(this);
    const bool oui = co_await confirmerDepense(this, QStringLiteral("dialogueSupprimerCategorie"), QStringLiteral("Supprimer"),
                                               QStringLiteral("Supprimer la catégorie « ") + libelle + QStringLiteral(" » ?"), QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    try {
        CategoriesDepensesService service(bdd());
        co_await service.supprimer(iu);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La catégorie n'a pas été supprimée.")), BarreMessage::rouge(), 4000);
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QString::fromUtf8(e.what()), BarreMessage::rouge(), 4000);
        co_return;
    }
    // The deleted category leaves the screen through this reload; nothing is removed from
    // _categories directly.
    if (moi) co_await _charger();
}
}
