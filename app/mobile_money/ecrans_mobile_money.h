#pragma once
#include "components/ecran_module.h"
#include "mobile_money/dashboard_mobile_money.h"
#include <qcoro/qcorotask.h>

namespace zolt {

class TransactionMobileMoneyScreen : public EcranModule {
public:
    explicit TransactionMobileMoneyScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("TransactionMobileMoneyScreen"), QStringLiteral("Transactions Mobile Money"), parent) {}
};

}
