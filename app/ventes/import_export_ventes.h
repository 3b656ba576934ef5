#pragma once
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Sends the sales and payment-journal rows of a chosen period to the server, or brings the
// server's rows of a period in without duplicating the rows already here. Each run asks the
// period, covers the window while it works and ends with a message.
class SalesImportExportService {
public:
    static QCoro::Task<> recevoirVentesEtJournaliers(QPointer<QWidget> ecran);
    static QCoro::Task<> envoiVentesEtJournaliers(QPointer<QWidget> ecran);

    // One table each, for a period already chosen.
    static QCoro::Task<> envoiVentes(QPointer<QWidget> ecran, QString debut, QString fin);
    static QCoro::Task<> envoiJournaliers(QPointer<QWidget> ecran, QString debut, QString fin);
    static QCoro::Task<> recevoirVentes(QPointer<QWidget> ecran, QString debut, QString fin);
    static QCoro::Task<> recevoirJournaliers(QPointer<QWidget> ecran, QString debut, QString fin);

    // The period dialog: {"startDate", "endDate"} as yyyy-MM-dd, or nothing when cancelled.
    static QCoro::Task<std::optional<QMap<QString, QString>>> _showDateRangeDialog(QPointer<QWidget> ecran, QString titre);
    static void _setLoadingState(QWidget* ecran, bool actif);
    static bool chargementAffiche();
};
}
