// A child a device uploads names its parent by the parent's key (and by its own row number of the
// parent, which means nothing here). A read of a stay's consumptions or a tenant's rents and
// deposit moves lists the uploaded children that carry the parent's key, each once, beside the
// online ones and linked as they are, whether the parent was written online or only uploaded; an
// uploaded child without the key, or with another parent's, stays out, and so does an online
// child of another parent the server does not hold either.
#include "script_hotel_en_ligne.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace zolt::test {
namespace {

class EnfantsEnvoyesParCle : public ScriptHotelTest {
protected:
    // The keys a read serves, sorted, a key served twice listed twice.
    QString cles(const QJsonArray& data)
    {
        QStringList r;
        for (const QJsonValue& v : data) r << v.toObject().value("iu").toString();
        r.sort();
        return r.join(' ');
    }
};

// One child table: the parent's table and the online action writing it, the read by parent and
// its field, the child's key column, its link column, and the online action writing a child of
// the parent `p` under the key `iu` (`n` keeps apart the months of the rents).
struct EnfantsParCle {
    const char* table;
    const char* tableParent;
    const char* lecture;
    const char* cle;
    const char* lien;
    std::function<ChampsFormulaire(const QString& iu)> ecrireParent;
    std::function<ChampsFormulaire(const QString& iu, const QString& p, int n)> ecrire;
};

const EnfantsParCle tablesParCle[] = {
    {"hotel_consommations", "hotel_sejours", "get_consommations", "iu_sejour", "id_sejour",
     [](const QString& iu) {
         return champsDe("action", "save_sejour", "iu", iu, "chambre_numero", iu, "date_entree", "2026-12-02T12:00:00", "date_sortie_prevue", "2026-12-04T10:00:00");
     },
     [](const QString& iu, const QString& p, int) { return champsDe("action", "ajouter_consommation", "iu", iu, "iu_sejour", p, "libelle", "Eau", "qte", "1", "pu", "2"); }},
    {"hotel_garanties", "hotel_locataires", "get_garanties", "iu_locataire", "id_locataire",
     [](const QString& iu) { return champsDe("action", "save_locataire", "iu", iu, "nom", iu); },
     [](const QString& iu, const QString& p, int) { return champsDe("action", "add_garantie", "iu", iu, "iu_locataire", p, "type", "depot", "montant", "50"); }},
    {"hotel_loyers", "hotel_locataires", "get_loyers", "iu_locataire", "id_locataire",
     [](const QString& iu) { return champsDe("action", "save_locataire", "iu", iu, "nom", iu); },
     [](const QString& iu, const QString& p, int n) {
         return champsDe("action", "enregistrer_loyer", "iu", iu, "iu_locataire", p, "periode", QStringLiteral("2026-%1").arg(n, 2, 10, QLatin1Char('0')),
                         "montant_du", "300", "montant_paye", "300");
     }},
};

TEST_F(EnfantsEnvoyesParCle, UneLectureParParentServitLesEnfantsEnvoyesPortantSaCle)
{
    int mois = 0;
    for (const EnfantsParCle& e : tablesParCle) {
        // The parent written online, then one only a device uploaded.
        for (const bool parentEnLigne : {true, false}) {
            SCOPED_TRACE(std::string(e.table) + (parentEnLigne ? " parent en ligne" : " parent envoyé"));
            const QString s = QString::fromLatin1(e.table).mid(6, 3).toUpper() + (parentEnLigne ? "-L" : "-E");
            const QString p = "P-" + s;
            if (parentEnLigne)
                ecrireEnLigne(e.ecrireParent(p));
            else
                demo::stockerLignes(serveur(), QString::fromLatin1(e.tableParent), "M1",
                                    {QJsonObject{{"iu", p}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nom", p}}});
            // Online: a child of the parent, and one of another parent the server does not hold.
            ecrireEnLigne(e.ecrire("X-" + s, p, ++mois));
            ecrireEnLigne(e.ecrire("Z-" + s, "P-NULLE-PART-" + s, ++mois));
            // Uploaded: the online child's copy, a child only a device holds, each with the key;
            // one without the key, one with another parent's; each naming the parent by its
            // sender's row number.
            const auto copie = [&](const QString& iu, const QString& parent) {
                QJsonObject o{{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "ok"}, {QLatin1String(e.lien), 977}, {"montant", 5.0},
                              {"periode", QStringLiteral("2025-%1").arg(++mois % 12 + 1, 2, 10, QLatin1Char('0'))}};
                if (!parent.isEmpty()) o.insert(QLatin1String(e.cle), parent);
                return o;
            };
            demo::stockerLignes(serveur(), QString::fromLatin1(e.table), "M1",
                                {copie("X-" + s, p), copie("U-" + s, p), copie("N-" + s, {}), copie("O-" + s, "P-AUTRE-" + s)});

            const QJsonObject r = poster(champsDe("action", e.lecture, e.cle, p));
            EXPECT_EQ(r.value("status").toString(), "success");
            EXPECT_EQ(cles(r.value("data").toArray()), "U-" + s + " X-" + s);
            // Both name the parent alike: by the server's number of it, never by a sender's.
            QMap<QString, QString> liens;
            for (const QJsonValue& v : r.value("data").toArray())
                liens.insert(v.toObject().value("iu").toString(), v.toObject().value(QLatin1String(e.lien)).toVariant().toString());
            const QString numero = serveur().stockage()
                                       .query(QStringLiteral("SELECT id FROM %1 WHERE idm = 'M1' AND iu = ?").arg(QLatin1String(e.tableParent)), {p})
                                       .value(0)
                                       .value("id", 0)
                                       .toString();
            EXPECT_EQ(liens.value("X-" + s), numero);
            EXPECT_EQ(liens.value("U-" + s), numero);

            // The tenants' list carries the same rent rows.
            if (parentEnLigne && QString::fromLatin1(e.table) == "hotel_loyers") {
                QJsonArray loyers;
                const QJsonArray locataires = poster(champsDe("action", "get_locataires")).value("data").toArray();
                for (const QJsonValue& v : locataires)
                    if (v.toObject().value("iu").toString() == p) loyers = v.toObject().value("loyers").toArray();
                EXPECT_EQ(cles(loyers), "U-" + s + " X-" + s);
            }
        }
    }
}
}
}
