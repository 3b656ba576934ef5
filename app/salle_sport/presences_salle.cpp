/*
 * Reads and records check-ins, and builds the signed addresses that the check-in QRs carry. A
 * TablePointage tells the same two coroutines whether they work on members or coaches, and the
 * context's enLigne flag sends each call either to the server or to the local database. For the
 * addresses, the branch's key is fetched first, then the query is written, signed and appended to
 * the page's path. Coroutine parameters are taken by value, so they outlive the caller's own
 * variables during a wait.
 */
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
    // dayOfWeek() runs from 1 (Monday) to 7, hence the minus one: a Wednesday is 3 and takes index
    // 2. An invalid date would give 0 and index -1, so it returns an empty text instead.
    return jour.isValid() ? noms.at(jour.dayOfWeek() - 1) : QString();
}

// Two codes, "qr_salle" and "qr_web", share one label. Any code not listed, an empty one included,
// reads as a manual check-in.
QString libelleSource(const QString& source)
{
    if (source == QLatin1String("qr_salle")) return QStringLiteral("Scan QR salle (smartphone)");
    if (source == QLatin1String("qr_abonne")) return QStringLiteral("Scan QR membre (accueil)");
    if (source == QLatin1String("qr_coach")) return QStringLiteral("Scan QR coach (accueil)");
    if (source == QLatin1String("qr_web")) return QStringLiteral("Scan QR salle (smartphone)");
    return QStringLiteral("Pointage manuel");
}

QCoro::Task<QVariantList> chargerPointages(ContexteSalle c, TablePointage t, QDate debut, QDate fin, std::chrono::milliseconds delai)
{
    // Year-month-day text sorts in date order, which is what lets BETWEEN and ORDER BY work on the
    // column as text.
    const QString d = debut.toString(QStringLiteral("yyyy-MM-dd")), f = fin.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList lignes;
    if (c.enLigne) {
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc, "date_debut", d, "date_fin", f);
        const QVariantMap r = co_await SalleSportApi::action(t.lecture, champs, delai);
        // Online, the rows keep the order the server gave them; no sorting or filtering is done
        // here.
        co_return SalleSportApi::liste(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    // The table name is put into the text because SQL cannot bind a name; it comes from a
    // TablePointage. The values are bound. Status '0' is what pointer() writes in a new row.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? AND status = '0' AND date_presence BETWEEN ? AND ? "
                                                       "ORDER BY date_presence DESC, heure DESC").arg(t.table),
                                        {c.idm, c.idSuc, d, f}))
        lignes << QVariant(l);
    co_return lignes;
}

QCoro::Task<QVariantList> chargerPresences(ContexteSalle c, QDate jour)
{
    const TablePointage t = pointageAbonnes();
    co_return co_await chargerPointages(c, t, jour, jour);
}

QCoro::Task<bool> pointer(ContexteSalle c, TablePointage t, QVariantMap personne, QString source)
{
    // The clock is read once so that day, time and weekday agree even when the check-in falls at
    // midnight.
    const QDateTime maintenant = Horloge::maintenant();
    const QString jour = maintenant.toString(QStringLiteral("yyyy-MM-dd"));
    // Two keys must not be mixed up: the person's "iu" goes into colonneCle, while the row's own
    // "iu" is a new key made for this check-in.
    const QVariantMap ligne{{t.colonneCle, personne.value(QStringLiteral("iu")).toString()},
                            {t.colonneNom, personne.value(QStringLiteral("nom")).toString()},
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
        ChampsFormulaire champs = champsDe("action", t.action, "idm", c.idm, "id_suc", c.idSuc);
        // idm and id_suc are already in the form, so they are not listed again; status and etat go
        // only into the local row.
        QStringList envoyes{t.colonneCle, t.colonneNom};
        envoyes << QStringLiteral("date_presence") << QStringLiteral("heure") << QStringLiteral("jour_semaine") << QStringLiteral("source")
                << QStringLiteral("iu");
        for (const QString& k : std::as_const(envoyes)) champs << qMakePair(k, ligne.value(k).toString());
        const ReponseApi rep = co_await ApiHttp::postUnique(SalleSportApi::script, champs, std::chrono::seconds(15));
        // Only a failure with HTTP status 0 stops here, with its own text. A reply with another
        // status goes on to the JSON test below.
        if (!rep.ok && rep.statutHttp == 0) throw ErreurSalleSport(rep.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : rep.erreur);
        // Any answer but a JSON object saying "success" is a refusal.
        const QJsonDocument d = QJsonDocument::fromJson(rep.corps);
        if (!d.isObject() || d.object().value(QStringLiteral("status")).toString() != QLatin1String("success"))
            throw ErreurSalleSport(QStringLiteral("Échec pointage"));
        const QVariantMap r = d.object().toVariantMap();
        // Only a real JSON true counts as a second check-in: "duplicate": true returns false,
        // whereas a missing field, 1 or the text "true" returns true.
        co_return !(r.value(QStringLiteral("duplicate")).typeId() == QMetaType::Bool && r.value(QStringLiteral("duplicate")).toBool());
    }
    co_await DatabaseService::instance().init();
    // One check-in per person and day in the whole merchant: the test and the insert are one
    // statement, so two quick taps cannot both find the day free.
    co_return bdd().insertSiAbsent(t.table, ligne, t.colonneCle + QStringLiteral(" = ? AND idm = ? AND date_presence = ? AND status = '0'"),
                                   {ligne.value(t.colonneCle), c.idm, jour});
}

TablePointage pointageAbonnes()
{
    // The values fill the struct by position: table, key column, name column, adding action,
    // reading action. All are texts, so a swap would still compile.
    return {QStringLiteral("presences_gym"), QStringLiteral("iu_abonne"), QStringLiteral("nom_abonne"), QStringLiteral("add_presence"),
            QStringLiteral("get_presences")};
}

TablePointage pointageCoachs()
{
    return {QStringLiteral("presences_coach"), QStringLiteral("iu_coach"), QStringLiteral("nom_coach"), QStringLiteral("add_presence_coach"),
            QStringLiteral("get_presences_coach")};
}

QCoro::Task<bool> ajouterPresence(ContexteSalle c, QVariantMap abonne, QString source)
{
    const TablePointage t = pointageAbonnes();
    co_return co_await pointer(c, t, abonne, source);
}

QString adresseCoachs(const ContexteSalle& c, const QByteArray& cle)
{
    const QList<QPair<QString, QString>> champs{{QStringLiteral("idm"), c.idm}, {QStringLiteral("suc"), c.idSuc}};
    return pointage::adresseSignee(QStringLiteral("/zolt/mob/salle_checkin_coach.php"), champs, cle);
}

namespace pointage {

// For idm = "12" and suc = "a b" this gives "idm=12&suc=a%20b". Encoding the values keeps an "&"
// or "=" inside one from splitting the pair; the names are written as they are and must need no
// encoding.
QString requete(const QList<QPair<QString, QString>>& champs)
{
    QStringList l;
    for (const auto& [k, v] : champs) l << k + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(v));
    return l.join(QLatin1Char('&'));
}

QString signature(const QString& requete, const QByteArray& cle)
{
    const QByteArray mac = QMessageAuthenticationCode::hash(requete.toUtf8(), cle, QCryptographicHash::Sha256);
    // The 32 bytes of the digest make 43 characters once the padding is dropped. The URL alphabet
    // has no "+" or "/", so the signature can go into the address without further encoding.
    return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString adresseSignee(const QString& chemin, const QList<QPair<QString, QString>>& champs, const QByteArray& cle)
{
    // The very same text is signed and sent. Encoding or ordering it differently in one of the two
    // places would make the signature fail to match; the path is not part of what is signed.
    const QString q = requete(champs);
    return ApiHttp::adresse(chemin).toString() + QLatin1Char('?') + q + QStringLiteral("&s=") + signature(q, cle);
}

QCoro::Task<std::optional<QByteArray>> cle(ContexteSalle c)
{
    // The store holds "merchant|branch|key": a key of another branch is asked again.
    const QString prefixe = c.idm + QLatin1Char('|') + c.idSuc + QLatin1Char('|');
    const QString nomSecret = QString::fromLatin1(cleSecret);
    const std::optional<QString> garde = co_await Secrets::lire(nomSecret);
    // With the prefix "12|3|", a stored "12|3|abc" gives "abc". The size test turns down a prefix
    // with no key behind it, and the server is asked again.
    if (garde && garde->startsWith(prefixe) && garde->size() > prefixe.size()) co_return garde->mid(prefixe.size()).toUtf8();
    try {
        const QString action = QStringLiteral("get_cle_pointage");
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        const QString k = r.value(QStringLiteral("cle")).toString();
        // An empty key is not stored, so the next call asks the server again.
        if (k.isEmpty()) co_return std::nullopt;
        const QString valeur = prefixe + k;
        // There is one slot for all branches: a key fetched for another branch replaces this one.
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
    // The time is added before signing, so the signature covers it. The division drops the
    // milliseconds: 61999 ms gives t=61, and addresses built within the same second are equal.
    if (modele == QLatin1String("C")) champs << qMakePair(QStringLiteral("t"), QString::number(Horloge::msDepuisEpoque() / 1000));
    return pointage::adresseSignee(QStringLiteral("/zolt/mob/salle_checkin.php"), champs, cle);
}
}
