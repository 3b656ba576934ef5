#pragma once
#include "synchronisation/client_serveur_local.h"
#include "services/reveils.h"
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The outbox of a client device of the shop's local network: what must reach the serving device
// (a product's stock to rebuild, a table given back) waits in this device's database (table
// `envois_reseau`) until the serving device has answered it, and is sent again by itself. Each of
// those routes is idempotent there (the serving device rebuilds the stock from its own journal,
// gives back a table only its holder holds), so a request sent again after a lost answer changes
// nothing more. A request stays on no answer, on a refused key (401) and while the serving device
// is busy (503); any other answer settles it. While something waits and the
// serving device's address is known, a timer sends it again: after the delay the serving device
// asked for (Retry-After), doubled at each failure in a row up to `delaiMaxMs`. What waits
// outlives the program: a run stopped with requests queued sends them on the next.
class EnvoisServeurLocal : public QObject {
    Q_OBJECT
public:
    static EnvoisServeurLocal& instance();
    static constexpr int delaiMinMs = 1000;
    static constexpr int delaiMaxMs = 30000;
    // What a screen says when the serving device was busy with a report it will be sent again.
    static QString texteRenvoi() { return QStringLiteral("Le serveur de la boutique est occupé : la mise à jour sera renvoyée."); }

    // What one sending gave.
    struct Issue {
        int restants = 0;   // what still waits after it
        // The serving device's answer to each request of this sending, by its row in the outbox;
        // a request behind the one that stopped the sending has none.
        QHash<qint64, ReponseServeurLocal> reponses;
        // The answer that stopped the sending (no answer, key refused, busy); none when nothing stopped it.
        std::optional<ReponseServeurLocal> arret;
        // The answer to one request: its own, else the one that stopped the sending before it.
        std::optional<ReponseServeurLocal> pour(qint64 id) const;
    };

    // Queues one request (the path already encoded), on the program's connection: inside the
    // caller's transaction when one is open. Returns its row in the outbox.
    static qint64 mettreEnAttente(const QString& methode, const QString& chemin, const QJsonObject& corps = {});
    // The same request as a write of the sales screens (EcrituresVentes::ecrire): its kind, and
    // its values. Made, it gives its row in the outbox (a number).
    static QString genreEnAttente() { return QStringLiteral("envoi_serveur_local"); }
    static QJsonObject donneesEnAttente(const QString& methode, const QString& chemin, const QJsonObject& corps = {});
    static int nombreEnAttente();
    bool envoiEnCours() const { return _enCours; }

    // Sends what waits, oldest first, to that address with that key, and stops at the first
    // request that must stay. One sending at a time: a call during one runs after it.
    QCoro::Task<Issue> envoyer(QString adresse, QString cle);
    // The same to the serving device a screen last sent to, with its key; else (a new run) to the
    // one of the preference `server_url`, with the key kept on this device; nothing without an
    // address.
    QCoro::Task<Issue> envoyer();
    // A sending soon, when something waits and the address is known: at a screen's start (what
    // a run stopped before sending), after an address or a key was set.
    void relancer();
    // The delay the next sending by itself was planned after, in ms; -1 when none is planned.
    int delaiPlanifieMs() const { return _minuteur.isActive() ? _minuteur.interval() : -1; }
    // Forgets the timer and the failures in a row (tests; the outbox itself is the database's).
    void reinitialiser();

signals:
    // What waits changed, or a sending ended.
    void changement();

private:
    EnvoisServeurLocal();
    void planifier(const Issue& issue);
    QTimer _minuteur;
    bool _enCours = false;
    int _echecs = 0;
    int _generation = 0;
    QString _adresse, _cle;   // what a screen last sent with
    std::unique_ptr<FileTours> _tours = std::make_unique<FileTours>();   // one sending at a time, in the order asked
};
}
