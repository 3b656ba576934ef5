#pragma once
#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

class FeuilleBas;

// The turnover of each customer over a period and a branch, per currency, converted into the
// merchant's currency, with a reward worked out as a percentage of it (administrators only).
class RapportCaClients : public QObject {
    Q_OBJECT
public:
    using Chargement = std::function<void(bool)>;
    // The report's state lives with the screen: the last branch, dates and percentage.
    static RapportCaClients& de(QWidget* ecran);
    explicit RapportCaClients(QWidget* ecran);

    // The menu entry: the branch, then the report sheet.
    static QCoro::Task<> ouvrir(QWidget* ecran, Chargement chargement = {});
    void _openCaReportDialog(const QString& succursale);
    QCoro::Task<> _generateCaReport();

    struct Triple {
        QString client, devise;
        double montant = 0;
    };
    struct Ligne {
        QString client;
        QMap<QString, double> montants;
        double totalConv = 0, remise = 0;
    };
    // The figures of the period: from the server online, else one grouped query over paid
    // sale lines (those of invoices that no live ticket pays) and tickets.
    QCoro::Task<QList<Triple>> collecter(QString debut, QString fin, QString defaut);
    // Customers' sums per currency, largest unconverted total first; the currencies met, sorted.
    static QList<Ligne> agreger(const QList<Triple>& triples, const QString& defaut, QStringList* devises);
    static double _convertir(const QString& de, const QString& vers, double montant, double taux);
    static double _caTotal(const Ligne& l);
    static double lireTaux(const QString& texte);
    static QString _pdfSafe(const QString& texte);
    // The percentage as the report writes it: 2 decimals when fractional, none otherwise.
    static QString pourcentage(double p);
    QCoro::Task<std::optional<double>> _promptRemisePct(QString pivot, double taux);
    QByteArray _generateCaPdf(const QList<Ligne>& lignes, const QStringList& devises, const QString& pivot, double taux) const;

    QString succursale() const { return _succursale; }
    std::optional<QDate> debut() const { return _debut; }
    std::optional<QDate> fin() const { return _fin; }
    double pct() const { return _pct; }
    void setPeriode(std::optional<QDate> debut, std::optional<QDate> fin) { _debut = debut, _fin = fin; }
    void setChargement(Chargement c) { _chargement = std::move(c); }

private:
    void charge(bool oui);
    QPointer<QWidget> _ecran;
    QString _succursale;
    std::optional<QDate> _debut, _fin;
    double _pct = 0;
    Chargement _chargement;
};

// The report sheet: branch chip, the two dates and "Générer le rapport".
class FeuilleRapportCa : public QWidget {
    Q_OBJECT
public:
    FeuilleRapportCa(FeuilleBas* feuille, RapportCaClients& rapport);
    QCoro::Task<> choisirDansCalendrier(bool debut);
    void choisir(bool debut, QDate d);

private:
    void rafraichir();
    FeuilleBas* _feuille;
    QPointer<RapportCaClients> _rapport;
    QPushButton* _boutonDebut;
    QPushButton* _boutonFin;
};
}
