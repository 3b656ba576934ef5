/*
 * Builds a parent's page for one child in three tabs: fees, attendance, and a card with a QR code
 * of the matricule. The constructor creates the fixed widgets, draws both data tabs, then starts
 * the two loads and the payment recovery. Each load is a coroutine that raises its loading flag,
 * redraws, awaits the server, stores the answer in members and redraws from them. Choosing a year
 * or a period changes the member first, then reloads. Payments start from a fee card or from the
 * list of payable fees, meet in _payerFrais, and lead back to a reload of the fees.
 */
#include "ecole/parent_enfant_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "ecole/parent_api.h"
#include "ecole/parent_dashboard.h"
#include "ecole/parent_outils.h"
#include "ecole/parent_paiement_frais.h"
#include "plateforme/horloge.h"
#include "services/pdf/codes_pdf.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using parent_ui::orange;
using parent_ui::vert;

namespace {
// Lines are variant maps while ParentApi::montant takes a JSON value, hence the conversion. A
// missing key gives an invalid QVariant, so montant receives a JSON null for it.
double montantDe(const QVariantMap& l, const char* cle) { return ParentApi::montant(QJsonValue::fromVariant(l.value(QString::fromLatin1(cle)))); }

// The fee card, the list of payable fees and the payment entry take their label from here, so a
// fee without a libelle reads "Frais" in all three.
QString libelleFrais(const QVariantMap& l)
{
    const QString t = ParentApi::texte(l, "libelle");
    return t.isEmpty() ? QStringLiteral("Frais") : t;
}

// A scrolling column at most `largeur` wide, centred; returns its layout.
QVBoxLayout* colonneDefilante(QWidget* page, int largeur, const QString& nom)
{
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    QWidget* col = nullptr;
    // zoneCentree hands the inner column back through col; the object name and the layout below
    // belong on that column, not on the page.
    lp->addWidget(parent_ui::zoneCentree(page, largeur, &col));
    col->setObjectName(nom);
    auto* l = new QVBoxLayout(col);
    l->setSpacing(10);
    return l;
}

// Renders donnees as a square QR pixmap of cote pixels a side, with a white border around the
// code.
QPixmap codeQr(const QString& donnees, int cote)
{
    QPixmap p(cote, cote);
    // A new QPixmap has undefined content, so the fill must come before painting; it also supplies
    // the light border around the code.
    p.fill(Qt::white);
    QPainter peintre(&p);
    // Smoothed edges would put grey pixels between the dark and light modules; hard edges keep the
    // code readable.
    peintre.setRenderHint(QPainter::Antialiasing, false);
    // The code is inset by 6 pixels on each side: with cote 130 it fills a 118 by 118 square
    // starting at (6, 6).
    CodesPdf::dessiner(peintre, QRectF(6, 6, cote - 12, cote - 12), TypeCode::Qr, donnees);
    return p;
}
}

// One text per currency, in parDevise's order, since amounts in different currencies cannot be
// added together. No lines give an empty list.
QStringList lignesTotauxParDevise(const QList<QVariantMap>& lignes)
{
    QStringList r;
    // The remainder is computed from the card's two totals: with du() at 100 and paye() at 40, the
    // text ends with a Reste of 60.
    for (const CarteDevise& c : parDevise(lignes))
        r << QStringLiteral("Total ") + c.devise + QStringLiteral(" — Dû ") + ParentApi::deuxDecimales(c.du()) + QStringLiteral(" · Payé ")
                 + ParentApi::deuxDecimales(c.paye()) + QStringLiteral(" · Reste ") + ParentApi::deuxDecimales(c.du() - c.paye());
    return r;
}

// Text of a fee's reduction, or an empty string when the line has no remise; _fraisCard then
// leaves the whole row out.
QString ligneRemise(const QVariantMap& ligne)
{
    const QString remise = ParentApi::texte(ligne, "remise");
    if (remise.isEmpty()) return {};
    const QVariant plein = ligne.value(QStringLiteral("plein"));
    // Without a full price the reduction stands alone: a remise of "Bourse" and a null plein give
    // just "Bourse". A plein of 0 is valid and not null, so it is still shown.
    if (!plein.isValid() || plein.isNull()) return remise;
    return QStringLiteral("Plein ") + ParentApi::deuxDecimales(montantDe(ligne, "plein")) + ParentApi::texte(ligne, "devise") + QStringLiteral("  •  ") + remise;
}

// The child record is kept whole because it is handed on to the receipts and history screens, and
// the card tab and the payment read further keys from it. _nom and _matricule are taken out first,
// as the bar, the tabs and the requests use them.
ParentEnfantScreen::ParentEnfantScreen(const QString& telephone, const QString& idm, const QString& ecole, const QVariantMap& enfant, QWidget* parent)
    : QWidget(parent), _telephone(telephone), _idm(idm), _ecole(ecole), _enfant(enfant)
{
    setObjectName(QStringLiteral("ParentEnfantScreen"));
    // Only a missing or null name becomes "Apprenant"; a name present as an empty string is kept
    // empty.
    _nom = enfant.contains(QStringLiteral("nom_complet")) && !enfant.value(QStringLiteral("nom_complet")).isNull()
               ? enfant.value(QStringLiteral("nom_complet")).toString()
               : QStringLiteral("Apprenant");
    _matricule = ParentApi::texte(enfant, "matricule");
    const QDate aujourdhui = Horloge::maintenant().date();
    // The period opens on the first of the current month and runs to today: opened on 17 March, it
    // covers 1 to 17 March.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = Horloge::maintenant();

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran b = parent_ui::bandeauRetour(this, _nom);
    auto* parcours = boutonBarre(b.barre, QStringLiteral("Parcours (toutes les années)"), QStringLiteral("timeline"));
    connect(parcours, &QToolButton::clicked, this, [this] {
        parent_ui::ouvrir(this, QStringLiteral("ParentParcoursScreen"),
                          {{QStringLiteral("telephone"), _telephone}, {QStringLiteral("idm"), _idm}, {QStringLiteral("ecole"), _ecole},
                           {QStringLiteral("enfant"), _enfant}});
    });
    b.avantLogo->addWidget(parcours);
    auto* rafraichir = boutonBarre(b.barre, QStringLiteral("Rafraîchir"), QStringLiteral("refresh"));
    // Both tabs are reloaded, whichever is showing, with the chosen year and period left as they
    // are. The button sits in the bar, outside the stacked pages, so it stays within reach when a
    // page shows an error.
    connect(rafraichir, &QToolButton::clicked, this, [this] {
        _loadSituation();
        _loadPresences();
    });
    b.avantLogo->addWidget(rafraichir);
    l->addWidget(b.barre);

    _onglets = new QTabWidget(this);
    _onglets->setObjectName(QStringLiteral("ongletsEnfant"));
    _onglets->setAccessibleName(_nom);
    l->addWidget(_onglets, 1);

    // Fees.
    _pagesFrais = new QStackedWidget;
    // The order in which pages enter this stack is a contract with redessinerFrais: 0 is the wait,
    // 1 the error, 2 the fees. The attendance stack follows the same order for
    // redessinerPresences.
    _pagesFrais->addWidget(parent_ui::pageAttente(_pagesFrais, QStringLiteral("chargementFrais")));
    _texteErreurFrais = parent_ui::texteGris(QString(), _pagesFrais);
    _texteErreurFrais->setObjectName(QStringLiteral("erreurFrais"));
    _pagesFrais->addWidget(_texteErreurFrais);
    auto* pageFrais = new QWidget(_pagesFrais);
    QVBoxLayout* lf = colonneDefilante(pageFrais, 760, QStringLiteral("colonneFrais"));
    auto* rangee = new QHBoxLayout;
    _selecteurAnnee = new QComboBox(pageFrais);
    _selecteurAnnee->setObjectName(QStringLiteral("anneeScolaire"));
    _selecteurAnnee->setAccessibleName(QStringLiteral("Année scolaire"));
    _selecteurAnnee->setPlaceholderText(QStringLiteral("Année scolaire"));
    _selecteurAnnee->setMinimumWidth(160);
    // activated fires only when the user picks an entry. redessinerFrais refills the box on each
    // redraw, and a signal that also fired on changes made in code could start a load from there.
    connect(_selecteurAnnee, &QComboBox::activated, this, [this](int i) { choisirAnnee(_selecteurAnnee->itemText(i)); });
    rangee->addWidget(_selecteurAnnee);
    rangee->addStretch();
    auto* recus = parent_ui::bouton(QStringLiteral("Reçus"), QStringLiteral("recus"), pageFrais);
    poserIcone(recus, QStringLiteral("receipt_long"));
    connect(recus, &QPushButton::clicked, this, [this] {
        parent_ui::ouvrir(this, QStringLiteral("ParentRecusScreen"),
                          {{QStringLiteral("telephone"), _telephone}, {QStringLiteral("idm"), _idm}, {QStringLiteral("enfant"), _enfant}});
    });
    rangee->addWidget(recus);
    lf->addLayout(rangee);
    auto* payer = parent_ui::bouton(QStringLiteral("Payer un frais par Mobile Money"), QStringLiteral("payerUnFrais"), pageFrais,
                                    QStringLiteral("QPushButton{border:1px solid #2E7D32;color:#2E7D32;border-radius:8px;padding:8px;}"));
    poserIcone(payer, QStringLiteral("phone_android"), vert);
    connect(payer, &QPushButton::clicked, this, [this] { _choisirEtPayerFrais(); });
    lf->addWidget(payer);
    // The cards have a layout of their own so that a redraw can empty it without touching the year
    // box and buttons above it.
    _cartesFrais = new QVBoxLayout;
    _cartesFrais->setSpacing(10);
    lf->addLayout(_cartesFrais);
    lf->addStretch();
    _pagesFrais->addWidget(pageFrais);
    _onglets->addTab(_pagesFrais, QStringLiteral("Frais"));

    // Attendance.
    auto* pres = new QWidget;
    auto* lp = new QVBoxLayout(pres);
    auto* bande = new QPushButton(pres);
    bande->setObjectName(QStringLiteral("periode"));
    bande->setAccessibleName(QStringLiteral("Période"));
    bande->setStyleSheet(QStringLiteral("QPushButton{background:rgba(13,71,161,18);border-radius:8px;padding:8px;text-align:left;}"));
    // The button carries labels in a layout instead of a text of its own. Plain labels ignore
    // mouse presses, so a click on the icon or the dates still reaches the button.
    auto* lb = new QHBoxLayout(bande);
    auto* cal = new QLabel(bande);
    poserIcone(cal, QStringLiteral("date_range"), 20, QColor(0x0D, 0x47, 0xA1));
    lb->addWidget(cal);
    _periode = new QLabel(bande);
    _periode->setObjectName(QStringLiteral("textePeriode"));
    _periode->setStyleSheet(QStringLiteral("background:transparent;"));
    lb->addWidget(_periode, 1);
    auto* modifier = new QLabel(QStringLiteral("Modifier"), bande);
    modifier->setStyleSheet(QStringLiteral("color:#0D47A1;font-weight:bold;background:transparent;"));
    lb->addWidget(modifier);
    connect(bande, &QPushButton::clicked, this, &ParentEnfantScreen::_pickRange);
    lp->addWidget(bande);
    _stats = new QWidget(pres);
    auto* ls = new QHBoxLayout(_stats);
    // Builds one figure tile and returns both its frame, to be laid out, and its value label,
    // which redessinerPresences rewrites after each load.
    auto stat = [this](const QString& legende, const QColor& c, const QString& nom) {
        auto* w = new QFrame(_stats);
        w->setStyleSheet(QStringLiteral("QFrame{background:rgba(%1,%2,%3,20);border-radius:10px;}").arg(c.red()).arg(c.green()).arg(c.blue()));
        auto* l2 = new QVBoxLayout(w);
        auto* v = new QLabel(QStringLiteral("0"), w);
        v->setObjectName(nom);
        v->setAlignment(Qt::AlignCenter);
        v->setStyleSheet(QStringLiteral("font-size:24px;font-weight:bold;color:%1;background:transparent;").arg(c.name()));
        l2->addWidget(v);
        auto* t = new QLabel(legende, w);
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("color:grey;background:transparent;"));
        l2->addWidget(t);
        return std::pair<QFrame*, QLabel*>(w, v);
    };
    auto [fj, vj] = stat(QStringLiteral("Jours présents"), vert, QStringLiteral("joursPresents"));
    auto [fs, vs] = stat(QStringLiteral("Sorties prématurées"), orange, QStringLiteral("sortiesPrematurees"));
    _statJours = vj;
    _statSorties = vs;
    ls->addWidget(fj);
    ls->addWidget(fs);
    lp->addWidget(_stats);
    _pagesPres = new QStackedWidget(pres);
    _pagesPres->addWidget(parent_ui::pageAttente(_pagesPres, QStringLiteral("chargementPresences")));
    _texteErreurPres = parent_ui::texteGris(QString(), _pagesPres);
    _texteErreurPres->setObjectName(QStringLiteral("erreurPresences"));
    _pagesPres->addWidget(_texteErreurPres);
    auto* listePres = new QWidget(_pagesPres);
    QVBoxLayout* lpr = colonneDefilante(listePres, 760, QStringLiteral("colonnePresences"));
    _cartesPres = new QVBoxLayout;
    _cartesPres->setSpacing(6);
    lpr->addLayout(_cartesPres);
    lpr->addStretch();
    _pagesPres->addWidget(listePres);
    lp->addWidget(_pagesPres, 1);
    _onglets->addTab(pres, QStringLiteral("Présence"));

    // The card depends only on the constructor's arguments, so it is built once here and has no
    // redraw method. _nom and _matricule must be set before this call.
    _onglets->addTab(_carteTab(), QStringLiteral("Carte"));

    // Both redraws touch widgets of their tab, so they come after everything is built, and so do
    // the loads, which redraw before their first wait.
    redessinerFrais();
    redessinerPresences();
    // QCoro tasks start at once and keep running when the returned task is dropped, so the two
    // loads and the recovery proceed side by side without holding up the constructor.
    _loadSituation();
    _loadPresences();
    // Also tried on opening, so a payment left unrecorded earlier can be finished without the
    // parent starting a new one.
    reprendrePaiement();
}

QWidget* ParentEnfantScreen::_carteTab()
{
    auto* page = new QWidget;
    QVBoxLayout* l = colonneDefilante(page, 420, QStringLiteral("colonneCarte"));
    auto* carte = new QFrame(page);
    carte->setObjectName(QStringLiteral("carteApprenant"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteApprenant{border-radius:16px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #002060,"
                                        "stop:1 #0D47A1);} QLabel{color:white;background:transparent;}"));
    auto* lc = new QVBoxLayout(carte);
    lc->setContentsMargins(18, 18, 18, 18);
    lc->setSpacing(6);
    // Adds a centred, wrapping label to the card; the calls below therefore fix the order from top
    // to bottom. An empty style leaves the white text set by the frame's style sheet.
    auto centre = [&](const QString& texte, const QString& nom, const QString& style) {
        auto* t = new QLabel(texte, carte);
        t->setObjectName(nom);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        if (!style.isEmpty()) t->setStyleSheet(style);
        lc->addWidget(t);
        return t;
    };
    centre(_ecole, QStringLiteral("carteEcole"), QStringLiteral("font-weight:bold;font-size:15px;"));
    centre(QStringLiteral("Carte de l'apprenant"), QStringLiteral("carteLegende"), QStringLiteral("font-size:11px;"));
    const QString nomCarte = ParentApi::texte(_enfant, "nom_complet");
    // The test is on the key's presence, not its value: a record that has nom_complet passes its
    // own text to the avatar even when null, and only a record without the key passes _nom.
    lc->addWidget(parent_ui::avatar(_enfant.contains(QStringLiteral("nom_complet")) ? nomCarte : _nom, ParentApi::texte(_enfant, "photo_url"), 92, carte), 0,
                  Qt::AlignHCenter);
    centre(_nom, QStringLiteral("carteNom"), QStringLiteral("font-weight:bold;font-size:16px;"));
    const QString cso = parent_ui::classeSectionOption(_enfant);
    if (!cso.isEmpty()) centre(cso, QStringLiteral("carteClasse"), {});
    const QString genre = ParentApi::texte(_enfant, "genre");
    if (!genre.isEmpty()) centre(genre, QStringLiteral("carteGenre"), {});
    auto* qr = new QLabel(carte);
    qr->setObjectName(QStringLiteral("qrMatricule"));
    qr->setFixedSize(130, 130);
    // The pixmap is made at the label's fixed size, so the code is shown without scaling, which
    // would blur its modules.
    qr->setPixmap(codeQr(_matricule, 130));
    qr->setAccessibleName(_matricule);
    lc->addWidget(qr, 0, Qt::AlignHCenter);
    centre(QStringLiteral("Matricule : ") + _matricule, QStringLiteral("carteMatricule"), {});
    l->addWidget(carte);
    l->addStretch();
    return page;
}

// Rebuilds the fees tab from the members alone. It runs at the start and end of each load and may
// be called at any time once the constructor has built the widgets.
void ParentEnfantScreen::redessinerFrais()
{
    // Loading wins over an error, and an error over the list. The cards are rebuilt in all three
    // cases, so lines kept from an earlier load lie hidden behind the wait or error page.
    _pagesFrais->setCurrentIndex(_loadingFrais ? 0 : !_erreurFrais.isEmpty() ? 1 : 2);
    _texteErreurFrais->setText(_erreurFrais);
    _selecteurAnnee->setVisible(!_annees.isEmpty());
    _selecteurAnnee->clear();
    _selecteurAnnee->addItems(_annees);
    // A year that is not in the list gives index -1, which leaves nothing selected and lets the
    // placeholder show.
    _selecteurAnnee->setCurrentIndex(int(_annees.indexOf(_annee)));
    parent_ui::vider(_cartesFrais);
    // This also runs during the first load, when no line has arrived yet; the wait page covers the
    // text until the answer is in.
    if (_frais.isEmpty()) {
        auto* vide = parent_ui::texteGris(QStringLiteral("Aucun frais enregistré pour cet apprenant."), nullptr);
        vide->setObjectName(QStringLiteral("aucunFrais"));
        _cartesFrais->addWidget(vide);
        return;
    }
    for (const QVariantMap& ligne : _frais) _cartesFrais->addWidget(_fraisCard(ligne));
    for (const QString& total : lignesTotauxParDevise(_frais)) {
        auto* t = new QLabel(total);
        t->setObjectName(QStringLiteral("totalDevise"));
        t->setWordWrap(true);
        t->setStyleSheet(QStringLiteral("font-weight:bold;color:#37474F;"));
        _cartesFrais->addWidget(t);
    }
}

// Builds the card of one fee line. Its state, its colour and the presence of the pay button all
// follow from the single regle flag, so they cannot contradict each other.
QWidget* ParentEnfantScreen::_fraisCard(const QVariantMap& ligne)
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("carteFrais"));
    f->setStyleSheet(QStringLiteral("QFrame#carteFrais{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* l = new QVBoxLayout(f);
    const QString devise = ParentApi::texte(ligne, "devise");
    // The balance comes from the dashboard's helpers, so both screens apply the same rule. A line
    // with a solde of 40 shows "Reste" in orange with a pay button; one with a solde of 0 shows
    // "Réglé" and has none.
    const double reste = soldeLigne(ligne);
    const bool regle = ligneReglee(ligne);
    auto* tete = new QHBoxLayout;
    auto* nom = new QLabel(libelleFrais(ligne), f);
    nom->setObjectName(QStringLiteral("nomFrais"));
    nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
    tete->addWidget(nom, 1);
    auto* etat = parent_ui::puce(regle ? QStringLiteral("Réglé") : QStringLiteral("Reste"), regle ? vert : orange, f);
    etat->setObjectName(QStringLiteral("etatFrais"));
    tete->addWidget(etat);
    l->addLayout(tete);
    const QString remise = ligneRemise(ligne);
    if (!remise.isEmpty()) {
        auto* lr = new QHBoxLayout;
        auto* cadeau = new QLabel(f);
        poserIcone(cadeau, QStringLiteral("card_giftcard"), 16, QColor(0x6A, 0x1B, 0x9A));
        lr->addWidget(cadeau);
        auto* t = new QLabel(remise, f);
        t->setObjectName(QStringLiteral("remiseFrais"));
        t->setStyleSheet(QStringLiteral("color:#6A1B9A;"));
        lr->addWidget(t, 1);
        l->addLayout(lr);
    }
    auto* bas = new QHBoxLayout;
    auto fig = [&](const QString& legende, double v, const QColor& c) {
        auto* w = new QWidget(f);
        auto* lw = new QVBoxLayout(w);
        lw->setContentsMargins(0, 0, 0, 0);
        lw->setSpacing(0);
        auto* cap = new QLabel(legende, w);
        cap->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
        lw->addWidget(cap);
        auto* val = new QLabel(ParentApi::deuxDecimales(v) + QStringLiteral(" ") + devise, w);
        // The object name is built from the visible legend, giving "fraisDû", "fraisPayé" and
        // "fraisReste"; rewording a legend also renames its label.
        val->setObjectName(QStringLiteral("frais") + legende);
        val->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(c.name()));
        lw->addWidget(val);
        bas->addWidget(w);
    };
    fig(QStringLiteral("Dû"), montantDe(ligne, "du"), parent_ui::bleuGris);
    fig(QStringLiteral("Payé"), montantDe(ligne, "paye"), vert);
    fig(QStringLiteral("Reste"), reste, regle ? vert : orange);
    bas->addStretch();
    l->addLayout(bas);
    if (!regle) {
        auto* payer = parent_ui::bouton(QStringLiteral("Payer par Mobile Money"), QStringLiteral("payerFrais"), f,
                                        QStringLiteral("QPushButton{background:#2E7D32;color:white;border-radius:8px;padding:6px 12px;}"));
        // The click comes long after this method returns, and a reload may have replaced the line
        // by then, so the handler captures copies and not a reference to ligne. The amount passed
        // on is the balance drawn on this card.
        const QString code = ParentApi::texte(ligne, "code"), libelle = libelleFrais(ligne);
        connect(payer, &QPushButton::clicked, this, [this, code, libelle, devise, reste] { _payerFrais(code, libelle, devise, reste); });
        l->addWidget(payer, 0, Qt::AlignRight);
    }
    return f;
}

// Rebuilds the attendance tab from the members, as redessinerFrais does for the fees. The period
// text is rewritten before the answer arrives, so it names the requested dates during the wait.
void ParentEnfantScreen::redessinerPresences()
{
    _periode->setText(QStringLiteral("Du ") + _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ")
                      + _fin.date().toString(QStringLiteral("dd/MM/yyyy")));
    // The tiles lie outside the stacked pages, so they must be hidden separately; otherwise the
    // counts of the previous period would stand beside the wait or the error.
    _stats->setVisible(!_loadingPres && _erreurPres.isEmpty());
    _statJours->setText(QString::number(_jours));
    _statSorties->setText(QString::number(_sorties));
    _pagesPres->setCurrentIndex(_loadingPres ? 0 : !_erreurPres.isEmpty() ? 1 : 2);
    _texteErreurPres->setText(_erreurPres);
    parent_ui::vider(_cartesPres);
    if (_presences.isEmpty()) {
        auto* vide = parent_ui::texteGris(QStringLiteral("Aucune présence sur cette période."), nullptr);
        vide->setObjectName(QStringLiteral("aucunePresence"));
        _cartesPres->addWidget(vide);
        return;
    }
    for (const QVariantMap& p : _presences) _cartesPres->addWidget(_presenceCard(p));
}

QWidget* ParentEnfantScreen::_presenceCard(const QVariantMap& p)
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("cartePresence"));
    f->setStyleSheet(QStringLiteral("QFrame#cartePresence{background:white;border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* l = new QHBoxLayout(f);
    const QString arrivee = ParentApi::texte(p, "heure_arrivee"), sortie = ParentApi::texte(p, "heure_sortie");
    auto* badge = new QLabel(f);
    badge->setObjectName(QStringLiteral("badgePresence"));
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    // Arrival alone decides the badge: a line with an exit time but no heure_arrivee still gets
    // the grey dash.
    if (arrivee.isEmpty()) {
        badge->setText(QStringLiteral("—"));
        badge->setStyleSheet(QStringLiteral("background:#BDBDBD;color:white;border-radius:16px;font-weight:bold;"));
    } else {
        badge->setPixmap(pixmapIcone(QStringLiteral("check"), 20, Qt::white));
        badge->setStyleSheet(QStringLiteral("background:#2E7D32;border-radius:16px;"));
    }
    badge->setProperty("present", !arrivee.isEmpty());
    l->addWidget(badge);
    auto* col = new QVBoxLayout;
    auto* jour = new QLabel(ParentApi::texte(p, "date_presence"), f);
    jour->setStyleSheet(QStringLiteral("font-weight:bold;"));
    col->addWidget(jour);
    auto* heures = new QLabel(QStringLiteral("Arrivée ") + (arrivee.isEmpty() ? QStringLiteral("—") : arrivee) + QStringLiteral("   •   Sortie ")
                                  + (sortie.isEmpty() ? QStringLiteral("—") : sortie),
                              f);
    heures->setObjectName(QStringLiteral("heuresPresence"));
    col->addWidget(heures);
    if (ParentApi::texte(p, "sortie_prematuree") == QLatin1String("oui")) {
        const QString motif = ParentApi::texte(p, "motif_sortie");
        // A motive that is empty or the literal "no" counts as none: "Malade" gives "Retour
        // prématuré — Malade", "no" gives "Retour prématuré" alone.
        auto* s = new QLabel(QStringLiteral("Retour prématuré") + (motif.isEmpty() || motif == QLatin1String("no") ? QString() : QStringLiteral(" — ") + motif), f);
        s->setObjectName(QStringLiteral("sortiePrematuree"));
        s->setStyleSheet(QStringLiteral("color:#EF6C00;"));
        col->addWidget(s);
    }
    l->addLayout(col, 1);
    return f;
}

// Loads the fees of the selected year. On failure the earlier lines and years stay in the members,
// but redessinerFrais shows the error page in their place.
QCoro::Task<> ParentEnfantScreen::_loadSituation()
{
    // The screen can be closed and destroyed during a wait, and the coroutine would resume on a
    // dead object. Each co_await is therefore followed by a test of this pointer before any member
    // is touched; a new wait needs the same test.
    QPointer<ParentEnfantScreen> moi(this);
    _loadingFrais = true;
    _erreurFrais.clear();
    redessinerFrais();
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_situation_frais"), _telephone, _idm, _matricule);
    if (!moi) co_return;
    champs.append(qMakePair(QStringLiteral("annee"), _annee));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        _frais = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
        _annees = ParentApi::textes(r.donnees.value(QStringLiteral("annees")));
        // The server's year replaces the requested one when the answer names it, so the box and
        // later payments use the year the lines really belong to.
        if (r.donnees.contains(QStringLiteral("annee"))) _annee = ParentApi::texte(r.donnees.value(QStringLiteral("annee")));
        // Keeps the current year selectable: with years ["2023-2024"] and "2024-2025" as current,
        // the list becomes ["2024-2025", "2023-2024"] and the box selects index 0.
        if (!_annee.isEmpty() && !_annees.contains(_annee)) _annees.prepend(_annee);
    } else {
        _erreurFrais = r.texteEchec(texte_parent::erreur, texte_parent::connexion);
    }
    // The flag must drop before the redraw, on success and failure alike, or the wait page would
    // stay up.
    _loadingFrais = false;
    redessinerFrais();
}

// Same course as _loadSituation, with its own flag, error and pages, so one tab can fail or wait
// while the other shows its data.
QCoro::Task<> ParentEnfantScreen::_loadPresences()
{
    QPointer<ParentEnfantScreen> moi(this);
    _loadingPres = true;
    _erreurPres.clear();
    redessinerPresences();
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_presences_enfant"), _telephone, _idm, _matricule);
    if (!moi) co_return;
    // The request carries dates as year-month-day, unlike the day/month/year shown on screen: 5
    // March 2024 is sent as "2024-03-05" and displayed as "05/03/2024".
    champs.append(qMakePair(QStringLiteral("date_debut"), _debut.toString(QStringLiteral("yyyy-MM-dd"))));
    champs.append(qMakePair(QStringLiteral("date_fin"), _fin.date().toString(QStringLiteral("yyyy-MM-dd"))));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        _presences = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
        // The counts come from the server's summary and are not recounted from the lines. Without
        // a resume the object is empty, and entier receives undefined values.
        const QJsonObject resume = r.donnees.value(QStringLiteral("resume")).toObject();
        _jours = ParentApi::entier(resume.value(QStringLiteral("jours")));
        _sorties = ParentApi::entier(resume.value(QStringLiteral("sorties_prematurees")));
    } else {
        _erreurPres = r.texteEchec(texte_parent::erreur, texte_parent::connexion);
    }
    _loadingPres = false;
    redessinerPresences();
}

// Picking the year already shown sends no request. Otherwise the member is set before the load,
// which reads it when it builds the request.
void ParentEnfantScreen::choisirAnnee(const QString& annee)
{
    if (annee == _annee) return;
    _annee = annee;
    _loadSituation();
}

// Sets the period and reloads without checking the order of the dates; _pickRange has refused a
// reversed period before it calls this.
void ParentEnfantScreen::definirPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    // The end is held as the last second of its day, so the whole final day belongs to the period.
    // The display and the request use only its date part.
    _fin = QDateTime(fin, QTime(23, 59, 59));
    _loadPresences();
}

// Asks for a new period in a dialog that deletes itself on closing. Cancelling changes nothing and
// loads nothing.
void ParentEnfantScreen::_pickRange()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixPeriode"));
    d->setWindowTitle(QStringLiteral("Choisir la période"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QFormLayout(d);
    const QDate min(2020, 1, 1), max = Horloge::maintenant().date();
    auto* du = new QDateEdit(_debut, d);
    auto* au = new QDateEdit(_fin.date(), d);
    for (auto* e : {du, au}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        // The range keeps both fields between 1 January 2020 and today, so neither an earlier nor
        // a future day can be entered.
        e->setDateRange(min, max);
    }
    du->setObjectName(QStringLiteral("debutPeriode"));
    du->setAccessibleName(QStringLiteral("Du"));
    au->setObjectName(QStringLiteral("finPeriode"));
    au->setAccessibleName(QStringLiteral("Au"));
    l->addRow(QStringLiteral("Du"), du);
    l->addRow(QStringLiteral("Au"), au);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerPeriode"));
    auto* valider = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("validerPeriode"));
    l->addRow(boutons);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(boutons, &QDialogButtonBox::accepted, d, [this, d, du, au] {
        // A reversed period leaves the dialog open with a message, so the parent can correct it.
        // Equal dates pass and mean a single day.
        if (au->date() < du->date()) {
            BarreMessage::afficher(d, QStringLiteral("La date de fin précède la date de début."), BarreMessage::orange(), 4000);
            return;
        }
        // The dates are copied out first because accept() closes the dialog and, with
        // delete-on-close set, gives it and its fields up for deletion.
        const QDate a = du->date(), b = au->date();
        d->accept();
        definirPeriode(a, b);
    });
    // open() returns at once and blocks only the parent window, so no nested event loop runs here;
    // the result arrives through the accepted handler.
    d->open();
}

// Fetches the fees payable for the current year behind a modal wait, then offers them in a bottom
// sheet; the chosen one goes to _payerFrais.
QCoro::Task<> ParentEnfantScreen::_choisirEtPayerFrais()
{
    QPointer<ParentEnfantScreen> moi(this);
    // A modal wait the parent cannot dismiss.
    auto* attente = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint);
    attente->setObjectName(QStringLiteral("attenteFraisPayables"));
    attente->setModal(true);
    auto* la = new QVBoxLayout(attente);
    la->addWidget(parent_ui::attente(QStringLiteral("chargementFraisPayables"), attente, 6));
    attente->open();
    // The dialog is a child of the screen and dies with it, so an early exit need not close it.
    // This pointer covers the dialog having gone by itself while the screen lives on.
    QPointer<QDialog> garde(attente);
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("list_frais_payables"), _telephone, _idm, _matricule);
    if (!moi) co_return;
    champs.append(qMakePair(QStringLiteral("annee"), _annee));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (garde) {
        garde->reject();
        // This dialog has no delete-on-close, so closing it would only hide it; it has to be
        // released explicitly.
        garde->deleteLater();
    }
    QList<QVariantMap> payables;
    if (r.succes()) payables = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
    if (payables.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun frais disponible pour le paiement."), BarreMessage::neutre(), 4000);
        co_return;
    }
    auto* feuille = new FeuilleBas(this, 0.7, QStringLiteral("choixFrais"));
    QListWidget* liste = feuille->listeTitree(QStringLiteral("Choisir le frais à payer"), QStringLiteral("listeFraisPayables"));
    for (const QVariantMap& p : payables) {
        QString devise = ParentApi::texte(p, "devise");
        if (devise.isEmpty()) devise = QStringLiteral("USD");
        auto* item = new QListWidgetItem(libelleFrais(p) + QStringLiteral("\nMontant : ") + ParentApi::deuxDecimales(montantDe(p, "montant"))
                                             + QStringLiteral(" ") + devise,
                                         liste);
        // The currency is written back into the copy kept by the item, so the payment uses the one
        // on display: a fee of 50 without a devise is listed in USD and paid in USD.
        QVariantMap choix = p;
        choix.insert(QStringLiteral("devise"), devise);
        item->setData(Qt::UserRole, choix);
    }
    QPointer<FeuilleBas> f(feuille);
    connect(liste, &QListWidget::itemClicked, this, [this, f](QListWidgetItem* item) {
        // The map is copied before the sheet closes, as closing may take the list and this item
        // with it.
        const QVariantMap p = item->data(Qt::UserRole).toMap();
        if (f) f->fermer();
        _payerFrais(ParentApi::texte(p, "code"), libelleFrais(p), ParentApi::texte(p, "devise"), montantDe(p, "montant"));
    });
    feuille->ouvrir();
}

// Common end of both payment routes. montant is the remaining balance when called from a fee card,
// and the line's own "montant" when called from the list of payable fees.
void ParentEnfantScreen::_payerFrais(const QString& code, const QString& libelle, const QString& devise, double montant)
{
    EntreePaiementFrais e;
    e.annee = _annee;
    e.annees = _annees;
    e.devise = devise;
    e.code = code;
    e.libelle = libelle;
    e.montant = montant;
    e.idm = _idm;
    e.idSuc = ParentApi::texte(_enfant, "id_suc");
    e.matricule = _matricule;
    e.nomEnfant = _nom;
    e.telephone = _telephone;
    // The callback may run after this screen has gone, so it holds a guarded pointer and does
    // nothing in that case.
    QPointer<ParentEnfantScreen> moi(this);
    FeuillePaiementFrais* f = showFraisPaymentSheet(this, e, [moi] {
        if (moi) moi->_loadSituation();
    });
    // A transaction the sheet left unrecorded (closed before the answer, the wait ran out) is
    // finished from here.
    connect(f, &FeuilleBas::fermee, this, [this] { reprendrePaiement(); });
}

// Runs on opening and after each payment sheet closes. When reprendrePaiementParent reports
// nothing finished it ends silently, so these routine calls do not disturb the parent.
QCoro::Task<> ParentEnfantScreen::reprendrePaiement()
{
    QPointer<ParentEnfantScreen> moi(this);
    const bool fait = co_await reprendrePaiementParent();
    if (!moi || !fait) co_return;
    BarreMessage::afficher(this, QStringLiteral("Paiement réussi et enregistré. Reçu disponible."), BarreMessage::vert(), 4000);
    // The fees on screen predate the payment just finished, so they are fetched again to show the
    // new balance.
    _loadSituation();
}
}
