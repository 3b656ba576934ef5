#pragma once
#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QButtonGroup;

namespace zolt {

class DatabaseService;
class FeuilleBas;

// Paid sales of a period summed per category and currency.
struct DonneesCategories {
    QList<QPair<QString, QMap<QString, double>>> categories;   // in the order first met
    QStringList devises;                                       // sorted, empty ones left out
    QMap<QString, double> totaux() const;
};

// The category report: a sheet with the period, the branch for administrators, the table and
// the export of the house-style A4 PDF.
class ReportService {
public:
    ReportService() = delete;
    static QCoro::Task<> showReportModal(QWidget* context);
    // The rows of the device or of the server script, grouped; throws with a French message.
    static QCoro::Task<DonneesCategories> fetchData(QString idm, QString idSuc, bool enLigne, QDate debut, QDate fin);
    static DonneesCategories grouper(const QList<QVariantMap>& lignes);
    // The house-style document; branch: the branch reported on (empty: all of them).
    static QByteArray document(const DonneesCategories& d, QDate debut, QDate fin, const QString& succursale);
};

class FeuilleRapportCategorie : public QWidget {
    Q_OBJECT
public:
    FeuilleRapportCategorie(FeuilleBas* feuille);
    bool chargement() const { return _chargement; }
    const DonneesCategories& donnees() const { return _donnees; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    QString rapide() const { return _rapide; }
    QString idSuc() const { return _idSuc; }

    QCoro::Task<> refreshData();
    QCoro::Task<> applyQuick(QString cle);
    QCoro::Task<> changerDate(bool debut, QDate d);
    QCoro::Task<> choisirDateDansCalendrier(bool debut);
    QCoro::Task<> chooseSuccursale();
    QCoro::Task<> exporter();

private:
    void rafraichir();
    FeuilleBas* _feuille;
    DatabaseService& _db;
    QString _idm, _role, _idSuc, _nomSuc, _rapide = QStringLiteral("month");
    bool _enLigne = false, _chargement = true;
    QDate _debut, _fin;
    DonneesCategories _donnees;
    quint64 _generation = 0;
    QPushButton* _boutonDebut;
    QPushButton* _boutonFin;
    QButtonGroup* _puces;
    QPushButton* _succursale = nullptr;
    QProgressBar* _barre;
    QTableWidget* _table;
    QPushButton* _exporter;
};
}
