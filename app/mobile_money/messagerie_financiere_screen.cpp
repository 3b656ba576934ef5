/*
 * Builds the entry form for a financial letter, composes it into a PDF with composerMessagerie,
 * and exports it as PDF or PNG to be shown, shared or printed. The members hold the state, and
 * _redessiner copies it to the widgets after a change. The constructor builds and connects the
 * widgets, then _charger fills them from the preferences once the event loop runs. _generer checks
 * the entries, stores them, composes the letter and asks for a format; the chosen export writes a
 * temporary file and ends in _actions. ApercuImage is the separate page that shows an exported PNG
 * with zoom and dragging.
 */
#include "mobile_money/messagerie_financiere_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/dialogue_impression.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "mobile_money/messagerie_pdf.h"
#include "mobile_money/montant_en_lettres.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/rendu_pdf.h"
#include "services/preferences_service.h"
#include <QBuffer>
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zolt {
namespace {

// {MONTANT} and {LETTRES} are matched literally by _composer, so a change of spelling here must
// also be made there and in the note shown above the body field. The blank lines are part of the
// format: they split this text into three paragraphs.
const QString corpsParDefautLettre = QStringLiteral(
    "Par la présente, nous vous informons qu'en ce jour, nous accréditons votre compte précité d'un montant de {MONTANT} "
    "(soit : {LETTRES}).\n\nCe transfert correspond à la provision de trésorerie pour vos opérations, conformément à notre "
    "accord de partenariat.\n\nVeuillez procéder à la conversion et à la mise à disposition des fonds dès réception.");

constexpr int hauteurVignetteMf = 110;
// The widest the form's column gets, in pixels; resizeEvent turns the rest of the window into side
// margins.
constexpr int largeurFormulaireMf = 900;

// Each image target's preference key (also its file's name) and its name on screen.
struct CibleMf {
    const char* cle;
    const char* nom;
};
// Indexed with int(c) of a Cible, so each row must stay at the position of its enum value.
// _charger and _logoParDefaut spell the same keys out by hand, so a renamed key has to be changed
// there too, or a chosen image would be stored under one key and looked up under another.
constexpr CibleMf ciblesMf[] = {{"mf_logo", "Logo"}, {"mf_signature", "Signature"}, {"mf_cachet", "Cachet"}};

QString cleCibleMf(MessagerieFinanciereScreen::Cible c) { return QString::fromLatin1(ciblesMf[int(c)].cle); }
QString nomCibleMf(MessagerieFinanciereScreen::Cible c) { return QString::fromLatin1(ciblesMf[int(c)].nom); }

// An absent value and one made of spaces both come out empty, so _charger can decide with
// isEmpty() whether the company name, address or telephone has anything to contribute to a
// default.
QString texteLettre(const std::optional<QString>& v) { return v ? v->trimmed() : QString(); }

// The kept value when it holds more than spaces, else the default.
QString gardeOuDefaut(const PreferencesStore& p, const QString& cle, const QString& defaut)
{
    // The test is made on the trimmed text but the value is returned as stored, so line breaks and
    // indents in the longer fields survive. A field the user empties is stored empty, and at the
    // next opening its default is therefore proposed again.
    const auto v = p.getString(cle);
    return v && !v->trimmed().isEmpty() ? *v : defaut;
}

// An empty result stands for no path, a missing file, a file that cannot be opened and an empty
// file alike. Callers take it to mean that there is no image and need no error path of their own.
QByteArray lireFichierLettre(const QString& chemin)
{
    if (chemin.isEmpty() || !QFileInfo::exists(chemin)) return {};
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Holds both the company logo, under the names tried by _chargerLogo, and the copies made by
// _choisirImage. The copies are named after their preference key, such as mf_logo.png, so choosing
// a logo for the letter does not overwrite the company's logo.png.
QString dossierImagesLettre() { return Dossiers::documents() + QStringLiteral("/img"); }

QLabel* noteLettre(const QString& texte, QWidget* parent, const QString& nom)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:#616161;"));
    return l;
}
}

MessagerieFinanciereScreen::MessagerieFinanciereScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MessagerieFinanciereScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    racine->addWidget(bandeauEcran(this, QStringLiteral("Messagerie financière"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    }).barre);

    _defilement = new QScrollArea(this);
    _defilement->setObjectName(QStringLiteral("defilementFormulaire"));
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _corpsFormulaire = new QWidget(_defilement);
    auto* l = new QVBoxLayout(_corpsFormulaire);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(6);

    _section(l, QStringLiteral("En-tête"));
    _raisonSociale = _champ(l, QStringLiteral("Raison sociale"), QStringLiteral("raisonSociale"),
                            QStringLiteral("Celle de l'entreprise par défaut. Un autre nom saisi ici sera proposé la prochaine fois."));
    _nature = _champ(l, QStringLiteral("Nature du document"), QStringLiteral("natureDocument"),
                     QStringLiteral("Deuxième ligne de l'en-tête, sous la raison sociale."));

    _section(l, QStringLiteral("Références"));
    _reference = _champ(l, QStringLiteral("Référence du courrier"), QStringLiteral("referenceCourrier"),
                        QStringLiteral("Apparaît à gauche, sous l'en-tête."));
    {
        auto* rangee = new QHBoxLayout;
        _lieu = _champ(rangee, QStringLiteral("Lieu"), QStringLiteral("lieu"));
        _date = _champ(rangee, QStringLiteral("Date"), QStringLiteral("date"));
        _date->setInputMethodHints(Qt::ImhDate);
        l->addLayout(rangee);
    }
    _destinataire = _champ(l, QStringLiteral("Destinataire"), QStringLiteral("destinataire"),
                           QStringLiteral("Précédé de « À l'attention de », en retrait à droite."));
    _banque = _champLignes(l, QStringLiteral("Coordonnées bancaires"), QStringLiteral("coordonneesBancaires"), 3,
                           QStringLiteral("Une par ligne. Rendues en gras, à gauche."));
    _objet = _champ(l, QStringLiteral("Objet"), QStringLiteral("objet"), QStringLiteral("Seule sa valeur est soulignée dans le document."));

    _section(l, QStringLiteral("Montant"));
    {
        auto* rangee = new QHBoxLayout;
        auto* gaucheMontant = new QVBoxLayout;
        _montantSaisi = _champ(gaucheMontant, QStringLiteral("Montant"), QStringLiteral("montant"));
        _montantSaisi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Filters typing down to digits, points and commas, so a sign, a space or a letter cannot
        // be typed. It does not judge the amount: "1.,2" passes here, and
        // nombres::lireSaisieMontant decides what the text is worth when _montant reads it.
        _montantSaisi->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _montantSaisi));
        rangee->addLayout(gaucheMontant, 2);
        auto* droiteDevise = new QVBoxLayout;
        auto* libelle = new QLabel(QStringLiteral("Devise"), _corpsFormulaire);
        _listeDevises = new QComboBox(_corpsFormulaire);
        _listeDevises->setObjectName(QStringLiteral("devise"));
        _listeDevises->setAccessibleName(QStringLiteral("Devise"));
        _listeDevises->addItems(MontantEnLettres::codes());
        libelle->setBuddy(_listeDevises);
        droiteDevise->addWidget(libelle);
        droiteDevise->addWidget(_listeDevises);
        droiteDevise->addStretch();
        rangee->addLayout(droiteDevise, 1);
        l->addLayout(rangee);
        _boiteLettres = new QFrame(_corpsFormulaire);
        _boiteLettres->setObjectName(QStringLiteral("boiteLettres"));
        _boiteLettres->setStyleSheet(QStringLiteral("QFrame#boiteLettres{background:#E8F0FE;border-radius:8px;}"));
        auto* lb = new QVBoxLayout(_boiteLettres);
        _lettres = new QLabel(_boiteLettres);
        _lettres->setObjectName(QStringLiteral("montantEnLettres"));
        _lettres->setWordWrap(true);
        _lettres->setStyleSheet(QStringLiteral("font-style:italic;color:#0D47A1;"));
        lb->addWidget(_lettres);
        l->addWidget(_boiteLettres);
    }

    _section(l, QStringLiteral("Corps du document"),
             QStringLiteral("{MONTANT} et {LETTRES} sont remplacés automatiquement. Une ligne vide sépare deux paragraphes ; chacun "
                            "est justifié et commence par un alinéa."));
    _civilite = _champ(l, QStringLiteral("Civilité"), QStringLiteral("civilite"), QStringLiteral("Exemple : Madame la Directrice,"));
    _corps = _champLignes(l, QString(), QStringLiteral("corps"), 8);
    _corps->setAccessibleName(QStringLiteral("Corps du document"));

    _section(l, QStringLiteral("Signature"),
             QStringLiteral("Le cachet se pose à gauche, le signataire au centre — comme sur un papier tamponné à la main."));
    _mention = _champ(l, QStringLiteral("Mention"), QStringLiteral("mention"),
                      QStringLiteral("Exemple : Pour ALPHA SARL. Soulignée dans le document."));
    _signataire = _champ(l, QStringLiteral("Nom du signataire"), QStringLiteral("nomSignataire"));
    _fonction = _champ(l, QStringLiteral("Fonction"), QStringLiteral("fonction"), QStringLiteral("Rendue en italique sous le nom."));

    _section(l, QStringLiteral("Images"),
             QStringLiteral("Touchez une vignette pour choisir l'image. Un PNG à fond transparent donne le meilleur rendu — surtout "
                            "pour le cachet, qui se pose alors sans son carré blanc. Un JPEG fonctionne aussi."));
    {
        auto* rangee = new QHBoxLayout;
        // The thumbnails are shown in this order but stored under int(c), the index that the click
        // connections and _redessiner use as well.
        for (Cible c : {Cible::logo, Cible::signature, Cible::cachet}) {
            QToolButton* v = _vignette(c);
            _vignettes[int(c)] = v;
            rangee->addWidget(v, 1);
        }
        l->addLayout(rangee);
    }
    _reprendreLogo = new QPushButton(QStringLiteral("Reprendre le logo de l'entreprise"), _corpsFormulaire);
    _reprendreLogo->setObjectName(QStringLiteral("reprendreLogo"));
    _reprendreLogo->setAccessibleName(_reprendreLogo->text());
    poserIcone(_reprendreLogo, QStringLiteral("undo"));
    l->addWidget(_reprendreLogo, 0, Qt::AlignLeft);
    _aucunLogo = noteLettre(QStringLiteral("Aucun logo enregistré : l'en-tête commencera directement par la raison sociale."),
                            _corpsFormulaire, QStringLiteral("aucunLogo"));
    l->addWidget(_aucunLogo);
    // The slider receives the address of the size member and writes to it directly, while the
    // caption label it creates is handed back through the last argument. The two numbers are the
    // limits in points.
    _curseurLogo = _curseur(l, QStringLiteral("Taille du logo"), QStringLiteral("tailleLogo"), 30, 110, &_tailleLogo, &_legendeLogo);
    _curseurSignature = _curseur(l, QStringLiteral("Taille de la signature"), QStringLiteral("tailleSignature"), 20, 90,
                                 &_tailleSignature, &_legendeSignature);
    _curseurCachet = _curseur(l, QStringLiteral("Taille du cachet"), QStringLiteral("tailleCachet"), 50, 170, &_tailleCachet, &_legendeCachet);

    _section(l, QStringLiteral("Pied de page"),
             QStringLiteral("Une ligne par mention : RCCM, identifiant national, numéro d'impôt, adresse, téléphones, courriel, site. "
                            "Elles sont centrées sous un filet, exactement dans l'ordre saisi."));
    _pied = _champLignes(l, QStringLiteral("Mentions légales"), QStringLiteral("mentionsLegales"), 6);
    // Room for the floating button under the last field.
    l->addSpacing(84);
    l->addStretch();
    _defilement->setWidget(_corpsFormulaire);
    racine->addWidget(_defilement, 1);

    // The floating button: icon (a spinner while the letter is generated) and text.
    _boutonGenerer = new QPushButton(this);
    _boutonGenerer->setObjectName(QStringLiteral("genererDocument"));
    _boutonGenerer->setCursor(Qt::PointingHandCursor);
    _boutonGenerer->setStyleSheet(QStringLiteral("QPushButton#genererDocument{background:#1565C0;color:white;border-radius:24px;}"
                                                 "QPushButton#genererDocument:disabled{background:#90A4AE;}"));
    auto* lb = new QHBoxLayout(_boutonGenerer);
    lb->setContentsMargins(18, 0, 20, 0);
    _iconeGenerer = etiquetteIcone(QStringLiteral("description"), 22, Qt::white, _boutonGenerer);
    _roueGenerer = new QProgressBar(_boutonGenerer);
    _roueGenerer->setObjectName(QStringLiteral("roueGeneration"));
    // A range of 0 to 0 puts a QProgressBar in its busy state, with no percentage to report.
    _roueGenerer->setRange(0, 0);
    _roueGenerer->setTextVisible(false);
    _roueGenerer->setFixedSize(22, 6);
    _texteGenerer = new QLabel(_boutonGenerer);
    _texteGenerer->setStyleSheet(QStringLiteral("color:white;font-weight:bold;"));
    lb->addWidget(_iconeGenerer);
    lb->addWidget(_roueGenerer);
    lb->addWidget(_texteGenerer);
    // The 84 pixels of spacing at the end of the form cover this height and the 20 pixels
    // _placerBouton leaves below the button, with 16 to spare. If the button grows or moves up,
    // that spacing must grow too, or the button will lie over the last field when the form is
    // scrolled to its end.
    _boutonGenerer->setFixedHeight(48);

    connect(_montantSaisi, &QLineEdit::textChanged, this, [this] { _redessiner(); });
    // QComboBox::activated is sent for a choice made by the user, not for setCurrentIndex, so the
    // selection made by _redessiner does not come back here. _devise is the value the amount code
    // reads; the list merely mirrors it.
    connect(_listeDevises, &QComboBox::activated, this, [this](int i) {
        _devise = _listeDevises->itemText(i);
        _redessiner();
    });
    for (Cible c : {Cible::logo, Cible::signature, Cible::cachet})
        connect(_vignettes[int(c)], &QToolButton::clicked, this, [this, c] { _choisirImage(c); });
    connect(_reprendreLogo, &QPushButton::clicked, this, [this] { _logoParDefaut(); });
    connect(_boutonGenerer, &QPushButton::clicked, this, [this] { _generer(); });
    _redessiner();
    // The form shows its starting values until the kept ones are read.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

MessagerieFinanciereScreen::~MessagerieFinanciereScreen() = default;

void MessagerieFinanciereScreen::_section(QBoxLayout* dans, const QString& titre, const QString& note)
{
    auto* t = new QLabel(titre, _corpsFormulaire);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;margin-top:10px;"));
    dans->addWidget(t);
    if (!note.isEmpty()) dans->addWidget(noteLettre(note, _corpsFormulaire, QString()));
}

// Stacks a label, a line edit and an optional help text in a block of their own, so that two
// fields can share a row when the layout passed in is horizontal. The help label takes the field's
// object name with "Aide" added.
QLineEdit* MessagerieFinanciereScreen::_champ(QBoxLayout* dans, const QString& libelle, const QString& nom, const QString& aide)
{
    auto* bloc = new QVBoxLayout;
    bloc->setSpacing(2);
    auto* e = new QLineEdit(_corpsFormulaire);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    auto* l = new QLabel(libelle, _corpsFormulaire);
    l->setBuddy(e);
    bloc->addWidget(l);
    bloc->addWidget(e);
    if (!aide.isEmpty()) {
        auto* a = noteLettre(aide, _corpsFormulaire, nom + QStringLiteral("Aide"));
        // Limits the help to three lines of text: with a line spacing of 16 pixels, 16 × 3 + 2 =
        // 50 pixels. Help that wraps onto more lines than that would be cut, so keep it short.
        a->setMaximumHeight(a->fontMetrics().lineSpacing() * 3 + 2);
        bloc->addWidget(a);
    }
    dans->addLayout(bloc);
    return e;
}

// An empty label text creates no label and leaves the accessible name empty, so such a caller has
// to name the field itself, as the constructor does for the letter's body. The height is fixed
// from the number of lines, and longer text scrolls inside the field.
QPlainTextEdit* MessagerieFinanciereScreen::_champLignes(QBoxLayout* dans, const QString& libelle, const QString& nom, int lignes,
                                                        const QString& aide)
{
    auto* e = new QPlainTextEdit(_corpsFormulaire);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    // Tab moves on to the next field instead of inserting a tab character into the letter.
    e->setTabChangesFocus(true);
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lignes + 14);
    if (!libelle.isEmpty()) {
        auto* l = new QLabel(libelle, _corpsFormulaire);
        l->setBuddy(e);
        dans->addWidget(l);
    }
    dans->addWidget(e);
    if (!aide.isEmpty()) dans->addWidget(noteLettre(aide, _corpsFormulaire, nom + QStringLiteral("Aide")));
    return e;
}

// Creates the button without picture or caption; _redessiner supplies both, since they depend on
// whether an image is held and, for the logo, on where it comes from.
QToolButton* MessagerieFinanciereScreen::_vignette(Cible cible)
{
    auto* v = new QToolButton(_corpsFormulaire);
    v->setObjectName(QStringLiteral("vignette") + nomCibleMf(cible));
    v->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    v->setFixedHeight(hauteurVignetteMf);
    v->setMinimumWidth(90);
    v->setIconSize(QSize(80, 72));
    v->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->setCursor(Qt::PointingHandCursor);
    return v;
}

// The range is set before the signal is connected, and that order matters. A new slider stands at
// 0, so a minimum of 30 moves it to 30 and emits valueChanged; with the handler already in place,
// that would overwrite the size member with the minimum.
QSlider* MessagerieFinanciereScreen::_curseur(QBoxLayout* dans, const QString& libelle, const QString& nom, double minimum,
                                              double maximum, double* taille, QLabel** legende)
{
    *legende = new QLabel(_corpsFormulaire);
    (*legende)->setObjectName(QStringLiteral("legende") + nom.at(0).toUpper() + nom.mid(1));
    dans->addWidget(*legende);
    auto* c = new QSlider(Qt::Horizontal, _corpsFormulaire);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    // One step per point over the range.
    c->setRange(int(std::lround(minimum)), int(std::lround(maximum)));
    c->setSingleStep(1);
    c->setPageStep(5);
    dans->addWidget(c);
    // The label pointer is copied so that the handler holds the label itself and not the address
    // of the caller's variable. taille stays a pointer on purpose: it refers to a member of this
    // screen, and the connection ends with the screen.
    QLabel* leg = *legende;
    connect(c, &QSlider::valueChanged, this, [this, taille, leg, libelle](int v) {
        *taille = v;
        _legendeCurseur(leg, libelle, *taille);
    });
    return c;
}

// Gives the size in points and in millimetres, at 72 points and 25.4 mm to the inch. For 62
// points, 25.4 × 62 / 72 = 21.87, shown as "62 pt  (21.9 mm)".
void MessagerieFinanciereScreen::_legendeCurseur(QLabel* legende, const QString& libelle, double taille) const
{
    legende->setText(libelle + QStringLiteral(" : ") + QString::number(std::lround(taille)) + QStringLiteral(" pt  (") +
                     QString::number(25.4 * taille / 72, 'f', 1) + QStringLiteral(" mm)"));
}

// Reads the company's details first because several fields fall back on them: the heading, the
// "Pour …" mention and the legal lines. Reference, addressee and amount are left alone, as they
// belong to a single letter, and the date is set to today. The final _redessiner brings the
// sliders, thumbnails and currency list in line with the members set here.
void MessagerieFinanciereScreen::_charger()
{
    auto& p = prefs();
    _entreprise = texteLettre(p.getString(QStringLiteral("entreprise")));
    _telephone = texteLettre(p.getString(QStringLiteral("telephone")));
    _adresse = texteLettre(p.getString(QStringLiteral("adresse")));
    const auto devise = p.getString(QStringLiteral("devise"));
    _devise = devise ? devise->trimmed() : QStringLiteral("USD");

    const QString cheminSignature = p.getString(QStringLiteral("mf_signature")).value_or(QString());
    const QString cheminCachet = p.getString(QStringLiteral("mf_cachet")).value_or(QString());
    const QString cheminLogo = p.getString(QStringLiteral("mf_logo")).value_or(QString());
    // A remembered logo counts while its file still exists; otherwise the company logo is used. An
    // empty _logoChoisi is the mark of that second case, and _redessiner relies on it for the
    // thumbnail's caption and for the button that restores the company logo.
    if (!cheminLogo.isEmpty() && QFileInfo::exists(cheminLogo)) {
        _logoChoisi = cheminLogo;
        _octetsLogo = lireFichierLettre(cheminLogo);
    } else {
        _logoChoisi.clear();
        _octetsLogo = _chargerLogo();
    }
    // The default legal lines hold what is known: the address, then the telephone, one per line.
    // If both are missing the list is empty and the field starts blank.
    QStringList piedParDefaut;
    if (!_adresse.isEmpty()) piedParDefaut << _adresse;
    if (!_telephone.isEmpty()) piedParDefaut << QStringLiteral("TÉL : ") + _telephone;

    _tailleLogo = p.getDouble(QStringLiteral("mf_taille_logo")).value_or(62);
    _tailleSignature = p.getDouble(QStringLiteral("mf_taille_signature")).value_or(46);
    _tailleCachet = p.getDouble(QStringLiteral("mf_taille_cachet")).value_or(125);

    _raisonSociale->setText(gardeOuDefaut(p, QStringLiteral("mf_entete"), _entreprise));
    _nature->setText(gardeOuDefaut(p, QStringLiteral("mf_sous_titre"), QStringLiteral("MESSAGERIE FINANCIÈRE")));
    // The place is taken as stored, even blank.
    _lieu->setText(p.getString(QStringLiteral("mf_lieu")).value_or(QString()));
    _date->setText(Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy")));
    _banque->setPlainText(gardeOuDefaut(p, QStringLiteral("mf_banque"), QString()));
    _objet->setText(gardeOuDefaut(p, QStringLiteral("mf_objet"), QString()));
    _civilite->setText(gardeOuDefaut(p, QStringLiteral("mf_civilite"), QString()));
    _corps->setPlainText(gardeOuDefaut(p, QStringLiteral("mf_corps"), corpsParDefautLettre));
    _mention->setText(gardeOuDefaut(p, QStringLiteral("mf_pour"), _entreprise.isEmpty() ? QString() : QStringLiteral("Pour ") + _entreprise));
    _signataire->setText(gardeOuDefaut(p, QStringLiteral("mf_signataire"), QString()));
    _fonction->setText(gardeOuDefaut(p, QStringLiteral("mf_fonction"), QString()));
    _pied->setPlainText(gardeOuDefaut(p, QStringLiteral("mf_pied"), piedParDefaut.join(QLatin1Char('\n'))));
    // For the signature and the stamp the path is kept and the file is read when needed, whereas
    // the logo is kept as bytes in _octetsLogo. A path whose file is gone is dropped here, which
    // shows the empty thumbnail.
    _fichierSignature = !cheminSignature.isEmpty() && QFileInfo::exists(cheminSignature) ? cheminSignature : QString();
    _fichierCachet = !cheminCachet.isEmpty() && QFileInfo::exists(cheminCachet) ? cheminCachet : QString();
    _charge = true;
    _redessiner();
}

// The names are tried in order and the first file found is taken, so logo.png wins over logo.jpg.
// An empty result means there is no company logo, and the letter then goes without one.
QByteArray MessagerieFinanciereScreen::_chargerLogo()
{
    const QDir dossier(dossierImagesLettre());
    for (const char* nom : {"logo.png", "logo.jpg", "logo.jpeg"}) {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        if (QFileInfo::exists(chemin)) return lireFichierLettre(chemin);
    }
    return {};
}

// Brings the widgets in line with the members and can be called again at any time after the
// constructor has built them. Signals of the currency list and the sliders are blocked while they
// are set, so a redraw does not write back into the state it is showing. Code that changes the
// currency, an image, a size in memory or _generation should call it afterwards.
void MessagerieFinanciereScreen::_redessiner()
{
    {
        const QSignalBlocker b(_listeDevises);
        // A currency that is not among the known codes gives index -1, which leaves the list with
        // nothing selected while _devise keeps its value.
        _listeDevises->setCurrentIndex(int(MontantEnLettres::codes().indexOf(_devise)));
    }
    const double m = _montant();
    _boiteLettres->setVisible(m > 0);
    if (m > 0) {
        // This runs from the text field's signal while the user types, and an exception must not
        // escape from a Qt slot. If the wording throws, its reason takes the place of the words in
        // the box.
        try {
            _lettres->setText(_enLettres() + QLatin1Char('.'));
        } catch (const std::exception& e) {
            _lettres->setText(QString::fromUtf8(e.what()));
        }
    }

    for (Cible c : {Cible::logo, Cible::signature, Cible::cachet}) {
        QToolButton* v = _vignettes[int(c)];
        QByteArray octets;
        if (c == Cible::logo)
            octets = _octetsLogo;
        else
            octets = lireFichierLettre(c == Cible::signature ? _fichierSignature : _fichierCachet);
        // Bytes that cannot be decoded give a null image, so a damaged file gets the same
        // placeholder icon as a missing one.
        const QImage image = octets.isEmpty() ? QImage() : QImage::fromData(octets);
        QString legende = nomCibleMf(c);
        if (c == Cible::logo && _logoChoisi.isEmpty() && !image.isNull()) legende += QStringLiteral(" (entreprise)");
        if (image.isNull()) {
            poserIcone(v, QStringLiteral("add_photo_alternate"));
        } else {
            poserIcone(v, QString());
            // The picture is fitted into the 80 × 72 icon area with its proportions kept: an image
            // of 400 × 200 is drawn at 80 × 40.
            v->setIcon(QIcon(QPixmap::fromImage(image.scaled(v->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        }
        v->setText(legende);
        v->setAccessibleName(legende);
    }
    // The two widgets exclude each other. The restore button needs a logo chosen for the letter,
    // while the note appears when there is neither a chosen logo nor a company one.
    _reprendreLogo->setVisible(!_logoChoisi.isEmpty());
    _aucunLogo->setVisible(_logoChoisi.isEmpty() && _octetsLogo.isEmpty());

    const struct {
        QSlider* curseur;
        QLabel* legende;
        const char* libelle;
        double taille;
    } curseurs[] = {{_curseurLogo, _legendeLogo, "Taille du logo", _tailleLogo},
                    {_curseurSignature, _legendeSignature, "Taille de la signature", _tailleSignature},
                    {_curseurCachet, _legendeCachet, "Taille du cachet", _tailleCachet}};
    for (const auto& c : curseurs) {
        // The slider is clamped to its range but the member is not. With a stored logo size of
        // 130, the slider stops at 110 while the caption and the letter still use 130. Without the
        // blocker, setValue would call the handler and replace 130 with 110 before the user had
        // touched anything.
        const QSignalBlocker b(c.curseur);
        c.curseur->setValue(int(std::lround(std::clamp(c.taille, double(c.curseur->minimum()), double(c.curseur->maximum())))));
        _legendeCurseur(c.legende, QString::fromUtf8(c.libelle), c.taille);
    }

    _boutonGenerer->setEnabled(!_generation);
    _iconeGenerer->setVisible(!_generation);
    _roueGenerer->setVisible(_generation);
    const QString texte = _generation ? QStringLiteral("Génération…") : QStringLiteral("Générer le document");
    _texteGenerer->setText(texte);
    _boutonGenerer->setAccessibleName(texte);
    // The width comes from the inner layout because QPushButton's own size hint looks at its text
    // and icon, which are unused here. It is computed after the labels have been changed and
    // before _placerBouton, which needs the final width to align the right edge.
    _boutonGenerer->setFixedWidth(_boutonGenerer->layout()->sizeHint().width());
    _placerBouton();
}

void MessagerieFinanciereScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // On a wide window the form stays a readable column in the middle.
    const int marge = std::max(16, (width() - largeurFormulaireMf) / 2);
    // In a window 1200 pixels wide each side margin is (1200 - 900) / 2 = 150. At 800 the formula
    // gives -50, so the minimum of 16 applies.
    _corpsFormulaire->layout()->setContentsMargins(marge, 12, marge, 12);
    _placerBouton();
}

void MessagerieFinanciereScreen::_placerBouton()
{
    // The button belongs to no layout, so it has to be placed by hand whenever the window or its
    // own width changes. In a screen of 800 × 600, a button of 200 × 48 goes to (580, 532).
    // raise() keeps it above the scroll area, a sibling that covers the same spot.
    _boutonGenerer->move(width() - _boutonGenerer->width() - 20, height() - _boutonGenerer->height() - 20);
    _boutonGenerer->raise();
}

double MessagerieFinanciereScreen::_montant() const
{
    // An amount in the currency's cents under the bound; anything else counts as no amount, which
    // the generation refuses.
    return nombres::lireSaisieMontant(_montantSaisi->text(), _devise).valeur;
}

QString MessagerieFinanciereScreen::_enChiffres() const
{
    return nombres::montantDeuxDecimales(_montant()) + QLatin1Char(' ') + _devise;
}

// The names of the currency's unit and subunit come from parler. An exception from either call is
// passed on: _redessiner shows it in the box, and _generer reports it as a failed generation.
QString MessagerieFinanciereScreen::_enLettres() const
{
    const auto [unites, sousUnites] = MontantEnLettres::parler(_devise);
    return MontantEnLettres::montantCapitalise(_montant(), unites, sousUnites);
}

// Errors stay on screen for 9 seconds and confirmations for 4, as a refusal usually takes longer
// to read.
void MessagerieFinanciereScreen::_dire(const QString& texte, bool erreur)
{
    BandeauMessage::afficher(this, texte, erreur ? couleurs::rougeFonce : couleurs::vertFonce, erreur ? 9000 : 4000, true);
}

// Copies the chosen picture into the images folder, records the copy's path in the preferences and
// then updates the screen, so the letter no longer depends on the original file. Any failed step
// throws, and the single catch below turns it into a message. Closing the chooser without a choice
// ends quietly.
QCoro::Task<> MessagerieFinanciereScreen::_choisirImage(Cible cible)
{
    QPointer<MessagerieFinanciereScreen> moi(this);
    const QString cle = cleCibleMf(cible);
    try {
        const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                          QCborMap{{QStringLiteral("titre"), nomCibleMf(cible)}});
        if (!r.ok) {
            QString raison = r.message;
            if (raison.isEmpty()) raison = r.code;
            // The reason travels as UTF-8 through the exception and is read back with fromUtf8 in
            // the catch, which keeps its accents intact.
            throw std::runtime_error(raison.toStdString());
        }
        if (!r.valeur.isString() || r.valeur.toString().isEmpty()) co_return;   // cancelled
        const QString source = r.valeur.toString();
        QFile entree(source);
        if (!entree.open(QIODevice::ReadOnly)) throw std::runtime_error(entree.errorString().toStdString());
        const QByteArray octets = entree.readAll();
        // A file that is no image would only fail later, at generation: refused here, nothing kept.
        if (QImage::fromData(octets).isNull()) throw std::runtime_error("le fichier choisi n'est pas une image");
        const QString dossier = dossierImagesLettre();
        if (!QDir().mkpath(dossier)) throw std::runtime_error("dossier des images impossible à créer");
        // The extension is kept in lower case: "Photo.PNG" chosen as logo becomes mf_logo.png.
        // Choosing a JPEG next writes mf_logo.jpg beside it, and the preference, which holds the
        // full path, tells which of the two is in use.
        const QString suffixe = QFileInfo(source).suffix().toLower();
        QString cible_ = dossier + QLatin1Char('/') + cle;
        if (!suffixe.isEmpty()) cible_ += QLatin1Char('.') + suffixe;
        // QSaveFile writes to a temporary file and replaces the target at commit(), so a write
        // that fails halfway leaves the previous image as it was.
        QSaveFile sortie(cible_);
        if (!sortie.open(QIODevice::WriteOnly) || sortie.write(octets) != octets.size() || !sortie.commit())
            throw std::runtime_error(sortie.errorString().toStdString());
        // Stored after the commit, so that the preference does not name a file that could not be
        // written.
        if (!prefs().setString(cle, cible_)) throw std::runtime_error("préférence non enregistrée");
        // Up to this point no member has been touched, so the copy and the preference are
        // completed even if the screen has gone, and the next opening will find them. What follows
        // changes members and widgets and needs the screen alive.
        if (!moi) co_return;
        switch (cible) {
        case Cible::logo:
            _logoChoisi = cible_;
            _octetsLogo = octets;
            break;
        case Cible::signature: _fichierSignature = cible_; break;
        case Cible::cachet: _fichierCachet = cible_; break;
        }
        _redessiner();
        _dire(nomCibleMf(cible) + QStringLiteral(" enregistré."));
    } catch (const std::exception& e) {
        if (moi) _dire(QStringLiteral("Image non chargée : ") + QString::fromUtf8(e.what()), true);
    }
}

void MessagerieFinanciereScreen::_logoParDefaut()
{
    // The copied file stays in the folder; only the choice is forgotten.
    prefs().remove(QStringLiteral("mf_logo"));
    // _logoChoisi must be empty before _redessiner runs, as that is what hides the restore button
    // and labels the thumbnail as the company's.
    _logoChoisi.clear();
    _octetsLogo = _chargerLogo();
    _redessiner();
    _dire(_octetsLogo.isEmpty() ? QStringLiteral("Aucun logo d'entreprise enregistré.") : QStringLiteral("Logo de l'entreprise rétabli."));
}

// Stores what is worth proposing again in the next letter; reference, date, addressee, amount and
// currency are not among it. It throws when a write is refused, and since _generer calls it before
// composing, no letter is produced in that case.
void MessagerieFinanciereScreen::_retenirSaisies() const
{
    auto& p = prefs();
    // Single-line fields are trimmed, but the multi-line ones are stored exactly as typed because
    // their line breaks and blank lines carry the layout. The body is stored with its placeholders
    // still in it, so the next letter picks up its own amount.
    const QList<QPair<QString, QString>> textes{
        {QStringLiteral("mf_entete"), _raisonSociale->text().trimmed()},
        {QStringLiteral("mf_sous_titre"), _nature->text().trimmed()},
        {QStringLiteral("mf_lieu"), _lieu->text().trimmed()},
        {QStringLiteral("mf_objet"), _objet->text().trimmed()},
        {QStringLiteral("mf_corps"), _corps->toPlainText()},
        {QStringLiteral("mf_civilite"), _civilite->text().trimmed()},
        {QStringLiteral("mf_banque"), _banque->toPlainText()},
        {QStringLiteral("mf_pour"), _mention->text().trimmed()},
        {QStringLiteral("mf_signataire"), _signataire->text().trimmed()},
        {QStringLiteral("mf_fonction"), _fonction->text().trimmed()},
        {QStringLiteral("mf_pied"), _pied->toPlainText()},
    };
    if (!p.setStrings(textes) || !p.setDouble(QStringLiteral("mf_taille_logo"), _tailleLogo) ||
        !p.setDouble(QStringLiteral("mf_taille_signature"), _tailleSignature) ||
        !p.setDouble(QStringLiteral("mf_taille_cachet"), _tailleCachet))
        throw std::runtime_error("préférences non enregistrées");
}

// Gathers the current fields, not the stored preferences, into one MessagerieDoc and returns the
// PDF bytes. The placeholders are replaced in the copy held by d, so the form keeps showing them.
// Exceptions go to _generer.
QByteArray MessagerieFinanciereScreen::_composer() const
{
    MessagerieDoc d;
    d.entete = _raisonSociale->text();
    d.sousTitre = _nature->text();
    d.reference = _reference->text();
    d.lieu = _lieu->text();
    d.date = _date->text();
    d.destinataire = _destinataire->text();
    d.banque = _banque->toPlainText();
    d.objet = _objet->text();
    d.formuleAppel = _civilite->text();
    d.corps = _corps->toPlainText();
    if (d.corps.contains(QStringLiteral("{MONTANT}"))) d.corps.replace(QStringLiteral("{MONTANT}"), _enChiffres());
    // The wording is worked out only when the body asks for it. A letter without {LETTRES} can
    // therefore be generated even where putting the amount into words would throw.
    if (d.corps.contains(QStringLiteral("{LETTRES}"))) d.corps.replace(QStringLiteral("{LETTRES}"), _enLettres());
    d.pour = _mention->text();
    d.signataire = _signataire->text();
    d.fonction = _fonction->text();
    d.pied = _pied->toPlainText();
    d.imageLogo = _octetsLogo;
    // A kept file removed since is left out without a word.
    d.imageSignature = lireFichierLettre(_fichierSignature);
    d.imageCachet = lireFichierLettre(_fichierCachet);
    d.tailleLogo = _tailleLogo;
    d.tailleSignature = _tailleSignature;
    d.tailleCachet = _tailleCachet;
    return composerMessagerie(d);
}

// Runs from the checks to the choice of format. _generation is set before composing and cleared
// once the format sheet has closed or the composition has failed; meanwhile the button is disabled
// and a second call returns at once. Every exit after it is set must clear it while the screen
// exists, or the button would stay disabled.
QCoro::Task<> MessagerieFinanciereScreen::_generer()
{
    if (_generation) co_return;
    if (_raisonSociale->text().trimmed().isEmpty()) {
        _dire(QStringLiteral("Indiquez le nom qui figurera en en-tête."), true);
        co_return;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(_montant() > 0)) {
        // A typed text the reader refused says why (thousands written with a point, too many
        // cents, above the bound); an empty field or zero is asked for as it is.
        const QString saisi = _montantSaisi->text();
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, _devise);
        _dire(saisi.trimmed().isEmpty() ? QStringLiteral("Saisissez un montant supérieur à zéro.")
                                        : nombres::refusAvecRaison(QStringLiteral("Saisissez un montant supérieur à zéro."), lu),
              true);
        co_return;
    }
    QPointer<MessagerieFinanciereScreen> moi(this);
    _generation = true;
    _redessiner();
    QByteArray pdf;
    QString erreur;
    try {
        // The entries are stored before the letter is composed, so they are kept for the next time
        // even if the composition then fails.
        _retenirSaisies();
        pdf = _composer();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) {
        _generation = false;
        _redessiner();
        _dire(QStringLiteral("Génération impossible : ") + erreur, true);
        co_return;
    }

    auto* feuille = new FeuilleBas(this, 0.32, QStringLiteral("feuilleFormat"));
    auto* lf = new QVBoxLayout(feuille->panneau());
    lf->setContentsMargins(20, 14, 20, 14);
    auto* titre = new QLabel(QStringLiteral("Document généré"), feuille->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    lf->addWidget(titre);
    lf->addWidget(noteLettre(QStringLiteral("L'image s'affiche directement dans une conversation WhatsApp ; le PDF s'y télécharge d'abord. "
                                            "Pour archiver ou imprimer, préférez le PDF."),
                             feuille->panneau(), QStringLiteral("noteFormat")));
    // Shared between this coroutine and the button handlers, so the number stays valid for
    // whichever of them ends last. 0 means that the sheet was closed without a choice, and neither
    // export is then started.
    auto choix = std::make_shared<int>(0);
    const struct {
        const char* nom;
        const char* icone;
        const char* titre;
        const char* sousTitre;
        int valeur;
    } options[] = {{"choixImage", "image", "Image haute définition", "À envoyer par WhatsApp", 1},
                   {"choixPdf", "picture_as_pdf", "PDF", "Pour archiver ou imprimer", 2}};
    for (const auto& o : options) {
        auto* b = new QPushButton(feuille->panneau());
        b->setObjectName(QString::fromLatin1(o.nom));
        b->setFlat(true);
        b->setAccessibleName(QString::fromUtf8(o.titre));
        b->setMinimumHeight(56);
        auto* lb = new QHBoxLayout(b);
        lb->addWidget(etiquetteIcone(QString::fromLatin1(o.icone), 26, QColor(0x15, 0x65, 0xc0), b));
        auto* textes = new QVBoxLayout;
        auto* t = new QLabel(QString::fromUtf8(o.titre), b);
        t->setStyleSheet(QStringLiteral("font-weight:bold;"));
        textes->addWidget(t);
        textes->addWidget(noteLettre(QString::fromUtf8(o.sousTitre), b, QString()));
        lb->addLayout(textes, 1);
        const int valeur = o.valeur;
        // The choice is written before the sheet is closed, because closing it is what lets the
        // coroutine go on and read the value. valeur is captured by copy, as the loop variable is
        // gone by the time of the click.
        connect(b, &QPushButton::clicked, feuille, [feuille, choix, valeur] {
            *choix = valeur;
            feuille->fermer();
        });
        lf->addWidget(b);
    }
    lf->addStretch();
    // The sheet lies over the window: it goes with the screen that opened it.
    connect(this, &QObject::destroyed, feuille, &FeuilleBas::fermer);
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The screen may have been destroyed while the sheet was open, yet the coroutine's frame still
    // exists. This test has to come before the first use of a member after the wait.
    if (!moi) co_return;
    _generation = false;
    _redessiner();
    // The chosen export runs on by itself; another letter may be generated meanwhile.
    if (*choix == 1) _exporterImage(pdf);
    if (*choix == 2) _exporterPdf(pdf);
}

QString MessagerieFinanciereScreen::_fichierTemp()
{
    return Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/messagerie_") +
           Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss"));
}

// Returns the path written, or an empty string after telling the user why the write failed;
// callers can therefore stop without a message of their own. commit() is part of the test because
// a QSaveFile puts the file in place at that moment.
QString MessagerieFinanciereScreen::_ecrireExport(const QString& extension, const QByteArray& octets)
{
    const QString chemin = _fichierTemp() + extension;
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        _dire(QStringLiteral("Fichier non enregistré : ") + f.errorString(), true);
        return {};
    }
    _dernierFichier = chemin;
    return chemin;
}

// The bytes are taken by value: _generer does not wait for this task, and its own copy disappears
// while the dialog opened by _actions may still need them for printing.
QCoro::Task<> MessagerieFinanciereScreen::_exporterPdf(QByteArray pdf)
{
    const QString chemin = _ecrireExport(QStringLiteral(".pdf"), pdf);
    if (chemin.isEmpty()) co_return;
    co_await _actions(chemin, pdf);
}

// Makes the picture from the finished PDF instead of laying the letter out a second time, so both
// formats look the same. The page rendered is the one at index 0.
QCoro::Task<> MessagerieFinanciereScreen::_exporterImage(QByteArray pdf)
{
    QByteArray png;
    {
        RenduPdf rendu;
        QString erreur;
        if (!rendu.ouvrirOctets(pdf, &erreur)) {
            _dire(QStringLiteral("Rendu de l'image impossible : ") + erreur, true);
            co_return;
        }
        // 200 dots per inch: an A4 page gives about 1654 × 2339 pixels, on white.
        const QImage image = rendu.rendre(0, 200.0 / 72.0);
        rendu.fermer();
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        if (!image.isNull()) image.save(&tampon, "PNG");
    }
    // Covers both a page that could not be rendered and an image that could not be encoded, since
    // either leaves the buffer empty.
    if (png.isEmpty()) {
        _dire(QStringLiteral("Rendu de l'image impossible."), true);
        co_return;
    }
    const QString chemin = _ecrireExport(QStringLiteral(".png"), png);
    if (chemin.isEmpty()) co_return;
    // Empty bytes tell _actions that the file is an image, which removes the print button and
    // selects the image preview.
    const QByteArray sansPdf;
    co_await _actions(chemin, sansPdf);
}

// Offers the actions for a file already written and carries out the one chosen. Whether pdf is
// empty decides the title, the buttons and the viewer, so a PDF must come with its bytes and not
// just its path.
QCoro::Task<> MessagerieFinanciereScreen::_actions(QString chemin, QByteArray pdf)
{
    QPointer<MessagerieFinanciereScreen> moi(this);
    const bool estPdf = !pdf.isEmpty();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueFichier"));
    // The dialog deletes itself when it is done, so d must not be used after the wait below; the
    // result code is all that is read from it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Image prête"));
    if (estPdf) d->setWindowTitle(QStringLiteral("PDF prêt"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(d->windowTitle(), d);
    titre->setObjectName(QStringLiteral("titreDialogue"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* nom = new QLabel(QFileInfo(chemin).fileName(), d);
    nom->setObjectName(QStringLiteral("nomFichier"));
    l->addWidget(nom);
    auto* rangee = new QHBoxLayout;
    const struct {
        const char* nom;
        const char* libelle;
        const char* icone;
        // The code is passed to QDialog::done and comes back as r. Codes start at 1 because a
        // dismissed dialog gives 0, QDialog::Rejected. Neither 0 nor 4 matches a branch below, so
        // both simply close.
        int code;
    } boutons[] = {{"afficher", "Afficher", "visibility", 1}, {"partager", "Partager", "share", 2}, {"imprimer", "Imprimer", "print", 3}, {"fermer", "Fermer", "", 4}};
    for (const auto& b : boutons) {
        // Printing works on the PDF bytes, which an image export does not carry.
        if (b.code == 3 && !estPdf) continue;
        auto* bouton = new QPushButton(QString::fromUtf8(b.libelle), d);
        bouton->setObjectName(QString::fromLatin1(b.nom));
        bouton->setAccessibleName(bouton->text());
        if (*b.icone) poserIcone(bouton, QString::fromLatin1(b.icone));
        const int code = b.code;
        connect(bouton, &QPushButton::clicked, d, [d, code] { d->done(code); });
        rangee->addWidget(bouton);
    }
    l->addLayout(rangee);
    const int r = co_await executerDialogue(d);
    if (!moi) co_return;
    if (r == 1) _afficherFichier(chemin, estPdf);
    if (r == 2) {
        // A value returned here is the reason for a failure; no value means there is nothing to
        // report. The letter's subject is read from the form at this moment, so it reflects any
        // edit made since the generation.
        const auto echec = partagerFichier(chemin, _objet->text().trimmed());
        if (echec) _dire(QStringLiteral("Partage impossible : ") + *echec, true);
    }
    if (r == 3) _imprimer(pdf);
}

void MessagerieFinanciereScreen::_afficherFichier(const QString& chemin, bool estPdf)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    if (estPdf)
        nav->push(new LirePDF(chemin));
    else
        nav->push(new ApercuImage(chemin));
}

// Prints the bytes composed earlier, so changes made to the form in the meantime do not reach the
// paper. The screen may be closed while printing goes on, which is why moi is tested before an
// error is shown.
QCoro::Task<> MessagerieFinanciereScreen::_imprimer(QByteArray pdf)
{
    QPointer<MessagerieFinanciereScreen> moi(this);
    QString erreur;
    try {
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        OptionsImpression options;
        options.format = FormatPdf::a4();
        options.name = QStringLiteral("Messagerie financière");
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (moi && !erreur.isEmpty()) _dire(QStringLiteral("Impression impossible : ") + erreur, true);
}

// ---- image preview ------------------------------------------------------------------------

ApercuImage::ApercuImage(QString chemin, QWidget* parent) : QWidget(parent), _chemin(std::move(chemin))
{
    setObjectName(QStringLiteral("ApercuImage"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran bandeau = bandeauEcran(this, QStringLiteral("Aperçu"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    auto* partager = boutonBarre(bandeau.barre, QStringLiteral("partagerImage"), QStringLiteral("share"));
    partager->setAccessibleName(QStringLiteral("Partager"));
    partager->setToolTip(QStringLiteral("Partager"));
    bandeau.avantLogo->addWidget(partager);
    l->addWidget(bandeau.barre);
    _vue = new QScrollArea(this);
    _vue->setObjectName(QStringLiteral("vueImage"));
    _vue->setAlignment(Qt::AlignCenter);
    _vue->setFrameShape(QFrame::NoFrame);
    _vue->setStyleSheet(QStringLiteral("QScrollArea#vueImage, QScrollArea#vueImage > QWidget > QWidget{background:#303030;}"));
    _etiquette = new QLabel(_vue);
    _etiquette->setObjectName(QStringLiteral("imageApercu"));
    _etiquette->setAlignment(Qt::AlignCenter);
    _vue->setWidget(_etiquette);
    // The viewport receives the wheel before the scroll area acts on it, so the filter is
    // installed there to turn scrolling into zooming.
    _vue->viewport()->installEventFilter(this);
    l->addWidget(_vue, 1);
    // A failed load is not reported here: it leaves _image null, and appliquer shows a text in its
    // place.
    _image.load(_chemin);
    connect(partager, &QToolButton::clicked, this, [this] {
        const auto echec = partagerFichier(_chemin, QString());
        if (echec) BandeauMessage::afficher(this, QStringLiteral("Partage impossible : ") + *echec, couleurs::rougeFonce);
    });
    QTimer::singleShot(0, this, [this] { appliquer(); });
}

// The zoom is relative to the fitted size: 1 shows the whole image and 6 is the upper limit. From
// 1, eight wheel steps of 1.25 give about 5.96, and the ninth is held at 6.
void ApercuImage::zoomer(double facteur)
{
    _zoom = std::clamp(_zoom * facteur, 1.0, 6.0);
    appliquer();
}

// Recomputes the displayed picture from _image each time and not from the previous pixmap, so
// repeated zooming does not degrade it. It needs the viewport's real size, which is why the
// constructor postpones the first call until the event loop runs.
void ApercuImage::appliquer()
{
    if (_image.isNull()) {
        _etiquette->setText(QStringLiteral("Image illisible."));
        _etiquette->setStyleSheet(QStringLiteral("color:white;"));
        return;
    }
    const QSize vue = _vue->viewport()->size();
    // The smaller ratio lets the whole image fit. For 1654 × 2339 pixels in a view of 800 × 600,
    // the ratios are about 0.484 and 0.257; the second gives 424 × 600, and a zoom of 2 gives 849
    // × 1200.
    _ajuste = std::min(double(vue.width()) / _image.width(), double(vue.height()) / _image.height());
    // A very small view could round a side down to 0, so each side is kept at 1 pixel or more.
    const QSize taille = (QSizeF(_image.size()) * _ajuste * _zoom).toSize().expandedTo(QSize(1, 1));
    _etiquette->setPixmap(QPixmap::fromImage(_image.scaled(taille, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The scroll area does not resize its widget, so the label's size is set here. It is at least
    // as large as the view, which centres a smaller image, and it grows beyond the view once
    // zoomed, which gives the scroll bars a range to drag through.
    _etiquette->resize(taille.expandedTo(vue));
}

bool ApercuImage::eventFilter(QObject* o, QEvent* e)
{
    if (o == _vue->viewport()) {
        switch (e->type()) {
        case QEvent::Wheel: {
            const auto* w = static_cast<QWheelEvent*>(e);
            // 0.8 is the inverse of 1.25, so one step in and one step out return to the same zoom,
            // except where a limit was hit.
            zoomer(w->angleDelta().y() > 0 ? 1.25 : 0.8);
            // Stops the event here; passed on, it would also make the scroll area scroll.
            return true;
        }
        case QEvent::MouseButtonPress:
            // Each drag is measured from where the button went down, so the image does not jump by
            // the distance from the previous drag.
            _dernier = static_cast<QMouseEvent*>(e)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            // Dragging moves the enlarged image about.
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            const QPoint d = p - _dernier;
            _dernier = p;
            // The movement is subtracted so that the image follows the pointer: dragging 10 pixels
            // to the right lowers the horizontal position by 10. The scroll bars hold the value
            // within their own range, so at zoom 1, with nothing to scroll, dragging has no
            // effect.
            _vue->horizontalScrollBar()->setValue(_vue->horizontalScrollBar()->value() - d.x());
            _vue->verticalScrollBar()->setValue(_vue->verticalScrollBar()->value() - d.y());
            break;
        }
        // The filter sees the resize before the scroll area has handled it, so the new fit is
        // computed once the current event is finished.
        case QEvent::Resize: QTimer::singleShot(0, this, [this] { appliquer(); }); break;
        default: break;
        }
    }
    return QWidget::eventFilter(o, e);
}
}
