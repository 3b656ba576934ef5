#pragma once
#include "tableau_de_bord/profit_service.h"
#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;

namespace zolt {

class DatabaseService;

// The profits screen "Bénéfices": for a period of days and one branch or all, the profit of paid
// sales lines per day and currency, and for the period the gross profit, the operating expenses
// and the net profit per currency; its report button writes them as an A4 PDF.
class ProfitChart : public QWidget {
    Q_OBJECT
public:
    explicit ProfitChart(QWidget* parent = nullptr);

    QDate debut() const { return _startDate; }
    QDate fin() const { return _endDate; }
    bool chargement() const { return _chargement; }
    int chargementsTermines() const { return _chargementsTermines; }
    const DonneesProfit& donnees() const { return _donnees; }
    QString idSuc() const { return _idSuc; }
    QString libelleSuccursale() const { return _libelleSuc; }

    QCoro::Task<> _loadSalesData();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _pickDate(bool isStart);
    void _resetToCurrentMonth();
    QCoro::Task<> _openProfitReport();
    QByteArray _generateProfitPdf() const;
    // The period and branch, as the date picks and the branch picker set them.
    void definirPeriode(QDate debut, QDate fin);
    void definirSuccursale(const QString& id, const QString& libelle);

private:
    QCoro::Task<> _init();
    QCoro::Task<QMap<QString, double>> _loadChargesByCurrency(QString debut, QString finExclue, QString fin);
    void redessiner();
    QString _fmt(double x) const;

    DatabaseService& _db;
    QDate _startDate;
    QDate _endDate;
    QString _idm;
    QString _idSuc;
    QString _libelleSuc;
    QString _devise = QStringLiteral("USD");
    QString _enLigne = QStringLiteral("non");
    bool _chargement = false;
    int _chargementsTermines = 0;
    DonneesProfit _donnees;
    QMap<QString, QString> _nomsSuccursales;

    QLabel* _sousTitre;
    QPushButton* _du;
    QPushButton* _au;
    QWidget* _resume;
    QVBoxLayout* _resumeLignes;
    QProgressBar* _progres;
    QLabel* _vide;
    QListView* _jours;
    QStandardItemModel* _modele;
};
}
