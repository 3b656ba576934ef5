#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The receipt of one agent deposit or withdrawal: printed once in A4 when it opens, then again
// on a roll or in A4, or shared as text. It reads no table: everything printed comes from the
// receipt record, the company's identity and the operator's name.
class ImpressionOperation : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionOperation(QVariantMap recu, QWidget* parent = nullptr);

    const QVariantMap operation;

    QString textePartage() const;
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void _loadInfos();
    QString valeur(const char* cle) const;
    bool depot() const;
    QString titre() const;
    QString somme(const char* cle) const;
    QString totalTexte() const;
    QString pourcentage() const;

    EnteteRecu _entete;
};
}
