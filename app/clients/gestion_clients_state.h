#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The data side of the customers screen: the merchant's customers read and written either in
// the local table `clients` or through the server's customer scripts (online-only merchants),
// the search over them, and the writes of the customer form and of the card's debt actions.
// It holds no widget: the screen follows `change` and shows `message`.
class GestionClientsState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* scriptClients = "/zolt/mob/api_clients.php";
    static constexpr const char* scriptListe = "/zolt/mob/api_get_clients.php";
    static constexpr const char* scriptSyncClients = "/zolt/mob/sync_clients.php";
    static constexpr const char* scriptSyncVentes = "/zolt/mob/sync_ventes.php";
    static constexpr const char* pageSms = "/zolt/mob/connexion_envoisms.php";

    // The preferences read when the screen opens (and again when the credit invoices screen
    // opened from a card closes).
    struct Reglages {
        QString idm, idsuc, nomsuccursale, secteur, role, serviceAbonnement;
        QString internetOnly = QStringLiteral("non");
        QString fideliteClient = QStringLiteral("non");
        QString montantPoints = QStringLiteral("1");
        QString pointsFidelite = QStringLiteral("1");
        QString nePasConsidererPointParProduit = QStringLiteral("non");
        QString montantPointsUtilisation = QStringLiteral("1");
        QString pointsFideliteUtilisation = QStringLiteral("1");
        QString devise = QStringLiteral("FC");
    };

    // A message for the screen: a short toast or the message bar of an operation.
    enum class Genre { Toast, Barre };

    explicit GestionClientsState(QObject* parent = nullptr);

    Reglages reglages;
    QList<QVariantMap> clients;          // as loaded
    QList<QVariantMap> clientsAffiches;  // those the search text matches, in the same order
    QSet<QString> clientsCredit;         // names with at least one credit invoice
    bool loading = false;
    bool enregistrementEnCours = false;  // a customer form is being saved
    QString recherche;

    bool enLigne() const { return reglages.internetOnly == QLatin1String("oui"); }
    bool estAdmin() const { return reglages.role == QLatin1String("Admin"); }

    // Start: settings, table check and load, then the credit engine's one-time repairs.
    void initState();
    QCoro::Task<> _initializeAndFetchData();
    void _loadPrefs();
    void _ensureClientsTable();
    QCoro::Task<> _fetchClients();
    void _filterClients();
    void setRecherche(const QString& texte);

    // Background uploads after a write: failures are silent (the regular synchronisation
    // carries what they did not).
    static QCoro::Task<> _syncClientsBackground(std::optional<qint64> id, QString iu);
    static QCoro::Task<> _syncVentesBackground();

    // The customer form. Adding answers whether the sheet may close.
    QCoro::Task<bool> _addClient(QString nom, QString tel, QString detail, QString adresse);
    QCoro::Task<> _updateClient(QVariant id, QString detail, QString tel, QString nom, QString adresse);
    QCoro::Task<> _deleteClient(QVariant id);

    // The card's debt buttons, in order, among "Clôturer", "Payer" and "Ajuster".
    QStringList _boutonsDette(const QVariantMap& client) const;
    // The card's debt actions.
    QCoro::Task<bool> _adjustClient(QVariantMap client, double nouvelleDette);
    QCoro::Task<> _annulerToutesDettes(QVariantMap client);

    // A new customer key: "C", the local time as yyyyMMddHHmmss and four random characters, so
    // that two customers added within one second never share it.
    static QString nouvelleCleClient();
    // The customer's identifier as the server and the table know it.
    static qint64 identifiant(const QVariant& id);
    // True when the row is the one of that identifier, compared as a number or as text.
    static bool estCible(const QVariantMap& ligne, const QVariant& id);
    static QString _s(const QVariant& v, const QString& repli = {});
    static double _d(const QVariant& v);
    // A real in its shortest round-trip form with at least one decimal (1500.0).
    static QString reelCourt(double v);
    // The address of the SMS page, each query value percent-encoded.
    QString adresseSms() const;

signals:
    void change();
    void message(const QString& texte, const QColor& fond, zolt::GestionClientsState::Genre genre);
    // The debt of a customer was set by hand: its voucher is to be printed.
    void bonDePaiement(const QString& client, double total, double paye, double reste);

private:
    void emettre(const QString& texte, const QColor& fond, Genre g) { emit message(texte, fond, g); }
    QStringList _cles;   // per loaded customer: its name, telephone and detail in lower case
    int _generation = 0;         // loads started, and deletions since
    int _chargementsEnCours = 0;
};
}
