#pragma once
#include "components/ecran_module.h"
#include "epargne_credit/modele_membres.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;

namespace zolt {

class FeuilleMembre;

// The members register of the signed-in branch: live members in pages of 20, newest first,
// searched in the local table, opened on their operations page, added and edited through the
// member sheet, deleted by an administrator, their photos changed, and exchanged with the server.
// Online, the pages are the server's; a change to a member addresses its local row by key,
// merchant and branch (copying the card first when the device lacks it) and is posted at once.
class MembresEpargneScreen : public EcranModule {
    Q_OBJECT
public:
    explicit MembresEpargneScreen(QWidget* parent = nullptr);
    static constexpr int taillePage = 20;

    Lignes _membres, _succursales;
    int _currentPage = 1, _totalPages = 1, _totalMembres = 0;
    bool _isLoading = false, _isSearching = false;
    QString _secteur, _selectedIdSuc, _selectedNomSuccursal, _imagesDirectory;

    void checkAndCreateTable();
    // One page load at a time: a load asked while one runs is run once after it.
    QCoro::Task<> refreshMembres();
    QCoro::Task<> _loadNextPage();
    QCoro::Task<> searchMembres(QString texte);
    void _toggleSearch();
    void _loadSuccursales();
    void _setDefaultSuccursale();
    QCoro::Task<> deleteMember(QVariantMap membre);
    QCoro::Task<> envoiMembresEpargne();
    QCoro::Task<> envoiMembresEpargneUN(QString iu);
    QCoro::Task<> recevoirMembresEpargne();
    QCoro::Task<> exportImagesToServer();
    QCoro::Task<> importImagesFromServer();
    // The member sheets.
    FeuilleMembre* showAddBottomSheet();
    // A search's card (`apercu`) opens the sheet on the member's whole row, read again.
    FeuilleMembre* showEditBottomSheet(const QVariantMap& membre);
    QCoro::Task<> _saveMember(QPointer<FeuilleMembre> feuille);
    QCoro::Task<> _updateMember(QPointer<FeuilleMembre> feuille);
    bool memberExists(const QString& nom, const QString& postnom, const QString& prenom);
    bool iuExists(const QString& iu);
    QStringList suggestions(const QString& colonne, const QString& texte);
    // The photo dialog of a member and its two actions.
    void _showPhotoModal(const QVariantMap& membre);
    QCoro::Task<> _pickImageForMember(QVariantMap membre);
    QCoro::Task<> _confirmDeletePhoto(QVariantMap membre);

    // The seven values the operations page is opened with, in its order.
    QVariantMap argumentsOperations(const QVariantMap& membre) const;
    const Lignes& membres() const { return _membres; }
    // The rows displayed: the search's result while a search text is given, else the pages'
    // rows. Each card's row as the actions receive it (see `CarteMembre`).
    Lignes cartesAffichees() const;
    int nombreCartes() const { return _modele->rowCount(); }
    // The page numbers the page bar shows (empty when it is hidden).
    static QList<int> pagesAffichees(int courante, int total);
    bool enLigne() const;
    bool occupe() const { return _isLoading || _chargementsEnCours > 0; }

signals:
    void membresAffiches();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    // Lists these cards in place of the shown ones, keeping the selected row and the scroll
    // position.
    void montrer(QList<CarteMembre> cartes);
    void afficherPages();
    void _buildMemberCard(const QVariantMap& membre);
    QVariantMap membreChoisi() const;
    // The local row id of a member card; online, the row of its key, copied from the card when
    // the device lacks it. 0 when none can be had.
    qint64 idLocal(const QVariantMap& membre);
    // Online, a changed member is posted at once, alone.
    QCoro::Task<> publier(QVariantMap membre);
    // A member's photo name written on its local row: the row as it now stands, empty on failure.
    QVariantMap ecrireNomPhoto(const QVariantMap& membre, const QVariant& nom);
    // After a photo change: posted (online), the page reloaded, the message shown.
    QCoro::Task<> apresPhoto(QVariantMap membre, QString message);
    QCoro::Task<Lignes> lirePage(int page, int* total);
    QLabel* _vide;
    QLineEdit* _recherche;
    QToolButton* _boutonRecherche;
    QListView* _liste;
    ModeleMembres* _modele;
    IndexMembres _index;
    QPushButton *_chargerPlus, *_ajouter;
    QWidget* _pages;
    QHBoxLayout* _lignePages;
    QMenu* _menu;
    int _chargementsEnCours = 0;
    bool _rechargerApres = false;
    bool _pageSuivanteEnCours = false;
    bool _remplissage = false;
    bool _publicationEnCours = false;
    QList<QVariantList> _publicationsEnAttente;
};
}
