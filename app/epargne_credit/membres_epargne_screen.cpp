#include "epargne_credit/membres_epargne_screen.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString nomComplet(const QVariantMap& m)
{
    QStringList parties;
    for (const char* c : {"nom", "postnom", "prenom"}) parties << texteOuVide(m.value(QString::fromLatin1(c)));
    return parties.join(QLatin1Char(' '));
}
}

MembresEpargneScreen::MembresEpargneScreen(QWidget* parent) : EcranModule(QStringLiteral("MembresEpargneScreen"), QStringLiteral("Membres"), parent)
{
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheMembres"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un membre..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un membre"));
    _recherche->addAction(icone(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeMembres"));
    _liste->setAccessibleName(QStringLiteral("Membres"));
    auto* colonne = new QWidget(this);
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(12, 12, 12, 12);
    v->addWidget(_recherche);
    v->addWidget(_liste, 1);
    corps()->addWidget(new ListeResponsive(colonne, this), 1);
    connect(_recherche, &QLineEdit::textChanged, this, &MembresEpargneScreen::afficher);
    connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _buildMemberCard(item->data(Qt::UserRole).toMap()); });
    charger();
}

void MembresEpargneScreen::charger()
{
    auto& db = DatabaseService::instance();
    _secteur = prefs().texte(QStringLiteral("secteur"));
    if (!db.estOuverte()) return;
    try {
        const QString idm = prefs().texte(QStringLiteral("idm"));
        _membres = db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND status = '0' ORDER BY nom, postnom, prenom"), {idm});
        _succursales = db.rawQuery(QStringLiteral("SELECT id_suc, nom_succursal FROM succursal WHERE idm = ?"), {idm});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement membres: ") + QString::fromUtf8(e.what()));
    }
    afficher();
}

void MembresEpargneScreen::afficher()
{
    const QString t = _recherche->text().trimmed().toLower();
    _liste->clear();
    for (const auto& m : _membres) {
        const QString nom = nomComplet(m).simplified();
        const QString tel = texteOuVide(m.value(QStringLiteral("telephone")));
        if (!t.isEmpty() && !nom.toLower().contains(t) && !tel.contains(t)) continue;
        auto* item = new QListWidgetItem(nom + QLatin1Char('\n') + tel + QStringLiteral(" · ") + texteOuVide(m.value(QStringLiteral("type_membre"))), _liste);
        item->setData(Qt::UserRole, m);
        poserIcone(item, QStringLiteral("person"));
    }
}

QVariantMap MembresEpargneScreen::argumentsOperations(const QVariantMap& m) const
{
    const QString suc = texteOuVide(m.value(QStringLiteral("id_suc")));
    QString nomSuc;
    for (const auto& s : _succursales)
        if (texteOuVide(s.value(QStringLiteral("id_suc"))) == suc) nomSuc = texteOuVide(s.value(QStringLiteral("nom_succursal")));
    return {{"membreIu", texteOuVide(m.value(QStringLiteral("iu")))},
            {"membreTelephone", texteOuVide(m.value(QStringLiteral("telephone")))},
            {"membreNomComplet", nomComplet(m)},
            {"membreType", texteOuVide(m.value(QStringLiteral("type_membre")))},
            {"secteurCompte", _secteur},
            {"membreIdSuc", suc},
            {"membreSuccursale", nomSuc}};
}

void MembresEpargneScreen::_buildMemberCard(const QVariantMap& membre)
{
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("OperationsScreen"), argumentsOperations(membre)));
}
}
