#pragma once
#include "components/ecran_module.h"

class QToolButton;

namespace zolt {

// The shop's sales screen. Its product grid and cart are not built yet; its menu already opens
// the histories, the reports, the invoice lookup and the synchronisation screen.
class VentesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit VentesScreen(QWidget* parent = nullptr);
    QToolButton* menu() const { return _menu; }

private:
    void remplirMenu();
    QToolButton* _menu;
};
}
