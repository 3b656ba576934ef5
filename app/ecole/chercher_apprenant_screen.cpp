/*
 * Builds a scan panel once, then replaces the result sheet under it after each lookup. A click
 * runs _openScanner(), which waits for a code and hands it to _search(); that asks the data
 * service for the learner and leaves either a learner or an error text. The widgets follow the
 * fields _recherche, _dernierCode, _apprenant and _erreur, so afficher() has to run after they
 * change. feuille() turns the learner's row into cards, using the small builders at the top for
 * frames, labels and rows.
 */
#include "ecole/chercher_apprenant_screen.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/terms.h"
#include "historique/scanner_screen.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor bleu(0x15, 0x65, 0xC0), rouge(0xC6, 0x28, 0x28), vert(0x2E, 0x7D, 0x32), gris(0x61, 0x61, 0x61), rose(0xAD, 0x14, 0x57);

// QColor::name() gives "#rrggbb", the form style sheets read: bleu becomes "#1565c0".
QString couleurCss(const QColor& c) { return c.name(); }

// The rows hold the word "no" as well as the empty string for a field with nothing in it, so both
// count as not filled. The comparison is exact: "No" or "no " would be shown as a value.
bool renseigne(const QString& v) { return !v.isEmpty() && v != QLatin1String("no"); }

// A missing key and a null column both come out as an empty string, so callers only have to test
// isEmpty().
QString texte(const QVariantMap& a, const char* cle)
{
    const QVariant v = a.value(QString::fromLatin1(cle));
    return v.isNull() ? QString() : v.toString();
}

// Labels wrap by default so that long names do not widen the sheet; short badges turn wrapping off
// again after the call. The object name is set for every label, the style only when one is given.
QLabel* etiquette(const QString& t, const QString& nom, QWidget* parent, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A frame named for tests, drawn by its own style only (not its children's).
QFrame* cadre(const QString& nom, const QString& style, QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    // The selector carries the object name because QLabel is itself a QFrame: a bare "QFrame" rule
    // would draw the border and background around every label inside. The two-argument arg() fills
    // both markers in one pass, so nothing inside the style text is taken for a marker.
    c->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(nom, style));
    return c;
}

const QString styleCarte = QStringLiteral("background: white; border: 1px solid #e0e0e0; border-radius: 10px;");

// A white card with an icon and a bold title over its own lines.
QFrame* carte(const QString& nom, const QString& icone, const QString& titre, QWidget* parent, QVBoxLayout** lignes)
{
    auto* c = cadre(nom, styleCarte, parent);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(16, 12, 16, 12);
    auto* tete = new QHBoxLayout;
    tete->addWidget(etiquetteIcone(icone, 22, bleu, c));
    // The title's object name is the card's name plus "Titre", for example "carteFrais" gives
    // "carteFraisTitre". The stretch of 1 keeps the icon at its own width.
    tete->addWidget(etiquette(titre, nom + QStringLiteral("Titre"), c, QStringLiteral("font-weight: bold; color: #0d47a1;")), 1);
    v->addLayout(tete);
    *lignes = v;
    // The caller gets the frame to place and, through `lignes`, the layout to fill. `lignes` is
    // written without a test, so it must point to a real variable, and its value is only good once
    // this call has returned.
    return c;
}

// "Libellé :" followed by its value; the value is named after the label for tests.
void ligne(QVBoxLayout* v, const QString& libelle, const QString& valeur)
{
    // The labels start without a parent. They get one when the row is added to `v`, which already
    // belongs to a card, so ligne() must be given a layout that is installed on a widget.
    auto* h = new QHBoxLayout;
    auto* l = new QLabel(libelle + QStringLiteral(" :"));
    l->setStyleSheet(QStringLiteral("color: #616161;"));
    h->addWidget(l);
    auto* val = new QLabel(valeur);
    val->setObjectName(QStringLiteral("valeur_") + libelle);
    val->setWordWrap(true);
    val->setStyleSheet(QStringLiteral("font-weight: bold;"));
    h->addWidget(val, 1);
    v->addLayout(h);
}
}

ChercherApprenantScreen::ChercherApprenantScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ChercherApprenantScreen"), QStringLiteral("Chercher un ") + Terms::etudiant(), parent)
{
    ajouterAction(new Logo(28));
    _service.refresh();

    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    // A sheet read at a glance: on a wide window it keeps a card's width, centred.
    defile->setAlignment(Qt::AlignHCenter);
    _contenu = new QWidget(defile);
    _contenu->setObjectName(QStringLiteral("contenuRecherche"));
    _contenu->setMaximumWidth(760);
    auto* v = new QVBoxLayout(_contenu);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    auto* panneau = cadre(QStringLiteral("panneauScan"), QStringLiteral("background: #e3f2fd; border-radius: 12px;"), _contenu);
    auto* p = new QVBoxLayout(panneau);
    p->setContentsMargins(16, 16, 16, 16);
    auto* icone = etiquetteIcone(QStringLiteral("qr_code_scanner"), 64, bleu, panneau);
    p->addWidget(icone, 0, Qt::AlignHCenter);
    auto* titre = etiquette(QStringLiteral("Scanner la carte de l'") + Terms::etudiant(), QStringLiteral("titreScan"), panneau,
                           QStringLiteral("font-weight: bold; font-size: 16px; color: #0d47a1;"));
    titre->setAlignment(Qt::AlignCenter);
    p->addWidget(titre);
    auto* indice = etiquette(QStringLiteral("Pointez la caméra vers le QR code\npour retrouver les informations."), QStringLiteral("indiceScan"),
                             panneau, QStringLiteral("color: #616161;"));
    indice->setAlignment(Qt::AlignCenter);
    p->addWidget(indice);
    _code = etiquette(QString(), QStringLiteral("codeScanne"), panneau, QStringLiteral("font-weight: bold;"));
    _code->setAlignment(Qt::AlignCenter);
    _code->hide();
    p->addWidget(_code);
    _scanner = boutonEcole(QStringLiteral("Scanner"), QStringLiteral("boutonScanner"), panneau);
    poserIcone(_scanner, QStringLiteral("photo_camera"));
    _scanner->setMinimumHeight(44);
    p->addWidget(_scanner, 0, Qt::AlignHCenter);
    v->addWidget(panneau);

    _progres = new QProgressBar(_contenu);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, since the length of a
    // lookup is not known.
    _progres->setRange(0, 0);
    _progres->setTextVisible(false);
    _progres->setAccessibleName(QStringLiteral("Recherche en cours"));
    _progres->hide();
    v->addWidget(_progres);

    _boiteErreur = cadre(QStringLiteral("boiteErreur"), QStringLiteral("background: #ffebee; border: 1px solid #ef9a9a; border-radius: 10px;"), _contenu);
    auto* e = new QHBoxLayout(_boiteErreur);
    e->addWidget(etiquetteIcone(QStringLiteral("error"), 24, rouge, _boiteErreur), 0, Qt::AlignTop);
    _texteErreur = etiquette(QString(), QStringLiteral("texteErreur"), _boiteErreur, QStringLiteral("color: #c62828;"));
    e->addWidget(_texteErreur, 1);
    _boiteErreur->hide();
    v->addWidget(_boiteErreur);
    // This stretch must stay the last item of the layout: afficher() inserts the result sheet just
    // before the last item. A widget added after it would end up below the sheet's place.
    v->addStretch(1);

    defile->setWidget(_contenu);
    corps()->addWidget(defile, 1);
    // The returned task is dropped on purpose here: a QCoro task starts at once and goes on
    // running without its handle.
    connect(_scanner, &QPushButton::clicked, this, [this] { _openScanner(); });
}

QString ChercherApprenantScreen::nomComplet(const QVariantMap& a)
{
    // Trimming removes the blanks left at the ends when the first or last part is missing. With
    // all three parts empty the result is empty, which initiale() then turns into "?".
    return (texte(a, "nom") + QLatin1Char(' ') + texte(a, "postnom") + QLatin1Char(' ') + texte(a, "prenom")).trimmed();
}

QString ChercherApprenantScreen::initiale(const QString& nom) { return nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(); }

// QString::number ignores the system's locale, so a French desktop prints a point too: 300 gives
// "300.00".
QString ChercherApprenantScreen::montant(double valeur) { return QString::number(valeur, 'f', 2); }

QCoro::Task<> ChercherApprenantScreen::_openScanner()
{
    // A click during a lookup is ignored, so a second code cannot start while the first is still
    // being looked up.
    if (_recherche) co_return;
    QPointer<ChercherApprenantScreen> moi = this;
    const auto code = co_await ScannerScreen::scanner(this);
    // The screen may have been destroyed while the scanner was open, so `moi` is tested before any
    // member is used. No code and an empty code both leave the last result on display.
    if (!moi || !code || code->isEmpty()) co_return;
    co_await _search(*code);
}

QCoro::Task<> ChercherApprenantScreen::_search(QString code)
{
    // The screen may close while a call waits: the call keeps a service of its own.
    EcoleDataService service = _service;
    // `code` is taken by value and the guard is a QPointer because the coroutine outlives the
    // caller's expression and possibly the screen.
    QPointer<ChercherApprenantScreen> moi = this;
    _dernierCode = code;
    _recherche = true;
    // The former learner and error are cleared before the wait, so the old sheet is not shown
    // under the new code while the lookup runs.
    _apprenant.reset();
    _erreur.clear();
    afficher();
    // The outcome is gathered in locals, not in members, because the members may be gone when the
    // call returns. They are copied over only after the check that follows the try block.
    std::optional<QVariantMap> trouve;
    QString erreur;
    try {
        trouve = co_await service.getApprenantByMatricule(code);
        // An unknown code is no exception for the service: it comes back as an empty optional and
        // gets its own text here. So a finished lookup holds a learner or a message, not both.
        if (!trouve) erreur = Terms::etudiant() + QStringLiteral(" introuvable pour le code : ") + code;
    } catch (const SqliteErreur& ex) {
        erreur = messageEchecBase(ex, QStringLiteral("La recherche n'a pas abouti."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEcole(ex);
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    _apprenant = trouve;
    _erreur = erreur;
    // The flag has to drop before afficher(), which shows neither the error nor the sheet and
    // keeps the button disabled while it is set.
    _recherche = false;
    afficher();
}

// Brings every changing widget in line with the fields, whatever was shown before, so it can be
// called at any stage of a lookup.
void ChercherApprenantScreen::afficher()
{
    _code->setVisible(_dernierCode.has_value());
    if (_dernierCode) _code->setText(QStringLiteral("Code : ") + *_dernierCode);
    _scanner->setText(_dernierCode ? QStringLiteral("Nouveau scan") : QStringLiteral("Scanner"));
    _scanner->setEnabled(!_recherche);
    _progres->setVisible(_recherche);
    _boiteErreur->setVisible(!_recherche && !_erreur.isEmpty());
    _texteErreur->setText(_erreur);
    if (_feuille) {
        // deleteLater() waits for the event loop, so the old sheet is hidden first; otherwise it
        // could still be seen beside the new one.
        _feuille->hide();
        _feuille->deleteLater();
        _feuille = nullptr;
    }
    if (!_recherche && _apprenant) {
        _feuille = feuille(*_apprenant);
        auto* v = static_cast<QVBoxLayout*>(_contenu->layout());
        // The last item is the stretch. With the panel, the bar, the error box and the stretch,
        // count() is 4 and the sheet goes in at index 3, below the error box and above the
        // stretch.
        v->insertWidget(v->count() - 1, _feuille);
    }
}

QWidget* ChercherApprenantScreen::feuille(const QVariantMap& a)
{
    auto* f = new QWidget(_contenu);
    f->setObjectName(QStringLiteral("feuilleApprenant"));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    // Identity: the initial's badge, the full name, the matricule's pill and the gender chip.
    auto* identite = cadre(QStringLiteral("carteIdentite"), styleCarte, f);
    auto* h = new QHBoxLayout(identite);
    h->setContentsMargins(16, 12, 16, 12);
    const QString nom = nomComplet(a);
    auto* badge = etiquette(initiale(nom), QStringLiteral("initiale"), identite,
                            QStringLiteral("background: #1565c0; color: white; border-radius: 28px; font-size: 24px; font-weight: bold;"));
    badge->setWordWrap(false);
    // The radius of 28 in the style is half of this fixed size of 56, which makes the badge a
    // circle. Changing one means changing the other.
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* texteIdentite = new QVBoxLayout;
    texteIdentite->addWidget(etiquette(nom, QStringLiteral("nomComplet"), identite, QStringLiteral("font-weight: bold; font-size: 16px;")));
    auto* puces = new QHBoxLayout;
    auto* matricule = etiquette(texte(a, "code"), QStringLiteral("matricule"), identite,
                                QStringLiteral("background: #eeeeee; color: #424242; border-radius: 8px; padding: 2px 8px;"));
    matricule->setWordWrap(false);
    puces->addWidget(matricule);
    const bool masculin = texte(a, "sexe") == QLatin1String("M");
    // arg() replaces both %1 markers with the same colour, so the text and the border of the chip
    // match.
    auto* sexe = etiquette(masculin ? QStringLiteral("♂ Masculin") : QStringLiteral("♀ Féminin"), QStringLiteral("sexe"), identite,
                           QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 2px 8px;")
                               .arg(couleurCss(masculin ? bleu : rose)));
    sexe->setWordWrap(false);
    puces->addWidget(sexe);
    puces->addStretch(1);
    texteIdentite->addLayout(puces);
    h->addLayout(texteIdentite, 1);
    v->addWidget(identite);

    // One variable serves all the cards: each carte() call points it to the new card's layout, and
    // the ligne() calls after it fill that card. Moving a row above its carte() would put it in
    // the previous card.
    QVBoxLayout* lignes = nullptr;
    v->addWidget(carte(QStringLiteral("carteAcademique"), QStringLiteral("school"), QStringLiteral("Informations académiques"), f, &lignes));
    // Section and class show as stored, "no" included; option and birth date only when filled.
    if (const QString s = texte(a, "section"); !s.isEmpty()) ligne(lignes, QStringLiteral("Section"), s);
    if (const QString c = texte(a, "classe"); !c.isEmpty()) ligne(lignes, QStringLiteral("Classe"), c);
    if (const QString o = texte(a, "optiona"); renseigne(o)) ligne(lignes, QStringLiteral("Option"), o);
    if (const QString d = texte(a, "date_naissance"); renseigne(d)) ligne(lignes, QStringLiteral("Date de naissance"), d);

    // The whole card depends on the guardian's name: a phone number without a name is not shown.
    if (const QString tuteur = texte(a, "tutaire"); renseigne(tuteur)) {
        v->addWidget(carte(QStringLiteral("carteTuteur"), QStringLiteral("family_restroom"), QStringLiteral("Tuteur / Parent"), f, &lignes));
        ligne(lignes, QStringLiteral("Nom"), tuteur);
        if (const QString tel = texte(a, "tel_tutaire"); renseigne(tel)) ligne(lignes, QStringLiteral("Téléphone"), tel);
    }

    v->addWidget(carte(QStringLiteral("carteFrais"), QStringLiteral("payments"), QStringLiteral("Frais scolaires"), f, &lignes));
    const double total = EcoleDataService::_d(a.value(QStringLiteral("tot_frais")));
    const double paye = EcoleDataService::_d(a.value(QStringLiteral("paye")));
    // The balance is worked out here from the two stored sums. With 1500 due and 1200 paid it is
    // 300, red, with the warning strip below; with 1600 paid it is -100, shown in green as
    // "-100.00" and without the strip.
    const double solde = total - paye;
    auto* chiffres = new QGridLayout;
    const auto chiffre = [&](int colonne, const QString& legende, const QString& nomValeur, double valeur, const QColor& couleur) {
        auto* l = new QLabel(legende);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: #616161;"));
        chiffres->addWidget(l, 0, colonne);
        // Created without a parent, like the caption above; both are adopted when the grid joins
        // the card's layout after the three calls.
        auto* m = etiquette(montant(valeur), nomValeur, nullptr, QStringLiteral("font-weight: bold; font-size: 15px; color: %1;").arg(couleurCss(couleur)));
        m->setAlignment(Qt::AlignCenter);
        chiffres->addWidget(m, 1, colonne);
    };
    chiffre(0, QStringLiteral("Total à payer"), QStringLiteral("totalAPayer"), total, gris);
    chiffre(1, QStringLiteral("Payé"), QStringLiteral("paye"), paye, vert);
    chiffre(2, QStringLiteral("Solde"), QStringLiteral("solde"), solde, solde > 0 ? rouge : vert);
    lignes->addLayout(chiffres);
    if (solde > 0) {
        auto* reste = cadre(QStringLiteral("soldeRestant"), QStringLiteral("background: #ffebee; border-radius: 8px;"), nullptr);
        auto* r = new QHBoxLayout(reste);
        r->addWidget(etiquetteIcone(QStringLiteral("warning"), 20, rouge, reste));
        r->addWidget(etiquette(QStringLiteral("Solde restant : ") + montant(solde), QStringLiteral("texteSoldeRestant"), reste,
                               QStringLiteral("color: #c62828; font-weight: bold;")),
                     1);
        lignes->addWidget(reste);
    }
    return f;
}
}
