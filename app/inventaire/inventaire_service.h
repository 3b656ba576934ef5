#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

// An error raised by the inventory itself (not by the database or the network): its text
// reads "Exception: " and the message, as the screens show it after their own prefix.
class ErreurInventaire : public std::runtime_error {
public:
    explicit ErreurInventaire(const QString& message)
        : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString()) {}
};

// Told when a session enters its validation or leaves it (committed, failed or refused), on the
// interface thread: the screens that show it take counts again or no more.
class SuiviValidations : public QObject {
    Q_OBJECT
public:
    static SuiviValidations& instance();
signals:
    void change();

private:
    SuiviValidations() = default;
};

// Physical inventories: sessions opened for one branch, one count line per product, and the
// validation that turns every counted gap into an "Inventaire" movement, so that the stock
// engine brings each counted product to the quantity found on the shelf. Local tables, or the
// server's inventory script when the device works online. Every operation reads the
// preferences afresh.
class InventaireService {
public:
    static constexpr int taillePage = 50;
    static constexpr double seuilEcart = 0.0001;
    static const QString script;

    struct Contexte {
        QString idm, idSuc, user, online;
    };

    // Where a session stands for counting: only one in progress takes counts.
    enum class EtatSession { EnCours, EnValidation, Validee };
    // A session row of `sessions`: validated when its status says so, under validation while this
    // process validates it. The validation's mark is kept in memory only: its transaction is all
    // or nothing, so a process stopped half-way leaves the session in progress, open to counts
    // and to a new validation, with no mark to undo.
    static EtatSession etatDe(const QVariantMap& session);
    // The same for a session known by its code (its stored row; online, the mark only).
    QCoro::Task<EtatSession> etat(QString code, QString idSuc);
    static bool enValidation(const QString& code, const QString& idSuc);
    // Why a session under validation or validated takes no count.
    static QString refusComptage(EtatSession e);
    // Why a session already validated is not validated again.
    static QString refusValidation();

    // The merchant's sessions of every branch, newest first (at most 200).
    QCoro::Task<Lignes> sessions();
    // The merchant's branches: at least id_suc and nom_succursal.
    QCoro::Task<Lignes> succursales();
    // Opens a session for the branch; returns its code.
    QCoro::Task<QString> creer(QString date, QString idSuc, QString note);
    // Up to 50 countable products (goods with a barcode) of the branch, by name, each with its
    // current stock as `qte`: produitsStockes, then poserReports.
    QCoro::Task<Lignes> produitsPage(int page, QString recherche, QString idSuc);
    // The same page as stored, at once: only reads, which a long write never holds.
    QCoro::Task<Lignes> produitsStockes(int page, QString recherche, QString idSuc);
    // Anchors the stock of the page's products in their journal: the opening balances they lack
    // laid and their stock recomputed, in one transaction, once no long write holds the database.
    // Their stock by barcode; none online (the server's rows are used as they come), nor when the
    // write failed (the stored quantities then stay).
    QCoro::Task<QHash<QString, double>> poserReports(Lignes page, QString idSuc);
    // The session's count lines by barcode.
    QCoro::Task<QMap<QString, QVariantMap>> lignes(QString code, QString idSuc);
    // The session's count lines by product name.
    QCoro::Task<Lignes> detail(QString code, QString idSuc);
    // Records (or overwrites) the count of one product, once no long write holds the database;
    // returns the theoretical stock the count is made against: on the local tables the product's
    // stock at this moment (`theorique`, the page's, only when the product is not here), online
    // the one given. The count's moment is its save: the line records it, with what the stock
    // counted then. Refused (ErreurInventaire) for a session under validation or validated.
    QCoro::Task<double> sauverLigne(QString code, QString barcode, QString idSuc, QString produit, double compte, double pa,
                              double theorique);
    // Moves every counted product by its gap (counted less theoretical: a sale made since the
    // count stays counted) as an "Inventaire" movement and closes the session; returns
    // nb_produits, nb_ecarts, valeur_ecart, the sums over the session's gaps. On the local tables
    // it runs in a worker, on its own connection, in short batches that other writers go between:
    // the window goes on answering meanwhile, and `progres(fait, total)` tells it, on its own
    // thread, how many count lines are done. A session already validated is refused
    // (ErreurInventaire, refusValidation()) and nothing is written; one whose validation was cut
    // is completed, each product moved once, its figures the whole session's. From the call to
    // its end the session takes no new count.
    using Progres = std::function<void(int fait, int total)>;
    QCoro::Task<QVariantMap> valider(QString code, QString idSuc, Progres progres = {});

    Contexte _ctx(const QString& idSuc = {}) const;
    // One call of the inventory script; the answer's object, or an error.
    static QCoro::Task<QJsonObject> _post(ChampsFormulaire champs);

    // A value read as a number: 0 when missing or unreadable.
    static double nombre(const QVariant& v);
    // Counted minus theoretical.
    static double ecart(const QVariantMap& ligne);

private:
    // Today, as the movements and count lines store it.
    static QString aujourdhui();
    // The sessions this process is validating, by branch and code.
    static inline QSet<QString> _enValidation;
};
}
