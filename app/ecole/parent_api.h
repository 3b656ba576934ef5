#pragma once
#include "services/api_http.h"
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// One answer of the parents' script, sorted the way every parent screen treats it: accepted
// (an object whose status is "success"), refused (any other JSON body), or not read at all (no
// connection, time-out, a body that is not JSON).
struct ReponseParent {
    enum class Nature { Succes, Refus, Exception };
    Nature nature = Nature::Exception;
    QJsonObject donnees;   // the answer's object (empty when the body held none)
    QString message;       // a refusal's own "message", when it carried one

    bool succes() const { return nature == Nature::Succes; }
    bool refus() const { return nature == Nature::Refus; }
    bool exception() const { return nature == Nature::Exception; }
    // What a failed call shows: the refusal's message (else the refusal's default text), or the
    // connection text when nothing was read.
    QString texteEchec(const QString& refusParDefaut, const QString& connexion) const;
};

// The parents' exchange with `api_parent_mobile.php` and the parent sign-in: the telephone in
// the preferences (`parent_tel`), the token in the credential store (`parent_token`).
class ParentApi {
public:
    static constexpr const char* chemin = "/zolt/mob/api_parent_mobile.php";

    // Posts the fields ("action" first). A call that writes on the server (a payment, the
    // profile, a code check) is sent once; a read may be sent again after a dropped connection.
    static QCoro::Task<ReponseParent> appeler(ChampsFormulaire champs, int delaiSecondes, bool ecrit = false);
    // Sorts an HTTP answer into the three outcomes.
    static ReponseParent lire(const ReponseApi& r);

    // The fields of a call made inside the signed-in space: action, telephone, the token read
    // now, then idm and matricule when given.
    static QCoro::Task<ChampsFormulaire> champsEspace(QString action, QString telephone, QString idm = {}, QString matricule = {});

    // The token kept at sign-in; empty when there is none.
    static QCoro::Task<QString> jeton();
    // The stored sign-in's telephone, or an empty text unless both telephone and token are kept.
    static QCoro::Task<QString> connexionEnregistree();
    // Keeps a new sign-in: the telephone first, then the token (each awaited).
    static QCoro::Task<> enregistrerConnexion(QString telephone, QString jeton);
    // Ends the parents' space: the device is forgotten for push messages, the preferences are
    // cleared but for the device's own settings (as a merchant's sign-out keeps them) and the
    // token is removed.
    static QCoro::Task<> deconnecter();

    // A member of a child record or an answer as text; a missing or null member is empty.
    static QString texte(const QVariantMap& m, const char* cle);
    static QString texte(const QJsonValue& v);
    // A JSON amount; missing, null or unreadable counts as 0.
    static double montant(const QJsonValue& v);
    // An integer sent as a number or a text; unreadable gives 0.
    static int entier(const QJsonValue& v);
    // An array of objects as key-to-value maps, in order.
    static QList<QVariantMap> lignes(const QJsonValue& v);
    // A usable list: an array whose every element is an object.
    static bool listeDObjets(const QJsonValue& v);
    // An array's elements as texts, in order.
    static QStringList textes(const QJsonValue& v);
    // Amount with two decimals, a point and no grouping ("1500.50").
    static QString deuxDecimales(double v);
};

namespace texte_parent {
inline const QString connexionInternet = QStringLiteral("Connexion impossible. Vérifiez votre accès Internet.");
inline const QString connexionReessayez = QStringLiteral("Connexion impossible. Réessayez.");
inline const QString connexion = QStringLiteral("Connexion impossible.");
inline const QString erreur = QStringLiteral("Erreur.");
}
}
