#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The receipt of a card sale, a deposit or a withdrawal: its lines on screen, the A4 printed once
// when it opens, printed again on A4 or on a roll, and shared as text. It reads no table: all it
// prints comes from the fields it is given and the company's identity.
class ImprimerCarteEpargne : public EcranRecu {
    Q_OBJECT
public:
    explicit ImprimerCarteEpargne(QVariantMap donnees, QWidget* parent = nullptr);

    const QVariantMap donnees;

    QString _type() const;
    QString _titre() const;
    QString _devise() const;
    double _mise() const;
    double _montant() const;
    double _solde() const;
    int _nombreCase() const;
    // The receipt's label and value lines, shared by the screen and both layouts.
    QList<QPair<QString, QString>> _lignes() const;
    QString textePartage() const;
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void _loadInfos();
    QString texte(const char* cle, const QString& defaut = {}) const;

    EnteteRecu _entete;
    QString _agent;
};
}
