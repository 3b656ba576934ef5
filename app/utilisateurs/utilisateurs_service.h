#pragma once
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// One yes/no right of a user account, as the users form shows it.
struct PermDef {
    QString key;
    QString label;
    QString aide;   // card-savings rights only; may be empty
};

// The data side of the users screen: the merchant's user accounts, read and written either on
// the server (online mode) or in the local table `login` (local mode, the server told after each
// write). It holds no widget; the screen listens to `change` and `message`.
//
// Passwords: the local table keeps only a salted hash in `mdp`; the clear `password` column is
// never written, and rows sent to the server never carry a clear password.
class GestionUtilisateursScreenState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* script = "/zolt/mob/api_utilisateurs_mobile.php";

    explicit GestionUtilisateursScreenState(QObject* parent = nullptr);

    // The 20 general rights with their column defaults ("" = no default).
    struct PermGenerale {
        QString key;
        QString label;
        QString defautColonne;
    };
    static const QList<PermGenerale>& permissionsGenerales();
    // The five numeric settings that travel with a user.
    static const QStringList& reglagesNumeriques();
    static bool estSecteurEpargneCarte(const QString& secteur);

    // State (owned here, discarded with the screen).
    QList<QVariantMap> users;
    QList<QVariantMap> filteredUsers;
    QList<QVariantMap> branches;   // {id_suc, nom_succursal}; online mode only
    bool loading = true;
    bool busy = false;
    QString mode = QStringLiteral("non");
    QString idm, idsuc, role, secteur;
    QString recherche;

    bool enLigne() const { return mode == QLatin1String("oui"); }
    bool estAdmin() const { return role == QLatin1String("Admin"); }

    QCoro::Task<> _init();
    void _ensurePermColumns();
    QCoro::Task<> _fetchUsers();
    QCoro::Task<> _fetchOnline();
    QCoro::Task<> _fetchOffline();
    QCoro::Task<> _enrichWithServerCoords();
    void _retenirIdServeur(QVariantMap& utilisateur, const QString& idServeur);
    QList<PermDef> _permDefsActives() const;

    QCoro::Task<bool> _addUser(QString civilite, QString idSuc, QString nom, QString password, QString role, QString smsSender,
                               QString tel, QString email);
    // Nothing when unique, else the message to show.
    QCoro::Task<std::optional<QString>> _verifierUnicite(QString tel, QString email, QString excludeLocalId = {},
                                                         QString excludeUsername = {});
    static QString _digits9(const QString& tel);
    QCoro::Task<> _pushUserToServer(QString email);
    QCoro::Task<bool> _updateUser(QString civilite, QString userId, QString idSuc, QString nom, QString password,
                                  QMap<QString, bool> permissions, QString role, QString smsSender, QString tel, QString email);
    // Writes an online addition or change into `login`. Without permissions (an addition) the
    // row keeps the table's defaults; the server's number, when given, goes to `id_enligne`.
    QCoro::Task<> _upsertLocalUser(QString civilite, QString idSuc, QString nom, QString password,
                                   std::optional<QMap<QString, bool>> permissions, QString role, QString smsSender, QString tel,
                                   QString email, QString idEnLigne = {});
    // The deletion itself (the screen has checked the role and asked for confirmation).
    QCoro::Task<> _deleteUser(QVariantMap user);
    QCoro::Task<> _exportToServer();
    QCoro::Task<> _importFromServer();
    // The import's mapping of a server record onto `login` columns (the password as a hash).
    static QVariantMap _serverToLocal(const QVariantMap& record, const QString& idm);

    // The search filter over the loaded users.
    void _filter();
    void setRecherche(const QString& texte);
    void setBusy(bool b);

    // Whether a right is granted for the record, by the form's rule (default when empty).
    static bool permissionAccordee(const QVariantMap& user, const QString& key);
    // Rows of `login` as they may leave the device: without clear password fields.
    static QJsonArray lignesPourServeur(const QList<QVariantMap>& lignes);

signals:
    void change();
    void message(const QString& texte, bool erreur);

private:
    void toast(const QString& texte, bool erreur = false) { emit message(texte, erreur); }
};

// The line under a user's card that tells when the position was last updated.
QString formatLocDate(const QVariant& date);
// The address of the map page of a user's last position, or nothing when it has none.
std::optional<QString> adresseLocalisation(const QVariantMap& user);
}
