#pragma once
#include "services/sqlite_db.h"
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zolt {

class EcoleDataService;

// A learner's place in the school, chosen as a section, then an option of that section, then a
// class of that option. It loads the three lists itself (local or online) and tells each choice
// of the user to its owner; the values are codes.
class SectionOptionClasseSelector : public QWidget {
    Q_OBJECT
public:
    using Choix = std::optional<QString>;
    using Rappel = std::function<void(Choix section, Choix option, Choix classe)>;

    SectionOptionClasseSelector(Rappel rappel, bool compact = true, Choix section = {}, Choix option = {}, Choix classe = {},
                                QWidget* parent = nullptr);
    ~SectionOptionClasseSelector() override;

    QCoro::Task<> charger();

    // Tests and owners.
    bool chargement() const { return _chargement; }
    QString erreur() const { return _erreur.value_or(QString()); }
    Choix section() const { return _section; }
    Choix option() const { return _option; }
    Choix classe() const { return _classe; }
    QComboBox* listeSections() const { return _listes[0]; }
    QComboBox* listeOptions() const { return _listes[1]; }
    QComboBox* listeClasses() const { return _listes[2]; }

private:
    void appliquerInitiales();
    void redessiner();
    void remplir(QComboBox* liste, const Lignes& offertes, const Choix& choisi, bool actif);
    Lignes offertes(int niveau) const;
    void choisi(int niveau, int index);

    Rappel _rappel;
    Choix _initiales[3];
    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    Lignes _sections, _options, _classes;
    Choix _section, _option, _classe;
    bool _chargement = false;
    std::optional<QString> _erreur;
    QComboBox* _listes[3];
    QLabel* _ligneErreur;
    QPushButton* _reessayer;
    QWidget* _zoneErreur;
    QWidget* _zoneListes;
    QProgressBar* _progres;
};
}
