#pragma once
#include "impression/ecran_recu.h"
#include <QDateTime>
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The label of an operation code ("depot" → "Dépôt"); other codes unchanged.
QString _formatOperation(const QString& code);

// The receipt of one savings or credit operation: printed once on A4 when it opens, printed
// again on a roll or on A4 on request; the operation is sent to the server when it opens.
class ImpressionTransaction : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionTransaction(QVariantMap transaction, QWidget* parent = nullptr);

    const QVariantMap transaction;

    // The receipt's reference: `iu`, else `numero_compte`.
    QString reference() const;
    // The QR texts of the two layouts at that print time.
    QString texteQrA4(const QDateTime& quand) const;
    QString texteQrRouleau(const QDateTime& quand) const;

    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;
    // The upload of the receipt's operation (its own row only); done when it ended.
    bool envoiTermine() const { return _envoiTermine; }

private:
    ContenuRecu contenu() const;
    void loadLogo();
    void _loadInfos();
    QCoro::Task<> envoiOperations();

    QVariantMap _infosEntreprise, _caissier;
    QImage _logo;
    QString _entreprise, _adresse, _telephone, _mentionFacture, _mentionApplication;
    bool _envoiTermine = false;
};
}
