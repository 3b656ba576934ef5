#pragma once
#include "ecole/parent_parcours_calcul.h"
#include "ecole/presence_calc.h"
#include <QJsonObject>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// One child's school career for a parent: the school's calendar of holidays, then one card per
// school year with the class, the enrolment status, the attendance figures computed on the
// device, a mention and the year's fees. Online only; nothing is stored.
class ParentParcoursScreen : public QWidget {
    Q_OBJECT
public:
    ParentParcoursScreen(const QString& telephone, const QString& idm, const QString& ecole, const QVariantMap& enfant, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    QString message() const { return _message; }
    const QList<QVariantMap>& inscriptions() const { return _inscriptions; }
    const QList<QVariantMap>& presences() const { return _presences; }
    const QJsonObject& fraisResume() const { return _fraisResume; }
    const PresenceConfig& calendrier() const { return _calendrier; }
    QString nomEnfant() const { return _nom; }
    QString matricule() const { return _matricule; }

    // Fetches the career again (on opening, "Réessayer" and the refresh key).
    QCoro::Task<> _load();
    // The figures of one year, as of now.
    StatsAnneeParent _stats(const QString& annee, const QString& classe) const;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void redessiner();
    QWidget* _entete();
    QWidget* _calendrierCard();
    QWidget* _anneeCard(const QVariantMap& inscription, bool ouverte);
    QWidget* _fraisLigne(const QJsonObject& ligne);
    QWidget* _errView();
    QWidget* carteDepliable(QWidget* tete, QWidget* contenu, bool ouverte, const QString& nom);

    QString _telephone, _idm, _ecole, _nom, _matricule;
    bool _loading = true;
    QString _message;
    QList<QVariantMap> _inscriptions, _presences, _feries, _vacances;
    QJsonObject _fraisResume;
    PresenceConfig _calendrier;
    QStackedWidget* _pages;
    QLabel* _texteMessage = nullptr;
    QVBoxLayout* _liste;
};
}
