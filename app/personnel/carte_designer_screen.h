#pragma once
#include "components/ecran_module.h"
#include "personnel/faces_carte.h"
#include "services/modele_carte.h"
#include <memory>
#include <optional>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class QDialog;
namespace zolt {
class EcoleDataService;
}
class QGridLayout;
class QLabel;
class QPushButton;

namespace zolt {
class Interrupteur;

// The card designer of one kind of holder: the preview of the chosen preset model and palette,
// the choices (stored at once, shared by the two designers) and the PDF of one card or of every
// holder of the list it was opened with. The holder kind decides the labels, the date switches
// and the preference key of the size tweaks.
class CarteDesignerScreen : public EcranModule {
    Q_OBJECT
public:
    CarteDesignerScreen(cartes::Genre genre, const QVariantMap& titulaire, const QVariantList& liste, QWidget* parent = nullptr);

    void _selectPreset(int index);
    void _selectPalette(int index);
    void _selectCustom(const QString& id);
    // The editor on a new blank template, or on a copy of `existing`; saved, the template is
    // put in the list (in place of the one with its id) and chosen.
    QCoro::Task<> _openTemplateEditor(std::optional<cartes::ModeleCarte> existing = std::nullopt);
    void _dupliquer();
    // The size tweaks of the chosen preset; applied, they are stored at once.
    QCoro::Task<> _openPresetTweakEditor();
    void _reinitialiserReglage();
    // Template bundles: to and from a file the user chooses, to and from the server.
    QByteArray _buildBundleJson() const;
    // The number of templates added; throws for a text that is not a bundle.
    int _applyBundleJson(const QByteArray& texte);
    QCoro::Task<> _exportTemplates();
    QCoro::Task<> _importTemplates();
    QCoro::Task<> _exportTemplatesServer();
    QCoro::Task<> _importTemplatesServer();
    // Stores a photo picked in the photo block: to the server online, else copied into the
    // documents and written into the holder's row; the previews and cards use it at once.
    QCoro::Task<> _onPhotoPicked(QString fichier);
    bool enregistrementPhoto() const { return _savingPhoto; }
    const QVariantMap& titulaire() const { return _titulaire; }
    const QMap<int, cartes::ReglagePreset>& reglages() const { return _tweaks; }
    QCoro::Task<> _deleteCustom();
    QCoro::Task<> _genererPdf();
    QCoro::Task<> _genererMasse();

    int modele() const { return _model; }
    const QList<cartes::ModeleCarte>& modelesPerso() const { return _customs; }
    QString choixPerso() const { return _selectedCustomId; }
    // The chosen custom template, or none when a preset model is chosen.
    const cartes::ModeleCarte* _customSel() const;
    int palette() const { return _palette; }
    bool occupe() const { return _busy; }
    bool modeMasse() const { return _liste.size() > 1; }
    // The face drawn for the given holder with the screen's current choices.
    cartes::FaceCarte face(const QVariantMap& titulaire) const;
    // The last document written (tests and the options dialog).
    QString dernierDocument() const { return _dernier; }
    // Tests: how many holders a mass run writes before it looks at the cancel flag again.
    void annulerMasse() { _annule = true; }

private:
    void _init();
    void _saveChoice();
    void _saveTemplates();
    void _persistSelection();
    void _savePresetTweaks();
    void remplirPuces();
    void placerPuces();
    int colonnesPuces() const;
    // A template's background, decoded once for as long as its file stays the same.
    QImage fondDe(const QString& chemin) const;
    void resizeEvent(QResizeEvent* e) override;
    QWidget* _photoEditor(QWidget* parent);
    // The holder's photo for a face: the one picked here for the screen's own holder, else its file.
    QImage photoDe(const QVariantMap& titulaire) const;
    // The photo a card prints: the one picked here for the screen's own holder, else the web
    // photo (15 s, an answer 200 only; otherwise the initials), else the local file.
    QCoro::Task<QImage> photoCarte(QVariantMap titulaire) const;
    QCoro::Task<> chargerPhotoWeb();
    // The recto and verso of the chosen template for that holder, for the screen or the page.
    std::pair<cartes::FaceElements, cartes::FaceElements> facesPerso(const cartes::FaceCarte& f, cartes::CibleFace cible) const;
    void rafraichir();
    void dire(const QString& m, const QColor& couleur);
    QCoro::Task<> _showPdfOptions(QString chemin, QString base);
    QString cleReglages() const;

    cartes::Genre _genre;
    QVariantMap _titulaire;
    QVariantList _liste;
    int _model = 0, _palette = 0;
    bool _showNaissance = true, _showEntree = true;
    QMap<int, cartes::ReglagePreset> _tweaks;
    QList<cartes::ModeleCarte> _customs;
    std::shared_ptr<EcoleDataService> _ecoleSvc;
    QString _selectedCustomId;
    QString _photoFile, _photoEnAttente;
    QImage _photoWeb;
    mutable QHash<QString, QImage> _fonds;
    bool _savingPhoto = false, _showPhoto = true;
    QLabel* _aidePhoto = nullptr;
    QWidget* _progresPhoto = nullptr;
    QString _entreprise, _mention, _logo, _dernier;
    bool _busy = false, _annule = false;
    QLabel *_recto, *_verso;
    QList<QPushButton*> _chips, _swatches, _chipsPerso;
    QGridLayout* _grillePerso = nullptr;
    class QBoxLayout* _apercus = nullptr;
    QWidget *_actionsPerso = nullptr, *_reglagesPreset = nullptr;
    QPushButton* _reinitialiser = nullptr;
    Interrupteur *_naissance = nullptr, *_entree = nullptr;
    QLabel *_sousNaissance = nullptr, *_sousEntree = nullptr;
    QPushButton *_masse = nullptr, *_une;
};

class CarteTravailleurScreen : public CarteDesignerScreen {
    Q_OBJECT
public:
    explicit CarteTravailleurScreen(const QVariantMap& travailleur = {}, const QVariantList& listeTravailleurs = {}, QWidget* parent = nullptr)
        : CarteDesignerScreen(cartes::Genre::Travailleur, travailleur, listeTravailleurs, parent)
    {
    }
};

class CarteAbonneScreen : public CarteDesignerScreen {
    Q_OBJECT
public:
    explicit CarteAbonneScreen(const QVariantMap& abonne = {}, const QVariantList& listeAbonnes = {}, QWidget* parent = nullptr)
        : CarteDesignerScreen(cartes::Genre::Abonne, abonne, listeAbonnes, parent)
    {
    }
};
}
