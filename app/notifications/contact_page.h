#pragma once
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QPushButton;

namespace zolt {

// Whether the system can open an address (a handler exists for its scheme), and its opening;
// both through the links channel, so that tests never reach the host.
bool peutOuvrirAdresse(const QUrl& url);
bool ouvrirAdresse(const QUrl& url);

// How to reach support: the company, its address, and call, WhatsApp and e-mail cards whose
// details come from the server (the installation's defaults until it answers).
class ContactPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactPage(QWidget* parent = nullptr);
    QCoro::Task<> fetchContactDetails();
    void _callPhoneNumber(const QString& numero);
    void _openWhatsApp();
    void _sendEmail();
    static QString encodeQueryParameters(const QList<QPair<QString, QString>>& paires);

    bool chargement() const { return _chargement; }
    QString telephone() const { return _telephone; }
    QString whatsapp() const { return _whatsapp; }
    QString email() const { return _email; }
    QString adresse() const { return _adresse; }
    QString entreprise() const { return _entreprise; }
    // The cards stand side by side above this width.
    static constexpr int largeurCote = 700;
    bool cartesCoteACote() const { return _cote; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void placerCartes();

    QString _telephone, _whatsapp, _email, _adresse, _entreprise;
    bool _chargement = true;
    bool _cote = false;
    QLabel *_nom, *_ligneAdresse;
    QWidget* _blocAdresse;
    QGridLayout* _grille;
    QList<QWidget*> _cartes;
    QList<QLabel*> _valeurs;
    QList<QPushButton*> _boutons;
    QWidget* _colonne;
};
}
