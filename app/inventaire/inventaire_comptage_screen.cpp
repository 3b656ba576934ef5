#include "inventaire/inventaire_comptage_screen.h"
#include "components/annonce.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "inventaire/carte_inventaire.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <algorithm>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
QString texteComptage(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

const QColor vertEcart(0x2e, 0x7d, 0x32);
const QColor bleuEcart(0x15, 0x65, 0xc0);
const QColor rougeEcart(0xd3, 0x2f, 0x2f);


void ligneNonEnregistree(QWidget* ecran, const std::exception& e)
{
    BarreMessage::afficher(ecran, messageEchecBase(e, QStringLiteral("Ligne non enregistrée:")), BarreMessage::rouge());
}
}

QString InventaireComptageScreen::format(double v)
{
    return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2);
}

InventaireComptageScreen::InventaireComptageScreen(QString code, QString idSuc, QWidget* parent)
    : EcranModule(QStringLiteral("InventaireComptageScreen"), QStringLiteral("Comptage physique"), parent),
      _code(std::move(code)), _idSuc(std::move(idSuc))
{
    ajouterAction(new Logo(28));
    QVBoxLayout* c = corps();
    delete c->takeAt(0);

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit ou scanner un code…"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    c->addWidget(_recherche);
    c->addSpacing(8);
    _minuterieRecherche = new QTimer(this);
    _minuterieRecherche->setSingleShot(true);
    _minuterieRecherche->setInterval(delaiRechercheMs);
    connect(_minuterieRecherche, &QTimer::timeout, this, [this] { _chargerPage(true); });
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _minuterieRecherche->start(); });
    connect(_recherche, &QLineEdit::returnPressed, this, [this] {
        _minuterieRecherche->stop();
        _chargerPage(true);
    });

    _zone = new QScrollArea(this);
    _zone->setObjectName(QStringLiteral("listeProduits"));
    _zone->setAccessibleName(QStringLiteral("Produits à compter"));
    _zone->setWidgetResizable(true);
    _zone->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(_zone);
    auto* lc = new QVBoxLayout(_contenu);
    lc->setContentsMargins(0, 0, 4, 0);
    _cartes = new QVBoxLayout;
    _cartes->setSpacing(6);
    lc->addLayout(_cartes);
    _vide = new QLabel(QStringLiteral("Aucun produit"), _contenu);
    _vide->setObjectName(QStringLiteral("aucunProduit"));
    _vide->setAlignment(Qt::AlignCenter);
    lc->addWidget(_vide, 1);
    // The first page (or a search's) is awaited in the middle of the empty list; the next ones
    // under the last card.
    _attente = new QProgressBar(_contenu);
    _attente->setObjectName(QStringLiteral("chargementListe"));
    _attente->setAccessibleName(QStringLiteral("Chargement"));
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    _attente->setMaximumWidth(160);
    lc->addWidget(_attente, 1, Qt::AlignCenter);
    _suite = new QProgressBar(_contenu);
    _suite->setObjectName(QStringLiteral("chargementSuite"));
    _suite->setAccessibleName(QStringLiteral("Chargement"));
    _suite->setRange(0, 0);
    _suite->setTextVisible(false);
    _suite->setMaximumWidth(120);
    lc->addWidget(_suite, 0, Qt::AlignHCenter);
    lc->addStretch();
    _zone->setWidget(_contenu);
    c->addWidget(_zone, 1);
    connect(_zone->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { verifierFin(); });
    connect(_zone->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { verifierFin(); });

    // Why the session takes no count, or what waits for another long write: a line the reader
    // speaks as it shows and as it changes (its text is its name).
    _etat = new QLabel(this);
    _etat->setObjectName(QStringLiteral("etatComptage"));
    _etat->setWordWrap(true);
    _etat->setStyleSheet(QStringLiteral("QLabel{background:#fff3e0;color:#7a3e00;border-radius:6px;padding:6px 10px;}"));
    rendreAnnonce(_etat);
    _etat->hide();
    c->addWidget(_etat);

    auto* bas = new QFrame(this);
    bas->setObjectName(QStringLiteral("barreBas"));
    auto* lb = new QHBoxLayout(bas);
    lb->setContentsMargins(0, 8, 0, 0);
    _resume = new QLabel(bas);
    _resume->setObjectName(QStringLiteral("resume"));
    _resume->setWordWrap(true);
    lb->addWidget(_resume, 3);
    _patience = new QProgressBar(bas);
    _patience->setObjectName(QStringLiteral("validationEnCours"));
    _patience->setAccessibleName(QStringLiteral("Validation en cours"));
    _patience->setRange(0, 0);
    _patience->setTextVisible(false);
    // The bar gives way to the counts on a narrow window.
    _patience->setMinimumWidth(40);
    _patience->setMaximumWidth(96);
    _patience->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _patience->hide();
    lb->addWidget(_patience, 1);
    _validerBtn = bouton(QStringLiteral("Valider l'inventaire"), bas, QStringLiteral("valider"));
    poserIcone(_validerBtn, QStringLiteral("check"), Qt::white);
    _validerBtn->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{padding:8px 14px;}"));
    connect(_validerBtn, &QPushButton::clicked, this, [this] { _valider(); });
    lb->addWidget(_validerBtn);
    c->addWidget(bas);

    // The screen opens on the wait for its counted lines and first page.
    _vide->hide();
    _suite->hide();
    majBas();
    // A validation that starts or ends, here or elsewhere, opens or closes the session to counts.
    connect(&SuiviValidations::instance(), &SuiviValidations::change, this, [this] { lireEtat(); });
    QTimer::singleShot(0, this, [this] { _init(); });
}

InventaireComptageScreen::~InventaireComptageScreen()
{
    // A count typed just before leaving is still saved: the saves need nothing of the screen.
    sauverEnAttente();
}

QCoro::Task<> InventaireComptageScreen::_init()
{
    QPointer<InventaireComptageScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    co_await lireEtat();
    if (!moi) co_return;
    try {
        const auto lignes = co_await service.lignes(_code, _idSuc);
        if (!moi) co_return;
        _comptes = lignes;
    } catch (const std::exception&) {
        // Starts with no counted line.
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    majBas();
    co_await _chargerPage(true);
}

QCoro::Task<> InventaireComptageScreen::lireEtat()
{
    QPointer<InventaireComptageScreen> moi(this);
    InventaireService service = _service;
    InventaireService::EtatSession e = _etatSession;
    try {
        e = co_await service.etat(_code, _idSuc);
    } catch (const std::exception&) {
        // The state is read again at the next change; the service refuses a count meanwhile.
    }
    if (!moi) co_return;
    _etatSession = e;
    appliquerEtat();
}

void InventaireComptageScreen::appliquerEtat()
{
    const bool ouvert = prendComptes();
    for (const auto& champ : std::as_const(_champs))
        if (champ) champ->setReadOnly(!ouvert);
    if (!_validation) _validerBtn->setEnabled(_etatSession == InventaireService::EtatSession::EnCours);
    majEtat();
}

void InventaireComptageScreen::majEtat()
{
    QString texte;
    if (_etatSession != InventaireService::EtatSession::EnCours) texte = InventaireService::refusComptage(_etatSession);
    const bool montre = !_etat->isHidden();
    const bool change = texte != _etat->text();
    _etat->setText(texte);
    _etat->setVisible(!texte.isEmpty());
    // A line that shows is spoken as it shows; one already shown, when its text changes.
    if (montre && change && !texte.isEmpty()) annoncer(_etat);
}

QVariantMap InventaireComptageScreen::produitDe(const QString& barcode) const
{
    for (const auto& p : _produits)
        if (texteComptage(p.value(QStringLiteral("barcode"))) == barcode) return p;
    return {};
}

QCoro::Task<> InventaireComptageScreen::ancrer(Lignes page)
{
    QPointer<InventaireComptageScreen> moi(this);
    InventaireService service = _service;
    const QHash<QString, double> stocks = co_await service.poserReports(page, _idSuc);
    if (!moi) co_return;
    for (auto& p : _produits) {
        const QString bc = texteComptage(p.value(QStringLiteral("barcode")));
        const auto it = stocks.constFind(bc);
        if (it == stocks.cend() || *it == _toD(p.value(QStringLiteral("qte")))) continue;
        p.insert(QStringLiteral("qte"), *it);
        majCarte(bc);
    }
    majEtat();
}

QCoro::Task<> InventaireComptageScreen::_chargerPage(bool reset)
{
    if (_chargement) co_return;
    QPointer<InventaireComptageScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    if (reset) {
        _page = 0;
        _fin = false;
        _produits.clear();
        _cartesFaites = 0;
        _details.clear();
        _champs.clear();
        while (QLayoutItem* it = _cartes->takeAt(0)) {
            if (it->widget()) it->widget()->deleteLater();
            delete it;
        }
    }
    if (_fin) co_return;
    _chargement = true;
    _vide->hide();
    _attente->setVisible(_produits.isEmpty());
    _suite->setVisible(!_produits.isEmpty());
    try {
        // Shown as stored at once, even while another long write holds the database: its stock is
        // anchored in the journal next, after that write's commit.
        const Lignes page = co_await service.produitsStockes(_page, _recherche->text().trimmed(), _idSuc);
        if (!moi) co_return;
        if (page.size() < InventaireService::taillePage) _fin = true;
        for (const auto& p : page) _produits << p;
        construireCartes();
        ++_page;
        ancrer(page);
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Erreur chargement:")), BarreMessage::rouge());
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    _chargement = false;
    _attente->hide();
    _suite->setVisible(!_fin);
    _vide->setVisible(_produits.isEmpty());
    if (_produits.isEmpty()) _suite->hide();
    QTimer::singleShot(0, this, [this] { verifierFin(); });
}

void InventaireComptageScreen::verifierFin()
{
    if (_chargement || _produits.isEmpty()) return;
    const QScrollBar* b = _zone->verticalScrollBar();
    if (b->maximum() - b->value() >= 300) return;
    // The products loaded get their cards before the next page is asked for.
    if (_cartesFaites < _produits.size()) construireCartes();
    else if (!_fin) _chargerPage(false);
}

void InventaireComptageScreen::construireCartes()
{
    const int fin = std::min(int(_produits.size()), _cartesFaites + lotCartes);
    for (; _cartesFaites < fin; ++_cartesFaites) ajouterCarte(_produits.at(_cartesFaites));
}

QLineEdit* InventaireComptageScreen::_ctrlPour(const QString& barcode)
{
    if (auto champ = _champs.value(barcode)) return champ;
    if (!_textes.contains(barcode)) {
        const auto it = _comptes.constFind(barcode);
        _textes.insert(barcode, it == _comptes.cend() ? QString() : format(_toD(it->value(QStringLiteral("stock_compte")))));
    }
    auto* champ = new QLineEdit(_textes.value(barcode));
    champ->setObjectName(QStringLiteral("compte_") + barcode);
    champ->setPlaceholderText(QStringLiteral("Compté"));
    champ->setAlignment(Qt::AlignCenter);
    champ->setFixedWidth(90);
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ->setReadOnly(!prendComptes());
    _champs.insert(barcode, champ);
    return champ;
}

void InventaireComptageScreen::ajouterCarte(const QVariantMap& produit)
{
    const QString bc = texteComptage(produit.value(QStringLiteral("barcode")));
    const QString nom = texteComptage(produit.value(QStringLiteral("produit")));
    auto* carte = new QFrame(_contenu);
    carte->setObjectName(QStringLiteral("produit_") + bc);
    carte->setStyleSheet(QStringLiteral("QFrame#produit_%1{background:palette(base);border:1px solid palette(mid);border-radius:8px;}")
                             .arg(bc));
    // The name shares its line with the count field; the theoretical stock and the gap have the
    // card's whole width under them, so that a large gap is read whole in a narrow window.
    auto* l = new QGridLayout(carte);
    l->setContentsMargins(12, 8, 12, 8);
    l->setHorizontalSpacing(8);
    l->setVerticalSpacing(2);
    auto* titre = new carte::LabelElide(nom, carte);
    titre->setObjectName(QStringLiteral("nom"));
    titre->setToolTip(nom);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre, 0, 0);
    QLineEdit* champ = _ctrlPour(bc);
    champ->setParent(carte);
    champ->setAccessibleName(QStringLiteral("Compté ") + nom);
    l->addWidget(champ, 0, 1);
    auto* detail = new carte::LabelElide(QString(), carte);
    detail->setObjectName(QStringLiteral("detail"));
    l->addWidget(detail, 1, 0, 1, 2);
    l->setColumnStretch(0, 1);
    _details.insert(bc, detail);
    // Every change counts, typed or set by an assistive tool.
    connect(champ, &QLineEdit::textChanged, this, [this, produit](const QString& t) { _onSaisie(produit, t); });
    _cartes->addWidget(carte);
    majCarte(bc);
}

void InventaireComptageScreen::majCarte(const QString& barcode)
{
    QLabel* detail = _details.value(barcode);
    if (!detail) return;
    double theorique = 0;
    QString nom;
    for (const auto& p : _produits)
        if (texteComptage(p.value(QStringLiteral("barcode"))) == barcode) {
            theorique = _toD(p.value(QStringLiteral("qte")));
            nom = texteComptage(p.value(QStringLiteral("produit")));
            break;
        }
    QString texte = QStringLiteral("Théorique: ") + format(theorique);
    (void)nom;
    QColor couleur = palette().color(QPalette::WindowText);
    couleur.setAlphaF(0.6);
    const auto it = _comptes.constFind(barcode);
    if (it != _comptes.cend()) {
        const double e = _toD(it->value(QStringLiteral("stock_compte"))) - theorique;
        texte += QStringLiteral("   Écart: ") + (e >= 0 ? QStringLiteral("+") : QString()) + format(e);
        couleur = std::abs(e) <= InventaireService::seuilEcart ? vertEcart : (e > 0 ? bleuEcart : rougeEcart);
    }
    detail->setText(texte);
    QPalette pal = detail->palette();
    pal.setColor(QPalette::WindowText, couleur);
    detail->setPalette(pal);
    detail->setProperty("couleurEcart", couleur);
    majBas();
}

void InventaireComptageScreen::majBas()
{
    _resume->setText(QStringLiteral("Comptés: ") + QString::number(_comptes.size()) + QStringLiteral("   Écarts: ") +
                     QString::number(_nbEcarts()));
}

int InventaireComptageScreen::_nbEcarts() const
{
    int n = 0;
    for (const auto& l : _comptes)
        if (std::abs(InventaireService::ecart(l)) > InventaireService::seuilEcart) ++n;
    return n;
}

void InventaireComptageScreen::_onSaisie(const QVariantMap& produit, const QString& texte)
{
    const QString bc = texteComptage(produit.value(QStringLiteral("barcode")));
    if (!prendComptes()) {
        // Read-only however its field is set, typed or set by an assistive tool while disabled:
        // the field gets back its saved count, and the user reads why.
        if (QLineEdit* champ = _champs.value(bc); champ && champ->text() != _textes.value(bc)) {
            const QSignalBlocker bloque(champ);
            champ->setText(_textes.value(bc));
        }
        const auto etat = _validation ? InventaireService::EtatSession::EnValidation : _etatSession;
        ligneNonEnregistree(this, ErreurInventaire(InventaireService::refusComptage(etat)));
        return;
    }
    _textes.insert(bc, texte);
    _enAttente.insert(bc, produit);
    QTimer* t = _attentes.value(bc);
    if (!t) {
        t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(delaiSaisieMs);
        connect(t, &QTimer::timeout, this, [this, bc] {
            const QVariantMap p = _enAttente.take(bc);
            if (!p.isEmpty()) _sauver(p, _textes.value(bc));
        });
        _attentes.insert(bc, t);
    }
    t->start();
}

std::vector<QCoro::Task<>> InventaireComptageScreen::sauverEnAttente()
{
    std::vector<QCoro::Task<>> taches;
    for (auto it = _attentes.cbegin(); it != _attentes.cend(); ++it) {
        if (!it.value()->isActive()) continue;
        it.value()->stop();
        const QVariantMap p = _enAttente.take(it.key());
        if (!p.isEmpty()) taches.push_back(_sauver(p, _textes.value(it.key())));
    }
    return taches;
}

QCoro::Task<> InventaireComptageScreen::_sauver(QVariantMap produit, QString texte)
{
    // A count is a quantity to the thousandth, 0 or more. An empty field saves nothing; a text
    // that does not read saves nothing either and says why, its text left for a correction.
    if (texte.trimmed().isEmpty()) co_return;
    const nombres::Saisie lu = nombres::lireSaisie(texte, {.decimales = 3, .montant = false});
    if (!lu) {
        if (ecranToujoursAffiche(this))
            BarreMessage::afficher(this, QStringLiteral("Compté : ") + lu.erreur, BarreMessage::rouge());
        co_return;
    }
    const double compte = lu.valeur;
    QPointer<InventaireComptageScreen> moi(this);
    // What the save needs is copied first: the screen may close while it runs.
    const QString code = _code, idSuc = _idSuc;
    const QString bc = texteComptage(produit.value(QStringLiteral("barcode")));
    const QString nom = texteComptage(produit.value(QStringLiteral("produit")));
    const double pa = _toD(produit.value(QStringLiteral("pa")));
    // The stock on screen now: its page may have been anchored since the card was made. The save
    // makes the count against the stock at its own moment, which the card then shows.
    const QVariantMap courant = produitDe(bc);
    const double affiche = _toD((courant.isEmpty() ? produit : courant).value(QStringLiteral("qte")));
    try {
        InventaireService service;
        const double theorique = co_await service.sauverLigne(code, bc, idSuc, nom, compte, pa, affiche);
        if (moi) {
            for (auto& p : moi->_produits)
                if (texteComptage(p.value(QStringLiteral("barcode"))) == bc) p.insert(QStringLiteral("qte"), theorique);
            moi->_comptes.insert(bc, {{"barcode", bc}, {"produit", nom}, {"stock_theorique", theorique}, {"stock_compte", compte}, {"pa", pa}});
            moi->majCarte(bc);
            moi->majBas();
        }
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi)) ligneNonEnregistree(moi, e);
    }
}

QCoro::Task<> InventaireComptageScreen::_valider()
{
    if (_validation) co_return;
    QPointer<InventaireComptageScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    // Counts still waiting for their delay are part of what the user validates.
    std::vector<QCoro::Task<>> saves = sauverEnAttente();
    for (auto& t : saves) {
        co_await t;
        if (!moi) co_return;
    }
    if (_comptes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Comptez au moins un produit avant de valider"), BarreMessage::orange(), 4000);
        co_return;
    }
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueValiderInventaire"));
    d->setWindowTitle(QStringLiteral("Valider l'inventaire ?"));
    d->setMinimumWidth(380);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Valider l'inventaire ?"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(QString::number(_comptes.size()) + QStringLiteral(" produit(s) compté(s), ") + QString::number(_nbEcarts()) +
                                 QStringLiteral(" écart(s).\n\nLes écarts deviendront des mouvements « Inventaire » et le stock de "
                                                "chaque produit sera ajusté au stock compté. Cette action est définitive."),
                             d);
    texte->setObjectName(QStringLiteral("texteConfirmation"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* valider = bouton(QStringLiteral("Valider"), d, QStringLiteral("confirmer"));
    valider->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{padding:6px 14px;}"));
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(valider, &QPushButton::clicked, d, &QDialog::accept);
    const int r = co_await executerDialogue(d);
    if (!moi) co_return;
    d->deleteLater();
    if (r != QDialog::Accepted || _validation) co_return;

    _validation = true;
    _validerBtn->setEnabled(false);
    _validerBtn->setText(QStringLiteral("Veuillez patienter…"));
    _patience->setRange(0, 0);
    _patience->show();
    appliquerEtat();
    // The counts cannot change while the session is written: a count is refused, and the search
    // and the list rest until it ends.
    _minuterieRecherche->stop();
    _recherche->setEnabled(false);
    _zone->setEnabled(false);
    // Every save is written before the worker takes the database.
    std::vector<QCoro::Task<>> derniers = sauverEnAttente();
    for (auto& t : derniers) {
        co_await t;
        if (!moi) co_return;
    }
    majEtat();
    try {
        const QVariantMap res = co_await service.valider(_code, _idSuc, [moi](int fait, int total) {
            if (!moi || total <= 0) return;
            moi->_patience->setRange(0, total);
            moi->_patience->setValue(fait);
        });
        if (moi && ecranToujoursAffiche(moi)) {
            _valide = true;
            BarreMessage::afficher(moi, QStringLiteral("Inventaire validé : ") +
                                            QString::number(_toD(res.value(QStringLiteral("nb_ecarts"))), 'f', 0) +
                                            QStringLiteral(" écart(s) ajusté(s)."),
                                   BarreMessage::vert());
            _validation = false;
            if (auto* nav = navigateurDe(this); nav && nav->courant() == this) nav->pop();
            co_return;
        }
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Erreur validation:")), BarreMessage::rouge());
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    _validation = false;
    _patience->hide();
    _recherche->setEnabled(true);
    _zone->setEnabled(true);
    _validerBtn->setText(QStringLiteral("Valider l'inventaire"));
    appliquerEtat();
    // A refusal may come from a validation made elsewhere meanwhile: the screen then shows the
    // session as it stands, validated and read-only.
    co_await lireEtat();
}
}
