#pragma once
#include "components/ecran_module.h"
#include <QImage>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {
class TicketPdf;

// The foot of a roll receipt: the receipt mention (none for an empty text or "null"), a rule, and
// the application's line when the preference `zolt` is "oui".
void piedDeRouleau(TicketPdf& t, const QString& mention, const QString& zolt);

// A receipt screen: print and share in its title bar, a summary card that the screen fills,
// "Réimprimer" and "Partager" under it. It prints once in A4 as soon as it is drawn, then on a
// roll or in A4 as chosen; a second press while a job is prepared is ignored.
class EcranRecuModule : public EcranModule {
    Q_OBJECT
public:
    struct Rouleau {
        QString libelle;        // the roll's choice in the format dialog
        double largeurDefaut;   // points, when no roll width was chosen
        double hauteur;         // points, one page of the roll
    };
    EcranRecuModule(const QString& nomClasse, const QString& titre, Rouleau rouleau, QString prefixeDocument, QWidget* parent = nullptr);

    QCoro::Task<> _imprimer();
    QCoro::Task<> _showFormatDialog();
    void partager();
    QString format() const { return _format; }
    void setFormat(const QString& f) { _format = f; }
    bool impressionEnCours() const { return _impression; }
    int impressions() const { return _impressions; }

    virtual QByteArray pdfRouleau() const = 0;
    virtual QByteArray pdfA4() const = 0;
    virtual QString textePartage() const = 0;

protected:
    // Puts the card at the top of the body with the two buttons under it.
    void poserCarte(QWidget* carte);
    // Whether the automatic print has something to print.
    virtual bool aImprimer() const { return true; }
    void showEvent(QShowEvent* e) override;

    QImage _logo;

private:
    Rouleau _rouleau;
    QString _prefixe;
    QString _format = QStringLiteral("thermique");
    bool _impression = false, _autoFaite = false;
    int _impressions = 0;
    QPushButton* _reimprimer;
};
}
