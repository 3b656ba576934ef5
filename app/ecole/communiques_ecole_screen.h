#pragma once
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class Interrupteur;
class SectionOptionClasseSelector;

// The school's communiqué publisher: a short message to the whole school, a section, an
// option, a class or one learner's guardians, published by the server (push and, when asked,
// SMS); the communiqués already published are listed and can be deleted.
class CommuniquesEcoleScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int longueurMax = 154;

    explicit CommuniquesEcoleScreen(QWidget* parent = nullptr);

    bool modeApprenant() const { return _modeApprenant; }
    int nombreDestinataires() const { return _nb; }
    bool comptage() const { return _comptage; }
    bool publication() const { return _publication; }
    const QList<QVariantMap>& publies() const { return _publies; }
    // The four target fields as they are sent (section, option, class, matricule).
    QStringList cibles() const;

    void setModeApprenant(bool apprenant);
    // What the selector reports.
    void cibleChoisie(std::optional<QString> section, std::optional<QString> option, std::optional<QString> classe);
    QCoro::Task<> _refreshCount();
    void _scheduleCount();
    QCoro::Task<> _loadListe();
    void _publier();
    QCoro::Task<> _supprimer(QString id);

private:
    QCoro::Task<> _envoyerCommunique();
    QCoro::Task<> apresPublication(QString note);
    void redessiner();
    void redessinerListe();
    QWidget* _communiqueCard(const QVariantMap& c);
    void note(const QString& texte, const QColor& couleur);
    QString typeCommunique() const;

    QString _idm, _idsuc;
    bool _modeApprenant = false;
    std::optional<QString> _section, _option, _classe;
    int _nb = 0;
    bool _comptage = false, _publication = false;
    QTimer _minuterie;
    QList<QVariantMap> _publies;

    QWidget* _blocGroupe;
    QPointer<SectionOptionClasseSelector> _selecteur;
    QVBoxLayout* _placeSelecteur;
    QWidget* _blocApprenant;
    QLineEdit* _matricule;
    QLineEdit* _titre;
    QPlainTextEdit* _message;
    QLabel* _restants;
    QLabel* _destinataires;
    Interrupteur* _sms;
    QPushButton* _boutonPublier;
    QVBoxLayout* _liste;
};
}
