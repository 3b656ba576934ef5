#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QMap>
#include <QPair>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zolt {

class FeuilleBas;

// The paid lines of the branch that carry a waiter, over a period: for every waiter, their count
// and amount per currency; for one waiter, their lines. Totals per currency and an A4 export.
class RapportVentesServeur : public QWidget {
    Q_OBJECT
public:
    explicit RapportVentesServeur(FeuilleBas* feuille);
    static QCoro::Task<> show(QWidget* context);

    static inline const QString tous = QStringLiteral("Tous les serveurs");

    // A line's amount: its quantity sold (`qte_vente` when present and not 0, else `qte`) times
    // its price, less its discount once.
    static double montantLigne(const QVariantMap& ligne);
    // The report's rows from sale lines, as the local query and the server compute them.
    static Lignes synthese(const Lignes& ventes);
    static Lignes detail(const Lignes& ventes, const QString& serveur);
    static double _d(const QVariant& v);

    bool chargement() const { return _chargement; }
    bool genere() const { return _genere; }
    QStringList serveurs() const { return _serveurs; }
    QString serveur() const { return _serveur; }
    const Lignes& records() const { return _records; }
    // Per waiter, per currency: the number of lines and their amount.
    const QMap<QString, QMap<QString, QPair<double, double>>>& syntheseCourante() const { return _synthese; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    QDate debut() const { return _startDate; }
    QDate fin() const { return _endDate; }

    QCoro::Task<> _loadServeurs();
    void _pickDate(bool debut, QDate d);
    void choisirServeur(const QString& serveur);
    QCoro::Task<> _generate();
    QCoro::Task<Lignes> _runQuery(bool tousLesServeurs, QString debut, QString finExclue);
    QByteArray _buildPdf() const;
    QCoro::Task<> _exportPdf();

private:
    void rafraichir();
    QString deviseDe(const QVariantMap& r) const;

    FeuilleBas* _feuille;
    QString _idm, _idSuc, _devise = QStringLiteral("FC");
    bool _enLigne = false;
    QDate _startDate, _endDate;
    QString _serveur = tous;
    QStringList _serveurs;
    QMap<QString, QMap<QString, QPair<double, double>>> _synthese;
    Lignes _records;
    QMap<QString, double> _totaux;
    bool _chargement = false, _genere = false;

    QPushButton* _du;
    QPushButton* _au;
    QComboBox* _choix;
    QPushButton* _generer;
    QProgressBar* _attente;
    QLabel* _compte;
    QListWidget* _liste;
    QWidget* _pied;
    QLabel* _lignesTotaux;
};
}
