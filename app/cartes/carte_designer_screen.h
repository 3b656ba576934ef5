#pragma once
#include "components/ecran_module.h"
#include "cartes/faces_carte.h"
#include "services/modele_carte.h"
#include <memory>
#include <optional>
#include <utility>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class QDialog;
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
    // What sets one designer apart from another: its names, its preference keys and its bundles.
    struct Profil {
        cartes::Genre genre = cartes::Genre::Travailleur;
        QString ecran, titre, titrePhoto;
        QString cleModele = QStringLiteral("service_card_model"), clePalette = QStringLiteral("service_card_palette"),
                cleModeles = QStringLiteral("service_card_templates"), cleChoix = QStringLiteral("service_card_selected_custom"),
                cleReglages, cleMention = QStringLiteral("service_card_mention");
        QString typePaquet = QStringLiteral("zolt_service_templates"), genrePaquet = QStringLiteral("service");
        // The name of a mass document, before its count.
        QString baseMasse = QStringLiteral("cartes_service_");
        // A mass run stops downloading photos after two downloads in a row ran out of time, and
        // takes the local file (else the initials) for the holders left.
        bool coupureTelechargements = false;
    };
    static Profil profil(cartes::Genre genre);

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
    // The face drawn for the given holder with the screen's current choices, for a page or for
    // the screen's previews.
    cartes::FaceCarte face(const QVariantMap& titulaire, cartes::CibleFace cible = cartes::CibleFace::Pdf) const;
    // The last document written (tests and the options dialog).
    QString dernierDocument() const { return _dernier; }
    // Tests: how many holders a mass run writes before it looks at the cancel flag again.
    void annulerMasse() { _annule = true; }

protected:
    // A designer with its own wording: it calls `construire()` once its own fields are set.
    CarteDesignerScreen(const Profil& profil, const QVariantMap& titulaire, const QVariantList& liste, QWidget* parent);
    // Builds the widgets and draws the first previews.
    void construire();
    // What the card prints of that holder, when the designer words it itself (the face then
    // ignores the holder kind).
    virtual std::optional<cartes::DonneesCarte> donneesPropres(const QVariantMap&, cartes::CibleFace) const { return std::nullopt; }
    // Stores a picked photo for the screen's holder; gives the stored value and its web address.
    virtual QCoro::Task<std::pair<QString, QString>> stockerPhoto(QString fichier);
    // Run before and after the holders of a mass run are drawn (loading what every card needs);
    // what `avantMasse` throws ends the run with its message.
    virtual QCoro::Task<> avantMasse() { co_return; }
    virtual QCoro::Task<> apresMasse() { co_return; }
    // A name for a file the designer writes: letters, digits, "-" and "_" kept, anything else "_".
    static QString nomFichier(const QString& base);
    void rafraichir();
    void dire(const QString& m, const QColor& couleur);
    const QString& logo() const { return _logo; }
    QVariantMap& titulaireModifiable() { return _titulaire; }
    QVariantList& listeModifiable() { return _liste; }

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
    QCoro::Task<QImage> photoCarte(QVariantMap titulaire);
    QCoro::Task<> chargerPhotoWeb();
    // The recto and verso of the chosen template for that holder, for the screen or the page.
    std::pair<cartes::FaceElements, cartes::FaceElements> facesPerso(const cartes::FaceCarte& f, cartes::CibleFace cible) const;
    QCoro::Task<> _showPdfOptions(QString chemin, QString base);

    Profil _profil;
    cartes::Genre _genre;
    QVariantMap _titulaire;
    QVariantList _liste;
    int _model = 0, _palette = 0;
    bool _showNaissance = true, _showEntree = true;
    QMap<int, cartes::ReglagePreset> _tweaks;
    QList<cartes::ModeleCarte> _customs;
    // The merchant whose templates the server keeps, read once on the first exchange.
    QString _idm;
    QString _selectedCustomId;
    QString _photoFile, _photoEnAttente;
    QImage _photoWeb;
    mutable QHash<QString, QImage> _fonds;
    bool _savingPhoto = false, _showPhoto = true;
    QLabel* _aidePhoto = nullptr;
    QWidget* _progresPhoto = nullptr;
    QString _entreprise, _mention, _logo, _dernier;
    bool _busy = false, _annule = false, _enMasse = false;
    int _delaisDepasses = 0, _largeurApercu = 340;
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
