/*
 * Copies a merchant's categories and cash labels from the server into the local database. Both
 * coroutines follow one path: signal loading, check the merchant id, open the database, post the
 * request, write the items received, then signal the end. The calling screen may disappear during
 * a wait, so it is held by a guarded pointer that the message and loading helpers test. Failures
 * raised as exceptions are only logged, and the loading signal is still switched off.
 */
#include "services/amorcage_references.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/texte_valeur.h"
#include "navigateur.h"
#include <QJsonArray>

namespace zolt {
namespace {
// Dropped silently when the screen is no longer displayed, so a late result doesn't appear over
// another screen.
void snack(const QPointer<QWidget>& ecran, const QString& texte)
{
    if (ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, BarreMessage::neutre(), 4000);
}

// Unlike snack(), this falls back on the navigator when the screen is gone, so the message still
// has somewhere to appear.
void toast(const QPointer<QWidget>& ecran, const QString& texte)
{
    QWidget* ou = ecran ? ecran.data() : static_cast<QWidget*>(PushService::navigateur());
    BarreMessage::afficher(ou, texte, BarreMessage::neutre(), 2000);
}

// The callback receives the screen, so it is called only while that screen exists. An empty
// callback is accepted and means the caller doesn't follow the loading.
void charger(AmorcageReferences::Chargement c, const QPointer<QWidget>& ecran, bool v)
{
    if (c && ecran) c(ecran, v);
}

// Gives the reason a reply can't be used. A failed request has its own text; otherwise the body is
// parsed again just to obtain the parser's message, and the object is thrown away.
QString erreurReponse(const ReponseApi& r)
{
    if (!r.ok) return r.erreur;
    QJsonObject ignore;
    QString e;
    ApiHttp::lireJson(r.corps, ignore, &e);
    return e;
}
}

// Matches each category by name and merchant, then updates or inserts it. variante decides which
// server field goes into id_enligne and whether the status is written.
QCoro::Task<> AmorcageReferences::synchroniserCategories(QWidget* ecranAppelant, Chargement chargement, Variante variante)
{
    // After the first wait only this guarded pointer may be used, never the raw parameter, which
    // could point to a destroyed widget.
    const QPointer<QWidget> ecran(ecranAppelant);
    charger(chargement, ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm"));
        if (idm.isEmpty()) {
            toast(ecran, QStringLiteral("Erreur : ID utilisateur manquant !"));
            // This early exit skips the common ending, so it has to switch the loading off itself.
            charger(chargement, ecran, false);
            co_return;
        }
        co_await bdd().init();
        const ChampsFormulaire champs = {{QStringLiteral("idm"), idm}};
        const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/recuperer_categories.php"), champs, std::chrono::seconds(10));
        // Three outcomes are told apart: an answer with a status other than 200 gets a message
        // here, a failed request or unreadable body is thrown to the log below, and the rest is
        // examined for its list.
        if (r.ok && r.statutHttp != 200) {
            snack(ecran, QStringLiteral("Erreur serveur"));
        } else {
            if (!r.jsonValide) throw std::runtime_error(erreurReponse(r).toStdString());
            const QJsonValue liste = r.json.value(QStringLiteral("categories"));
            // An empty list with "success" still counts as a finished synchronisation; the other
            // message is for a different status or a missing list.
            if (r.status() == QLatin1String("success") && liste.isArray()) {
                for (const QJsonValue& element : liste.toArray()) {
                    const QJsonObject o = element.toObject();
                    const QVariant nom = o.value(QStringLiteral("categorie")).toVariant();
                    // The merchant comes from the item itself, not from the preferences, and
                    // serves both for the search and for the write.
                    const QVariant idmItem = o.value(QStringLiteral("idm")).toVariant();
                    const bool existe = !bdd().rawQuery(QStringLiteral("SELECT 1 FROM categories WHERE categorie = ? AND idm = ? LIMIT 1"),
                                                        {nom, idmItem}).isEmpty();
                    // At connection id_enligne receives the item's iu and the status is copied
                    // too. In the other variant it receives the server's id as text, and an
                    // existing row keeps its status.
                    if (variante == Variante::Connexion) {
                        const QVariant iu = o.value(QStringLiteral("iu")).toVariant();
                        const QVariant status = o.value(QStringLiteral("status")).toVariant();
                        if (existe)
                            bdd().update(QStringLiteral("categories"), {{QStringLiteral("id_enligne"), iu}, {QStringLiteral("status"), status}},
                                         QStringLiteral("categorie = ? AND idm = ?"), {nom, idmItem});
                        else
                            bdd().insert(QStringLiteral("categories"), {{QStringLiteral("categorie"), nom}, {QStringLiteral("id_enligne"), iu}, {QStringLiteral("idm"), idmItem}, {QStringLiteral("status"), status}},
                                         Conflit::Remplacer);
                    } else {
                        const QString idServeur = texteValeur(o.value(QStringLiteral("id")));
                        if (existe)
                            bdd().update(QStringLiteral("categories"), {{QStringLiteral("id_enligne"), idServeur}}, QStringLiteral("categorie = ? AND idm = ?"),
                                         {nom, idmItem});
                        else
                            bdd().insert(QStringLiteral("categories"), {{QStringLiteral("categorie"), nom}, {QStringLiteral("id_enligne"), idServeur}, {QStringLiteral("idm"), idmItem}},
                                         Conflit::Remplacer);
                    }
                }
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

// Same course as the categories, but labels belong to a branch as well, so idsuc is sent and a
// label is matched on name, merchant and branch.
QCoro::Task<> AmorcageReferences::synchroniserCategoriesLibelles(QWidget* ecranAppelant, Chargement chargement)
{
    const QPointer<QWidget> ecran(ecranAppelant);
    charger(chargement, ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm"));
        const QString idsuc = prefs().texte(QStringLiteral("idsuc"));
        if (idm.isEmpty()) {
            toast(ecran, QStringLiteral("Erreur : ID utilisateur manquant !"));
            charger(chargement, ecran, false);
            co_return;
        }
        co_await bdd().init();
        const ChampsFormulaire champs2 = {{QStringLiteral("idm"), idm}, {QStringLiteral("idsuc"), idsuc}};
        const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/recuperer_categories100.php"), champs2, std::chrono::seconds(10));
        if (r.ok && r.statutHttp != 200) {
            snack(ecran, QStringLiteral("Erreur serveur"));
        } else {
            if (!r.jsonValide) throw std::runtime_error(erreurReponse(r).toStdString());
            const QJsonValue liste = r.json.value(QStringLiteral("libelles"));
            if (r.status() == QLatin1String("success") && liste.isArray()) {
                for (const QJsonValue& element : liste.toArray()) {
                    const QJsonObject o = element.toObject();
                    const QVariant libelle = o.value(QStringLiteral("libelle")).toVariant();
                    const QVariant idmItem = o.value(QStringLiteral("idm")).toVariant();
                    const QVariant idSuc = o.value(QStringLiteral("id_suc")).toVariant();
                    const bool existe =
                        !bdd().rawQuery(QStringLiteral("SELECT 1 FROM libelle_caisse WHERE libelle = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                        {libelle, idmItem, idSuc}).isEmpty();
                    // A label already present is left as it is, even if the server's status or iu
                    // differs. Running this again therefore only adds what is missing.
                    if (existe) continue;
                    bdd().insert(QStringLiteral("libelle_caisse"),
                                 {{QStringLiteral("libelle"), libelle}, {QStringLiteral("idm"), idmItem}, {QStringLiteral("id_suc"), idSuc},
                                  {QStringLiteral("status"), o.value(QStringLiteral("status")).toVariant()}, {QStringLiteral("iu"), o.value(QStringLiteral("iu")).toVariant()}},
                                 Conflit::Remplacer);
                }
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
