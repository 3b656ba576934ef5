#pragma once
#include "components/ecran_module.h"
#include "personnel/presences_service.h"
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QTimer;

namespace zolt {

// Records a worker's arrival or departure from the QR code of the worker's card: on the device
// with the service-hours rating, or through the server in online mode.
class PresenceScanTravailleurScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresenceScanTravailleurScreen(QWidget* parent = nullptr);

    QCoro::Task<> _scan();
    // Records the code read (trimmed) as the chosen type; what `_scan` does once the scanner answered.
    QCoro::Task<> enregistrerCode(QString code);
    void choisirType(const QString& type);

    // A scan is running: the scanner is open or its code is being recorded.
    bool occupe() const { return _busy || _scanOuvert; }
    QString type() const { return _type; }
    QString message() const { return _message; }
    bool succes() const { return _success; }

private:
    void rafraichir();

    QString _idm, _idSuc, _type = QStringLiteral("arrivee"), _message;
    bool _enLigne = false, _busy = false, _success = false, _scanOuvert = false;
    QLabel *_horloge, *_date, *_resultat, *_mode;
    QPushButton *_arrivee, *_retour, *_scanner;
    QTimer* _minuteur;
};
}
