#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "taxes/outils_taxes.h"
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QTableView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// A dimmed layer over a part of a screen, taking its input, with a card that shows a progress
// indicator and "Veuillez patienter..." while the screen is busy.
class VoileTaxes : public QWidget {
    Q_OBJECT
public:
    explicit VoileTaxes(QWidget* couvert);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// A register of the merchant kept on one tax screen (services, taxpayers): the search field, the
// list (a progress indicator while loading, an icon over a text when empty), for an administrator
// the menu "Ajouter", "Importer", "Exporter", the add button and the row actions "Modifier" and
// "Supprimer" (also in the row's menu), and the busy layer. The register's own screen gives its
// rows, its sheet and its words.
class GestionTaxes : public EcranModule {
    Q_OBJECT
public:
    struct Mots {
        QString indication;          // the search field's hint
        QString vide;                // the empty list's text
        QString icone;               // the empty list's icon
        QString erreurChargement;    // prefix of a failed load
        bool chargementEnConsole = false;   // a failed load is only written to the console
        QString actionListe;         // online list
        bool listeParSuccursale = false;    // the online list names the user's branch
        QString sqlLocal;            // local list (the merchant's idm bound)
        QString actionSuppression;
        QString question;            // the deletion's question
        QString supprime;            // message after a deletion
        QString dejaEnLigne;         // export and import refused online
        taxes::Famille famille;
        QString repli = QStringLiteral("Erreur");   // a refusal without a message
    };

    GestionTaxes(const QString& nomClasse, const QString& titre, Mots mots, QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    bool occupe() const { return _occupe; }
    const QList<QVariantMap>& tous() const { return _tous; }
    const QList<QVariantMap>& affiches() const { return _affiches; }
    const taxes::Session& session() const { return _session; }
    FeuilleBas* feuille() const { return _feuille; }

    QCoro::Task<> _load();
    void _filter(const QString& texte);
    QCoro::Task<> _delete(QString iu);
    QCoro::Task<> _exportToServer();
    QCoro::Task<> _importFromServer();

protected:
    // Starts the first load; the register's screen calls it once it is built.
    void demarrer();
    virtual QString texteLigne(const QVariantMap& ligne) const = 0;
    virtual QString iconeLigne(const QVariantMap& ligne) const = 0;
    virtual bool correspond(const QVariantMap& ligne, const QString& recherche) const = 0;
    // The most lines a row's text has: every row of the list takes that height, so that showing
    // tens of thousands of rows never measures each of them.
    virtual int lignesTexte() const { return 1; }
    // What the search compares of a row, made once when the rows are read: texts matched
    // without case (compared lower-cased) and texts matched as typed. A register without one
    // has its rows read by `correspond` at each keystroke.
    struct CleRecherche {
        QString sansCasse, telleQuelle;
    };
    virtual std::optional<CleRecherche> cleRecherche(const QVariantMap&) const { return std::nullopt; }
    virtual void ouvrirFeuille(const std::optional<QVariantMap>& ligne) = 0;
    void setOccupe(bool oui);
    // The rows shown another way than the table (the tiles of the items): the view replaces the
    // table and the row buttons under it; `afficherLignes` fills it.
    void remplacerVue(QWidget* vue);
    virtual void afficherLignes();
    QVBoxLayout* pageVide() const { return _pageVide; }
    QWidget* zone() const { return _zone; }
    QPushButton* boutonAjouter() const { return _ajouter; }
    // A sheet with a handle and a title; the register fills its panel's layout.
    FeuilleBas* nouvelleFeuille(const QString& nom, const QString& titre, double fraction);
    // The sheet's full-width save button ("Enregistrer" or "Modifier"), disabled while busy.
    QPushButton* boutonEnregistrer(bool ajout);
    void fermerFeuille();
    // Stores the sheet: online the post, locally `local` (which may refuse with a message); then
    // closes the sheet, reloads and says `message`. A failure keeps the sheet open. Awaited at
    // once by the caller, whose values it reads.
    QCoro::Task<> enregistrer(const ChampsFormulaire& enLigne, const std::function<std::optional<QString>()>& local, const QString& message);
    // A row of the shown list, from the selection.
    std::optional<QVariantMap> choisie() const;

    taxes::Session _session;

private:
    void montrer();
    void remplir();
    // The copy of the register from the server (import) or to it.
    QCoro::Task<> echanger(bool import);

    Mots _mots;
    bool _chargement = true;
    bool _occupe = false;
    QList<QVariantMap> _tous;
    QList<QVariantMap> _affiches;
    QList<CleRecherche> _cles;   // one per row of `_tous`, or none
    QWidget* _zone = nullptr;
    VoileTaxes* _voile = nullptr;
    QLineEdit* _recherche = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _vide = nullptr;
    QVBoxLayout* _pageVide = nullptr;
    int _pageLignes = 2;
    QTableView* _vue = nullptr;
    class ModeleRegistreTaxes* _modele = nullptr;
    QPushButton* _modifier = nullptr;
    QPushButton* _supprimer = nullptr;
    QPushButton* _ajouter = nullptr;
    QPointer<QPushButton> _enregistrer;
    QPointer<FeuilleBas> _feuille;
};
}
