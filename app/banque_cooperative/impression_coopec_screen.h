#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QDateTime>
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The receipt of a cooperative deposit: its summary, the A4 printed once when it opens, printed
// again on A4 or on a roll on request, and a text to share. A reprint is marked "DUPLICATA" on
// the screen, on both layouts and in the text.
class ImpressionCoopecScreen : public EcranRecu {
    Q_OBJECT
public:
    ImpressionCoopecScreen(QVariantMap donnees, bool duplicata, QWidget* parent = nullptr);

    const QVariantMap donnees;
    const bool duplicata;

    QString texteQr(const QDateTime& quand) const;
    QString textePartage(const QDateTime& quand) const;
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void _loadInfos();
    void loadLogo();
    QString devise() const;
    QString montant() const;

    EnteteRecu _entete;
};
}
