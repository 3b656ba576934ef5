#include "tresorerie/soldecaisse.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "inventaire/carte_inventaire.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tresorerie/caisse_store.h"
#include "tresorerie/dialogues_tresorerie.h"
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The card of one balance: the amount as stored, ungrouped, with its currency; the day at the
// right; the cashier and the voucher number under it.
carte::Contenu carteSolde(const QVariantMap& l)
{
    carte::Contenu c;
    const QVariant m = l.value(QStringLiteral("montant"));
    const bool reel = m.typeId() == QMetaType::Double || m.typeId() == QMetaType::LongLong || m.typeId() == QMetaType::Int;
    c.titre = (reel ? nombres::reelCourt(m.toDouble()) : texteOuVide(m)) + QLatin1Char(' ') + texteOuVide(l.value(QStringLiteral("devise")));
    c.lignes << QStringLiteral("Caissier: ") + texteOuVide(l.value(QStringLiteral("caisse")))
             << QStringLiteral("N° Bon: ") + texteOuVide(l.value(QStringLiteral("iu")));
    c.droite << texteOuVide(l.value(QStringLiteral("date_operation")));
    c.couleurDroite = QColor(0x75, 0x75, 0x75);
    c.grasDroite = {};
    c.icone = QStringLiteral("account_balance");
    c.couleurIcone = QColor(0x15, 0x65, 0xc0);
    return c;
}
}

SoldeCaisseScreen::SoldeCaisseScreen(QWidget* parent)
    : EcranModule(QStringLiteral("SoldeCaisseScreen"), QStringLiteral("Historique des Soldes Caisse"), parent)
{
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    delete c->takeAt(0);
    _modele = new QStandardItemModel(this);
    _pages = std::make_shared<carte::Pages>(carte::pages(_modele, QStringLiteral("listeSoldes"), QStringLiteral("Soldes caisse"),
                                                         QStringLiteral("account_balance"), QStringLiteral("Aucun enregistrement trouvé"), this));
    c->addWidget(_pages->pile, 1);
    auto* rang = new QHBoxLayout;
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    supprimer->setStyleSheet(QStringLiteral("color:#c62828;"));
    poserIcone(supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    rang->addStretch(1);
    rang->addWidget(supprimer);
    c->addLayout(rang);
    QListView* vue = _pages->liste;
    const auto maj = [supprimer, vue] { supprimer->setEnabled(vue->currentIndex().isValid()); };
    connect(vue->selectionModel(), &QItemSelectionModel::currentChanged, this, maj);
    connect(_modele, &QStandardItemModel::modelReset, this, maj);
    connect(supprimer, &QPushButton::clicked, this, [this, vue] {
        const QModelIndex i = vue->currentIndex();
        if (i.isValid()) _confirmDelete(i.data(carte::Donnees).toMap().value(QStringLiteral("id")));
    });
    maj();
    _pages->montrerChargement();
    _idm = prefs().texte(QStringLiteral("idm"));
    _idsuc = prefs().texte(QStringLiteral("idsuc"));
    QTimer::singleShot(0, this, [this] { _fetchSoldes(); });
}

QCoro::Task<> SoldeCaisseScreen::_fetchSoldes()
{
    QPointer<SoldeCaisseScreen> moi(this);
    _chargement = true;
    _pages->montrerChargement();
    co_await bdd().database();
    if (!moi) co_return;
    _soldes = tresorerie::soldesDeLaSuccursale(_idm, _idsuc);
    _modele->clear();
    for (const auto& l : _soldes) _modele->appendRow(carte::item(carteSolde(l), l));
    _chargement = false;
    _pages->montrer(_soldes.isEmpty());
}

QCoro::Task<> SoldeCaisseScreen::_confirmDelete(QVariant id)
{
    QPointer<SoldeCaisseScreen> moi(this);
    const bool oui = co_await tresorerie::confirmer(this, QStringLiteral("dialogueConfirmation"), QStringLiteral("Confirmation"),
                                                    QStringLiteral("Voulez-vous vraiment supprimer cet enregistrement?"), QStringLiteral("Confirmer"));
    if (!moi || !oui) co_return;
    tresorerie::supprimerSolde(id);
    BarreMessage::afficher(this, QStringLiteral("Enregistrement supprimé"), BarreMessage::vert(), 4000);
    co_await _fetchSoldes();
}
}
