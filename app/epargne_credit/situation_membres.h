#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt::situation_membres {

// One members situation report: for the kind ("Épargne", else credit), a currency and one
// product or all, a row per live member of the branch with the derived columns, and the eleven
// totals. `reponseEnLigne` is the server's answer in online mode, empty otherwise.
struct Resultat {
    Lignes membres;
    QString produitIu;
    bool isCotisation = false;
    QMap<QString, double> totaux;
};
bool epargne(const QString& type);
QCoro::Task<Resultat> _fetchReportData(QString type, QString devise, QString produitIu, QString idm, QString idsuc, bool enLigne);
Resultat assembler(const QString& type, const QString& devise, const QString& produitIu, const QString& idm, const QString& idsuc,
                   const QVariantMap* reponseEnLigne);
// The label of a kind: "Cotisation" for savings in the sector "ONG", else the kind.
QString libelle(const QString& type, const QString& secteur);
// The report title: "Rapport " + label + " - " + currency + " - Tous produits" or " - " + product.
QString titre(const QString& libelle, const QString& devise, const QString* produit);
// The temporary file's name, without folder.
QString nomFichier(const QString& type, const QString& devise, const QString* produit);
QByteArray pdf(const Resultat& r, const QString& type, const QString& libelle, const QString& devise, const QString* produit, const QString& entreprise,
               const QString& adresse, const QString& telephone);
}
