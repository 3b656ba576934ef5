#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace zolt { class SqliteDb; }

namespace demo {

struct Requete {
    QString methode;
    QString chemin;
    QUrlQuery query;
    QMap<QString, QString> champs;   // form fields, or query fields for a GET
    QJsonObject json;                // body of a JSON request
    QByteArray corps;
    QMap<QByteArray, QByteArray> entetes;   // lower-case names

    QString champ(const QString& nom, const QString& repli = {}) const { return champs.value(nom, repli); }
};

struct Reponse {
    int statut = 200;
    QByteArray corps;
    QByteArray type = "application/json; charset=utf-8";
    int delaiMs = 0;   // answer this late (to exercise the clients' time-outs)
    bool couper = false;   // close the connection without answering (after delaiMs)
    QList<QPair<QByteArray, QByteArray>> entetes;   // further header fields (a redirection's Location)

    static Reponse json(const QJsonObject& objet, int statut = 200);
    static Reponse erreur(const QString& message, int statut = 200);
    static Reponse brut(const QByteArray& corps, const QByteArray& type, int statut = 200);
    static Reponse coupure(int delaiMs = 0);
};

class ServeurDemo;
using Gestionnaire = std::function<Reponse(const Requete&, ServeurDemo&)>;

// A stand-in for the product's server, on loopback only. Each script area registers its routes
// in its own source file through an Inscription; unknown scripts answer a JSON error.
class ServeurDemo : public QObject {
    Q_OBJECT
public:
    ServeurDemo();
    ~ServeurDemo() override;

    // Listens on 127.0.0.1 (port 0 picks a free one) and keeps its store in the folder.
    bool demarrer(quint16 port, const QString& dossier, QString* erreur = nullptr);
    void arreter();
    bool estDemarre() const;
    quint16 port() const;
    QString url() const;
    QString dossier() const { return _dossier; }

    void route(const QString& chemin, Gestionnaire g);
    // One action of a script shared by several areas (its `action` field); it answers before the
    // script's own handler, which keeps every other action.
    void routeAction(const QString& chemin, const QString& action, Gestionnaire g);
    zolt::SqliteDb& stockage();

    // One-time codes it would have sent by SMS or mail: printed and kept for tests.
    void emettreCode(const QString& destinataire, const QString& code, const QString& motif);
    QString dernierCode(const QString& destinataire) const;

    // Tests: the last `nombre` requests received are kept (none by default, so that a server
    // left running does not grow); 0 stops keeping them and forgets them.
    void garderRequetes(int nombre);
    const QList<Requete>& requetes() const { return _requetes; }
    QList<Requete> requetesVers(const QString& chemin) const;
    void oublierRequetes() { _requetes.clear(); }

    // A connection that sends nothing for this long before its request is whole is closed.
    void setDelaiInactivite(int ms) { _delaiInactiviteMs = ms; }

    // Tests: answer a script with a fixed reply instead of its handler.
    void forcer(const QString& chemin, const Reponse& r) { _forcees.insert(chemin, r); }
    void nePlusForcer(const QString& chemin) { _forcees.remove(chemin); }

private:
    void lire(QTcpSocket* s);
    Reponse traiter(const Requete& r);

    std::unique_ptr<QTcpServer> _serveur;
    // Once stopped, the server keeps its port bound without listening, so that a client still
    // pointed at it is refused there (another server starting on the machine cannot take it
    // and answer in its place). Released when the server starts again or goes.
    int _portGarde = -1;
    void libererPort();
    std::unique_ptr<zolt::SqliteDb> _stockage;
    QString _dossier;
    QHash<QString, Gestionnaire> _routes;
    QHash<QString, QHash<QString, Gestionnaire>> _actions;
    QHash<QString, Reponse> _forcees;
    QHash<QString, QString> _codes;
    QList<Requete> _requetes;
    int _requetesGardees = 0;
    int _delaiInactiviteMs = 30'000;
    QHash<QTcpSocket*, QByteArray> _tampons;
};

// Self-registration of a script area: `static demo::Inscription i([](demo::ServeurDemo& s) {...});`
struct Inscription {
    explicit Inscription(std::function<void(ServeurDemo&)> f);
};
}
