#pragma once
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;

namespace zolt {

struct MessagerieDoc;

// The financial letter composer: a one-page letter attesting a movement of funds (by default a
// partner's account credited with an amount, in figures and in words), kept between uses in the
// preferences, exported as a PDF or as a PNG image of its page. It needs neither the database nor
// the server.
class MessagerieFinanciereScreen : public QWidget {
    Q_OBJECT
public:
    // The image targets of the letter, in the order of their tiles.
    enum class Cible { logo, signature, cachet };

    explicit MessagerieFinanciereScreen(QWidget* parent = nullptr);
    ~MessagerieFinanciereScreen() override;

    bool charge() const { return _charge; }
    bool enGeneration() const { return _generation; }
    QString devise() const { return _devise; }
    double tailleLogo() const { return _tailleLogo; }
    double tailleSignature() const { return _tailleSignature; }
    double tailleCachet() const { return _tailleCachet; }
    // The last file an export wrote (empty before the first).
    QString dernierFichier() const { return _dernierFichier; }

    // The amount typed, the comma and the point both read as the decimal separator; 0 when it
    // does not read.
    double _montant() const;
    QString _enChiffres() const;
    // Throws what the words throw (amounts of 10^15 and more).
    QString _enLettres() const;
    // The letter laid out from the form, placeholders replaced.
    QByteArray _composer() const;
    // The bytes of the company logo kept by the company profile, or nothing.
    static QByteArray _chargerLogo();
    // The name an export is written under, without its extension.
    static QString _fichierTemp();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void _charger();
    void _redessiner();
    QLineEdit* _champ(QBoxLayout* dans, const QString& libelle, const QString& nom, const QString& aide = {});
    QPlainTextEdit* _champLignes(QBoxLayout* dans, const QString& libelle, const QString& nom, int lignes, const QString& aide = {});
    void _section(QBoxLayout* dans, const QString& titre, const QString& note = {});
    QToolButton* _vignette(Cible cible);
    QSlider* _curseur(QBoxLayout* dans, const QString& libelle, const QString& nom, double minimum, double maximum, double* taille,
                      QLabel** legende);
    void _legendeCurseur(QLabel* legende, const QString& libelle, double taille) const;
    QCoro::Task<> _choisirImage(Cible cible);
    void _logoParDefaut();
    QCoro::Task<> _generer();
    void _retenirSaisies() const;
    QCoro::Task<> _exporterPdf(QByteArray pdf);
    QCoro::Task<> _exporterImage(QByteArray pdf);
    // The dialog that follows a written file: a PDF when its bytes are given, else an image.
    QCoro::Task<> _actions(QString chemin, QByteArray pdf);
    QString _ecrireExport(const QString& extension, const QByteArray& octets);
    void _afficherFichier(const QString& chemin, bool estPdf);
    QCoro::Task<> _imprimer(QByteArray pdf);
    void _dire(const QString& texte, bool erreur = false);
    void _placerBouton();

    // Company texts and currency, read at opening.
    QString _devise = QStringLiteral("USD");
    QString _entreprise;
    QString _telephone;
    QString _adresse;
    // The chosen logo file (empty when the company's is used) and the logo's bytes.
    QString _logoChoisi;
    QByteArray _octetsLogo;
    QString _fichierSignature;
    QString _fichierCachet;
    double _tailleLogo = 62;
    double _tailleSignature = 46;
    double _tailleCachet = 125;
    bool _generation = false;
    bool _charge = false;
    QString _dernierFichier;

    QScrollArea* _defilement = nullptr;
    QWidget* _corpsFormulaire = nullptr;
    QLineEdit* _raisonSociale = nullptr;
    QLineEdit* _nature = nullptr;
    QLineEdit* _reference = nullptr;
    QLineEdit* _lieu = nullptr;
    QLineEdit* _date = nullptr;
    QLineEdit* _destinataire = nullptr;
    QPlainTextEdit* _banque = nullptr;
    QLineEdit* _objet = nullptr;
    QLineEdit* _montantSaisi = nullptr;
    QComboBox* _listeDevises = nullptr;
    QFrame* _boiteLettres = nullptr;
    QLabel* _lettres = nullptr;
    QLineEdit* _civilite = nullptr;
    QPlainTextEdit* _corps = nullptr;
    QLineEdit* _mention = nullptr;
    QLineEdit* _signataire = nullptr;
    QLineEdit* _fonction = nullptr;
    QPlainTextEdit* _pied = nullptr;
    QToolButton* _vignettes[3] = {};
    QPushButton* _reprendreLogo = nullptr;
    QLabel* _aucunLogo = nullptr;
    QSlider* _curseurLogo = nullptr;
    QSlider* _curseurSignature = nullptr;
    QSlider* _curseurCachet = nullptr;
    QLabel* _legendeLogo = nullptr;
    QLabel* _legendeSignature = nullptr;
    QLabel* _legendeCachet = nullptr;
    QPushButton* _boutonGenerer = nullptr;
    QLabel* _iconeGenerer = nullptr;
    QProgressBar* _roueGenerer = nullptr;
    QLabel* _texteGenerer = nullptr;
};

// A written image shown full screen on dark grey, zoomed up to six times and moved about, with
// a button that shares the file.
class ApercuImage : public QWidget {
    Q_OBJECT
public:
    explicit ApercuImage(QString chemin, QWidget* parent = nullptr);
    double zoom() const { return _zoom; }
    void zoomer(double facteur);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void appliquer();
    QString _chemin;
    QImage _image;
    double _zoom = 1;
    double _ajuste = 1;   // the scale that fits the image in the view
    QScrollArea* _vue = nullptr;
    QLabel* _etiquette = nullptr;
    QPoint _dernier;
};
}
