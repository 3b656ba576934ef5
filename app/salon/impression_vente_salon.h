#pragma once
#include "impression/ecran_recu.h"
#include <QDateTime>
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The company details a salon receipt prints, with their defaults.
struct EnteteVenteSalon {
    QString entreprise = QStringLiteral("Salon de coiffure");
    QString adresse = QStringLiteral("Adresse non définie");
    QString telephone = QStringLiteral("Non disponible");
    QString mention;
    QString zolt;
    QImage logo;
    static EnteteVenteSalon depuisPreferences();
};

// One salon sale's receipt: its details, the A4 service invoice printed once on opening, the
// roll ticket, and the plain-text ticket for the share sheet.
class ImpressionVenteSalon : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionVenteSalon(QVariantMap vente, QWidget* parent = nullptr);
    const QVariantMap& vente() const { return _vente; }

    static QByteArray _createPdfA4(const QVariantMap& vente, const EnteteVenteSalon& e, const QDateTime& instant);
    static QByteArray _createPdfThermique(const QVariantMap& vente, const EnteteVenteSalon& e, const QDateTime& instant);
    static QString texteTicket(const QVariantMap& vente, const QDateTime& instant);

private:
    ContenuRecu contenu() const;
    QVariantMap _vente;
    EnteteVenteSalon _entete;
};
}
