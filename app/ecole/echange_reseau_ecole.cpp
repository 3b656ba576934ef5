// The learners of the branch sent to the product's server and read back from it, by hand, from
// the local network's learners screens. Both work on this device's own table.
#include "catalogue/marqueur_produits_attente.h"
#include "components/barre_message.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/echec_base.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonObject>

namespace zolt {

namespace {
// The fields a downloaded learner brings over the local row.
const char* const champsCopies[] = {"nom",         "postnom", "prenom",  "sexe",  "lieu_naissance", "date_naissance", "classe",     "section",
                                    "optiona",     "nom_pere", "nom_mere", "tel_mere", "tel_pere",   "tutaire",        "tel_tutaire", "adresse",
                                    "photo",       "email",   "iu",      "date_entree", "annee_entree", "tot_frais",   "paye",        "status"};
}

int fusionnerApprenantsReseau(const QJsonArray& data)
{
    apprenants_reseau::assurerTable();
    int ecrits = 0;
    bdd().transaction([&](Transaction& t) {
        // The server's copies, written as sent: a learner found by his key takes them unless he
        // waits to go up here (a change or a deletion not sent yet keeps its values).
        FusionLignes f(t.db(), QStringLiteral("apprenants"));
        const QVariantMap recu{{QStringLiteral("etat"), QStringLiteral("ok")}};
        for (const QJsonValue& v : data) {
            const QJsonObject o = v.toObject();
            for (const char* c : {"code", "idm", "id_suc"})
                if (o.contains(QLatin1String(c)) && !o.value(QLatin1String(c)).isString() && !o.value(QLatin1String(c)).isNull())
                    throw ErreurEcole(QStringLiteral("la clé ") + QLatin1String(c) + QStringLiteral(" n'est pas un texte"));
            const QString iu = texteValeur(o.value(QStringLiteral("iu"))).trimmed(), code = o.value(QStringLiteral("code")).toString(),
                          idm = o.value(QStringLiteral("idm")).toString(), suc = o.value(QStringLiteral("id_suc")).toString();
            // A learner without a key is none a later change could find.
            if (cleImportAbsente(iu)) continue;
            QVariantMap serveur;
            for (const char* c : champsCopies) serveur.insert(QString::fromLatin1(c), FusionLignes::valeurJson(o.value(QLatin1String(c))));
            // A field the server left out (or null) keeps the local value, or the column's default.
            QVariantMap valeurs = f.valeurs(serveur, {}, recu);
            const QList<QPair<QString, QVariant>> cle{{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), suc}};
            // A learner an earlier program left without a key is known by his matricule, which
            // nobody changes: he takes the server's key, then its copy.
            if (!code.isEmpty() && !f.chercher(cle))
                for (const QString& aucune : {QStringLiteral("no"), QString()})
                    if (const auto sansCle = f.chercher({{QStringLiteral("code"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), suc},
                                                         {QStringLiteral("iu"), aucune}})) {
                        f.prendreCle(sansCle->id, iu);
                        break;
                    }
            valeurs.insert({{QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), suc}});
            if (!code.isEmpty()) valeurs.insert(QStringLiteral("code"), code);
            f.fusionner(cle, valeurs);
            ++ecrits;
        }
    });
    return ecrits;
}

QCoro::Task<> ApprenantsReseauScreen::envoiApprenants()
{
    QPointer<ApprenantsReseauScreen> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    commencerTravail();
    try {
        // Within the table's turn: a second « Envoyer » asked meanwhile sends none of these again.
        // Only what waits to go up, deletions included: a learner this device did not change since
        // it took the server's copy, sent again, would put that older copy back over another
        // device's later change. The server holds them as sent: marked so, unless changed meanwhile.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("apprenants");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
        envoi.arguments = {idm, idsuc};
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& lignes) -> QCoro::Task<QString> {
            QJsonArray rangs;
            for (const auto& l : lignes) rangs.append(QJsonObject::fromVariantMap(l));
            co_await envoyerLignesEcole(QStringLiteral("sync_apprenants.php"), QStringLiteral("apprenants"), rangs, idm, idsuc);
            co_return QString();
        });
        if (r.lignes == 0) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
        if (moi) BarreMessage::afficher(this, QStringLiteral("Apprenants synchronisés en ligne avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Envoi des apprenants : ") + texteErreurEcole(e));
    }
    if (moi) finirTravail();
}

QCoro::Task<> ApprenantsReseauScreen::recevoirApprenants()
{
    QPointer<ApprenantsReseauScreen> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty() || idsuc.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ID utilisateur ou succursale manquant !"), BarreMessage::rouge());
        co_return;
    }
    // One download at a time: one asked meanwhile runs once after it.
    if (_telechargement) {
        _relancerTelechargement = true;
        co_return;
    }
    _telechargement = true;
    commencerTravail();
    try {
        const QString script = QStringLiteral("/zolt/mob/recuperer_apprenants.php");
        const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc);
        const ReponseApi r = co_await ApiHttp::instance().postLecture(script, champs, std::chrono::seconds(20));
        if (!moi) co_return;
        if (r.delaiDepasse) throw ErreurEcole(QStringLiteral("Délai d’attente de la requête dépassé"));
        if (!r.ok) throw ErreurEcole(r.erreur);
        if (r.statutHttp != 200) {
            BarreMessage::afficher(this, QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp) + QLatin1Char('.'), BarreMessage::rouge());
        } else if (!r.jsonValide) {
            throw ErreurEcole(r.erreurJson);
        } else if (!r.succes() || !r.json.value(QStringLiteral("data")).isArray()) {
            const QString m = r.message();
            BarreMessage::afficher(this, m.isEmpty() ? QStringLiteral("Aucun apprenant trouvé") : m);
        } else {
            const QJsonArray data = r.json.value(QStringLiteral("data")).toArray();
            fusionnerApprenantsReseau(data);
            if (_client)
                for (const QJsonValue& v : data) {
                    const QString code = v.toObject().value(QStringLiteral("code")).toString();
                    const bool ecrit = co_await serviceProduitEnAttente().fonctionVerification(code);
                    journal(ecrit ? QStringLiteral("Barcode inséré avec succès") : QStringLiteral("Barcode existe déjà ou erreur"));
                }
            if (!moi) co_return;
            co_await refreshData();
            if (!moi) co_return;
            BarreMessage::afficher(this, QStringLiteral("Apprenants importés avec succès !"), BarreMessage::vert());
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La synchronisation des apprenants n'a pas abouti.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la synchronisation : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    if (!moi) co_return;
    _telechargement = false;
    finirTravail();
    if (_relancerTelechargement) {
        _relancerTelechargement = false;
        recevoirApprenants();
    }
}
}
