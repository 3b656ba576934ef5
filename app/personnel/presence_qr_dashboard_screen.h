#pragma once
#include "components/ecran_module.h"

class QLabel;
class QTimer;
class QToolButton;

namespace zolt {
namespace personnel {
class CodePresenceDuJour;
}

// The home of a "PRESENCE" user: a clock and the day's attendance QR code that the workers scan
// with their telephones, and a menu to the card scan, the attendance report and the sign-out.
class PresenceQrScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresenceQrScreen(QWidget* parent = nullptr);
    void actualiser();
    QString texteQr() const;
    QToolButton* menu() const { return _menu; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ouvrirEntree(const QString& valeur);

    QString _secteur;
    personnel::CodePresenceDuJour* _code;
    QLabel *_horloge, *_date, *_qr, *_validite;
    QToolButton* _menu;
    QTimer* _minuteur;
};
}
