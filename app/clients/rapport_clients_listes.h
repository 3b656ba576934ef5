#pragma once
#include "clients/rapport_clients_page.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>


namespace zolt {

// The customer lists of the customers screen (all customers, unpaid balances, customers to
// deliver) and the branch and period choices that its reports share. Amounts are written with
// two decimals and a point, without grouping.
class RapportsClients : public QObject {
    Q_OBJECT
public:
    // The state lives with the screen: one per screen, made on first use.
    static RapportsClients& de(QWidget* ecran);
    explicit RapportsClients(QWidget* ecran);

    // The branch of a report: an administrator picks one (empty text: all branches), anyone
    // else gets the own branch; nothing when the choice was dismissed.
    QCoro::Task<std::optional<QString>> _chooseSucForReport();
    QString _sucLabel(const QString& succursale) const;
    static Lignes _clientsForReport(const Lignes& clients, const QString& succursale);
    // Two days, either possibly missing; nothing when cancelled.
    QCoro::Task<std::optional<QPair<std::optional<QDate>, std::optional<QDate>>>> _selectDateRange();

    // Each report from the customers loaded by the screen, branch chosen first.
    QCoro::Task<> listeClients(Lignes clients);
    QCoro::Task<> listeImpayes(Lignes clients);
    QCoro::Task<> clientsALivrer(Lignes clients);

    // The documents, or nothing (with the report's message shown) when no customer is listed.
    std::optional<QByteArray> _openClientsList(const Lignes& clients, const QString& succursale);
    std::optional<QByteArray> _openClientsList1(const Lignes& clients, const QString& succursale);
    std::optional<QByteArray> _openSalesReport(const Lignes& clients, QDate debut, QDate fin, const QString& succursale);

    // This calendar year's turnover of each customer name, over every branch of the merchant
    // (paid and credit sale lines); empty when the column is not shown.
    QHash<QString, double> caAnnuel() const;
    bool colonneCa() const;

    QHash<QString, QString>& nomsSuccursales() { return _noms; }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }
    bool enLigne() const { return _enLigne; }
    QString role() const { return _role; }
    QWidget* ecran() const { return _ecran; }

private:
    // The branch of a report, once the screen is still shown after the choice.
    QCoro::Task<std::optional<QString>> brancheChoisie();
    // The list of all customers, or of those who owe, for the branch chosen.
    QCoro::Task<> listeParBranche(Lignes clients, bool impayes);
    // Builds a document and offers it; a failure goes to the log under `quoi`.
    QCoro::Task<> exporterDocument(std::function<std::optional<QByteArray>()> construire, QString prefixe, QString quoi);

    QPointer<QWidget> _ecran;
    QString _idm, _idSuc, _nomSuc, _role;
    bool _enLigne = false;
    QHash<QString, QString> _noms;
};
}
