#include "salle_sport/presences_salle.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace zolt::salle {

QString jourSemaine(const QDate& jour)
{
    static const QStringList noms{QStringLiteral("Lundi"), QStringLiteral("Mardi"), QStringLiteral("Mercredi"), QStringLiteral("Jeudi"),
                                  QStringLiteral("Vendredi"), QStringLiteral("Samedi"), QStringLiteral("Dimanche")};
    return jour.isValid() ? noms.at(jour.dayOfWeek() - 1) : QString();
}

QString libelleSource(const QString& source)
{
    if (source == QLatin1String("qr_salle")) return QStringLiteral("Scan QR salle (smartphone)");
    if (source == QLatin1String("qr_abonne")) return QStringLiteral("Scan QR membre (accueil)");
    return QStringLiteral("Pointage manuel");
}

QCoro::Task<QVariantList> chargerPresences(ContexteSalle c, QDate jour)
{
    const QString j = jour.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList lignes;
    if (c.enLigne) {
        const QString action = QStringLiteral("get_presences");
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc, "date_debut", j, "date_fin", j);
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        co_return SalleSportApi::liste(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM presences_gym WHERE idm = ? AND id_suc = ? AND status = '0' AND date_presence = ? "
                                                       "ORDER BY heure DESC"),
                                        {c.idm, c.idSuc, j}))
        lignes << QVariant(l);
    co_return lignes;
}

QCoro::Task<bool> ajouterPresence(ContexteSalle c, QVariantMap abonne, QString source)
{
    const QDateTime maintenant = Horloge::maintenant();
    const QString jour = maintenant.toString(QStringLiteral("yyyy-MM-dd"));
    const QVariantMap ligne{{"iu_abonne", abonne.value(QStringLiteral("iu")).toString()},
                            {"nom_abonne", abonne.value(QStringLiteral("nom")).toString()},
                            {"date_presence", jour},
                            {"heure", maintenant.toString(QStringLiteral("HH:mm"))},
                            {"jour_semaine", jourSemaine(maintenant.date())},
                            {"source", source},
                            {"idm", c.idm},
                            {"id_suc", c.idSuc},
                            {"status", QStringLiteral("0")},
                            {"iu", nouvelleCle()},
                            {"etat", QStringLiteral("no")}};
    if (c.enLigne) {
        ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        for (const char* k : {"iu_abonne", "nom_abonne", "date_presence", "heure", "jour_semaine", "source", "iu"})
            champs << qMakePair(QString::fromLatin1(k), ligne.value(QString::fromLatin1(k)).toString());
        champs.prepend(qMakePair(QStringLiteral("action"), QStringLiteral("add_presence")));
        const ReponseApi rep = co_await ApiHttp::postUnique(SalleSportApi::script, champs, std::chrono::seconds(15));
        if (!rep.ok && rep.statutHttp == 0) throw ErreurSalleSport(rep.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : rep.erreur);
        // Any answer but a JSON object saying "success" is a refusal.
        const QJsonDocument d = QJsonDocument::fromJson(rep.corps);
        if (!d.isObject() || d.object().value(QStringLiteral("status")).toString() != QLatin1String("success"))
            throw ErreurSalleSport(QStringLiteral("Échec pointage"));
        const QVariantMap r = d.object().toVariantMap();
        co_return !(r.value(QStringLiteral("duplicate")).typeId() == QMetaType::Bool && r.value(QStringLiteral("duplicate")).toBool());
    }
    co_await DatabaseService::instance().init();
    // One check-in per member and day in the whole merchant: the test and the insert are one
    // statement, so two quick taps cannot both find the day free.
    co_return bdd().insertSiAbsent(QStringLiteral("presences_gym"), ligne,
                                   QStringLiteral("idm = ? AND iu_abonne = ? AND date_presence = ? AND status = '0'"),
                                   {c.idm, ligne.value(QStringLiteral("iu_abonne")), jour});
}

namespace pointage {

QString requete(const QList<QPair<QString, QString>>& champs)
{
    QStringList l;
    for (const auto& [k, v] : champs) l << k + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(v));
    return l.join(QLatin1Char('&'));
}

QString signature(const QString& requete, const QByteArray& cle)
{
    const QByteArray mac = QMessageAuthenticationCode::hash(requete.toUtf8(), cle, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString adresseSignee(const QString& chemin, const QList<QPair<QString, QString>>& champs, const QByteArray& cle)
{
    const QString q = requete(champs);
    return ApiHttp::adresse(chemin).toString() + QLatin1Char('?') + q + QStringLiteral("&s=") + signature(q, cle);
}

QCoro::Task<std::optional<QByteArray>> cle(ContexteSalle c)
{
    // The store holds "merchant|branch|key": a key of another branch is asked again.
    const QString prefixe = c.idm + QLatin1Char('|') + c.idSuc + QLatin1Char('|');
    const QString nomSecret = QString::fromLatin1(cleSecret);
    const std::optional<QString> garde = co_await Secrets::lire(nomSecret);
    if (garde && garde->startsWith(prefixe) && garde->size() > prefixe.size()) co_return garde->mid(prefixe.size()).toUtf8();
    try {
        const QString action = QStringLiteral("get_cle_pointage");
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        const QString k = r.value(QStringLiteral("cle")).toString();
        if (k.isEmpty()) co_return std::nullopt;
        const QString valeur = prefixe + k;
        co_await Secrets::ecrire(nomSecret, valeur);
        co_return k.toUtf8();
    } catch (const ErreurSalleSport& e) {
        journal(QStringLiteral("🔑 [pointage] clé indisponible : ") + e.message());
    }
    co_return std::nullopt;
}
}

QString adresseSalle(const ContexteSalle& c, const QString& modele, const QByteArray& cle)
{
    QList<QPair<QString, QString>> champs{{QStringLiteral("idm"), c.idm}, {QStringLiteral("suc"), c.idSuc}, {QStringLiteral("m"), modele}};
    if (modele == QLatin1String("C")) champs << qMakePair(QStringLiteral("t"), QString::number(Horloge::msDepuisEpoque() / 1000));
    return pointage::adresseSignee(QStringLiteral("/zolt/mob/salle_checkin.php"), champs, cle);
}
}
