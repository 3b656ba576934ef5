#pragma once
#include <QFrame>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// One sponsored announcement: advertiser, picture (or a grey block when it does not answer
// 200), title, description to expand and its action button.
class AdCard : public QFrame {
    Q_OBJECT
public:
    explicit AdCard(QVariantMap annonce, QWidget* parent = nullptr);
    QCoro::Task<> _checkImageExists();
    void _launchUrl(const QString& adresse);
    static QString _apercu(const QString& description);
    static QString _getButtonText(const QString& objectif);
    bool imageDisponible() const { return _image; }
    bool imageChargee() const { return _chargee; }
    bool deplie() const { return _deplie; }
    bool verifie() const { return _verifie; }

private:
    void afficher();
    QCoro::Task<> chargerImage();

    QVariantMap _annonce;
    bool _deplie = false, _image = true, _chargee = false, _verifie = false;
    QLabel *_photo, *_description;
    QPushButton* _lire;
};

// The server's sponsored announcements, fetched once per opening.
class AnnoncesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnnoncesScreen(QWidget* parent = nullptr);
    // The announcements, or an ErreurTransport with the failure's description.
    static QCoro::Task<QVariantList> fetchAds();
    bool chargement() const { return _chargement; }
    QString etat() const;
    QList<AdCard*> cartes() const;

private:
    QCoro::Task<> charger();
    bool _chargement = true;
    QLabel* _etat;
    QVBoxLayout* _liste;
};
}
