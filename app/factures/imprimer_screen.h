#pragma once
#include "impression/ticket_en_attente.h"
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QDialog>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>


class QLabel;
class QProgressBar;
class QPushButton;

namespace zolt {

class DatabaseService;

// The screen after a payment: the invoice named by the preferences `facture` and `client` is
// ready; it prints the roll receipt or the A4 invoice, saves or shares the A4 invoice, and
// sends the branch's fresh rows to the server while it is open.
class ImprimerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImprimerScreen(QWidget* parent = nullptr);

    bool occupe() const { return _occupe > 0; }
    bool envoiEnCours() const { return _envoi; }
    QImage logo() const { return _logo; }
    // The day's pushes, started by the screen's opening; done once they all ended.
    bool envoisTermines() const { return _envoisTermines; }

    // The documents of the current invoice, built afresh on each call.
    QCoro::Task<QByteArray> _generatePdf10();
    QCoro::Task<QByteArray> _generatePdfA4();

    // The print-options dialog ("Options de Facture"); the one open now, if any.
    void _showPrintDialog();
    QDialog* dialogueOptions() const { return _dialogue; }

    QCoro::Task<> _printThermal();
    QCoro::Task<> _printA4();
    QCoro::Task<> _savePdf();
    QCoro::Task<> _sharePdf();
    static std::optional<TicketAProteger> _ticketAProteger();
    // The sector screen "Retour" opens, by its registered name.
    static QString ecranRetourPour(const QString& secteur);
    // The merchant's logo: the first logo.png, logo.jpg or logo.jpeg (any case) in the "img"
    // folder of the data folder.
    static QByteArray lireLogo();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadLogo();
    void getSecteur();
    void rafraichir();
    void setOccupe(bool o);
    void setEnvoi(bool e);
    void retour();
    void versTableauDeBord();
    QCoro::Task<> imprimer(bool rouleau);
    void message(const QString& texte, const QColor& fond, int ms);

    DatabaseService& _db;
    QString _secteur, _facture, _client, _reseauLocal, _enLigne = QStringLiteral("non");
    int _occupe = 1;
    bool _envoi = false;
    bool _envoisTermines = false;
    bool _dialogueMontre = false;
    QImage _logo;
    QPointer<QDialog> _dialogue;

    QLabel* _sousTitre;
    QLabel* _image;
    QPushButton* _imprimer;
    QPushButton* _envoyer;
    QPushButton* _retour;
    QProgressBar* _progresEnvoi;
    QWidget* _voile;
};
}
