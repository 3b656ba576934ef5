#include "comptes/amorcage_references.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/texte_valeur.h"
#include "components/navigateur.h"
#include <QJsonArray>

namespace zolt {
namespace {
void snack(const QPointer<QWidget>& ecran, const QString& texte)
{
    if (ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, BarreMessage::neutre(), 4000);
}

void toast(const QPointer<QWidget>& ecran, const QString& texte)
{
    QWidget* ou = ecran ? ecran.data() : static_cast<QWidget*>(Navigateur::racine());
    BarreMessage::afficher(ou, texte, BarreMessage::neutre(), 2000);
}

void charger(AmorcageReferences::Chargement c, const QPointer<QWidget>& ecran, bool v)
{
    if (c && ecran) c(ecran, v);
}

QString erreurReponse(const ReponseApi& r) { return r.ok ? r.erreurJson : r.erreur; }

// One category of the server: updated when the merchant has it by that name, else added, each
// written as sent (the server's copy never goes back up over another device's change). Values go
// in as the JSON gives them.
void ecrireCategorie(const QJsonObject& o, AmorcageReferences::Variante variante)
{
    const QVariant nom = o.value("categorie").toVariant();
    const QVariant idm = o.value("idm").toVariant();
    const bool existe = !bdd().rawQuery("SELECT 1 FROM categories WHERE categorie = ? AND idm = ? LIMIT 1", {nom, idm}).isEmpty();
    const QString ou = QStringLiteral("categorie = ? AND idm = ?");
    // The category keeps the server's key, which its next change goes up under: one made here
    // already has its own.
    const QString cle = texteValeur(o.value("iu"));
    const auto donnerCle = [&] {
        if (!cle.isEmpty()) bdd().updateRecu("categories", {{"iu", cle}}, ou + QStringLiteral(" AND COALESCE(iu, '') = ''"), {nom, idm});
    };
    if (variante == AmorcageReferences::Variante::Connexion) {
        const QVariant iu = o.value("iu").toVariant();
        const QVariant status = o.value("status").toVariant();
        if (existe) {
            bdd().updateRecu("categories", {{"id_enligne", iu}, {"status", status}}, ou, {nom, idm});
            donnerCle();
        } else {
            bdd().insertRecu("categories", {{"categorie", nom}, {"id_enligne", iu}, {"idm", idm}, {"status", status}, {"iu", cle}}, Conflit::Remplacer);
        }
        return;
    }
    // The registration keeps the server's number and leaves the status alone.
    const QString idServeur = texteValeur(o.value("id"));
    if (existe) {
        bdd().updateRecu("categories", {{"id_enligne", idServeur}}, ou, {nom, idm});
        donnerCle();
    } else {
        bdd().insertRecu("categories", {{"categorie", nom}, {"id_enligne", idServeur}, {"idm", idm}, {"iu", cle}}, Conflit::Remplacer);
    }
}

// One cash-desk label: only added when the merchant's branch lacks it (both variants alike).
void ecrireLibelle(const QJsonObject& o, AmorcageReferences::Variante)
{
    const QVariant libelle = o.value("libelle").toVariant();
    const QVariant idm = o.value("idm").toVariant();
    const QVariant idSuc = o.value("id_suc").toVariant();
    if (!bdd().rawQuery("SELECT 1 FROM libelle_caisse WHERE libelle = ? AND idm = ? AND id_suc = ? LIMIT 1", {libelle, idm, idSuc}).isEmpty())
        return;
    bdd().insert("libelle_caisse",
                 {{"libelle", libelle}, {"idm", idm}, {"id_suc", idSuc}, {"status", o.value("status").toVariant()}, {"iu", o.value("iu").toVariant()}},
                 Conflit::Remplacer);
}

// One category or cash-desk label of the server written into its table.
using Ecriture = void (*)(const QJsonObject& element, AmorcageReferences::Variante variante);

// Asks the script for the merchant's list (and the branch's, with `avecSuccursale`) and writes
// every element of the answer's `cleListe` array.
QCoro::Task<> synchroniser(QWidget* ecranAppelant, AmorcageReferences::Chargement chargement, QString script, bool avecSuccursale,
                           QString cleListe, Ecriture ecrire, AmorcageReferences::Variante variante)
{
    const QPointer<QWidget> ecran(ecranAppelant);
    charger(chargement, ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm"));
        const QString idsuc = avecSuccursale ? prefs().texte(QStringLiteral("idsuc")) : QString();
        if (idm.isEmpty()) {
            toast(ecran, QStringLiteral("Erreur : ID utilisateur manquant !"));
            charger(chargement, ecran, false);
            co_return;
        }
        co_await bdd().init();
        ChampsFormulaire champs = {{QStringLiteral("idm"), idm}};
        if (avecSuccursale) champs.append({QStringLiteral("idsuc"), idsuc});
        const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(10));
        if (r.ok && r.statutHttp != 200) {
            snack(ecran, QStringLiteral("Erreur serveur"));
        } else {
            if (!r.jsonValide) throw std::runtime_error(erreurReponse(r).toStdString());
            const QJsonValue liste = r.json.value(cleListe);
            if (r.status() == QLatin1String("success") && liste.isArray()) {
                for (const QJsonValue& element : liste.toArray()) ecrire(element.toObject(), variante);
                snack(ecran, QStringLiteral("Synchronisation terminée avec succès !"));
            } else {
                snack(ecran, QStringLiteral("Aucune donnée à synchroniser."));
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what()));
    }
    charger(chargement, ecran, false);
}
}

QCoro::Task<> AmorcageReferences::synchroniserCategories(QWidget* ecran, Chargement chargement, Variante variante)
{
    return synchroniser(ecran, chargement, QStringLiteral("/zolt/mob/recuperer_categories.php"), false, QStringLiteral("categories"),
                        &ecrireCategorie, variante);
}

QCoro::Task<> AmorcageReferences::synchroniserCategoriesLibelles(QWidget* ecran, Chargement chargement)
{
    return synchroniser(ecran, chargement, QStringLiteral("/zolt/mob/recuperer_categories100.php"), true, QStringLiteral("libelles"),
                        &ecrireLibelle, Variante::Connexion);
}
}
