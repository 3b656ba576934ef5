#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The receipt of one exchange operation: printed once in A4 when it opens, then again on a roll
// or in A4, or shared as text. It reads no table: everything printed comes from the operation
// record, the company's identity and the operator's name.
class ImpressionTransactionChange : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionTransactionChange(QVariantMap operation, QWidget* parent = nullptr);

    const QVariantMap operation;

    QString textePartage() const;
    // A recorded date and time as "dd/MM/yyyy HH:mm:ss"; nothing gives an empty text, a text that
    // is no date is shown as it is.
    static QString _formatDate(const QVariant& valeur);
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void _loadInfos();
    QString texte(const char* cle) const;
    QString donne() const;
    QString recu() const;
    QString taux() const;

    EnteteRecu _entete;
};
}
