/*
 * Reads and replaces the extra cost lines attached to a product. Both operations normalise the
 * barcode, copy the session's settings and stop at once when the barcode or the merchant is empty,
 * then turn to the server or to the local table. Reading swallows errors, while saving lets them
 * reach the caller. Locally a dropped line is not deleted: its status becomes '1', which the
 * reading query leaves out.
 */
#include "services/cout_revient_service.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

namespace zolt {

double ChargeRevient::_d(const QVariant& v)
{
    // Numbers pass unchanged; a text may carry a decimal comma.
    if (v.typeId() == QMetaType::QString) return StockService::_toDouble(v.toString().replace(QLatin1Char(','), QLatin1Char('.')));
    return StockService::_toDouble(v);
}

ChargeRevient ChargeRevient::depuis(const QVariantMap& m)
{
    return {texteOuVide(m.value(QStringLiteral("iu"))), texteOuVide(m.value(QStringLiteral("libelle"))), _d(m.value(QStringLiteral("montant")))};
}

CoutRevientService& CoutRevientService::instance()
{
    static CoutRevientService s;
    return s;
}

double CoutRevientService::total(const QList<ChargeRevient>& lignes)
{
    double t = 0;
    for (const auto& l : lignes) t += l.montant;
    // Removes binary residue: 0.1 + 0.2 sums to 0.30000000000000004 and comes out as 0.3.
    return std::round(t * 10000) / 10000;
}

namespace {
// Settings copied by value before the first await, so that one save cannot mix two merchants if
// they change while it waits.
struct Contexte {
    QString idm, idSuc, nom, devise, userId;
    bool enLigne = false;
};
// The one column changed when a line is dropped; its label and amount stay in the row.
QVariantMap statutRetire()
{
    QVariantMap m;
    m.insert(QStringLiteral("status"), QStringLiteral("1"));
    return m;
}

Contexte contexte()
{
    auto& p = PreferencesService::instance().init();
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), p.texte(QStringLiteral("nom")), p.texte(QStringLiteral("devise")),
            p.texte(QStringLiteral("id")), p.texte(QStringLiteral("internet_only")) == QLatin1String("oui")};
}
}

QCoro::Task<QList<ChargeRevient>> CoutRevientService::lire(QString barcode)
{
    QList<ChargeRevient> r;
    const QString bc = StockService::bcStr(barcode);
    const Contexte c = contexte();
    if (bc.isEmpty() || c.idm.isEmpty()) co_return r;
    try {
        if (c.enLigne) {
            const ReponseApi rep = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_produits.php"),
                champsDe("action", "charges_lister", "idm", c.idm, "id_suc", c.idSuc, "barcode", bc),
                std::chrono::seconds(20));
            if (rep.statutHttp != 200 || !rep.succes()) co_return r;
            for (const auto& v : rep.json.value(QStringLiteral("data")).toArray())
                if (v.isObject()) r << ChargeRevient::depuis(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT iu, libelle, montant FROM charges_produit WHERE idm = ? AND id_suc = ? "
                                                               "AND barcode = ? AND status = '0' ORDER BY id"),
                                                QVariantList() << c.idm << c.idSuc << bc))
                r << ChargeRevient::depuis(l);
        }
    } catch (...) {
        // Lines gathered before the error go too, so that a partial set is not taken for the
        // whole.
        r.clear();
    }
    co_return r;
}

QCoro::Task<> CoutRevientService::enregistrer(QString barcode, QList<ChargeRevient> lignes)
{
    const QString bc = StockService::bcStr(barcode);
    const Contexte c = contexte();
    if (bc.isEmpty() || c.idm.isEmpty()) co_return;
    const QString date = Horloge::maintenant().date().toString(Qt::ISODate);
    QList<QVariantMap> rangs;
    for (const auto& l : lignes) {
        const QString libelle = l.libelle.trimmed();
        // A line with neither label nor amount is skipped. If it was stored before, its key is
        // then missing from the kept ones and its row is retired below.
        if (libelle.isEmpty() && l.montant == 0) continue;
        QVariantMap m;
        // A known key is kept, since it is what ties the line to its stored row; a new line gets
        // its key here.
        m.insert("iu", l.iu.isEmpty() ? newIu(c.userId) : l.iu);
        m.insert("barcode", bc);
        m.insert("libelle", libelle);
        m.insert("montant", l.montant);
        m.insert("devise", c.devise);
        m.insert("date_operation", date);
        m.insert("user", c.nom);
        m.insert("idm", c.idm);
        m.insert("id_suc", c.idSuc);
        m.insert("status", QStringLiteral("0"));
        rangs << m;
    }
    if (c.enLigne) {
        QJsonArray a;
        for (const auto& m : std::as_const(rangs)) a.append(QJsonObject::fromVariantMap(m));
        const ReponseApi rep = co_await ApiHttp::instance().post(
            QStringLiteral("/zolt/mob/api_produits.php"),
            champsDe("action", "charges_enregistrer", "idm", c.idm, "id_suc", c.idSuc, "barcode", bc, "data",
                     QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))),
            std::chrono::seconds(30));
        // Tested from the outside in: no answer, then an HTTP error, then a refusal in the answer
        // itself, so the message names the first cause.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (rep.statutHttp != 200) throw std::runtime_error(QStringLiteral("HTTP %1").arg(rep.statutHttp).toStdString());
        if (!rep.succes()) throw std::runtime_error((rep.message().isEmpty() ? QStringLiteral("Erreur API") : rep.message()).toStdString());
        co_return;
    }
    co_await bdd().database();
    QStringList gardees;
    // The stored set is brought to the given one by key. With A and B stored and A and a new C
    // given, B is retired, A updated and C inserted.
    for (const auto& m : std::as_const(rangs)) gardees << m.value("iu").toString();
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT iu FROM charges_produit WHERE idm = ? AND id_suc = ? AND barcode = ? AND status = '0'"),
                                        QVariantList() << c.idm << c.idSuc << bc)) {
        const QString iu = texteOuVide(l.value("iu"));
        if (!iu.isEmpty() && !gardees.contains(iu))
            bdd().update(QStringLiteral("charges_produit"), statutRetire(), QStringLiteral("idm = ? AND iu = ?"),
                         QVariantList() << c.idm << iu);
    }
    for (const auto& m : std::as_const(rangs)) {
        // Searched without regard to status: a retired line whose key comes back is found, and the
        // update sets it live again with status '0' instead of adding a second row.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id FROM charges_produit WHERE idm = ? AND iu = ? LIMIT 1"),
                                        QVariantList() << c.idm << m.value("iu"));
        if (l.isEmpty())
            bdd().insert(QStringLiteral("charges_produit"), m, Conflit::Remplacer);
        else
            bdd().update(QStringLiteral("charges_produit"), m, QStringLiteral("id = ?"), QVariantList() << l[0].value("id"));
    }
}
}
