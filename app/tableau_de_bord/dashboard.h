#pragma once
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The main dashboard. After its first frame it reads the role and the sector and hands over to
// that role's or sector's home, or stays as the shop dashboard.
class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(QWidget* parent = nullptr);
    // The home a role and sector lead to: empty for the shop dashboard itself.
    static QString accueilPour(const QString& role, const QString& secteur, const QString& hotelAncienneConfig);
    // The home the first frame routed to, by the stored role and sector (empty: this dashboard).
    QString accueil() const { return _accueil; }
    // A sector home registers how to make its screen; the routing then replaces the dashboard
    // with it. An empty maker removes the entry.
    using FabriqueAccueil = std::function<QWidget*()>;
    static void enregistrerAccueil(const QString& nom, FabriqueAccueil fabrique);
private:
    // The start checks, then the routing.
    void demarrer();
    void router();
    QCoro::Task<> _doLogout();
    bool affiche() const;
    QString _accueil;
};
}
