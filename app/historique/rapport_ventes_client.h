#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStringListModel;

namespace zolt {

class FeuilleBas;

// One client's paid lines of a period in the signed-in branch, their totals per currency and
// the house-style A4 export.
class RapportVentesClient : public QWidget {
    Q_OBJECT
public:
    explicit RapportVentesClient(FeuilleBas* feuille);
    static QCoro::Task<> show(QWidget* context);

    bool chargement() const { return _chargement; }
    bool genere() const { return _genere; }
    const Lignes& records() const { return _records; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    QStringList clients() const { return _clients; }
    QDate debut() const { return _startDate; }
    QDate fin() const { return _endDate; }

    QCoro::Task<> _loadClients();
    void _pickDate(bool debut, QDate d);
    QCoro::Task<> choisirDateDansCalendrier(bool debut);
    QCoro::Task<> _generate();
    QCoro::Task<Lignes> _runQuery(QStringList parametres);
    // The document of the last generation: its client and period, whatever the fields show now.
    QByteArray _buildPdf() const;
    QCoro::Task<> _exportPdf();

    static double _d(const QVariant& v);

private:
    void rafraichir();
    FeuilleBas* _feuille;
    QString _idm, _idSuc, _role, _devise = QStringLiteral("FC");
    bool _enLigne = false;
    QDate _startDate, _endDate;
    QStringList _clients;
    Lignes _records;
    QMap<QString, double> _totaux;
    bool _chargement = false, _genere = false;
    // What the records answer.
    QString _clientGenere;
    QDate _debutGenere, _finGenere;

    QPushButton* _du;
    QPushButton* _au;
    QLineEdit* _client;
    QStringListModel* _suggestions;
    QPushButton* _generer;
    QProgressBar* _attente;
    QLabel* _compte;
    QListWidget* _liste;
    QWidget* _pied;
    QLabel* _lignesTotaux;
};
}
