#pragma once
#include "components/ecran_module.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/panneau_presences.h"
#include "salle_sport/ui_salle.h"
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace zolt {
class FeuilleBas;
class ListeAdaptative;

// The gym's QR: the check-in page address, signed, drawn as a QR. Model "C" builds the address
// again each second, with a countdown from 30; other models offer the poster.
class SalleQrDialog : public QDialog {
    Q_OBJECT
public:
    SalleQrDialog(salle::ContexteSalle c, QString modele, QByteArray cle, std::function<void(QString)> surAffiche, QWidget* parent = nullptr);
    QString _buildUrl() const;
    int compteARebours() const { return _reste; }
    QString texte() const;
    // One tick of the timer (tests drive it by hand).
    void battement();

private:
    void redessiner();
    salle::ContexteSalle _c;
    QString _modele;
    QByteArray _cle;
    int _reste = 30;
    QTimer* _minuterie = nullptr;
    QLabel *_qr, *_texte;
};

// The day's check-ins of the branch and the ways members check in: a member's QR scanned at
// the desk (model A), the gym's QR scanned by the member (B, C), or a member picked by hand.
class PresencesGymScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresencesGymScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadPresences();
    QCoro::Task<> _loadAbonnes();
    QCoro::Task<> _addPresence(QVariantMap abonne, QString source);
    QCoro::Task<> _scanMember();
    QCoro::Task<> _pickDate();
    FeuilleBas* _manualCheckin();
    QCoro::Task<> _showSalleQr();
    QCoro::Task<> _shareSalleQrPdf(QString adresse);

    QString modele() const { return _modele; }
    const QVariantList& presences() const { return _panneau->presences(); }
    const QVariantList& abonnes() const { return _abonnes; }
    QDate jour() const { return _panneau->jour(); }
    void setJour(const QDate& j) { _panneau->setJour(j); }
    bool chargement() const { return _panneau->chargement(); }
    ListeAdaptative* liste() const { return _panneau->liste(); }
    QPointer<SalleQrDialog> dialogueQr() const { return _dialogueQr; }
    // Whether a write or a load of this screen is still running.
    bool occupe() const { return _enCours > 0 || _panneau->occupe(); }

private:
    void dire(const QString& m, const QColor& couleur);

    salle::ContexteSalle _c;
    QString _modele = QStringLiteral("B");
    QVariantList _abonnes;
    int _enCours = 0;
    QLabel* _banniere;
    QPushButton* _principal;
    PanneauPresences* _panneau;
    QPointer<SalleQrDialog> _dialogueQr;
};
}
