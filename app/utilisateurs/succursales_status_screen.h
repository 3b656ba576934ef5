#pragma once
#include "components/feuille_bas.h"
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

enum class CouleurStatut { Gris, Vert, Orange, Rouge };

// How long ago a branch last sold, from the server's text ("yyyy-MM-dd HH:mm:ss" in local time
// or ISO 8601), relative to now.
CouleurStatut computeColor(const std::optional<QString>& lastSys, const QDateTime& maintenant);
CouleurStatut computeColor(const std::optional<QString>& lastSys);
QString computeLabel(const std::optional<QString>& lastSys, const QDateTime& maintenant);
QString computeLabel(const std::optional<QString>& lastSys);
QColor couleurDe(CouleurStatut c);
QString nomCouleur(CouleurStatut c);

// One line of the live status.
struct SucStatus {
    QString nom;
    QString secteur;
    std::optional<QString> lastSys;
    QString libelle;
    CouleurStatut couleur = CouleurStatut::Gris;
};

// A small green dot whose opacity pulses while it is shown.
class PulseDot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacite READ opacite WRITE setOpacite)
public:
    explicit PulseDot(QWidget* parent = nullptr);
    qreal opacite() const { return _opacite; }
    void setOpacite(qreal o);
protected:
    void paintEvent(QPaintEvent*) override;
private:
    qreal _opacite = 1.0;
};

// The administrator's view of every branch at once: how long ago each last recorded a sale,
// read from the server and refreshed every 15 s while it is open. It only reads.
class SuccursalesStatusModal : public FeuilleBas {
    Q_OBJECT
public:
    static constexpr const char* script = "/zolt/mob/api_succursales_status.php";
    static constexpr int periodeMs = 15'000;

    // Opens over the screen's window and starts the first refresh and the timer.
    static SuccursalesStatusModal* ouvrir(QWidget* ecran);

    QCoro::Task<> _fetch(bool showLoader);

    const QList<SucStatus>& lignes() const { return _lignes; }
    bool chargement() const { return _chargement; }
    std::optional<QString> erreur() const { return _erreur; }
    std::optional<QDateTime> derniereMaj() const { return _derniereMaj; }
    bool minuterieActive() const { return _minuterie.isActive(); }

signals:
    void actualise();

protected:
    // A card centred in the window, as tall as its content needs.
    void placerPanneau(const QSize& fenetre) override;

private:
    explicit SuccursalesStatusModal(QWidget* fenetre);
    void redessiner();
    QWidget* _buildHeader();
    QWidget* _buildBody();
    QWidget* _buildFooter();
    QWidget* _buildRow(const SucStatus& s, int index);

    QFrame* _panneau;
    QStackedWidget* _corps;
    QWidget* _contenuLignes;
    QVBoxLayout* _lignesLayout;
    QLabel* _texteErreur;
    QLabel* _perime;
    QLabel* _pied;
    QWidget* _attentePied;

    QList<SucStatus> _lignes;
    bool _chargement = true;
    std::optional<QString> _erreur;
    std::optional<QDateTime> _derniereMaj;
    QTimer _minuterie;
};
}
