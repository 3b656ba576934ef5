#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QMap>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace zolt {

// The amounts spent in a period, per category and currency (no targets are kept).
struct BudgetDepenses {
    QMap<QString, QMap<QString, double>> parCategorie;   // category -> currency -> sum
    QStringList devises;                                 // ascending by character code
    QMap<QString, double> totaux;
    // Adds rows {categorie, devise, total}; a missing category is "(Sans catégorie)", a missing or
    // blank currency "—"; a total that does not read counts 0.
    void ajouter(const Lignes& lignes);
    // The texts of the table: the header, one row per category, then "TOTAL"; an empty or zero
    // cell reads `vide` (totals always show their number).
    QList<QStringList> tableau(const QString& vide) const;
};

// The rows summed by category and currency: the local table, or the server online.
Lignes lignesBudgetLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
QCoro::Task<Lignes> lignesBudgetDistantes(QString idm, QString idSuc, QDate debut, QDate fin);
// The A4 report of the table.
QByteArray pdfBudget(const BudgetDepenses& b, const QString& entreprise, const QString& succursale, const QDate& debut, const QDate& fin);

class BudgetDepensesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit BudgetDepensesScreen(QWidget* parent = nullptr);
    bool chargement() const { return _chargement; }
    const BudgetDepenses& budget() const { return _budget; }
    QDate debut() const { return _start; }
    QDate fin() const { return _end; }
    void setPeriode(const QDate& debut, const QDate& fin);

    QCoro::Task<> _load();
    QCoro::Task<> _pickDate(bool debut);
    QCoro::Task<> _showPdfOptions();

private:
    void _afficher();
    QDate _start, _end;
    QString _idm, _idsuc, _entreprise, _nomsuccursale;
    bool _enLigne = false;
    bool _chargement = false;
    quint64 _generation = 0;
    BudgetDepenses _budget;
    QToolButton* _pdf = nullptr;
    QPushButton* _du = nullptr;
    QPushButton* _au = nullptr;
    QProgressBar* _barre = nullptr;
    QStackedWidget* _pile = nullptr;
    QLabel* _vide = nullptr;
    QTableWidget* _table = nullptr;
};
}
