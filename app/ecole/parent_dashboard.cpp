/*
 * Shows a signed-in parent's children and the fees paid for them, one school at a time. _load
 * fetches the children, groups them by school and settles on a current school, _idm;
 * _loadSituation then fetches that school's fees for the chosen year. Both store their results in
 * members and leave the drawing to redessiner and redessinerSituation, which rebuild their widgets
 * from those members. Changing the school or the year updates the selection and runs
 * _loadSituation again. The coroutines hold a QPointer to the screen, because it may be closed
 * while they wait.
 */
#include "ecole/parent_dashboard.h"
#include "components/bandeau_ecran.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/login_page_windows.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include "ecole/parent_paiement_frais.h"
#include "components/barre_message.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using parent_ui::orange;
using parent_ui::vert;

// Balance of one fee line. A solde given by the server wins, even when it is 0; if it is missing
// or null, the balance is du minus paye. With du 100, paye 40 and no solde the result is 60; with
// solde 0 on the same line it is 0.
double soldeLigne(const QVariantMap& ligne)
{
    const QJsonValue s = QJsonValue::fromVariant(ligne.value(QStringLiteral("solde")));
    if (ligne.contains(QStringLiteral("solde")) && !s.isNull()) return ParentApi::montant(s);
    return ParentApi::montant(QJsonValue::fromVariant(ligne.value(QStringLiteral("du"))))
        - ParentApi::montant(QJsonValue::fromVariant(ligne.value(QStringLiteral("paye"))));
}

// A line is settled unless its balance exceeds 0. The comparison goes through nombres::depasse
// with the line's currency instead of a bare test on doubles, which could trip over tiny
// remainders of a subtraction.
bool ligneReglee(const QVariantMap& ligne) { return !nombres::depasse(soldeLigne(ligne), 0, ligne.value(QStringLiteral("devise")).toString()); }

// Sums what is due on the card's lines. The sum makes sense because parDevise puts a single
// currency in a card.
double CarteDevise::du() const
{
    double t = 0;
    for (const auto& l : lignes) t += ParentApi::montant(QJsonValue::fromVariant(l.value(QStringLiteral("du"))));
    return t;
}

double CarteDevise::paye() const
{
    double t = 0;
    for (const auto& l : lignes) t += ParentApi::montant(QJsonValue::fromVariant(l.value(QStringLiteral("paye"))));
    return t;
}

// Groups fee lines by currency, so that amounts in different currencies are not added together.
// Cards follow the first appearance of their currency, and lines keep their order: USD, CDF, USD
// gives a USD card with two lines, then a CDF card with one. An empty input gives no card.
QList<CarteDevise> parDevise(const QList<QVariantMap>& lignes)
{
    QList<CarteDevise> cartes;
    for (const auto& l : lignes) {
        const QString d = ParentApi::texte(l, "devise");
        auto it = std::find_if(cartes.begin(), cartes.end(), [&](const CarteDevise& c) { return c.devise == d; });
        if (it == cartes.end()) cartes.append({d, {l}});
        else it->lignes.append(l);
    }
    return cartes;
}

ParentDashboard::ParentDashboard(const QString& telephone, QWidget* parent) : QWidget(parent), _telephone(telephone)
{
    setObjectName(QStringLiteral("ParentDashboard"));
    const BandeauEcran b = bandeauEcran(this, QStringLiteral("Espace Parent"), {}, QStringLiteral("Espace Parent"));
    _titre = b.barre->findChild<QLabel*>(QStringLiteral("titreEcran"));
    // Title and subtitle start with the same text, so the subtitle is found by ruling out the
    // title. This must run before redessiner changes the texts, and it relies on the header
    // holding a second label with that text, since the next statement uses the pointer.
    for (auto* lab : b.barre->findChildren<QLabel*>())
        if (lab != _titre && lab->text() == QLatin1String("Espace Parent")) _sousTitre = lab;
    _sousTitre->setObjectName(QStringLiteral("sousTitreEcran"));
    auto* cloche = boutonBarre(b.barre, QStringLiteral("Notifications"), QStringLiteral("notifications"));
    connect(cloche, &QToolButton::clicked, this, [this] { parent_ui::ouvrir(this, QStringLiteral("NotificationsScreen"), {}); });
    b.avantLogo->addWidget(cloche);
    _changerEcole = boutonBarre(b.barre, QStringLiteral("Changer d'école"), QStringLiteral("swap_horiz"));
    connect(_changerEcole, &QToolButton::clicked, this, &ParentDashboard::_selectEcole);
    b.apresLogo->addWidget(_changerEcole);
    QMenu* menu = menuBandeau(b);
    QAction* profil = menu->addAction(icone(QStringLiteral("person")), QStringLiteral("Profil"));
    profil->setObjectName(QStringLiteral("Profil"));
    connect(profil, &QAction::triggered, this, &ParentDashboard::ouvrirProfil);
    QAction* sortir = menu->addAction(icone(QStringLiteral("logout"), QColor(Qt::red)), QStringLiteral("Se déconnecter"));
    // The routing's check of every home looks for this name.
    sortir->setObjectName(QStringLiteral("Deconnexion"));
    connect(sortir, &QAction::triggered, this, [this] { _logout(); });

    // Page order matters to redessiner: waiting 0, message 1, contents 2.
    _pages = parent_ui::pagesAvecAttente(this, b, QStringLiteral("chargementTableau"));
    _texteMessage = parent_ui::texteGris(QString(), _pages);
    _texteMessage->setObjectName(QStringLiteral("messageTableau"));
    _pages->addWidget(_texteMessage);

    QWidget* colonne = nullptr;
    QScrollArea* defile = parent_ui::zoneCentree(_pages, 760, &colonne);
    colonne->setObjectName(QStringLiteral("contenuTableau"));
    auto* lcol = new QVBoxLayout(colonne);
    lcol->setSpacing(10);
    auto* communiques = _actionCard(QColor(0x6A, 0x1B, 0x9A), QStringLiteral("campaign"), QStringLiteral("de l'école"), QStringLiteral("Communiqués"));
    lcol->addWidget(communiques);
    _enteteEnfants = new QLabel(colonne);
    _enteteEnfants->setObjectName(QStringLiteral("enteteEnfants"));
    _enteteEnfants->setStyleSheet(QStringLiteral("font-size:15px;font-weight:bold;"));
    lcol->addWidget(_enteteEnfants);
    _listeEnfants = new QVBoxLayout;
    _listeEnfants->setSpacing(6);
    lcol->addLayout(_listeEnfants);

    auto* enteteSitu = new QHBoxLayout;
    auto* portefeuille = new QLabel(colonne);
    poserIcone(portefeuille, QStringLiteral("account_balance_wallet"), 22, QColor(0x00, 0x20, 0x60));
    enteteSitu->addWidget(portefeuille);
    auto* titreSitu = new QLabel(QStringLiteral("Frais déjà payés"), colonne);
    titreSitu->setStyleSheet(QStringLiteral("font-size:15px;font-weight:bold;"));
    enteteSitu->addWidget(titreSitu);
    _ringSitu = parent_ui::attente(QStringLiteral("chargementSituation"), colonne, 4);
    _ringSitu->setFixedWidth(40);
    enteteSitu->addWidget(_ringSitu);
    enteteSitu->addStretch();
    _selecteurAnnee = new QComboBox(colonne);
    _selecteurAnnee->setObjectName(QStringLiteral("anneeSituation"));
    _selecteurAnnee->setAccessibleName(QStringLiteral("Année"));
    _selecteurAnnee->setPlaceholderText(QStringLiteral("Année"));
    // activated fires on a choice made by the user, not on changes made by code.
    // redessinerSituation can therefore refill the box without starting another request.
    connect(_selecteurAnnee, &QComboBox::activated, this, [this](int i) { choisirAnnee(_selecteurAnnee->itemText(i)); });
    enteteSitu->addWidget(_selecteurAnnee);
    lcol->addLayout(enteteSitu);
    _cartesSituation = new QVBoxLayout;
    _cartesSituation->setSpacing(10);
    lcol->addLayout(_cartesSituation);
    lcol->addStretch();
    _pages->addWidget(defile);

    // The desktop's pull-to-refresh.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { _load(); });
    redessiner();
    _load();
    // Runs alongside _load: both are coroutines that hand control back at their first real wait,
    // so the constructor does not block.
    reprendrePaiement();
}

// Lets reprendrePaiementParent pick up a pending payment and speaks up only when it returns true.
// The fees are then fetched again so that the new payment appears. If no school is known yet,
// _loadSituation returns at once, and _load fetches the fees itself once it has chosen one.
QCoro::Task<> ParentDashboard::reprendrePaiement()
{
    QPointer<ParentDashboard> moi(this);
    const bool fait = co_await reprendrePaiementParent();
    if (!moi || !fait) co_return;
    BarreMessage::afficher(this, QStringLiteral("Paiement réussi et enregistré. Reçu disponible."), BarreMessage::vert(), 4000);
    _loadSituation();
}

// Builds a large button from an icon and two texts. Colour and texts come from the caller, but the
// object name and the screen opened on a click are fixed to the announcements.
QWidget* ParentDashboard::_actionCard(const QColor& couleur, const QString& signe, const QString& sousTitre, const QString& titre)
{
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("carteCommuniques"));
    b->setAccessibleName(titre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(64);
    // Each arg call replaces both uses of its number, so one colour serves the pale background and
    // the stronger border.
    b->setStyleSheet(QStringLiteral("QPushButton{background:rgba(%1,%2,%3,22);border:1px solid rgba(%1,%2,%3,70);border-radius:12px;text-align:left;}")
                         .arg(couleur.red())
                         .arg(couleur.green())
                         .arg(couleur.blue()));
    auto* l = new QHBoxLayout(b);
    auto* s = new QLabel(b);
    poserIcone(s, signe, 28, couleur);
    l->addWidget(s);
    auto* col = new QVBoxLayout;
    auto* t = new QLabel(titre, b);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14px;background:transparent;"));
    col->addWidget(t);
    auto* st = new QLabel(sousTitre, b);
    st->setStyleSheet(QStringLiteral("color:grey;background:transparent;"));
    col->addWidget(st);
    l->addLayout(col, 1);
    connect(b, &QPushButton::clicked, this, [this] {
        // The school is read at the click, not when the card is built, so the card stays right
        // after a change of school.
        parent_ui::ouvrir(this, QStringLiteral("ParentCommuniquesScreen"),
                          {{QStringLiteral("telephone"), _telephone}, {QStringLiteral("idm"), _idm}, {QStringLiteral("ecole"), nomEcoleCourante()}});
    });
    return b;
}

// Name of the current school, or the general title while _idm matches no loaded school, as before
// the first answer.
QString ParentDashboard::nomEcoleCourante() const
{
    const auto it = _ecoles.constFind(_idm);
    return it == _ecoles.cend() ? QStringLiteral("Espace Parent") : it->ecole;
}

// Redraws the whole screen from the members. Call it after changing the schools, the current
// school, the guardian's name, the message or the loading flag; for a change in the fees alone,
// redessinerSituation is enough.
void ParentDashboard::redessiner()
{
    _titre->setText(nomEcoleCourante());
    _sousTitre->setText(_nomTuteur.isEmpty() ? QStringLiteral("Espace Parent") : QStringLiteral("Espace Parent • ") + _nomTuteur);
    // Switching makes sense from two schools upward.
    _changerEcole->setVisible(_ordre.size() >= 2);
    _pages->setCurrentIndex(_loading ? 0 : !_message.isEmpty() ? 1 : 2);
    _texteMessage->setText(_message);
    parent_ui::vider(_listeEnfants);
    // An unknown _idm yields a default group without children, so the header reads "Mes enfants
    // (0)".
    const QList<QVariantMap> enfants = _ecoles.value(_idm).enfants;
    _enteteEnfants->setText(QStringLiteral("Mes enfants (") + QString::number(enfants.size()) + QStringLiteral(")"));
    for (int i = 0; i < enfants.size(); ++i) _listeEnfants->addWidget(_enfantTile(enfants[i], i));
    redessinerSituation();
}

// Builds the button for one child. rang is the position in the current school's list and gives the
// object name, so the first child is enfant0.
QWidget* ParentDashboard::_enfantTile(const QVariantMap& enfant, int rang)
{
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("enfant%1").arg(rang));
    const QString nom = enfant.contains(QStringLiteral("nom_complet")) && !enfant.value(QStringLiteral("nom_complet")).isNull()
                            ? enfant.value(QStringLiteral("nom_complet")).toString()
                            : QStringLiteral("Apprenant");
    b->setAccessibleName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(60);
    b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #E0E0E0;border-radius:10px;text-align:left;}"
                                    "QPushButton:hover{border-color:#90CAF9;}"));
    auto* l = new QHBoxLayout(b);
    l->addWidget(parent_ui::avatar(nom, ParentApi::texte(enfant, "photo_url"), 40, b));
    auto* col = new QVBoxLayout;
    auto* t = new QLabel(nom, b);
    t->setObjectName(QStringLiteral("nomEnfant"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;background:transparent;"));
    col->addWidget(t);
    const QString cso = parent_ui::classeSectionOption(enfant);
    if (!cso.isEmpty()) {
        auto* st = new QLabel(cso, b);
        st->setObjectName(QStringLiteral("classeEnfant"));
        st->setStyleSheet(QStringLiteral("color:grey;background:transparent;"));
        col->addWidget(st);
    }
    l->addLayout(col, 1);
    auto* fleche = new QLabel(b);
    poserIcone(fleche, QStringLiteral("chevron_right"), 22, QColor(Qt::gray));
    l->addWidget(fleche);
    // The lambda holds its own copy of the child, because _load replaces the lists the tile was
    // built from.
    connect(b, &QPushButton::clicked, this, [this, enfant] {
        QString idm = ParentApi::texte(enfant, "idm");
        // A child without its own school key is opened under the current school.
        if (idm.isEmpty()) idm = _idm;
        parent_ui::ouvrir(this, QStringLiteral("ParentEnfantScreen"),
                          {{QStringLiteral("telephone"), _telephone}, {QStringLiteral("idm"), idm}, {QStringLiteral("ecole"), nomEcoleCourante()},
                           {QStringLiteral("enfant"), enfant}});
    });
    return b;
}

QWidget* ParentDashboard::_miniStat(const QString& libelle, const QString& devise, const QColor& couleur, double montant, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* c = new QLabel(libelle, w);
    c->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(c);
    auto* v = new QLabel(ParentApi::deuxDecimales(montant) + QStringLiteral(" ") + devise, w);
    // The name follows the label, giving "statDû", "statPayé" and "statSolde" in each line's row.
    v->setObjectName(QStringLiteral("stat") + libelle);
    v->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur.name()));
    l->addWidget(v);
    return w;
}

// Builds the card of one currency: a band with the total paid, then for each fee its state and its
// three amounts. The frame has no parent until redessinerSituation adds it to the layout.
QWidget* ParentDashboard::_deviseGroup(const CarteDevise& carte)
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("carteDevise"));
    f->setProperty("devise", carte.devise);
    f->setStyleSheet(QStringLiteral("QFrame#carteDevise{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* l = new QVBoxLayout(f);
    auto* bande = new QHBoxLayout;
    bande->addWidget(parent_ui::puce(carte.devise, QColor(0x0D, 0x47, 0xA1), f));
    auto* paye = new QLabel(QStringLiteral("Payé ") + ParentApi::deuxDecimales(carte.paye()) + QStringLiteral(" ") + carte.devise, f);
    paye->setObjectName(QStringLiteral("totalPaye"));
    paye->setStyleSheet(QStringLiteral("font-weight:bold;color:#2E7D32;"));
    bande->addStretch();
    bande->addWidget(paye);
    l->addLayout(bande);
    for (const QVariantMap& ligne : carte.lignes) {
        auto* sep = new QFrame(f);
        sep->setFrameShape(QFrame::HLine);
        sep->setStyleSheet(QStringLiteral("color:#EEEEEE;"));
        l->addWidget(sep);
        auto* tete = new QHBoxLayout;
        const QString libelle = ParentApi::texte(ligne, "libelle");
        // "Frais" replaces a label whose key is missing; a label sent empty is shown empty.
        auto* lib = new QLabel(libelle.isEmpty() && !ligne.contains(QStringLiteral("libelle")) ? QStringLiteral("Frais") : libelle, f);
        lib->setObjectName(QStringLiteral("libelleLigne"));
        lib->setStyleSheet(QStringLiteral("font-weight:bold;"));
        tete->addWidget(lib, 1);
        // Computed once so that the badge and the colour of the balance agree.
        const bool regle = ligneReglee(ligne);
        auto* etat = parent_ui::puce(regle ? QStringLiteral("Réglé") : QStringLiteral("Reste"), regle ? vert : orange, f);
        etat->setObjectName(QStringLiteral("etatLigne"));
        tete->addWidget(etat);
        l->addLayout(tete);
        auto* stats = new QHBoxLayout;
        stats->addWidget(_miniStat(QStringLiteral("Dû"), carte.devise, parent_ui::bleuGris,
                                   ParentApi::montant(QJsonValue::fromVariant(ligne.value(QStringLiteral("du")))), f));
        stats->addWidget(_miniStat(QStringLiteral("Payé"), carte.devise, vert, ParentApi::montant(QJsonValue::fromVariant(ligne.value(QStringLiteral("paye")))), f));
        stats->addWidget(_miniStat(QStringLiteral("Solde"), carte.devise, regle ? vert : orange, soldeLigne(ligne), f));
        l->addLayout(stats);
    }
    // With a single line the totals would repeat it, so the footer starts at two. Lines of 100 due
    // with 40 paid and 50 due with 50 paid give Dû 150, Payé 90, Reste 60.
    if (carte.lignes.size() > 1) {
        auto* pied = new QLabel(QStringLiteral("Total — Dû ") + ParentApi::deuxDecimales(carte.du()) + QStringLiteral(" · Payé ")
                                    + ParentApi::deuxDecimales(carte.paye()) + QStringLiteral(" · Reste ")
                                    + ParentApi::deuxDecimales(carte.du() - carte.paye()) + QStringLiteral(" ") + carte.devise,
                                f);
        pied->setObjectName(QStringLiteral("piedDevise"));
        pied->setStyleSheet(QStringLiteral("font-weight:bold;color:#37474F;"));
        l->addWidget(pied);
    }
    return f;
}

// Redraws the fees part alone, so that a new year or an answer from the server does not rebuild
// the children's tiles.
void ParentDashboard::redessinerSituation()
{
    _ringSitu->setVisible(_loadingSitu);
    _selecteurAnnee->setVisible(!_annees.isEmpty());
    _selecteurAnnee->clear();
    _selecteurAnnee->addItems(_annees);
    // indexOf gives -1 when the year is not in the list; the box then has no selection and shows
    // its placeholder.
    _selecteurAnnee->setCurrentIndex(int(_annees.indexOf(_annee)));
    parent_ui::vider(_cartesSituation);
    // During a load the cards already held stay visible, and an empty list shows nothing: the
    // notice below would claim that no fee was paid before the server has answered.
    if (_loadingSitu || !_situation.isEmpty()) {
        for (const CarteDevise& c : parDevise(_situation)) _cartesSituation->addWidget(_deviseGroup(c));
        return;
    }
    auto* vide = new QLabel(QStringLiteral("Aucun frais payé pour le moment."));
    vide->setObjectName(QStringLiteral("aucunFrais"));
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet(QStringLiteral("color:grey;background:#F5F5F5;border-radius:10px;padding:16px;"));
    _cartesSituation->addWidget(vide);
}

// Reloads the children and then the fees. Both waits are followed by a test of moi, since the
// screen may have been closed meanwhile.
QCoro::Task<> ParentDashboard::_load()
{
    QPointer<ParentDashboard> moi(this);
    _loading = true;
    _message.clear();
    redessiner();
    // The reload names the sign-in's token: the server lists the children only to a signed-in parent.
    const ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("check_phone"), _telephone);
    if (!moi) co_return;
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        const QJsonValue tuteur = r.donnees.value(QStringLiteral("tuteur"));
        // An answer without a guardian object leaves the name already known in place.
        if (tuteur.isObject()) _nomTuteur = ParentApi::texte(tuteur.toObject().value(QStringLiteral("nom")));
        // Both are emptied and refilled together: _ecoles holds the groups by school key, _ordre
        // the keys in order of first appearance. Children with keys A, B, A give the order A, B,
        // with two children in A. Code that walks _ordre counts on finding its keys in _ecoles.
        _ecoles.clear();
        _ordre.clear();
        for (const QVariantMap& e : ParentApi::lignes(r.donnees.value(QStringLiteral("enfants")))) {
            const QString cle = ParentApi::texte(e, "idm");
            if (!_ecoles.contains(cle)) {
                const QString nom = ParentApi::texte(e, "ecole");
                _ecoles.insert(cle, {nom.isEmpty() ? QStringLiteral("École") : nom, {}});
                _ordre.append(cle);
            }
            _ecoles[cle].enfants.append(e);
        }
        // A reload keeps the parent on the same school as long as it is still listed; otherwise
        // the first one becomes current.
        if (!_ordre.isEmpty() && !_ordre.contains(_idm)) _idm = _ordre.first();
        if (_ordre.isEmpty()) _message = QStringLiteral("Aucun enfant lié à ce numéro.");
    } else {
        _message = r.texteEchec(texte_parent::erreur, texte_parent::connexionInternet);
    }
    // The flag drops before the fees are requested, so the children appear at once and the fees
    // follow with their own indicator.
    _loading = false;
    redessiner();
    if (!_idm.isEmpty()) co_await _loadSituation();
}

// Fetches the fees of the current school for _annee. It does nothing without a school, and it
// touches only the fees part of the screen, so the children stay visible and usable during the
// wait.
QCoro::Task<> ParentDashboard::_loadSituation()
{
    if (_idm.isEmpty()) co_return;
    QPointer<ParentDashboard> moi(this);
    _loadingSitu = true;
    redessinerSituation();
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_situation_globale"), _telephone, _idm);
    if (!moi) co_return;
    // _annee is empty on the first load and after a change of school; the year named in the answer
    // then becomes the selected one.
    champs.append(qMakePair(QStringLiteral("annee"), _annee));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        _situation = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
        _annees = ParentApi::textes(r.donnees.value(QStringLiteral("annees")));
        if (r.donnees.contains(QStringLiteral("annee"))) _annee = ParentApi::texte(r.donnees.value(QStringLiteral("annee")));
        // The selected year must be in the list for the box to show it. With _annee "2024" and the
        // list 2023, 2022, the list becomes 2024, 2023, 2022.
        if (!_annee.isEmpty() && !_annees.contains(_annee)) _annees.prepend(_annee);
    } else {
        // After a failure the old lines go, as they may belong to another year or school; the list
        // of years stays, so another can be picked.
        _situation.clear();
    }
    _loadingSitu = false;
    redessinerSituation();
}

void ParentDashboard::choisirAnnee(const QString& annee)
{
    // Picking the year already shown sends no request.
    if (annee == _annee) return;
    _annee = annee;
    _loadSituation();
}

// Makes another school current. The year and the list of years belong to the previous school, so
// they are emptied before the request, which then goes out without a year. The children need no
// request: _load has already grouped them for all schools.
void ParentDashboard::choisirEcole(const QString& idm)
{
    _idm = idm;
    _annee.clear();
    _annees.clear();
    redessiner();
    _loadSituation();
}

// Opens a bottom sheet listing the schools in the order of _ordre, with the current one ticked.
void ParentDashboard::_selectEcole()
{
    auto* feuille = new FeuilleBas(this, 0.6, QStringLiteral("choixEcole"));
    QListWidget* liste = feuille->listeTitree(QStringLiteral("Choisir une école"), QStringLiteral("listeEcoles"));
    for (const QString& cle : _ordre) {
        const GroupeEcole& g = _ecoles[cle];
        auto* item = new QListWidgetItem(g.ecole + QStringLiteral("\n") + QString::number(g.enfants.size()) + QStringLiteral(" enfant(s)"), liste);
        poserIcone(item, cle == _idm ? QStringLiteral("check_circle") : QStringLiteral("school"), cle == _idm ? vert : QColor(0x0D, 0x47, 0xA1));
        // The key travels with the item, because the visible text mixes the name and the count,
        // and two schools may share a name.
        item->setData(Qt::UserRole, cle);
    }
    QPointer<FeuilleBas> f(feuille);
    connect(liste, &QListWidget::itemClicked, this, [this, f](QListWidgetItem* item) {
        // Copy the key before closing the sheet: the item belongs to the sheet's list and may go
        // with it.
        const QString cle = item->data(Qt::UserRole).toString();
        if (f) f->fermer();
        choisirEcole(cle);
    });
    feuille->ouvrir();
}

// Opens the profile and runs _load again when it closes, so that changes made there show here. The
// navigator is looked up first, so no screen is created without a place to go.
void ParentDashboard::ouvrirProfil()
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    QWidget* profil = creerEcran(QStringLiteral("ParentProfilScreen"), {{QStringLiteral("telephone"), _telephone}});
    QPointer<ParentDashboard> moi(this);
    apresFermeture(profil, this, [moi] {
        if (moi) moi->_load();
    });
    nav->push(profil);
}

QCoro::Task<> ParentDashboard::_logout()
{
    QPointer<ParentDashboard> moi(this);
    co_await ParentApi::deconnecter();
    // Signing out waits, and the parent may have moved on by then; in that case the navigation is
    // left alone.
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // The whole stack is replaced, so going back from the sign-in page cannot reach the parent's
    // screens.
    if (auto* nav = navigateurDe(this)) nav->pushAndRemoveAll(new LoginPageWindows);
}
}
