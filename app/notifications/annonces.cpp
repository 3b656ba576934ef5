/*
 * Fetches a JSON array of announcements and shows each complete one as a card in a scrolling
 * column, with a status label standing in for the list until cards exist. AnnoncesScreen starts
 * the load at the end of its constructor; charger() turns every failure into text for that label
 * or builds the cards. Each AdCard then runs its own picture requests, so a slow or broken picture
 * holds back neither the list nor its neighbours. The coroutines hold a QPointer to their widget
 * and test it after each wait, because the user may close the screen meanwhile.
 */
#include "notifications/annonces.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "notifications/contact_page.h"
#include "services/api_http.h"
#include "services/transport_api.h"
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>

namespace zolt {

namespace {
// A missing key and a JSON null both come back as an empty string, so callers need a single
// isEmpty() test.
QString champ(const QVariantMap& a, const char* cle) { return a.value(QString::fromLatin1(cle)).toString(); }

// The grey block that stands in for a picture that cannot be had.
QPixmap blocGris(int largeur)
{
    // The height equals the minimum height of the photo label, so the block fills that minimum
    // exactly.
    QPixmap p(largeur, 200);
    p.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter pt(&p);
    QFont f;
    f.setPixelSize(40);
    f.setBold(true);
    pt.setFont(f);
    pt.setPen(QColor(0x9E, 0x9E, 0x9E));
    pt.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("ZOLT"));
    return p;
}
}

AdCard::AdCard(QVariantMap annonce, QWidget* parent) : QFrame(parent), _annonce(std::move(annonce))
{
    setObjectName(QStringLiteral("AdCard"));
    setStyleSheet(QStringLiteral("#AdCard{border:1px solid #E0E0E0;border-radius:10px;background:palette(base);}"));
    auto* l = new QVBoxLayout(this);
    auto* nom = new QLabel(champ(_annonce, "entreprise"), this);
    nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(nom);
    auto* sponsor = new QLabel(QStringLiteral("Sponsored"), this);
    sponsor->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    l->addWidget(sponsor);
    _photo = new QLabel(this);
    _photo->setObjectName(QStringLiteral("photoAnnonce"));
    _photo->setAlignment(Qt::AlignCenter);
    _photo->setMinimumHeight(200);
    l->addWidget(_photo);
    auto* titre = new QLabel(champ(_annonce, "titre"), this);
    titre->setObjectName(QStringLiteral("titreAnnonce"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    titre->setWordWrap(true);
    l->addWidget(titre);
    _description = new QLabel(this);
    _description->setObjectName(QStringLiteral("descriptionAnnonce"));
    _description->setWordWrap(true);
    l->addWidget(_description);
    auto* bas = new QHBoxLayout;
    _lire = new QPushButton(this);
    _lire->setObjectName(QStringLiteral("lireLaSuite"));
    _lire->setFlat(true);
    _lire->setStyleSheet(QStringLiteral("color:#1565C0;text-align:left;"));
    connect(_lire, &QPushButton::clicked, this, [this] {
        _deplie = !_deplie;
        afficher();
    });
    bas->addWidget(_lire);
    bas->addStretch();
    auto* action = new QPushButton(_getButtonText(champ(_annonce, "objectif")), this);
    action->setObjectName(QStringLiteral("actionAnnonce"));
    connect(action, &QPushButton::clicked, this, [this] {
        const QString adresse = champ(_annonce, "action");
        if (!adresse.isEmpty()) _launchUrl(adresse);
    });
    bas->addWidget(action);
    l->addLayout(bas);
    // Drawn before the request starts, so the card already has its texts and grey block while the
    // answer is awaited.
    afficher();
    _checkImageExists();
}

// Cuts only beyond 50 characters: 50 stay untouched, 51 become the first 50 plus three dots.
QString AdCard::_apercu(const QString& d) { return d.size() <= 50 ? d : d.left(50) + QStringLiteral("..."); }

QString AdCard::_getButtonText(const QString& objectif)
{
    const QString o = objectif.toLower();
    if (o == QLatin1String("whatsapp")) return QStringLiteral("Envoyer un message WhatsApp");
    if (o == QLatin1String("email")) return QStringLiteral("Envoyer un email");
    if (o == QLatin1String("appel")) return QStringLiteral("Appeler");
    if (o == QLatin1String("site")) return QStringLiteral("Visiter le site");
    // Reached by any other objective, so an unknown one still gets a usable label.
    return QStringLiteral("Visiter");
}

// Derives the texts and the placeholder from _deplie and _image, so it can be called again after
// either changes. The photo label is left alone while _image is true, otherwise unfolding the text
// would wipe a loaded picture.
void AdCard::afficher()
{
    const QString d = champ(_annonce, "description");
    _description->setText(_deplie ? d : _apercu(d));
    _lire->setText(_deplie ? QStringLiteral("Afficher moins") : QStringLiteral("Lire la suite"));
    // The width has a floor of 300: a card 640 wide gives 616, one 200 wide gives 300 rather than
    // 176.
    if (!_image) _photo->setPixmap(blocGris(qMax(300, width() - 24)));
}

// Asks for the headers alone with a HEAD request, and downloads the picture only if the answer is
// 200.
QCoro::Task<> AdCard::_checkImageExists()
{
    QPointer<AdCard> moi(this);
    const QUrl url = ApiHttp::adresse(champ(_annonce, "link"));
    QNetworkRequest req(url);
    req.setTransferTimeout(15000);
    QNetworkReply* r = ApiHttp::instance().reseau().head(req);
    co_await qCoro(r).waitForFinished();
    const int statut = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // True only when no HTTP status came back, as after a timeout. A 404 also sets an error but
    // leaves this false; the 200 test below rejects it.
    const bool erreur = r->error() != QNetworkReply::NoError && statut == 0;
    // Scheduled before the pointer test, so the reply is released even if the card is gone.
    r->deleteLater();
    if (!moi) co_return;
    _image = !erreur && statut == 200;
    _verifie = true;
    afficher();
    if (_image) co_await chargerImage();
}

QCoro::Task<> AdCard::chargerImage()
{
    QPointer<AdCard> moi(this);
    const ReponseApi r = co_await ApiHttp::getUnique(champ(_annonce, "link"), std::chrono::seconds(15));
    if (!moi) co_return;
    QImage img;
    // The order matters: decoding is tried only on a 200 answer, and it fills img as a side
    // effect, so the else branch has a decoded picture.
    if (!r.ok || r.statutHttp != 200 || !img.loadFromData(r.corps)) {
        _image = false;
    } else {
        // Height follows the proportions: 1200 by 600 in a card 640 wide becomes 616 by 308.
        _photo->setPixmap(QPixmap::fromImage(img.scaledToWidth(qMax(300, width() - 24), Qt::SmoothTransformation)));
        _chargee = true;
    }
    // After a failure this puts the grey block back; after a success it leaves the new picture in
    // place.
    afficher();
}

void AdCard::_launchUrl(const QString& adresse)
{
    const QUrl url(adresse);
    // The second call runs only if the first accepts the address; a refusal by either leads to the
    // message.
    if (peutOuvrirAdresse(url) && ouvrirAdresse(url)) return;
    BarreMessage::afficher(this, QStringLiteral("Impossible d'ouvrir le lien ") + adresse, BarreMessage::rouge());
}

// ---------------------------------------------------------------------------------------------

AnnoncesScreen::AnnoncesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnnoncesScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Annonces"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bandeauEcran(this, QStringLiteral("Annonces"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    }).barre);
    _etat = new QLabel(QStringLiteral("Chargement..."), this);
    _etat->setObjectName(QStringLiteral("etatAnnonces"));
    _etat->setAlignment(Qt::AlignCenter);
    _etat->setWordWrap(true);
    l->addWidget(_etat, 1);
    auto* defil = new QScrollArea(this);
    defil->setObjectName(QStringLiteral("defilAnnonces"));
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QHBoxLayout(page);
    auto* colonne = new QWidget(page);
    colonne->setMaximumWidth(760);
    _liste = new QVBoxLayout(colonne);
    // This stretch must stay the last item, as it keeps the cards at the top and charger() inserts
    // in front of it.
    _liste->addStretch();
    lp->addWidget(colonne);
    defil->setWidget(page);
    defil->hide();
    l->addWidget(defil, 1);
    charger();
}

QCoro::Task<QVariantList> AnnoncesScreen::fetchAds()
{
    const ReponseApi r = co_await ApiHttp::getUnique(QStringLiteral("/qirma/mob/publicite.php"), std::chrono::seconds(15));
    // The fallback text keeps the message from being empty, which charger() would take for
    // success.
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("Échec du chargement des publicités"));
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
    // The root must be an array: an object is refused, while an empty array passes and ends as
    // "Aucune publicité trouvée."
    if (e.error != QJsonParseError::NoError || !d.isArray()) throw ErreurTransport(QStringLiteral("Réponse illisible"));
    co_return d.array().toVariantList();
}

QCoro::Task<> AnnoncesScreen::charger()
{
    QPointer<AnnoncesScreen> moi(this);
    QString erreur;
    QVariantList annonces;
    try {
        annonces = co_await fetchAds();
    } catch (const ErreurTransport& e) {
        erreur = e.message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (!erreur.isEmpty()) {
        _etat->setText(QStringLiteral("Erreur: ") + erreur);
        co_return;
    }
    // An announcement without its required texts cannot be drawn: it is left out.
    QVariantList completes;
    for (const QVariant& v : annonces) {
        const QVariantMap a = v.toMap();
        bool complete = true;
        // One empty field drops the announcement. Description and action are not required: without
        // an action, the card's button does nothing when clicked.
        for (const char* c : {"entreprise", "link", "titre", "objectif"}) complete = complete && !champ(a, c).isEmpty();
        if (complete) completes << a;
    }
    if (completes.isEmpty()) {
        _etat->setText(QStringLiteral("Aucune publicité trouvée."));
        co_return;
    }
    _etat->hide();
    // The lookup relies on the object name set in the constructor; change both together, since a
    // failed lookup would return null here.
    findChild<QScrollArea*>(QStringLiteral("defilAnnonces"))->show();
    // Inserting before the stretch keeps the server's order: with no card the count is 1 and the
    // index 0, then 2 and 1. The layout gives each card its parent, which then owns it.
    for (const QVariant& v : completes) _liste->insertWidget(_liste->count() - 1, new AdCard(v.toMap()));
}

// isVisible() also needs every ancestor shown, so the result is empty before the screen itself is
// displayed.
QString AnnoncesScreen::etat() const { return _etat->isVisible() ? _etat->text() : QString(); }

// Searches the whole widget tree, because the cards belong to the inner column and not directly to
// the screen.
QList<AdCard*> AnnoncesScreen::cartes() const { return findChildren<AdCard*>(); }
}
