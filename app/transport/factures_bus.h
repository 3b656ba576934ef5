#pragma once
#include "components/feuille_bas.h"
#include "transport/transport_service.h"
#include <QDate>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace zolt {

class ModeleClientsBus;

// The unpaid rentals, one by one, with their deletion.
class OngletImpayesBus : public QWidget {
    Q_OBJECT
public:
    OngletImpayesBus(std::function<void()> rafraichir, QWidget* parent = nullptr);
    QCoro::Task<> _loadData();
    QCoro::Task<> _deleteFacture(QString id);
    const QVariantList& lignes() const { return _lignes; }
    bool chargement() const { return _chargement; }
    QListWidget* liste() const { return _liste; }

private:
    void afficher();
    std::function<void()> _rafraichir;
    QVariantList _lignes;
    bool _chargement = true;
    QListWidget* _liste;
    QLabel* _etat;
};

// The unpaid rentals grouped per client and currency: statement and payment.
class OngletClientsBus : public QWidget {
    Q_OBJECT
public:
    OngletClientsBus(std::function<void()> rafraichir, std::function<void()> fermer, QWidget* parent = nullptr);
    QCoro::Task<> _loadClients();
    QCoro::Task<> _genererFactureClient(QVariantMap groupe);
    QCoro::Task<> _payerClient(QVariantMap groupe);
    const QVariantList& groupes() const { return _groupes; }
    bool charge() const { return _charge; }
    // One row per group, its card's text made when the view paints it.
    QListView* liste() const { return _liste; }

private:
    void afficher();
    // The selected group, empty when none.
    QVariantMap choisi() const;
    std::function<void()> _rafraichir, _fermer;
    QVariantList _groupes;
    bool _charge = false;
    ModeleClientsBus* _modele;
    QListView* _liste;
    QLabel* _etat;
};

// The paid invoices: period and number filters, reprint and (administrators) deletion.
class OngletPayeesBus : public QWidget {
    Q_OBJECT
public:
    OngletPayeesBus(std::function<void()> rafraichir, QString role, QWidget* parent = nullptr);
    QCoro::Task<> _loadData();
    QCoro::Task<> _deleteFacture(QString numero);
    QCoro::Task<> _rePrint(QVariantMap facture);
    void setPeriode(const QDate& debut, const QDate& fin);
    const QVariantList& factures() const { return _factures; }
    bool chargement() const { return _chargement; }
    QListWidget* liste() const { return _liste; }

private:
    void afficher();
    bool filtrer();
    void chercher(const QString& texteRecherche);
    static QString texteFacture(const QVariantMap& f);
    QCoro::Task<> choisirDate(bool debut);
    std::function<void()> _rafraichir;
    QString _role;
    QVariantList _factures;
    QStringList _textes;   // the shown invoices' row texts, when made ahead
    // Locally: every paid invoice of the period as last read, its numbers and row texts, which
    // the search narrows.
    QVariantList _periode;
    QStringList _numerosPeriode, _textesPeriode;
    QList<qsizetype> _gardees;   // which of them the list shows
    bool _periodeLue = false;
    bool _chargement = true;
    QDate _debut, _fin;
    QString _recherche;
    int _generation = 0;
    QPushButton *_boutonDebut, *_boutonFin, *_supprimer;
    QLineEdit* _champRecherche;
    QListWidget* _liste;
    QLabel* _etat;
};

// "Gestion des factures": the three tabs in a sheet over the home.
class FeuillesFacturesBus : public FeuilleBas {
    Q_OBJECT
public:
    FeuillesFacturesBus(QWidget* fenetre, std::function<void()> rafraichir);
    QTabWidget* onglets() const { return _onglets; }

private:
    QTabWidget* _onglets;
};

namespace locationbus {
// Builds the invoice of the lines (client details and company from the preferences) and opens
// its options over the screen. A client without key, or not found, is named by its lines' name.
QCoro::Task<> imprimerFacture(QWidget* ecran, transport::Contexte c, QString clientIu, QString nomRepli, QString numero, QVariantList lignes);
}
}
