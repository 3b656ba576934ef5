#pragma once
#include "components/ecran_module.h"
#include <QImage>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

// The receipt of one gym payment: printed once in A4 when the screen opens, then printed again
// on a roll or in A4, or shared as text. It reads only the payment given and the company's
// preferences.
class ImprimerAbonnementSalle : public EcranModule {
    Q_OBJECT
public:
    explicit ImprimerAbonnementSalle(QVariantMap paiement, QWidget* parent = nullptr);

    QString _categorieLabel() const;
    double _montant() const;
    // The receipt's lines, label and value.
    QList<QPair<QString, QString>> _lignes() const;
    QCoro::Task<> _imprimer();
    QByteArray pdfRouleau() const;
    QByteArray pdfA4() const;
    QCoro::Task<> _showFormatDialog();
    QString textePartage() const;
    void _partager();

    QString format() const { return _format; }
    void setFormat(const QString& f) { _format = f; }
    bool impressionEnCours() const { return _impression; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString valeur(const char* cle, const QString& defaut = {}) const;

    QVariantMap _paiement;
    QString _entreprise, _adresse, _telephone, _mention, _zolt, _operateur;
    QImage _logo;
    QString _format = QStringLiteral("thermique");
    bool _impression = false, _autoFaite = false;
    QPushButton* _reimprimer;
};
}
