#include "salle_sport/presences_gym_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "historique/scanner_screen.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "salle_sport/presences_salle.h"
#include "salle_sport/rapports_abonnes_salle.h"
#include "salle_sport/ui_salle.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champ(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

}

SalleQrDialog::SalleQrDialog(salle::ContexteSalle c, QString modele, QByteArray cle, std::function<void(QString)> surAffiche, QWidget* parent)
    : QDialog(parent), _c(std::move(c)), _modele(std::move(modele)), _cle(std::move(cle))
{
    setObjectName(QStringLiteral("dialogueQrSalle"));
    setWindowTitle(QStringLiteral("QR de la salle"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("QR de la salle"), this);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    titre->setAlignment(Qt::AlignHCenter);
    v->addWidget(titre);
    _qr = new QLabel(this);
    _qr->setObjectName(QStringLiteral("imageQr"));
    _qr->setAccessibleName(QStringLiteral("QR de la salle"));
    _qr->setStyleSheet(QStringLiteral("background:white;padding:8px;"));
    v->addWidget(_qr, 0, Qt::AlignHCenter);
    _texte = new QLabel(this);
    _texte->setObjectName(QStringLiteral("texteQr"));
    _texte->setAlignment(Qt::AlignHCenter);
    v->addWidget(_texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    fermer->setObjectName(QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(fermer);
    if (_modele != QLatin1String("C")) {
        auto* pdf = new QPushButton(QStringLiteral("PDF / Partager"), this);
        pdf->setObjectName(QStringLiteral("PDF / Partager"));
        poserIcone(pdf, QStringLiteral("picture_as_pdf"));
        connect(pdf, &QPushButton::clicked, this, [this, surAffiche] {
            const QString adresse = _buildUrl();
            accept();
            if (surAffiche) surAffiche(adresse);
        });
        h->addWidget(pdf);
    } else {
        // The timer is the dialog's child: closing the dialog stops it.
        _minuterie = new QTimer(this);
        _minuterie->setInterval(1000);
        connect(_minuterie, &QTimer::timeout, this, &SalleQrDialog::battement);
        _minuterie->start();
    }
    v->addLayout(h);
    redessiner();
}

QString SalleQrDialog::_buildUrl() const { return salle::adresseSalle(_c, _modele, _cle); }

QString SalleQrDialog::texte() const { return _texte->text(); }

void SalleQrDialog::battement()
{
    _reste = _reste <= 1 ? 30 : _reste - 1;
    redessiner();
}

void SalleQrDialog::redessiner()
{
    const QString adresse = _buildUrl();
    _qr->setPixmap(QPixmap::fromImage(salle::imageQr(adresse, 230)));
    _qr->setProperty("adresse", adresse);
    if (_modele == QLatin1String("C"))
        _texte->setText(QStringLiteral("QR tournant — renouvelé dans ") + QString::number(_reste) + QStringLiteral(" s.\nL'abonné scanne avec son smartphone."));
    else
        _texte->setText(QStringLiteral("L'abonné scanne ce QR avec son smartphone\npour enregistrer sa présence."));
}

PresencesGymScreen::PresencesGymScreen(QWidget* parent) : EcranModule(QStringLiteral("PresencesGymScreen"), QStringLiteral("Présences"), parent)
{
    _c = salle::ContexteSalle::lire();
    const QString m = prefs().texte(QStringLiteral("gym_checkin_model"));
    if (!m.isEmpty()) _modele = m;
    _jour = Horloge::maintenant().date();

    const auto outil = [this](const QString& nom, const QString& ic) {
        auto* b = new QToolButton(this);
        b->setObjectName(nom);
        b->setAccessibleName(nom);
        b->setToolTip(nom);
        b->setAutoRaise(true);
        poserIcone(b, ic, Qt::white);
        ajouterAction(b);
        return b;
    };
    connect(outil(QStringLiteral("Pointage manuel"), QStringLiteral("how_to_reg")), &QToolButton::clicked, this, &PresencesGymScreen::_manualCheckin);
    connect(outil(QStringLiteral("QR de la salle"), QStringLiteral("qr_code_2")), &QToolButton::clicked, this, &PresencesGymScreen::_showSalleQr);
    ajouterAction(new Logo(32, this));

    _banniere = new QLabel(this);
    _banniere->setObjectName(QStringLiteral("banniereModele"));
    _banniere->setWordWrap(true);
    _banniere->setStyleSheet(QStringLiteral("background:#EFF6FF;color:#1E3A8A;padding:8px;border-radius:6px;"));
    if (_modele == QLatin1String("A")) _banniere->setText(QStringLiteral("Modèle A : scannez le QR du membre à l'accueil."));
    else if (_modele == QLatin1String("C")) _banniere->setText(QStringLiteral("Modèle C : affichez le QR tournant ; l'abonné scanne avec son smartphone."));
    else _banniere->setText(QStringLiteral("Modèle B : affichez le QR de la salle ; l'abonné scanne avec son smartphone."));
    corps()->addWidget(_banniere);

    auto* barreJour = new QHBoxLayout;
    _boutonJour = new QPushButton(this);
    _boutonJour->setObjectName(QStringLiteral("jourChoisi"));
    _boutonJour->setFlat(true);
    poserIcone(_boutonJour, QStringLiteral("calendar_today"));
    connect(_boutonJour, &QPushButton::clicked, this, &PresencesGymScreen::_pickDate);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("comptePresences"));
    auto* actualiser = new QToolButton(this);
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, &PresencesGymScreen::_loadPresences);
    barreJour->addWidget(_boutonJour);
    barreJour->addStretch();
    barreJour->addWidget(_compte);
    barreJour->addWidget(actualiser);
    corps()->addLayout(barreJour);
    _cadre = salle::cadreListe(this, corps(), 820, QStringLiteral("videPresences"), QStringLiteral("listePresences"));
    _principal = new QPushButton(this);
    _principal->setObjectName(QStringLiteral("boutonPrincipal"));
    if (_modele == QLatin1String("A")) {
        _principal->setText(QStringLiteral("Scanner un membre"));
        poserIcone(_principal, QStringLiteral("qr_code_scanner"));
        connect(_principal, &QPushButton::clicked, this, &PresencesGymScreen::_scanMember);
    } else {
        _principal->setText(QStringLiteral("QR de la salle"));
        poserIcone(_principal, QStringLiteral("qr_code_2"));
        connect(_principal, &QPushButton::clicked, this, &PresencesGymScreen::_showSalleQr);
    }
    _principal->setAccessibleName(_principal->text());
    corps()->addWidget(_principal, 0, Qt::AlignRight);
    // The body's first item is the module's stretch: the list takes the room instead.
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    afficher();
    _loadPresences();
    _loadAbonnes();
}

void PresencesGymScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

void PresencesGymScreen::afficher()
{
    _boutonJour->setText(_jour.toString(QStringLiteral("yyyy-MM-dd")));
    _boutonJour->setAccessibleName(QStringLiteral("Jour ") + _boutonJour->text());
    _compte->setText(QString::number(_presences.size()) + QStringLiteral(" présence(s)"));
    if (!_cadre.montrer(_chargement, _presences.isEmpty(), QStringLiteral("Aucune présence ce jour."))) return;
    const QVariantList lignes = _presences;
    const auto nom = [](const QVariantMap& p) {
        const QString n = champ(p, "nom_abonne");
        return n.isEmpty() ? QStringLiteral("Abonné") : n;
    };
    _cadre.liste->remplir(
        int(lignes.size()),
        [lignes, nom](int i, QWidget* parent) -> QWidget* {
            const QVariantMap p = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("cartePresence"));
            carte->setAccessibleName(nom(p));
            auto* h = new QHBoxLayout(carte);
            auto* signe = new QLabel(htmlIcone(QStringLiteral("check_circle"), 20), carte);
            h->addWidget(signe);
            auto* v = new QVBoxLayout;
            auto* t = new QLabel(nom(p), carte);
            QFont f = t->font();
            f.setBold(true);
            t->setFont(f);
            v->addWidget(t);
            v->addWidget(new QLabel(salle::libelleSource(champ(p, "source")), carte));
            h->addLayout(v, 1);
            h->addWidget(new QLabel(champ(p, "heure"), carte));
            return carte;
        },
        {QStringLiteral("Abonné"), QStringLiteral("Heure"), QStringLiteral("Jour"), QStringLiteral("Source")},
        [lignes, nom](int i, QWidget* parent) {
            const QVariantMap p = lignes.at(i).toMap();
            return QList<QWidget*>{new QLabel(nom(p), parent), new QLabel(champ(p, "heure"), parent), new QLabel(champ(p, "jour_semaine"), parent),
                                   new QLabel(salle::libelleSource(champ(p, "source")), parent)};
        });
}

QCoro::Task<> PresencesGymScreen::_loadPresences()
{
    QPointer<PresencesGymScreen> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    _chargement = true;
    afficher();
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await salle::chargerPresences(_c, _jour);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (erreur.isEmpty()) _presences = lignes;
    else dire(QStringLiteral("Erreur : ") + erreur, BarreMessage::rouge());
    afficher();
}

QCoro::Task<> PresencesGymScreen::_loadAbonnes()
{
    QPointer<PresencesGymScreen> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    try {
        const QVariantList l = co_await salle::chargerAbonnes(_c);
        if (moi) _abonnes = l;
    } catch (const std::exception&) {
        // The previous list stays; the scanner and the manual list work on it.
    }
}

QCoro::Task<> PresencesGymScreen::_addPresence(QVariantMap abonne, QString source)
{
    QPointer<PresencesGymScreen> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    const QString nom = champ(abonne, "nom");
    QString erreur;
    bool nouveau = false;
    try {
        nouveau = co_await salle::ajouterPresence(_c, abonne, source);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(QStringLiteral("Erreur : ") + erreur, BarreMessage::rouge());
        co_return;
    }
    if (!nouveau) {
        dire(nom + QStringLiteral(" a déjà pointé aujourd'hui."), BarreMessage::orange());
        co_return;
    }
    dire(QStringLiteral("Présence enregistrée : ") + nom + QStringLiteral(" ✔"), BarreMessage::vert());
    if (_jour == Horloge::maintenant().date()) co_await _loadPresences();
}

QCoro::Task<> PresencesGymScreen::_scanMember()
{
    QPointer<PresencesGymScreen> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    const std::optional<QString> texte = co_await ScannerScreen::scanner(this);
    if (!moi || !texte || texte->isEmpty()) co_return;
    // A member's token first, then a member's key: a token never hides behind another's key.
    std::optional<QVariantMap> trouve;
    for (const char* cle : {"qr_token", "iu"}) {
        for (const QVariant& v : std::as_const(_abonnes))
            if (champ(v.toMap(), cle) == *texte) {
                trouve = v.toMap();
                break;
            }
        if (trouve) break;
    }
    if (!trouve) {
        dire(QStringLiteral("Aucun abonné ne correspond à ce QR."), BarreMessage::orange());
        co_return;
    }
    const QString source = QStringLiteral("qr_abonne");
    co_await _addPresence(*trouve, source);
}

QCoro::Task<> PresencesGymScreen::_pickDate()
{
    QPointer<PresencesGymScreen> moi(this);
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const QString aide;
    const QDate premier(2020, 1, 1), dernier(2100, 1, 1), jour = _jour;
    const std::optional<QDate> d = co_await choisirDate(this, aide, jour, premier, dernier);
    if (!moi || !d) co_return;
    _jour = *d;
    co_await _loadPresences();
}

QVariantList PresencesGymScreen::filtrer(const QVariantList& abonnes, const QString& requete)
{
    const QString q = requete.trimmed().toLower();
    if (q.isEmpty()) return abonnes;
    QVariantList l;
    for (const QVariant& v : abonnes) {
        const QVariantMap m = v.toMap();
        if (champ(m, "nom").toLower().contains(q) || champ(m, "telephone").toLower().contains(q)) l << v;
    }
    return l;
}

FeuilleBas* PresencesGymScreen::_manualCheckin()
{
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("feuillePointage"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* t = new QLabel(QStringLiteral("Pointer un abonné"), f->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    v->addWidget(t);
    auto* recherche = new QLineEdit(f->panneau());
    recherche->setObjectName(QStringLiteral("recherchePointage"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    v->addWidget(recherche);
    auto* liste = new QListWidget(f->panneau());
    liste->setObjectName(QStringLiteral("listePointage"));
    liste->setAccessibleName(QStringLiteral("Pointer un abonné"));
    v->addWidget(liste, 1);
    auto* vide = new QLabel(QStringLiteral("Aucun abonné."), f->panneau());
    vide->setObjectName(QStringLiteral("aucunAbonne"));
    v->addWidget(vide);
    const QVariantList membres = _abonnes;
    const auto remplir = [liste, vide, membres](const QString& q) {
        liste->clear();
        const QVariantList l = filtrer(membres, q);
        for (const QVariant& m : l) {
            const QVariantMap a = m.toMap();
            const QString nom = champ(a, "nom");
            const QString initiale = nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper();
            auto* it = new QListWidgetItem(QStringLiteral("(%1)  %2 — %3").arg(initiale, nom, champ(a, "telephone")), liste);
            it->setData(Qt::UserRole, a);
            it->setData(Qt::AccessibleTextRole, nom);
        }
        vide->setVisible(l.isEmpty());
        liste->setVisible(!l.isEmpty());
    };
    remplir({});
    connect(recherche, &QLineEdit::textChanged, liste, remplir);
    QPointer<PresencesGymScreen> moi(this);
    connect(liste, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* it) {
        const QVariantMap a = it->data(Qt::UserRole).toMap();
        f->fermer();
        if (moi) moi->_addPresence(a, QStringLiteral("manuel"));
    });
    f->ouvrir();
    return f;
}

QCoro::Task<> PresencesGymScreen::_showSalleQr()
{
    QPointer<PresencesGymScreen> moi(this);
    const salle::ContexteSalle c = _c;
    const std::optional<QByteArray> cle = co_await salle::pointage::cle(c);
    if (!moi) co_return;
    if (!cle) {
        dire(QStringLiteral("Clé de pointage indisponible : vérifiez la connexion."), BarreMessage::rouge());
        co_return;
    }
    if (_dialogueQr) co_return;
    auto* d = new SalleQrDialog(c, _modele, *cle, [moi](QString adresse) {
        if (moi) moi->_shareSalleQrPdf(adresse);
    }, this);
    _dialogueQr = d;
    d->setModal(true);
    d->open();
}

QCoro::Task<> PresencesGymScreen::_shareSalleQrPdf(QString adresse)
{
    salle::EnteteSalle e = salle::EnteteSalle::lire();
    e.succursale.clear();
    const QByteArray pdf = salle::afficheQr(e, QStringLiteral("POINTAGE DE PRÉSENCE"), QStringLiteral("Scannez pour pointer votre présence"), adresse,
                                            QStringLiteral("Ouvrez l'appareil photo de votre smartphone, scannez ce QR, puis saisissez votre numéro "
                                                           "de téléphone pour enregistrer votre présence du jour."));
    const QString prefixe = QStringLiteral("qr_salle");
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
