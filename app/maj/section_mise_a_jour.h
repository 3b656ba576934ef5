#pragma once
#include "components/feuille_bas.h"
#include "maj/update_version.h"
#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace zolt {

// The profile's update card: the installed version, a check by hand, the version history and
// the way to start an update. It does not check by itself when it opens.
class MiseAJourSection : public QFrame {
    Q_OBJECT
public:
    explicit MiseAJourSection(QWidget* parent = nullptr);

    bool verificationEnCours() const { return _verification; }
    std::optional<EtatMaj> etat() const { return _etat; }

    // dd/MM/yyyy HH:mm, local time.
    static QString formater(const QDateTime& instant);

private:
    static QCoro::Task<> verifier(QPointer<MiseAJourSection> section);
    static QCoro::Task<> voirHistorique(QPointer<MiseAJourSection> section);
    void mettreAJour();
    void redessiner();

    std::optional<InfoPaquet> _info;
    bool _verification = false;
    std::optional<EtatMaj> _etat;
    std::optional<VersionDistante> _version;
    bool _pret = false;

    QLabel* _versionInstallee = nullptr;
    QWidget* _ligneEtat = nullptr;
    QVBoxLayout* _zoneEtat = nullptr;
    QPushButton* _historique = nullptr;
    QPushButton* _verifier = nullptr;
    QPushButton* _mettreAJour = nullptr;
    QLabel* _pied = nullptr;
};

// The bottom sheet of the published versions, laid over the window.
class FeuilleHistoriqueVersions : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleHistoriqueVersions(QWidget* fenetre, const QList<VersionDistante>& versions, qint64 buildInstalle);
protected:
    // As tall as the list needs, at most four fifths of the window.
    void placerPanneau(const QSize& fenetre) override;
};
}
