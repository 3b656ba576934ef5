#pragma once
// The hotel's online script of the demo server, posted as the online screens post it, for the
// tests that write rows online beside the devices' uploads.
#include "outils_hotel.h"
#include "services/api_http.h"
#include <QJsonObject>

namespace zolt::test {

inline const QString scriptHotelEnLigne = QStringLiteral("/zolt/mob/api_hotel_mobile.php");

class ScriptHotelTest : public HotelTest {
protected:
    // The script's answer to `champs`, for the merchant M1 and its branch S1.
    QJsonObject poster(ChampsFormulaire champs)
    {
        champs << qMakePair(QStringLiteral("idm"), QStringLiteral("M1")) << qMakePair(QStringLiteral("id_suc"), QStringLiteral("S1"));
        const ReponseApi r = attendre(ApiHttp::instance().post(scriptHotelEnLigne, champs));
        EXPECT_TRUE(r.jsonValide) << r.corps.toStdString();
        return r.json;
    }
    // An online write the script takes.
    void ecrireEnLigne(ChampsFormulaire champs)
    {
        const QJsonObject r = poster(std::move(champs));
        EXPECT_EQ(r.value("status").toString(), "success") << r.value("message").toString().toStdString();
    }
};
}
