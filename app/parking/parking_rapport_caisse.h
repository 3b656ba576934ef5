#pragma once
#include "components/ecran_module.h"
#include "services/parking_service.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class QDateEdit;
class QIODevice;
class QLabel;
class QPushButton;
class QWidget;

namespace zolt {

// The lines of a parking cash report: receipts (entries) and expenses (exits) in date order,
// the report's currencies in text order (the user's always among them) and the totals of each.
struct RapportCaisseParking {
    QList<QVariantMap> lignes;
    QStringList devises;
    QHash<QString, QPair<double, double>> totaux;   // currency -> (entries, exits)
};

// One line of the report as the document walks it: a receipt (entry) or an expense (exit), its
// currency already the user's when it had none.
struct OperationCaisseParking {
    bool entree = true;
    QString date_operation, libelle, client, devise;
    double montant = 0;
};

// The report's lines read from where they are kept, in the report's order, each time the
// document walks them (a month of receipts is never held whole): the currencies of the
// columns, how many lines and the walk.
struct SourceCaisseParking {
    QStringList devises;
    qint64 nombre = 0;
    std::function<void(const std::function<void(const OperationCaisseParking&)>&)> parcourir;
};

// The parking cash report of a period, for one branch or all: an A4 landscape PDF with one
// entry, exit and running-balance column per currency, offered to show, save or share.
class ParkingRapportCaisseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ParkingRapportCaisseScreen(QWidget* parent = nullptr);

    QCoro::Task<> _generer();
    QCoro::Task<> _chooseSuccursale();
    // An empty or missing currency is the user's own.
    static RapportCaisseParking lignesRapport(const QList<QVariantMap>& encaissements, const QList<QVariantMap>& depenses, const QString& deviseUtilisateur);
    static QByteArray _buildPdf(const RapportCaisseParking& r, const QString& debut, const QString& fin, const QString& succursale);
    // The same document from lines read as it walks them, written to `sortie` as its pages come.
    static void ecrirePdf(QIODevice& sortie, const SourceCaisseParking& source, const QString& debut, const QString& fin, const QString& succursale);
    // The period's receipts and expenses of the device's tables, read a row at a time in the
    // order `lignesRapport` gives them (date, time, receipts before expenses).
    static SourceCaisseParking sourceLocale(const ParkingConfig& config, const QString& debut, const QString& fin, const QString& idSuc);

    bool pret() const { return _pret; }
    bool occupe() const { return _occupe; }
    QString libelleSuccursale() const { return _libelleSuc; }
    QString idSuccursale() const { return _idSuc; }
    void choisirSuccursale(const QString& id, const QString& nom);
    QDateEdit* du() const { return _du; }
    QDateEdit* au() const { return _au; }

private:
    void _init();
    ParkingService _service;
    QString _idSuc;
    QString _libelleSuc = QStringLiteral("Toutes les succursales");
    bool _admin = false;
    bool _occupe = false;
    bool _pret = false;
    QDateEdit* _du;
    QDateEdit* _au;
    QWidget* _carteSuc;
    QLabel* _ligneSuc;
    QPushButton* _boutonGenerer;
};
}
