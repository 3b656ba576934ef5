#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The merchant's expense categories: the local table `categories_depenses` (seeded once per
// merchant with the 27 defaults), or the server's list in online-only mode (the 27 defaults,
// kept in memory, when the server gives none).
class CategoriesDepensesService {
public:
    explicit CategoriesDepensesService(DatabaseService& db) : _db(db) {}

    static const QStringList& categoriesParDefaut();
    // The staff expenses: picking one of these asks for the worker concerned.
    static const QStringList& categoriesPersonnel();

    QCoro::Task<QList<QVariantMap>> getCategories();
    // True when the category was added (a live one of that name, blanks and ASCII case aside, refuses it).
    QCoro::Task<bool> ajouter(QString libelle);
    QCoro::Task<> supprimer(QString iu);

    static QList<QVariantMap> _defautsMemoire();
    static QString _genIu();

private:
    void _seedLocalSiVide(const QString& idm);
    DatabaseService& _db;
};
}
