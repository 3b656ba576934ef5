#include "comptes/amorcage_references.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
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

// The categories of the server, each written as sent (the server's copy never goes back up over
// another device's change) over the category of its key, unless that one waits to go up here.
// Values go in as the JSON gives them.
void ecrireCategories(const QJsonArray& elements, AmorcageReferences::Variante variante)
{
    FusionLignes f(bdd().db(), QStringLiteral("categories"));
    const bool connexion = variante == AmorcageReferences::Variante::Connexion;
    for (const QJsonValue& element : elements) {
        const QJsonObject o = element.toObject();
        const QVariant nom = o.value("categorie").toVariant();
        const QVariant idm = o.value("idm").toVariant();
        const QString cle = texteValeur(o.value("iu")).trimmed();
        // The sign-in takes the server's key as its number and its status; the registration keeps
        // the server's number and leaves the status alone.
        QVariantMap copie{{"categorie", nom}, {"etat", QStringLiteral("ok")}};
        if (connexion)
            copie.insert({{"id_enligne", o.value("iu").toVariant()}, {"status", o.value("status").toVariant()}});
        else
            copie.insert("id_enligne", texteValeur(o.value("id")));
        std::optional<FusionLignes::Trouvee> ici;
        if (!cleImportAbsente(cle)) ici = f.chercher({{"iu", cle}, {"idm", texteValeur(idm)}});
        if (!ici) {
            // A category an earlier program left without a key is known by its name alone: it
            // takes the server's key, which its next change goes up under. Without a key on
            // either side there is no other way to tell it.
            const Lignes sansCle = bdd().rawQuery("SELECT id, etat FROM categories WHERE categorie = ? AND idm = ? AND COALESCE(iu, '') IN ('', 'no', '0', 'null') "
                                                  "ORDER BY id LIMIT 1",
                                                  {nom, idm});
            if (!sansCle.isEmpty()) {
                ici = FusionLignes::Trouvee{sansCle.first().value("id").toLongLong(), sansCle.first().value("etat").toString() == QLatin1String("no")};
                f.prendreCle(ici->id, cle);
            }
        }
        if (!ici) {
            copie.insert({{"idm", idm}, {"iu", cle}});
            f.inserer(f.valeurs(copie, {}, {}));
        } else if (!ici->enAttente) {
            // A category renamed, deleted or changed here and not sent yet keeps its values.
            f.mettreAJour(ici->id, copie);
        }
    }
}

// The cash-desk labels: each only added when the merchant's branch lacks it (both variants alike).
void ecrireLibelles(const QJsonArray& elements, AmorcageReferences::Variante)
{
    for (const QJsonValue& element : elements) {
        const QJsonObject o = element.toObject();
        const QVariant libelle = o.value("libelle").toVariant();
        const QVariant idm = o.value("idm").toVariant();
        const QVariant idSuc = o.value("id_suc").toVariant();
        if (!bdd().rawQuery("SELECT 1 FROM libelle_caisse WHERE libelle = ? AND idm = ? AND id_suc = ? LIMIT 1", {libelle, idm, idSuc}).isEmpty())
            continue;
        bdd().insertRecu("libelle_caisse",
                         {{"libelle", libelle}, {"idm", idm}, {"id_suc", idSuc}, {"status", o.value("status").toVariant()}, {"iu", o.value("iu").toVariant()}},
                         Conflit::Remplacer);
    }
}

// The categories or cash-desk labels of the server written into their table.
using Ecriture = void (*)(const QJsonArray& elements, AmorcageReferences::Variante variante);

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
                ecrire(liste.toArray(), variante);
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
                        &ecrireCategories, variante);
}

QCoro::Task<> AmorcageReferences::synchroniserCategoriesLibelles(QWidget* ecran, Chargement chargement)
{
    return synchroniser(ecran, chargement, QStringLiteral("/zolt/mob/recuperer_categories100.php"), true, QStringLiteral("libelles"),
                        &ecrireLibelles, Variante::Connexion);
}
}
