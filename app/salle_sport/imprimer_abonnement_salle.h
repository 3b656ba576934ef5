#pragma once
#include "impression/ecran_recu.h"
#include <QImage>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

// The receipt of one gym payment: printed once in A4 when the screen opens, then printed again
// on a roll or in A4, or shared as text. It reads only the payment given and the company's
// preferences.
class ImprimerAbonnementSalle : public EcranRecu {
    Q_OBJECT
public:
    explicit ImprimerAbonnementSalle(QVariantMap paiement, QWidget* parent = nullptr);

    QString _categorieLabel() const;
    double _montant() const;
    // The receipt's lines, label and value.
    QList<QPair<QString, QString>> _lignes() const;
    QByteArray pdfRouleau() const;
    QByteArray pdfA4() const;
    QString textePartage() const;
    void _partager() { _partagerTicket(); }

private:
    ContenuRecu contenu() const;
    QString valeur(const char* cle, const QString& defaut = {}) const;

    QVariantMap _paiement;
    QImage _logo;
    QString _entreprise, _adresse, _telephone, _mention, _zolt, _operateur;
};
}
