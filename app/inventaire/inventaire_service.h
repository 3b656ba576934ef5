#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QMap>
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

    // The merchant's sessions of every branch, newest first (at most 200).
    QCoro::Task<Lignes> sessions();
    // The merchant's branches: at least id_suc and nom_succursal.
    QCoro::Task<Lignes> succursales();
    // Opens a session for the branch; returns its code.
    QCoro::Task<QString> creer(QString date, QString idSuc, QString note);
    // Up to 50 countable products (goods with a barcode) of the branch, by name, each with its
    // current stock as `qte`.
    QCoro::Task<Lignes> produitsPage(int page, QString recherche, QString idSuc);
    // The session's count lines by barcode.
    QCoro::Task<QMap<QString, QVariantMap>> lignes(QString code, QString idSuc);
    // The session's count lines by product name.
    QCoro::Task<Lignes> detail(QString code, QString idSuc);
    // Records (or overwrites) the count of one product.
    QCoro::Task<> sauverLigne(QString code, QString barcode, QString idSuc, QString produit, double compte, double pa,
                              double theorique);
    // Brings every counted product to its count; returns nb_produits, nb_ecarts, valeur_ecart.
    // On the local tables it runs in a worker, in one transaction of its own connection: the
    // window goes on answering meanwhile, and `progres(fait, total)` tells it, on its own thread,
    // how many count lines are done.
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
};
}
