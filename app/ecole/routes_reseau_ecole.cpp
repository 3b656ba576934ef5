// The school's routes on the serving device of a local network: the learners list, the learner
// form's checks and writes, the payment history and the recording of a payment, and the
// deletion, for the client devices' learners screens. They run after the server's key check.
#include "ecole/apprenants_reseau_donnees.h"
#include "plateforme/journal.h"
#include "services/sync_json.h"
#include "services/texte_valeur.h"
#include "synchronisation/server_api.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

namespace zolt {
namespace {

using Reponse = ServeurLocal::Reponse;

Reponse jsonEcole(int statut, const QByteArray& corps) { return Reponse{statut, corps, "application/json"}; }

Reponse messageEcole(int statut, const QString& message)
{
    return jsonEcole(statut, QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact));
}

Reponse rangeeEcole(const QVariantMap& ligne) { return jsonEcole(200, QJsonDocument(QJsonObject::fromVariantMap(ligne)).toJson(QJsonDocument::Compact)); }

// The path's segments decoded one by one, empty ones kept (a learner may have no postnom): a
// value holding "/" stays one segment.
QStringList segmentsEcole(const QString& chemin)
{
    QStringList s = chemin.split(QLatin1Char('/'));
    if (!s.isEmpty() && s.first().isEmpty()) s.removeFirst();
    for (QString& x : s) x = QUrl::fromPercentEncoding(x.toUtf8());
    return s;
}

std::optional<QVariantMap> corpsObjet(const ServeurLocal::Requete& r)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    return d.object().toVariantMap();
}

// The first field of a record longer than a learner's field may be, or empty.
QString champTropLong(const QVariantMap& m)
{
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString().size() > apprenants_reseau::longueurMaxChamp) return it.key();
    return {};
}

std::optional<Reponse> refusChampLong(const QVariantMap& m)
{
    const QString champ = champTropLong(m);
    if (champ.isEmpty()) return std::nullopt;
    return messageEcole(413, QStringLiteral("Le champ « %1 » dépasse %2 caractères.").arg(champ, QLocale(QLocale::French).toString(apprenants_reseau::longueurMaxChamp)));
}

bool brancheDonnee(const QVariantMap& m)
{
    return !texteOuVide(m.value(QStringLiteral("idm"))).isEmpty() && !texteOuVide(m.value(QStringLiteral("id_suc"))).isEmpty();
}

std::optional<Reponse> routesEcole(const ServeurLocal::Requete& r, const QStringList&)
{
    const QStringList s = segmentsEcole(r.cheminBrut.isEmpty() ? r.chemin : r.cheminBrut);
    const QString route = s.value(0);
    const int n = int(s.size());
    namespace a = apprenants_reseau;
    if (r.methode == "GET" && route == QLatin1String("apprenants") && (n == 3 || n == 4)) {
        QByteArray corps = QByteArrayLiteral("{\"apprenants\":") + a::rechercherEnJson(s[1], s[2], s.value(3)) + '}';
        return jsonEcole(200, corps);
    }
    // One page of the same list from the rank in the last segment, as this program's client
    // devices ask for it.
    if (r.methode == "GET" && route == QLatin1String("apprenants") && n == 5) {
        bool ok = false;
        const int depart = s[4].toInt(&ok);
        if (!ok || depart < 0) return messageEcole(400, QStringLiteral("Rang invalide"));
        QByteArray corps = QByteArrayLiteral("{\"apprenants\":") + a::rechercherEnJson(s[1], s[2], s[3], depart, a::pageListe) + '}';
        return jsonEcole(200, corps);
    }
    if (r.methode == "GET" && route == QLatin1String("existsApprennat") && n == 6)
        return jsonEcole(200, lignesEnJson(a::memesNoms(s[1], s[2], s[3], s[4], s[5])));
    if (r.methode == "GET" && route == QLatin1String("existsCode") && n == 5) {
        bool ok = false;
        const qint64 id = s[4].toLongLong(&ok);
        if (!ok) return messageEcole(400, QStringLiteral("Identifiant invalide"));
        return jsonEcole(200, lignesEnJson(a::autresAvecCode(s[1], s[2], s[3], id)));
    }
    if (r.methode == "POST" && route == QLatin1String("insertApprenant") && n == 1) {
        const auto m = corpsObjet(r);
        if (!m || !brancheDonnee(*m)) return messageEcole(400, QStringLiteral("Apprenant illisible"));
        if (auto refus = refusChampLong(*m)) return refus;
        return rangeeEcole(a::inserer(*m));
    }
    if (r.methode == "PUT" && route == QLatin1String("updateApprenant") && n == 2) {
        bool ok = false;
        const qint64 id = s[1].toLongLong(&ok);
        const auto m = corpsObjet(r);
        if (!ok || !m || !brancheDonnee(*m)) return messageEcole(400, QStringLiteral("Apprenant illisible"));
        if (auto refus = refusChampLong(*m)) return refus;
        switch (a::modifierApprenant(id, *m)) {
        case a::Modification::Introuvable: return messageEcole(404, QStringLiteral("Apprenant introuvable"));
        // A learner deleted here is gone for the peer too, whatever its copy says.
        case a::Modification::SupprimeIci: return messageEcole(404, QStringLiteral("Apprenant supprimé"));
        case a::Modification::Faite: break;
        }
        return messageEcole(200, QStringLiteral("Apprenant modifié"));
    }
    if (r.methode == "GET" && route == QLatin1String("ventes") && n == 4) return jsonEcole(200, lignesEnJson(a::historique(s[1], s[2], s[3])));
    if (r.methode == "POST" && route == QLatin1String("ventes") && n == 1) {
        const auto m = corpsObjet(r);
        if (!m || !brancheDonnee(*m) || texteOuVide(m->value(QStringLiteral("barcode"))).isEmpty())
            return messageEcole(400, QStringLiteral("Paiement illisible"));
        if (auto refus = refusChampLong(*m)) return refus;
        return rangeeEcole(a::enregistrerPaiement(*m));
    }
    if (r.methode == "DELETE" && route == QLatin1String("apprenants") && n == 2) {
        bool ok = false;
        const qint64 id = s[1].toLongLong(&ok);
        if (!ok) return messageEcole(400, QStringLiteral("Identifiant invalide"));
        if (a::supprimer(id) == 0) return messageEcole(404, QStringLiteral("Apprenant introuvable"));
        return messageEcole(200, QStringLiteral("Apprenant supprimé"));
    }
    return std::nullopt;
}

// The learners list, whole or a page, is built in a worker on a connection of its own: fifty
// client devices asking twenty thousand learners must not hold the serving device's window.
std::optional<ServeurLocal::ConstructionEnFond> listeEcoleEnFond(const ServeurLocal::Requete& r, const QStringList&)
{
    const QStringList s = segmentsEcole(r.cheminBrut.isEmpty() ? r.chemin : r.cheminBrut);
    const int n = int(s.size());
    if (r.methode != "GET" || s.value(0) != QLatin1String("apprenants") || n < 3 || n > 5) return std::nullopt;
    int depart = 0, nombre = -1;
    if (n == 5) {
        bool ok = false;
        depart = s[4].toInt(&ok);
        // A wrong rank is answered by the route itself.
        if (!ok || depart < 0) return std::nullopt;
        nombre = apprenants_reseau::pageListe;
    }
    return [idm = s[1], idsuc = s[2], texte = s.value(3), depart, nombre](SqliteDb& lecture) {
        return jsonEcole(200, QByteArrayLiteral("{\"apprenants\":") + apprenants_reseau::rechercherEnJson(lecture, idm, idsuc, texte, depart, nombre) + '}');
    };
}

// The routes are there as soon as the library is loaded, whichever screen starts the server.
const bool routesEcoleInstallees = (ServeurLocal::ajouterRoutes(routesEcole), ServeurLocal::ajouterRoutesEnFond(listeEcoleEnFond), true);
}
}
