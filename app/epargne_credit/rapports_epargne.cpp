#include "epargne_credit/rapports_epargne.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "epargne_credit/operations_screen_state.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace zolt {

namespace {
const QString scriptRapports = QStringLiteral("/zolt/mob/api_epargne_credit_mobile.php");

QString preference(const char* cle, const QString& repli = {}) { return prefs().texte(QString::fromLatin1(cle), repli); }


QComboBox* filtre(QWidget* parent, const QString& nom, const QString& libelle, QFormLayout* f)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    f->addRow(libelle, c);
    return c;
}
}

QCoro::Task<QVariantMap> apiEpargnePost(QList<QPair<QString, QString>> champs, int delaiSecondes)
{
    const ReponseApi r = co_await ApiHttp::instance().post(scriptRapports, champs, std::chrono::seconds(delaiSecondes));
    if (!r.ok) throw ErreurEpargne(r.erreur);
    if (!r.jsonValide) throw ErreurEpargne(QStringLiteral("Réponse invalide"));
    if (r.status() != QLatin1String("success")) throw ErreurEpargne(r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message());
    co_return r.json.toVariantMap();
}

void retourAccueilEpargne(QWidget* ecran)
{
    if (auto* retour = ecran->findChild<QToolButton*>(QStringLiteral("retour"))) {
        retour->disconnect();
        QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] {
            if (auto* nav = navigateurDe(ecran)) nav->replaceScreen(ecran, creerEcran(QStringLiteral("DashboardPage")));
        });
    }
}

double _apiNum(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = (v.isNull() || !v.isValid() ? QStringLiteral("0") : v.toString()).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

RecouvrementMembresScreen::RecouvrementMembresScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RecouvrementMembresScreen"), QStringLiteral("Situation des membres"), parent)
{
    auto* zone = new QWidget(this);
    zone->setMaximumWidth(760);
    auto* f = new QFormLayout(zone);
    _devise = filtre(zone, QStringLiteral("filtreDevise"), QStringLiteral("Devise"), f);
    _produit = filtre(zone, QStringLiteral("filtreProduit"), QStringLiteral("Produit"), f);
    corps()->addWidget(zone, 0, Qt::AlignHCenter);
    corps()->addStretch(1);
    retourAccueilEpargne(this);
    // Both lists load side by side when the screen opens.
    _loadDevises();
    _loadProduits();
}

QCoro::Task<> RecouvrementMembresScreen::_loadDevises()
{
    QPointer<RecouvrementMembresScreen> moi(this);
    const QString idm = preference("idm"), suc = preference("idsuc");
    secteur = preference("secteur");
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    try {
        QStringList l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_devises"), "idm", idm, "id_suc", suc), 30);
            for (const auto& d : OperationsScreenState::_apiListe(r.value(QStringLiteral("data")))) {
                const QString t = texteOuVide(d.value(QStringLiteral("devise")));
                if (!t.isEmpty()) l << t;
            }
        } else {
            for (const auto& d : DatabaseService::instance().rawQuery(
                     QStringLiteral("SELECT DISTINCT devise FROM operations WHERE idm = ? AND id_suc = ? AND status <> '1'"), {idm, suc}))
                l << texteOuVide(d.value(QStringLiteral("devise")));
        }
        if (moi) devises = l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement devises: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    ++_finis;
    afficher();
}

QCoro::Task<> RecouvrementMembresScreen::_loadProduits()
{
    QPointer<RecouvrementMembresScreen> moi(this);
    const QString idm = preference("idm"), suc = preference("idsuc");
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    try {
        Lignes e, c;
        if (enLigne) {
            const QVariantMap re = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "type", QStringLiteral("epargne"), "idm", idm, "id_suc", suc), 30);
            e = OperationsScreenState::_apiListe(re.value(QStringLiteral("data")));
            const QVariantMap rc = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_produits"), "type", QStringLiteral("credit"), "idm", idm, "id_suc", suc), 30);
            c = OperationsScreenState::_apiListe(rc.value(QStringLiteral("data")));
        } else {
            auto& db = DatabaseService::instance();
            const QString sql = QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY produit ASC");
            e = db.rawQuery(sql.arg(QStringLiteral("produit_epargne")), {idm, suc});
            c = db.rawQuery(sql.arg(QStringLiteral("produit_credit")), {idm, suc});
        }
        if (moi) {
            produitsEpargne = e;
            produitsCredit = c;
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement produits: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    ++_finis;
    afficher();
}

void RecouvrementMembresScreen::afficher()
{
    _devise->clear();
    _devise->addItems(devises);
    _produit->clear();
    for (const auto& p : produitsEpargne + produitsCredit) _produit->addItem(texteOuVide(p.value(QStringLiteral("produit"))), p.value(QStringLiteral("iu")));
}

RapportCaisseScreenFinances::RapportCaisseScreenFinances(QWidget* parent)
    : EcranModule(QStringLiteral("RapportCaisseScreenFinances"), QStringLiteral("Rapport de caisse"), parent)
{
    auto* zone = new QWidget(this);
    zone->setMaximumWidth(760);
    auto* f = new QFormLayout(zone);
    _utilisateur = filtre(zone, QStringLiteral("filtreUtilisateur"), QStringLiteral("Utilisateur"), f);
    _mode = filtre(zone, QStringLiteral("filtreModePaiement"), QStringLiteral("Mode de paiement"), f);
    corps()->addWidget(zone, 0, Qt::AlignHCenter);
    corps()->addStretch(1);
    retourAccueilEpargne(this);
    _init();
}

QCoro::Task<> RapportCaisseScreenFinances::_init()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    enLigne = preference("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    co_await _loadUsers();
    if (!moi) co_return;
    co_await _loadPaymentModes();
    if (!moi) co_return;
    _fini = true;
}

QCoro::Task<> RapportCaisseScreenFinances::_loadUsers()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    const QString idm = preference("idm");
    if (idm.isEmpty()) {
        journal(QStringLiteral("Identifiant marchand absent des préférences : aucun utilisateur à charger"));
        co_return;
    }
    try {
        Lignes l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_users"), "idm", idm), 30);
            l = OperationsScreenState::_apiListe(r.value(QStringLiteral("data")));
        } else {
            l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT id, nom, email FROM login WHERE idm = ?"), {idm});
        }
        if (!moi) co_return;
        utilisateurs = Lignes{QVariantMap{{"id", 0}, {"nom", "Tous"}, {"prenom", ""}, {"username", "tous"}}} + l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement des utilisateurs: ") + QString::fromUtf8(e.what()));
    }
    if (moi) afficher();
}

QCoro::Task<> RapportCaisseScreenFinances::_loadPaymentModes()
{
    QPointer<RapportCaisseScreenFinances> moi(this);
    const QString idm = preference("idm");
    secteur = preference("secteur");
    try {
        Lignes l;
        if (enLigne) {
            const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_comptes_tresorerie"), "idm", idm), 30);
            l = OperationsScreenState::_apiListe(r.value(QStringLiteral("data")));
        } else {
            l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = ?"), {idm, QStringLiteral("0")});
        }
        QStringList m{QStringLiteral("Tous")};
        for (const auto& r : l) m << texteOuVide(r.value(QStringLiteral("compte")));
        if (moi) modesPaiement = m;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
        if (moi) modesPaiement = {QStringLiteral("Tous"), QStringLiteral("Cash")};
    }
    if (moi) afficher();
}

void RapportCaisseScreenFinances::afficher()
{
    _utilisateur->clear();
    for (const auto& u : utilisateurs) _utilisateur->addItem(texteOuVide(u.value(QStringLiteral("nom"))), u.value(QStringLiteral("email")));
    _mode->clear();
    _mode->addItems(modesPaiement);
    _mode->setCurrentText(QStringLiteral("Tous"));
}
}
