#include "clients/credit_factures_screen.h"
#include "clients/encaissement.h"
#include "clients/facture_credit_detail.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/credit_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/paiement_mobile_screen.h"
#include <QDialog>
#include <QEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace ecran_dette {
constexpr int roleLigne = Qt::UserRole + 1;
constexpr int roleIconeFin = Qt::UserRole + 2;

double nombre(const QVariant& v) { return nombres::lireMontant(v); }
QString montant(double v) { return nombres::montantDeuxDecimales(v); }

// The row's own icon at the left (drawn by the view), a chevron or a history mark at the right.
class DelegueFacture : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        o.rect.adjust(0, 0, -32, 0);
        QStyledItemDelegate::paint(p, o, index);
        const QString nom = index.data(roleIconeFin).toString();
        if (nom.isEmpty()) return;
        const QPixmap pm = pixmapIcone(nom, 22, QColor(0x75, 0x75, 0x75));
        const QRect r(option.rect.right() - 30, option.rect.center().y() - 11, 22, 22);
        p->drawPixmap(r, pm);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(s.height() + 14);
        return s;
    }
};

// A dialog with a text and its buttons (name → object name); returns the index pressed, -1
// when closed otherwise.
QCoro::Task<int> dialogueBoutons(QWidget* ecran, QString nom, QString titre, QString message, QList<QPair<QString, QString>> boutons,
                                 QString iconeDernier)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(t);
    auto* m = new QLabel(message, d);
    m->setObjectName(QStringLiteral("texteDialogue"));
    m->setWordWrap(true);
    l->addWidget(m);
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    for (int i = 0; i < boutons.size(); ++i) {
        auto* b = new QPushButton(boutons[i].first, d);
        b->setObjectName(boutons[i].second);
        b->setAccessibleName(boutons[i].first);
        if (i == boutons.size() - 1 && !iconeDernier.isEmpty()) poserIcone(b, iconeDernier);
        QObject::connect(b, &QPushButton::clicked, d, [d, i] { d->done(100 + i); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    co_return r >= 100 ? r - 100 : -1;
}

// "Fermer" then the dialog's own action (g++ 12 cannot take a braced list inside a coroutine).
QList<QPair<QString, QString>> fermerEt(const QString& libelle, const QString& nom)
{
    return {qMakePair(QStringLiteral("Fermer"), QStringLiteral("fermer")), qMakePair(libelle, nom)};
}

QPushButton* boutonFlottant(const QString& libelle, const QString& icone, const QString& nom, const QString& fond, QWidget* parent)
{
    auto* b = bouton(libelle, parent, nom);
    poserIcone(b, icone, Qt::white);
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:22px;padding:0 20px;}").arg(fond));
    b->hide();
    return b;
}
}
using namespace ecran_dette;

QString CreditFacturesScreen::dateAffichee(const QString& date)
{
    const int t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

CreditFacturesScreen::CreditFacturesScreen(QString client, QString telephone, bool encaisserAuDemarrage, QWidget* parent)
    : QWidget(parent), _client(std::move(client)), _telephone(std::move(telephone)), _encaisserAuDemarrage(encaisserAuDemarrage)
{
    setObjectName(QStringLiteral("CreditFacturesScreen"));
    QVBoxLayout* racine = pages_chargement::colonneAvecBarre(this, QStringLiteral("Dette · ") + _client);

    _zone = new QWidget(this);
    _zone->installEventFilter(this);
    racine->addWidget(_zone, 1);
    auto* lz = new QVBoxLayout(_zone);
    lz->setContentsMargins(0, 0, 0, 0);
    const auto chargement = pages_chargement::creerPagesChargement(_zone, [this] { _load(); });
    _pages = chargement.pages;
    _erreur = chargement.erreur;
    lz->addWidget(_pages);

    auto* contenu = new QWidget(_pages);
    auto* lc = new QVBoxLayout(contenu);
    lc->setContentsMargins(14, 12, 14, 12);
    lc->setSpacing(8);
    _compte = new QLabel(contenu);
    _compte->setObjectName(QStringLiteral("nombreFactures"));
    _compte->setStyleSheet(QStringLiteral("color:#616161;"));
    lc->addWidget(_compte);
    auto* defileCartes = new QScrollArea(contenu);
    defileCartes->setObjectName(QStringLiteral("cartesDevises"));
    defileCartes->setWidgetResizable(true);
    defileCartes->setFrameShape(QFrame::NoFrame);
    defileCartes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* porteCartes = new QWidget(defileCartes);
    _cartes = new QHBoxLayout(porteCartes);
    _cartes->setContentsMargins(0, 0, 0, 0);
    _cartes->setSpacing(10);
    defileCartes->setWidget(porteCartes);
    lc->addWidget(defileCartes);

    _listeOuVide = new QStackedWidget(contenu);
    auto* vide = new QLabel(QStringLiteral("Aucune facture non soldée."), _listeOuVide);
    vide->setObjectName(QStringLiteral("texteAucuneFacture"));
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet(QStringLiteral("color:#757575;"));
    _listeOuVide->addWidget(vide);
    _liste = new QListWidget(_listeOuVide);
    _liste->setObjectName(QStringLiteral("listeFactures"));
    _liste->setAccessibleName(QStringLiteral("Factures non soldées"));
    _liste->setItemDelegate(new DelegueFacture(_liste));
    _liste->setIconSize(QSize(26, 26));
    _liste->setSpacing(3);
    _liste->setWordWrap(true);
    connect(_liste, &QListWidget::itemClicked, this, &CreditFacturesScreen::ouvrirLigne);
    connect(_liste, &QListWidget::itemActivated, this, &CreditFacturesScreen::ouvrirLigne);
    _listeOuVide->addWidget(_liste);
    lc->addWidget(_listeOuVide, 1);
    _pages->addWidget(contenu);

    _imprimer = boutonFlottant(QStringLiteral("Imprimer"), QStringLiteral("print"), QStringLiteral("boutonImprimerRecu"),
                               QStringLiteral("#1565C0"), _zone);
    connect(_imprimer, &QPushButton::clicked, this, [this] {
        if (_dernierRecu) _showPdfOptionsBytes(*_dernierRecu);
    });
    _encaisserBouton = boutonFlottant(QStringLiteral("Encaisser"), QStringLiteral("payments"), QStringLiteral("boutonEncaisser"),
                                      QStringLiteral("#2E7D32"), _zone);
    connect(_encaisserBouton, &QPushButton::clicked, this, [this] { _encaisser(); });
    _reessayer = boutonFlottant(QStringLiteral("Réessayer le paiement"), QStringLiteral("refresh"), QStringLiteral("boutonReessayerPaiement"),
                                QStringLiteral("#EF6C00"), _zone);
    connect(_reessayer, &QPushButton::clicked, this, [this] {
        if (_nonConfirme && !_encaissementEnCours) _appliquerPaiement(*_nonConfirme);
    });
    _load();
}

QString CreditFacturesScreen::_dev() const
{
    return _factures.isEmpty() ? QString() : texteOuVide(_factures.first().value(QStringLiteral("devise")));
}

QCoro::Task<> CreditFacturesScreen::_load()
{
    QPointer<CreditFacturesScreen> moi(this);
    _chargement = true;
    _pages->setCurrentIndex(0);
    QList<QVariantMap> lignes;
    QVariantMap situation;
    QString pivot;
    QString erreur;
    try {
        CreditService credit;
        co_await credit.recalculerCacheClient(_client);
        if (!moi) co_return;
        lignes = co_await credit.facturesNonSoldees(_client);
        if (!moi) co_return;
        situation = co_await credit.situationClient(_client);
        pivot = credit.pivotCourant();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les factures du client n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (!erreur.isEmpty()) {
        pages_chargement::afficherEchecChargement({_pages, _erreur}, erreur);
        placerBoutons();
        emit charge();
        co_return;
    }
    const double restant = nombre(situation.value(QStringLiteral("restant")));
    double sommeReste = 0;
    for (const QVariantMap& l : lignes) sommeReste += nombre(l.value(QStringLiteral("reste")));
    const double anterieure = CreditService::detteAnterieure(restant, lignes);
    if (anterieure > 0.5) {
        const QVariant m = situation.value(QStringLiteral("montant"));
        const QVariant p = situation.value(QStringLiteral("paye"));
        lignes.append(QVariantMap{{"facture", CreditService::libelleDetteAnterieure()},
                                  {"total", m.isNull() || !m.isValid() ? anterieure : nombre(m)},
                                  {"paye", p.isNull() || !p.isValid() ? 0.0 : nombre(p)},
                                  {"reste", anterieure},
                                  {"devise", texteOuVide(situation.value(QStringLiteral("devise")))},
                                  {"date", QString()},
                                  {"legacy", true}});
    }
    _totaux = totauxParDevise(lignes);
    _pivot = pivot;
    _estAdmin = prefs().texte(QStringLiteral("role")) == QLatin1String("Admin");
    _factures = lignes;
    _totalRestant = restant > sommeReste ? restant : sommeReste;
    afficher();
    _pages->setCurrentIndex(2);
    placerBoutons();
    if (_encaisserAuDemarrage && !_encaissementLance && !_factures.isEmpty()) {
        _encaissementLance = true;
        QTimer::singleShot(0, this, [this] {
            if (ecranToujoursAffiche(this)) _encaisser();
        });
    }
    emit charge();
}

void CreditFacturesScreen::afficher()
{
    _compte->setText(QString::number(_factures.size()) + QStringLiteral(" facture(s) non soldée(s)"));
    while (QLayoutItem* it = _cartes->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    for (const TotauxDevise& t : _totaux) {
        const bool du = t.sommes[2] > 0;
        const QString couleur = du ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32");
        auto* carte = new QFrame;
        carte->setObjectName(QStringLiteral("carteDevise_") + t.devise);
        carte->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:8px;}").arg(carte->objectName(), couleur));
        carte->setMinimumWidth(250);
        auto* l = new QVBoxLayout(carte);
        auto* titre = new QLabel(QStringLiteral("Devise <b>") + t.devise.toHtmlEscaped() + QStringLiteral("</b>"), carte);
        l->addWidget(titre);
        const auto ligneMontant = [&](const QString& libelle, double v, const QString& nom) {
            auto* h = new QHBoxLayout;
            auto* g = new QLabel(libelle, carte);
            g->setStyleSheet(QStringLiteral("color:#757575;"));
            auto* d = new QLabel(montant(v) + QLatin1Char(' ') + t.devise, carte);
            d->setObjectName(nom);
            d->setAccessibleName(libelle);
            h->addWidget(g);
            h->addStretch(1);
            h->addWidget(d);
            l->addLayout(h);
        };
        ligneMontant(QStringLiteral("Total dû"), t.sommes[0], QStringLiteral("totalDu"));
        ligneMontant(QStringLiteral("Payé"), t.sommes[1], QStringLiteral("paye"));
        auto* trait = new QFrame(carte);
        trait->setFrameShape(QFrame::HLine);
        trait->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
        l->addWidget(trait);
        auto* h = new QHBoxLayout;
        auto* g = new QLabel(QStringLiteral("Reste à payer"), carte);
        g->setStyleSheet(QStringLiteral("font-weight:bold;"));
        auto* d = new QLabel(montant(t.sommes[2]) + QLatin1Char(' ') + t.devise, carte);
        d->setObjectName(QStringLiteral("resteAPayer"));
        d->setAccessibleName(QStringLiteral("Reste à payer"));
        d->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;color:%1;").arg(couleur));
        h->addWidget(g);
        h->addStretch(1);
        h->addWidget(d);
        l->addLayout(h);
        _cartes->addWidget(carte);
    }
    _cartes->addStretch(1);

    _liste->clear();
    for (const QVariantMap& r : _factures) {
        const bool legacy = r.value(QStringLiteral("legacy")).toBool();
        auto* item = new QListWidgetItem(_liste);
        item->setText(QStringLiteral("Facture ") + texteOuVide(r.value(QStringLiteral("facture"))) + QLatin1Char('\n') +
                      dateAffichee(texteOuVide(r.value(QStringLiteral("date")))) + QLatin1Char('\n') + QStringLiteral("Total ") +
                      montant(nombre(r.value(QStringLiteral("total")))) + QStringLiteral(" · Payé ") + montant(nombre(r.value(QStringLiteral("paye")))) +
                      QStringLiteral(" · Reste ") + montant(nombre(r.value(QStringLiteral("reste")))) + QLatin1Char(' ') +
                      texteOuVide(r.value(QStringLiteral("devise"))));
        poserIcone(item, QStringLiteral("receipt_long"));
        item->setData(roleLigne, r);
        item->setData(roleIconeFin, legacy ? QStringLiteral("history") : QStringLiteral("chevron_right"));
    }
    _listeOuVide->setCurrentIndex(_factures.isEmpty() ? 0 : 1);
}

void CreditFacturesScreen::ouvrirLigne(QListWidgetItem* item)
{
    if (!item) return;
    const QVariantMap r = item->data(roleLigne).toMap();
    if (r.value(QStringLiteral("legacy")).toBool()) {
        BarreMessage::afficher(this, QString::fromUtf8(messageDetteAnterieure), BarreMessage::neutre(), 4000);
        return;
    }
    Navigateur* n = navigateurDe(this);
    if (!n) return;
    // A row opens on a click and on its activation (Enter); where the style activates on one
    // click, or the click was the first of a double-click, both arrive for one gesture: the
    // detail already on top is that row's opening.
    if (_detail && n->courant() == _detail) return;
    auto* detail = new CreditFactureDetailScreen(texteOuVide(r.value(QStringLiteral("facture"))), _client, _estAdmin);
    _detail = detail;
    QPointer<CreditFacturesScreen> moi(this);
    apresFermeture(detail, this, [moi] {
        if (moi) moi->_load();
    });
    n->push(detail);
}

bool CreditFacturesScreen::eventFilter(QObject* o, QEvent* e)
{
    // The buttons float over the zone's bottom-right corner, wherever its size settles.
    if (o == _zone && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) placerBoutons();
    return QWidget::eventFilter(o, e);
}

void CreditFacturesScreen::placerBoutons()
{
    if (!_encaisserBouton || !_reessayer || !_imprimer) return;
    const bool contenu = _pages->currentIndex() == 2;
    _encaisserBouton->setVisible(contenu && !_factures.isEmpty() && !_nonConfirme);
    _reessayer->setVisible(contenu && _nonConfirme.has_value());
    _imprimer->setVisible(contenu && _dernierRecu.has_value());
    int y = _zone->height() - 18;
    for (QPushButton* b : {_encaisserBouton, _reessayer, _imprimer}) {
        if (!b->isVisible()) continue;
        b->ensurePolished();
        b->resize(b->sizeHint().width() + 24, std::max(44, b->sizeHint().height()));
        y -= b->height();
        b->move(_zone->width() - b->width() - 18, y);
        b->raise();
        y -= 10;
    }
}

QCoro::Task<> CreditFacturesScreen::_encaisser()
{
    // One collection at a time: a second press while one runs does nothing.
    if (_factures.isEmpty() || _encaissementEnCours || _nonConfirme) co_return;
    QPointer<CreditFacturesScreen> moi(this);
    _encaissementEnCours = true;
    ContexteEncaissement c;
    c.factures = _factures;
    c.totalRestant = _totalRestant;
    c.deviseTotal = _dev();
    c.pivot = _pivot;
    const std::optional<ChoixEncaissement> choix = co_await demanderEncaissement(this, c);
    if (!moi) co_return;
    if (!choix || !(choix->montant > 0)) {
        _encaissementEnCours = false;
        co_return;
    }
    CreditService credit;
    PaiementCredit p;
    p.mode = choix->mode;
    p.devise = _pivot;
    p.facture = choix->facture;
    p.montant = credit.convertirVersPivot(choix->devise, choix->montant);
    // The key is made once, here: sending the same payment again reuses it.
    p.cle = CreditService::nouvelleClePaiement();

    if (estModeMobile(p.mode)) {
        Navigateur* n = navigateurDe(this);
        if (!n || !ecranToujoursAffiche(this)) {
            _encaissementEnCours = false;
            co_return;
        }
        ParametresPaiementMobile m;
        m.mode = p.mode;
        m.client = _client;
        m.telephone = _telephone;
        m.montant = choix->montant;
        m.libelle = QStringLiteral("Paiement dette");
        m.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
        m.remise = QStringLiteral("0");
        m.devise = choix->devise;
        m.remplacerParImpression = false;
        m.sortieParking = false;
        m.appelant = QStringLiteral("credit");
        // What is applied is what the customer's account paid: the amount and currency the
        // gateway confirmed, converted to the pivot, under the key made above.
        m.finalisationConfirmee = [moi, p](double montant, QString devise) -> QCoro::Task<> {
            return [](QPointer<CreditFacturesScreen> moi, PaiementCredit p, double montant, QString devise) -> QCoro::Task<> {
                if (!moi) throw std::runtime_error("l'écran des créances est fermé");
                CreditService credit;
                p.montant = credit.convertirVersPivot(devise, montant);
                co_await moi->_appliquerPaiement(p);
                // Kept unconfirmed under its key: the payment screen offers to record it again.
                if (!moi) throw std::runtime_error("l'écran des créances est fermé");
                if (moi->_nonConfirme && moi->_nonConfirme->cle == p.cle) throw std::runtime_error("paiement de la dette non confirmé par le serveur");
            }(moi, p, montant, devise);
        };
        auto* ecran = new PaiementMobileScreen(std::move(m));
        // The collection stays open until the mobile-money screen is gone, paid or not.
        apresFermeture(ecran, this, [moi] {
            if (moi) {
                moi->_encaissementEnCours = false;
                moi->placerBoutons();
            }
        });
        n->push(ecran);
        co_return;
    }
    co_await _appliquerPaiement(p);
    if (moi) _encaissementEnCours = false;
}

QCoro::Task<> CreditFacturesScreen::_appliquerPaiement(PaiementCredit p)
{
    QPointer<CreditFacturesScreen> moi(this);
    const bool dejaEnCours = _encaissementEnCours;
    _encaissementEnCours = true;
    QVariantMap reponse;
    QString erreur;
    try {
        CreditService credit;
        reponse = co_await credit.payer(_client, p.devise, p.facture, p.mode, p.montant, p.cle);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    const QString statut = texteOuVide(reponse.value(QStringLiteral("status")));
    if (erreur.isEmpty() && statut != QLatin1String("success") && statut != QLatin1String("error"))
        erreur = QStringLiteral("réponse du serveur sans confirmation");

    if (!erreur.isEmpty()) {
        // The payment may or may not have been recorded: it is kept, with its key, so that sending
        // it again cannot record it twice.
        journal(QStringLiteral("⚠️ [Encaissement] ") + _client + QStringLiteral(" : ") + erreur);
        _nonConfirme = p;
        co_await _load();
        if (!moi) co_return;
        placerBoutons();
        const int r = co_await dialogueBoutons(this, QStringLiteral("dialoguePaiementNonConfirme"), QStringLiteral("Paiement non confirmé"),
                                               QStringLiteral("Paiement non confirmé : ") + erreur,
                                               fermerEt(QStringLiteral("Réessayer"), QStringLiteral("reessayer")),
                                               QStringLiteral("refresh"));
        if (!moi) co_return;
        _encaissementEnCours = dejaEnCours;
        emit paiementTraite();
        if (r == 1) co_await _appliquerPaiement(p);
        co_return;
    }
    _nonConfirme.reset();
    if (statut == QLatin1String("error")) {
        const QString message = texteOuVide(reponse.value(QStringLiteral("message")));
        co_await _load();
        if (!moi) co_return;
        _encaissementEnCours = dejaEnCours;
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + message, BarreMessage::rouge(), 5000);
        emit paiementTraite();
        co_return;
    }
    const double applique = nombre(reponse.value(QStringLiteral("alloue")));
    const double nonApplique = nombre(reponse.value(QStringLiteral("reste_non_alloue")));
    co_await _load();
    if (!moi) co_return;
    _encaissementEnCours = dejaEnCours;
    emit paiementTraite();
    if (!ecranToujoursAffiche(this)) co_return;
    QString message = QStringLiteral("Affecté : ") + montant(applique) + QLatin1Char(' ') + p.devise;
    if (nonApplique > 0.009) message += QStringLiteral("\nNon affecté (dette soldée) : ") + montant(nonApplique);
    const int r = co_await dialogueBoutons(this, QStringLiteral("dialoguePaiementEnregistre"), QStringLiteral("Paiement enregistré"), message,
                                           fermerEt(QStringLiteral("Reçu"), QStringLiteral("recu")),
                                           QStringLiteral("receipt"));
    if (!moi) co_return;
    if (r == 1) co_await _recuPaiement(p.mode, p.devise, applique);
}

QCoro::Task<> CreditFacturesScreen::_recuPaiement(QString mode, QString devise, double montantApplique)
{
    auto& pr = prefs();
    DonneesRecuDette d;
    d.entreprise = pr.texte(QStringLiteral("entreprise"));
    d.succursale = pr.texte(QStringLiteral("nomsuccursale"));
    d.agent = pr.texte(QStringLiteral("nom"));
    d.client = _client;
    d.date = Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    d.mode = mode;
    d.devise = devise;
    d.montant = montantApplique;
    d.factures = _factures;
    _showPdfOptionsBytes(construireRecuDette(d));
    co_return;
}

void CreditFacturesScreen::_showPdfOptionsBytes(QByteArray pdf)
{
    _dernierRecu = pdf;
    placerBoutons();
    const QString chemin = Dossiers::temporaire() + QStringLiteral("/recu_dette_") +
                           QString::number(Horloge::maintenant().toMSecsSinceEpoch()) + QStringLiteral(".pdf");
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        journal(QStringLiteral("⚠️ [Reçu dette] écriture impossible : ") + chemin);
        return;
    }
    f.close();
    _fichierRecu = chemin;
    if (ecranToujoursAffiche(this)) ouvrirOptionsRecu(pdf, chemin);
}

QCoro::Task<> CreditFacturesScreen::ouvrirOptionsRecu(QByteArray pdf, QString chemin)
{
    QPointer<CreditFacturesScreen> moi(this);
    const ChoixRecu choix = co_await demanderActionRecu(this);
    if (!moi) co_return;
    co_await executerActionRecu(this, choix, chemin, pdf);
}
}
