// An online row is served as a device's upload last left it. A stay's consumptions and a tenant's
// rents and deposit moves read online by their parent are the rows the server's own tables hold
// for it: one a device deleted is no longer served, one it changed is served changed, and its link
// to the parent stays the server's (a device's copy names the parent by the device's own row
// number). The lists leave out an online row whose uploaded copy they leave out.
#include "script_hotel_en_ligne.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace zolt::test {
namespace {

class EnfantsParParent : public ScriptHotelTest {};

// One child table: the online action writing a child of the parent `p` under the key `iu`, the read
// by parent, the parent's field, the link column, and a column a device changes.
struct TableEnfants {
    const char* table;
    const char* lecture;
    const char* champParent;
    const char* lien;
    const char* colonne;
    std::function<ChampsFormulaire(const QString& iu, const QString& p)> ecrire;
};

const TableEnfants tablesEnfants[] = {
    {"hotel_consommations", "get_consommations", "iu_sejour", "id_sejour", "libelle",
     [](const QString& iu, const QString& p) { return champsDe("action", "ajouter_consommation", "iu", iu, "iu_sejour", p, "libelle", "Eau", "qte", "1", "pu", "2"); }},
    {"hotel_garanties", "get_garanties", "iu_locataire", "id_locataire", "motif",
     [](const QString& iu, const QString& p) { return champsDe("action", "add_garantie", "iu", iu, "iu_locataire", p, "type", "depot", "montant", "50", "motif", "Dépôt"); }},
    {"hotel_loyers", "get_loyers", "iu_locataire", "id_locataire", "statut",
     [](const QString& iu, const QString& p) {
         return champsDe("action", "enregistrer_loyer", "iu", iu, "iu_locataire", p, "periode", QStringLiteral("2026-0%1").arg(7 + iu.back().unicode() - 'A'), "montant_du", "300",
                         "montant_paye", "300");
     }},
};

TEST_F(EnfantsParParent, LesEnfantsEnLigneSontServisCommeLesAppareilsLesOntLaisses)
{
    ecrireEnLigne(champsDe("action", "save_sejour", "iu", "HSE-P", "chambre_numero", "101", "date_entree", "2026-12-02T12:00:00", "date_sortie_prevue",
                           "2026-12-04T10:00:00"));
    ecrireEnLigne(champsDe("action", "save_locataire", "iu", "HLC-P", "nom", "Locataire"));
    for (const TableEnfants& e : tablesEnfants) {
        SCOPED_TRACE(e.table);
        const QString p = QString::fromLatin1(e.champParent) == "iu_sejour" ? QStringLiteral("HSE-P") : QStringLiteral("HLC-P");
        const QString prefixe = QString::fromLatin1(e.table).mid(6);
        const QString a = prefixe + "-A", b = prefixe + "-B", c = prefixe + "-C";
        for (const QString& iu : {a, b, c}) ecrireEnLigne(e.ecrire(iu, p));
        const QString lienEnLigne =
            serveur().stockage().query(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(QLatin1String(e.lien), QLatin1String(e.table)), {b}).value(0).value(e.lien).toString();
        ASSERT_FALSE(lienEnLigne.isEmpty());
        // A device deleted A and changed B, each copy naming the parent by its own number.
        const auto copie = [&](const QString& iu, const char* status) {
            return QJsonObject{{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}, {QLatin1String(e.lien), 977}, {QLatin1String(e.colonne), "changé"}};
        };
        demo::stockerLignes(serveur(), QString::fromLatin1(e.table), "M1", {copie(a, "1"), copie(b, "0")});

        const QJsonObject r = poster(champsDe("action", e.lecture, e.champParent, p));
        EXPECT_EQ(r.value("status").toString(), "success");
        QMap<QString, QJsonObject> servis;
        for (const QJsonValue& v : r.value("data").toArray()) servis.insert(v.toObject().value("iu").toString(), v.toObject());
        EXPECT_EQ(servis.keys().join(' '), b + " " + c);
        EXPECT_EQ(servis.value(b).value(e.colonne).toString(), "changé");
        EXPECT_EQ(servis.value(b).value(e.lien).toVariant().toString(), lienEnLigne);
        EXPECT_NE(servis.value(c).value(e.colonne).toString(), "changé");

        // The tenants' list carries the same rent rows.
        if (QString::fromLatin1(e.table) == "hotel_loyers") {
            QStringList loyers;
            const QJsonArray locataires = poster(champsDe("action", "get_locataires")).value("data").toArray();
            for (const QJsonValue& v : locataires) {
                if (v.toObject().value("iu").toString() != "HLC-P") continue;
                const QJsonArray siens = v.toObject().value("loyers").toArray();
                for (const QJsonValue& l : siens) loyers << l.toObject().value("iu").toString() + "=" + l.toObject().value("statut").toString();
            }
            loyers.sort();
            EXPECT_EQ(loyers.join(' '), b + "=changé " + c + "=paye");
        }
    }
}

// A room a device deleted and a stay a device closed, both written online first: the rooms' list
// leaves the room out, the running stays leave the stay out, and the closed stays serve it.
TEST_F(EnfantsParParent, UneLigneEnLigneQuUnAppareilAChangeeSuitSaCopie)
{
    ecrireEnLigne(champsDe("action", "save_chambre", "iu", "HCH-SUPPRIMEE", "numero", "A1"));
    ecrireEnLigne(champsDe("action", "save_chambre", "iu", "HCH-GARDEE", "numero", "A2"));
    for (const char* iu : {"HSE-CLOSE", "HSE-EN-COURS"})
        ecrireEnLigne(champsDe("action", "save_sejour", "iu", iu, "chambre_numero", QString::fromLatin1(iu).endsWith("CLOSE") ? "101" : "102", "date_entree",
                               "2026-12-02T12:00:00", "date_sortie_prevue", "2026-12-04T10:00:00"));
    demo::stockerLignes(serveur(), "hotel_chambres", "M1", {QJsonObject{{"iu", "HCH-SUPPRIMEE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"numero", "A1"}, {"status", "1"}}});
    demo::stockerLignes(serveur(), "hotel_sejours", "M1",
                        {QJsonObject{{"iu", "HSE-CLOSE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"chambre_numero", "101"}, {"statut", "cloture"}, {"status", "0"}}});
    const auto cles = [this](ChampsFormulaire champs) {
        QStringList r;
        const QJsonArray lus = poster(std::move(champs)).value("data").toArray();
        for (const QJsonValue& v : lus) r << v.toObject().value("iu").toString();
        r.sort();
        return r.join(' ');
    };
    EXPECT_EQ(cles(champsDe("action", "get_chambres")), "HCH-GARDEE");
    EXPECT_EQ(cles(champsDe("action", "get_sejours", "statut", "en_cours")), "HSE-EN-COURS");
    EXPECT_EQ(cles(champsDe("action", "get_sejours", "statut", "cloture")), "HSE-CLOSE");
    EXPECT_EQ(cles(champsDe("action", "get_sejours")), "HSE-CLOSE HSE-EN-COURS");
}
}
}
