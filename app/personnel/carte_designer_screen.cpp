/*
 * Lets the user choose the model, the colours and the displayed dates of a card, previews both
 * sides, and produces a PDF for one holder or for a whole list. The choices live in members read
 * from the preferences by `_init`; `face` turns them into the description that both the previews
 * and the PDF use, so the two agree. After a change of choice, `rafraichir` redraws and
 * `_saveChoice` stores it. The two generators share `_busy`, which keeps them from overlapping,
 * and end in `_showPdfOptions`.
 */
#include "personnel/carte_designer_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "personnel/document_cartes.h"
#include "personnel/ui_personnel.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace cartes;

namespace {
const QColor navy = QColor::fromRgba(0xFF002060);
const QColor orangeCarte = QColor::fromRgba(0xFFFF9800);
const QColor rougeCarte = QColor::fromRgba(0xFFF44336);

// A preference that is missing or is not a whole number gives the fallback.
int entierPref(const QString& cle, int repli)
{
    bool ok = false;
    const int n = prefs().texte(cle).toInt(&ok);
    return ok ? n : repli;
}

// A preference never set counts as yes, so both dates are displayed by default. Any text other
// than the three listed, "false" for example, counts as no.
bool boolPref(const QString& cle)
{
    const QString t = prefs().texte(cle);
    return t.isEmpty() ? true : t == QLatin1String("true") || t == QLatin1String("oui") || t == QLatin1String("1");
}

// A missing or non-numeric factor reads as 1.0, so a partly filled setting still gives usable
// numbers.
double reel(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : 1.0; }

QLabel* note(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    return l;
}

// Makes a holder's identifier usable as a file name: "A/12" becomes "A_12", where the slash would
// have designated a subfolder.
QString nomSur(const QString& base)
{
    QString n = base;
    for (QChar& c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return n;
}
}

CarteDesignerScreen::CarteDesignerScreen(Genre genre, const QVariantMap& titulaire, const QVariantList& liste, QWidget* parent)
    : EcranModule(genre == Genre::Abonne ? QStringLiteral("CarteAbonneScreen") : QStringLiteral("CarteTravailleurScreen"),
                  genre == Genre::Abonne ? QStringLiteral("Carte de l'abonné") : QStringLiteral("Carte de service"), parent),
      _genre(genre), _titulaire(titulaire), _liste(liste)
{
    ajouterAction(new Logo(32, this));
    // Reads the preferences before any widget is made: the final `rafraichir` needs the choices,
    // and the switches are not yet there to react.
    _init();
    QVBoxLayout* l = personnel::colonneDefilante(corps(), this, 760);
    QWidget* contenu = l->parentWidget();
    auto* apercus = new QHBoxLayout;
    // Pairs each member's address with its title, so one loop creates both labels and fills
    // `_recto` and `_verso`.
    for (auto [cible, titre] : {std::pair{&_recto, "Aperçu recto"}, std::pair{&_verso, "Aperçu verso"}}) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(QString::fromUtf8(titre), contenu));
        *cible = new QLabel(contenu);
        (*cible)->setObjectName(QString::fromUtf8(titre));
        (*cible)->setAccessibleName(QString::fromUtf8(titre));
        v->addWidget(*cible);
        apercus->addLayout(v);
    }
    l->addLayout(apercus);
    l->addWidget(new QLabel(QStringLiteral("<b>Modèle</b>"), contenu));
    auto* grilleModeles = new QGridLayout;
    for (int i = 0; i < int(styles().size()); ++i) {
        auto* chip = new QPushButton(QString::fromUtf8(styles().at(i).nom), contenu);
        chip->setObjectName(QStringLiteral("modele_%1").arg(i));
        chip->setAccessibleName(QString::fromUtf8(styles().at(i).nom));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, i] { _selectPreset(i); });
        // Five models to a row: model 7 goes to row 1, column 2.
        grilleModeles->addWidget(chip, i / 5, i % 5);
        // The position in `_chips` is the model's number, and `rafraichir` relies on it to mark
        // the chosen one.
        _chips << chip;
    }
    l->addLayout(grilleModeles);
    l->addWidget(new QLabel(QStringLiteral("<b>Couleurs</b>"), contenu));
    auto* ligneCouleurs = new QHBoxLayout;
    for (int i = 0; i < int(palettes().size()); ++i) {
        auto* s = new QPushButton(contenu);
        s->setObjectName(QStringLiteral("palette_%1").arg(i));
        s->setAccessibleName(QString::fromUtf8(palettes().at(i).nom));
        s->setFixedSize(40, 40);
        connect(s, &QPushButton::clicked, this, [this, i] { _selectPalette(i); });
        ligneCouleurs->addWidget(s);
        // Same rule as for the models: `rafraichir` uses the position in `_swatches` as an index
        // in `palettes()`.
        _swatches << s;
    }
    ligneCouleurs->addStretch();
    l->addLayout(ligneCouleurs);
    // The date switches are built for workers only. `rafraichir` tests `_naissance` before
    // touching the four widgets of this block, so they must be created together.
    if (_genre == Genre::Travailleur) {
        l->addWidget(new QLabel(QStringLiteral("<b>Informations sur la carte</b>"), contenu));
        for (auto [inter, sous, titre] : {std::tuple{&_naissance, &_sousNaissance, "Date de naissance"}, std::tuple{&_entree, &_sousEntree, "Date d'entrée"}}) {
            auto* h = new QHBoxLayout;
            auto* v = new QVBoxLayout;
            v->addWidget(new QLabel(QString::fromUtf8(titre), contenu));
            *sous = note(QString(), contenu);
            (*sous)->setObjectName(QStringLiteral("sous ") + QString::fromUtf8(titre));
            v->addWidget(*sous);
            h->addLayout(v, 1);
            *inter = new Interrupteur(contenu);
            (*inter)->setObjectName(QString::fromUtf8(titre));
            (*inter)->setAccessibleName(QString::fromUtf8(titre));
            h->addWidget(*inter);
            l->addLayout(h);
        }
        // Keeps the state in the member first, because `rafraichir` and `_saveChoice` both read it
        // from there and not from the switch.
        connect(_naissance, &QAbstractButton::toggled, this, [this](bool oui) {
            _showNaissance = oui;
            rafraichir();
            _saveChoice();
        });
        connect(_entree, &QAbstractButton::toggled, this, [this](bool oui) {
            _showEntree = oui;
            rafraichir();
            _saveChoice();
        });
    }
    if (modeMasse()) {
        _masse = new QPushButton(QStringLiteral("Générer les %1 cartes (1 seul PDF)").arg(_liste.size()), contenu);
        _masse->setObjectName(QStringLiteral("genererMasse"));
        _masse->setStyleSheet(QStringLiteral("background:#388E3C;color:white;padding:8px;"));
        connect(_masse, &QPushButton::clicked, this, [this] { _genererMasse(); });
        l->addWidget(_masse);
        l->addWidget(note(QStringLiteral("Le modèle choisi ci-dessus est appliqué à toutes les cartes. Ensuite : Imprimer / Afficher / Sauvegarder / Partager."),
                          contenu));
    }
    _une = new QPushButton(modeMasse() ? QStringLiteral("Générer seulement la carte affichée") : QStringLiteral("Générer la carte (PDF recto/verso)"), contenu);
    _une->setObjectName(QStringLiteral("genererCarte"));
    _une->setStyleSheet(QStringLiteral("background:#002060;color:white;padding:8px;"));
    connect(_une, &QPushButton::clicked, this, [this] { _genererPdf(); });
    l->addWidget(_une);
    l->addWidget(note(QStringLiteral("Format carte bancaire (85,6 × 54 mm) — imprimable sans réajustement."), contenu));
    l->addStretch();
    // Needs the previews, the buttons and the switches to exist, hence its place at the end.
    rafraichir();
}

// Adjustments are kept apart for subscribers and workers, while the chosen model and palette use
// the same keys for both.
QString CarteDesignerScreen::cleReglages() const
{
    return _genre == Genre::Abonne ? QStringLiteral("abonne_card_preset_tweaks") : QStringLiteral("travailleur_card_preset_tweaks");
}

void CarteDesignerScreen::_init()
{
    _entreprise = prefs().texte(QStringLiteral("entreprise"));
    _mention = prefs().texte(QStringLiteral("service_card_mention"));
    // Brings a stored number back into the range of models 0 to 9: a preference of "12" gives 9.
    // `_selectPreset` uses the same bounds, and the palettes likewise use 0 to 5 in two places.
    _model = qBound(0, entierPref(QStringLiteral("service_card_model"), 0), 9);
    _palette = qBound(0, entierPref(QStringLiteral("service_card_palette"), 0), 5);
    if (_genre == Genre::Travailleur) {
        _showNaissance = boolPref(QStringLiteral("service_card_show_naissance"));
        _showEntree = boolPref(QStringLiteral("service_card_show_entree"));
    }
    const QJsonDocument d = QJsonDocument::fromJson(prefs().texte(cleReglages()).toUtf8());
    // An empty or unreadable text gives a document that is not an object, and `_tweaks` then stays
    // empty.
    if (d.isObject()) {
        const QJsonObject o = d.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            // The keys are model numbers written as text. `{"3":{"fs":1.2}}` gives model 3 an `fs`
            // of 1.2 and 1.0 for its other factors; an entry whose key is not a number is skipped.
            const int index = it.key().toInt(&ok);
            if (!ok || !it.value().isObject()) continue;
            const QJsonObject t = it.value().toObject();
            _tweaks.insert(index, ReglagePreset{reel(t.value(QStringLiteral("fs"))), reel(t.value(QStringLiteral("qs"))), reel(t.value(QStringLiteral("ps"))),
                                                reel(t.value(QStringLiteral("rns"))), reel(t.value(QStringLiteral("ris"))), reel(t.value(QStringLiteral("vns"))),
                                                reel(t.value(QStringLiteral("vms")))});
        }
    }
    // The first file found wins, the PNG before the JPEGs. With none, `_logo` stays empty and
    // `face` leaves the logo out.
    for (const char* nom : {"img/logo.png", "img/logo.jpg", "img/logo.jpeg"}) {
        const QString chemin = Dossiers::documents() + QLatin1Char('/') + QString::fromLatin1(nom);
        if (QFile::exists(chemin)) {
            _logo = chemin;
            break;
        }
    }
}

// Everything is stored as text, in the forms that `entierPref` and `boolPref` read back. A
// subscriber's card leaves the two date preferences untouched.
void CarteDesignerScreen::_saveChoice()
{
    prefs().setString(QStringLiteral("service_card_model"), QString::number(_model));
    prefs().setString(QStringLiteral("service_card_palette"), QString::number(_palette));
    if (_genre == Genre::Travailleur) {
        prefs().setString(QStringLiteral("service_card_show_naissance"), _showNaissance ? QStringLiteral("true") : QStringLiteral("false"));
        prefs().setString(QStringLiteral("service_card_show_entree"), _showEntree ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void CarteDesignerScreen::_selectPreset(int index)
{
    _model = qBound(0, index, 9);
    rafraichir();
    _saveChoice();
    // Choosing a model here also empties this preference; a change of palette does not.
    prefs().setString(QStringLiteral("service_card_selected_custom"), QString());
}

void CarteDesignerScreen::_selectPalette(int index)
{
    _palette = qBound(0, index, 5);
    rafraichir();
    _saveChoice();
}

// Gathers the current choices for one holder. The photo is left out on purpose: callers add it,
// which lets the batch run build this once and change only the holder and the photo.
FaceCarte CarteDesignerScreen::face(const QVariantMap& titulaire) const
{
    FaceCarte f;
    f.genre = _genre;
    f.titulaire = titulaire;
    f.entreprise = _entreprise;
    f.mention = _mention;
    f.afficherNaissance = _showNaissance;
    f.afficherEntree = _showEntree;
    f.modele = _model;
    f.palette = _palette;
    // A model without a saved adjustment gets a default-constructed one.
    f.reglage = _tweaks.value(_model);
    f.delivrance = Horloge::maintenant().date();
    if (!_logo.isEmpty()) f.logo = QImage(_logo);
    return f;
}

// Brings the widgets in line with the members, and is to be called after any change to the model,
// the palette, the dates or `_busy`.
void CarteDesignerScreen::rafraichir()
{
    FaceCarte f = face(_titulaire);
    f.photo = photoLocale(_titulaire);
    // The second argument chooses the side, true for the front and false for the back.
    _recto->setPixmap(QPixmap::fromImage(imageFace(f, true, 340)));
    _verso->setPixmap(QPixmap::fromImage(imageFace(f, false, 340)));
    for (int i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(i == _model);
        _chips[i]->setStyleSheet(i == _model ? QStringLiteral("background:#002060;color:white;border-radius:12px;padding:4px 10px;")
                                             : QStringLiteral("border:1px solid #BDBDBD;border-radius:12px;padding:4px 10px;"));
    }
    for (int i = 0; i < _swatches.size(); ++i) {
        const Palette& p = palettes().at(i);
        // The stops at 0.7 and 0.71 nearly touch, which gives a sharp diagonal edge between the
        // main colour and the accent instead of a blend.
        _swatches[i]->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:0.7 %1,stop:0.71 %2,stop:1 %2);border:%3;"
                                                   "border-radius:6px;")
                                        .arg(QColor::fromRgba(p.primaire).name(), QColor::fromRgba(p.accent).name(),
                                             i == _palette ? QStringLiteral("3px solid black") : QStringLiteral("1px solid #BDBDBD")));
    }
    if (_naissance) {
        // Without these blockers, `setChecked` could emit `toggled`, whose handler calls this
        // method again and saves the preferences.
        const QSignalBlocker b1(_naissance), b2(_entree);
        _naissance->setChecked(_showNaissance);
        _entree->setChecked(_showEntree);
        const QString naissance = valeur(_titulaire.value(QStringLiteral("date_naissance"))),
                      entree = valeur(_titulaire.value(QStringLiteral("date_entree")));
        _sousNaissance->setText(naissance.isEmpty() ? QStringLiteral("Non renseignée pour ce travailleur") : QStringLiteral("Né(e) le ") + naissance);
        _sousEntree->setText(entree.isEmpty() ? QStringLiteral("Non renseignée pour ce travailleur") : QStringLiteral("Depuis le ") + entree);
    }
    // Both buttons follow `_busy`, so neither generation can be started from the screen while the
    // other runs.
    _une->setEnabled(!_busy);
    if (_masse) _masse->setEnabled(!_busy);
}

// Says nothing once the screen is no longer displayed, for instance when a generation ends after
// the user has left.
void CarteDesignerScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

QCoro::Task<> CarteDesignerScreen::_genererPdf()
{
    // No suspension stands between this test and the setting of `_busy`, so a second click cannot
    // slip in between.
    if (_busy) co_return;
    // The screen may be destroyed while the options are awaited. After that `co_await`, `moi` is
    // tested before any member is touched.
    QPointer<CarteDesignerScreen> moi(this);
    _busy = true;
    rafraichir();
    const QString base = QStringLiteral("carte_") + valeur(_titulaire.value(QStringLiteral("iu")));
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + nomSur(base) + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) +
                           QStringLiteral(".pdf");
    QString erreur;
    {
        // The inner block destroys the document before the file is offered for printing, display
        // or copying.
        DocumentCartes doc(chemin);
        FaceCarte f = face(_titulaire);
        f.photo = photoLocale(_titulaire);
        doc.ajouter(f);
        if (!doc.terminer()) erreur = QStringLiteral("écriture du PDF impossible");
    }
    if (!erreur.isEmpty()) {
        dire(QStringLiteral("Erreur génération : ") + erreur, rougeCarte);
    } else {
        _dernier = chemin;
        co_await _showPdfOptions(chemin, base);
        if (!moi) co_return;
    }
    _busy = false;
    rafraichir();
}

// Puts the cards of the whole list in one PDF, behind a progress window that can cancel. The work
// stays on the interface thread and hands control back after each card.
QCoro::Task<> CarteDesignerScreen::_genererMasse()
{
    if (_busy || _liste.isEmpty()) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    _busy = true;
    // Clears a cancellation left by an earlier run, which would otherwise stop this one before its
    // first card.
    _annule = false;
    rafraichir();
    auto* progres = new QDialog(this);
    progres->setObjectName(QStringLiteral("progresCartes"));
    progres->setWindowTitle(QStringLiteral("Cartes"));
    progres->setModal(true);
    auto* v = new QVBoxLayout(progres);
    auto* barre = new QProgressBar(progres);
    // An empty range shows a moving bar without a percentage; the count is given by the text below
    // it.
    barre->setRange(0, 0);
    v->addWidget(barre);
    auto* texteProgres = new QLabel(QStringLiteral("Préparation…"), progres);
    texteProgres->setObjectName(QStringLiteral("texteProgres"));
    v->addWidget(texteProgres);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), progres);
    annuler->setObjectName(QStringLiteral("Annuler"));
    connect(annuler, &QPushButton::clicked, this, [this] { _annule = true; });
    v->addWidget(annuler);
    progres->open();
    QPointer<QDialog> gProgres(progres);

    // The loop suspends at each card, so it walks its own copy and not the member.
    const QVariantList liste = _liste;
    const QString chemin = Dossiers::temporaire() + QStringLiteral("/cartes_service_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    // Held by pointer so that `reset` can release the document before its file is removed or
    // renamed, as some systems refuse both on an open file.
    auto doc = std::make_unique<DocumentCartes>(chemin);
    // Built once for the run: the logo is then read from disk a single time and shared by the
    // copies made in the loop.
    FaceCarte modeleFace = face(_titulaire);
    int n = 0;
    for (const QVariant& ligne : liste) {
        // Cancelling takes effect between two cards, so `n` counts complete ones.
        if (_annule) break;
        FaceCarte f = modeleFace;
        f.titulaire = ligne.toMap();
        // A photo that cannot be decoded leaves the initials; the run goes on (the reason is logged).
        f.photo = photoLocale(f.titulaire);
        doc->ajouter(f);
        ++n;
        // The label belongs to the dialog, so the dialog's pointer tells whether it can still be
        // written to.
        if (gProgres) texteProgres->setText(QStringLiteral("Cartes générées : %1 / %2").arg(n).arg(liste.size()));
        // Lets the cancel button and the screen breathe between two holders.
        QTimer attente;
        attente.setSingleShot(true);
        attente.start(0);
        // A timer of 0 ms fires at the next turn of the event loop, where pending clicks, the one
        // on "Annuler" included, are handled.
        co_await qCoro(&attente, &QTimer::timeout);
        if (!moi) co_return;
    }
    if (gProgres) gProgres->deleteLater();
    // The document is finished even after a cancellation; its file is then closed and removed just
    // below.
    const bool ecrit = doc->terminer();
    doc.reset();
    if (_annule) {
        QFile::remove(chemin);
        dire(QStringLiteral("Génération annulée (%1 carte(s)).").arg(n), navy);
    } else if (!ecrit) {
        dire(QStringLiteral("Erreur : écriture du PDF impossible"), rougeCarte);
    } else {
        const QString base = QStringLiteral("cartes_service_") + QString::number(n);
        // The final name carries the number of cards, known only now: 25 cards give a name
        // starting with "cartes_service_25_".
        const QString final = Dossiers::temporaire() + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        // `QFile::rename` does not overwrite an existing file, so the target is cleared first.
        QFile::remove(final);
        QFile::rename(chemin, final);
        _dernier = final;
        co_await _showPdfOptions(final, base);
        if (!moi) co_return;
    }
    _busy = false;
    rafraichir();
}

// Offers the finished file and carries out one action. Both texts are taken by value, since they
// must outlive the wait for the user's choice.
QCoro::Task<> CarteDesignerScreen::_showPdfOptions(QString chemin, QString base)
{
    if (!ecranToujoursAffiche(this)) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    const QStringList actions{QStringLiteral("Imprimer"), QStringLiteral("Partager"), QStringLiteral("Afficher"), QStringLiteral("Sauvegarder")};
    const QString choix = co_await personnel::demanderAction(this, QStringLiteral("carteGeneree"), QStringLiteral("Carte générée"), QStringLiteral("Choisissez une action"), actions);
    if (!moi) co_return;
    // The answer is compared with the same words as in `actions`, so a label changed there must be
    // changed here too. An answer matching none of them does nothing.
    if (choix == QLatin1String("Imprimer")) {
        QFile f(chemin);
        QByteArray octets;
        if (f.open(QIODevice::ReadOnly)) octets = f.readAll();
        OptionsImpression options;
        options.name = base;
        // A printing failure becomes a message on the screen and does not leave this method, so
        // the caller can still clear `_busy`.
        try {
            co_await ImpressionRoutee::layoutPdf(constructeurFixe(octets), UsageImpression::document, options);
        } catch (const std::exception& e) {
            if (moi) dire(QStringLiteral("Impression impossible : ") + QString::fromUtf8(e.what()), rougeCarte);
        }
    } else if (choix == QLatin1String("Partager")) {
        partagerFichier(chemin, QString());
    } else if (choix == QLatin1String("Afficher")) {
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(chemin));
    } else if (choix == QLatin1String("Sauvegarder")) {
        const QString dossier = Dossiers::norvanta();
        QDir().mkpath(dossier);
        // The time to the second sets apart successive copies of the same card.
        const QString cible = dossier + QLatin1Char('/') + nomSur(base) + QLatin1Char('_') + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) +
                              QStringLiteral(".pdf");
        // `QFile::copy` refuses an existing target, so a copy made within the same second is
        // replaced.
        QFile::remove(cible);
        if (QFile::copy(chemin, cible)) {
            // From here on the last document is the saved copy, not the temporary file.
            _dernier = cible;
            if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(cible));
        }
    }
}
}
