#pragma once
#include "salon/revenus_salon.h"
#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class DatabaseService;

// The salon's period: receipts, the owner's and the hairdressers' shares, expenses and what the
// hairdressers are still owed, each per currency.
class RevenuSalonScreen : public QWidget {
    Q_OBJECT
public:
    explicit RevenuSalonScreen(QWidget* parent = nullptr);

    bool charge() const { return _charge; }
    const salon::TotauxSalon& totaux() const { return _totaux; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    void setPeriode(const QDate& debut, const QDate& fin);

    QCoro::Task<> _loadData();
    QCoro::Task<> _selectDateRange();

private:
    void montrer();
    DatabaseService& _db;
    QDate _debut;
    QDate _fin;
    salon::TotauxSalon _totaux;
    bool _charge = false;
    QStackedWidget* _pages = nullptr;
    QVBoxLayout* _contenu = nullptr;
};
}
