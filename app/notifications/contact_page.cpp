/*
 * Builds the support page and hands its three actions to the operating system through the links
 * channel. The constructor fills the details with the installation's values, lays out the cards
 * with their buttons disabled, then starts the request. fetchContactDetails() overwrites the
 * fields the server sent, ends the loading state and calls afficher(), through which the fields
 * reach the widgets. Cards, value labels and buttons sit in three parallel lists in the order of
 * cartesContact, and both the display and the click connections depend on that order.
 */
#include "notifications/contact_page.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/canaux.h"
#include "services/api_http.h"
#include "services/reglages_installation.h"
#include <QCborMap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace zolt {

// True needs both a channel call that succeeded and a true value in its answer, so a failed call
// counts as "cannot open". The address travels fully percent-encoded.
bool peutOuvrirAdresse(const QUrl& url)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::liens), QStringLiteral("peutOuvrir"),
                                                      QCborMap{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    return r.ok && r.valeur.toBool();
}

// The result is the success of the channel call itself; no value is read from the answer.
bool ouvrirAdresse(const QUrl& url)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::liens), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    return r.ok;
}

namespace {
// Titles and button texts hold UTF-8 and must be read with fromUtf8(). The colour is written
// 0xRRGGBB without alpha, which suits QColor::fromRgb(): it ignores alpha and gives an opaque
// colour.
struct DefCarteContact {
    const char* titre;
    const char* icone;
    QRgb couleur;
    const char* bouton;
};
// The index ties each entry to its value in afficher() and to its connection in the constructor. A
// fourth entry would also need a value there, or valeurs.at(3) would be out of range, and a
// stretch for its column in placerCartes().
const DefCarteContact cartesContact[] = {{"Appel téléphonique", "phone", 0x0D47A1, "Appeler"},
                                         {"WhatsApp", "chat", 0x25D366, "Ouvrir WhatsApp"},
                                         {"Email", "email", 0xC62828, "Envoyer un email"}};
}

ContactPage::ContactPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ContactPage"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Contactez-nous"));
    // The plus sign is added to the installation's number only; a number sent by the server is
    // stored as it comes.
    _telephone = QStringLiteral("+") + ReglagesInstallation::numeroSupport();
    _whatsapp = _telephone;
    _email = ReglagesInstallation::emailContact();
    _entreprise = QStringLiteral("Groupe Quelmar");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bandeauEcran(this, QStringLiteral("Contactez-nous"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    }).barre);

    auto* defil = new QScrollArea(this);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QHBoxLayout(page);
    _colonne = new QWidget(page);
    _colonne->setMaximumWidth(1100);
    lp->addWidget(_colonne);
    auto* lc = new QVBoxLayout(_colonne);
    _nom = new QLabel(_colonne);
    _nom->setObjectName(QStringLiteral("entrepriseContact"));
    _nom->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
    _nom->setAlignment(Qt::AlignCenter);
    lc->addWidget(_nom);
    _blocAdresse = new QWidget(_colonne);
    auto* la = new QHBoxLayout(_blocAdresse);
    la->addStretch();
    auto* ic = new QLabel(_blocAdresse);
    poserIcone(ic, QStringLiteral("location_on"), 20, QColor(0x0D, 0x47, 0xA1));
    la->addWidget(ic);
    _ligneAdresse = new QLabel(_blocAdresse);
    _ligneAdresse->setObjectName(QStringLiteral("adresseContact"));
    _ligneAdresse->setWordWrap(true);
    la->addWidget(_ligneAdresse);
    la->addStretch();
    lc->addWidget(_blocAdresse);
    auto* grille = new QWidget(_colonne);
    _grille = new QGridLayout(grille);
    _grille->setSpacing(16);
    for (const auto& d : cartesContact) {
        auto* carte = new QFrame(grille);
        const QColor couleur = QColor::fromRgb(d.couleur);
        // The list's size before the append serves as the index: carteContact0, then 1 and 2. The
        // style below selects this name so that the border stays on the frame and is not inherited
        // by the labels inside it.
        const QString id = QStringLiteral("carteContact%1").arg(_cartes.size());
        carte->setObjectName(id);
        carte->setStyleSheet(QStringLiteral("#%1{border:1px solid %2;border-radius:12px;}").arg(id, couleur.name()));
        auto* lcarte = new QVBoxLayout(carte);
        auto* icone = new QLabel(carte);
        poserIcone(icone, QString::fromLatin1(d.icone), 40, couleur);
        icone->setAlignment(Qt::AlignCenter);
        lcarte->addWidget(icone);
        auto* t = new QLabel(QString::fromUtf8(d.titre), carte);
        t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        t->setAlignment(Qt::AlignCenter);
        lcarte->addWidget(t);
        auto* v = new QLabel(carte);
        v->setObjectName(QStringLiteral("valeur_") + QString::fromUtf8(d.titre));
        v->setAlignment(Qt::AlignCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lcarte->addWidget(v);
        // Takes up the spare height, so that the buttons line up at the bottom when the cards
        // stand side by side.
        lcarte->addStretch();
        auto* b = new QPushButton(QString::fromUtf8(d.bouton), carte);
        b->setObjectName(QString::fromUtf8(d.bouton));
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:8px;} QPushButton:disabled{background:#B0BEC5;}")
                             .arg(couleur.name()));
        lcarte->addWidget(b);
        _cartes << carte;
        _valeurs << v;
        _boutons << b;
    }
    // The lambda reads _telephone at the time of the click, so the call uses the server's number
    // once it has arrived.
    connect(_boutons.at(0), &QPushButton::clicked, this, [this] { _callPhoneNumber(_telephone); });
    connect(_boutons.at(1), &QPushButton::clicked, this, &ContactPage::_openWhatsApp);
    connect(_boutons.at(2), &QPushButton::clicked, this, &ContactPage::_sendEmail);
    lc->addWidget(grille);
    lc->addStretch();
    defil->setWidget(page);
    l->addWidget(defil, 1);
    placerCartes();
    afficher();
    // Not awaited: the task runs up to its first suspension, then resumes from the event loop
    // after the constructor has returned.
    fetchContactDetails();
}

void ContactPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placerCartes();
}

// Side by side starts strictly above largeurCote: a width of 700 stacks the cards, 701 puts them
// in one row.
void ContactPage::placerCartes()
{
    const bool cote = width() > largeurCote;
    // Avoids rebuilding the grid on every resize. The count matters on the first call: _cote is
    // already false, but the empty grid (0 against 3 cards) still forces a placement.
    if (cote == _cote && _grille->count() == _cartes.size()) return;
    _cote = cote;
    for (auto* c : std::as_const(_cartes)) _grille->removeWidget(c);
    for (int i = 0; i < _cartes.size(); ++i) {
        if (cote) _grille->addWidget(_cartes.at(i), 0, i);
        else _grille->addWidget(_cartes.at(i), i, 0);
    }
    // Stretches are 1, 1, 1 in a row and 1, 0, 0 when stacked. Without the reset to 0, the emptied
    // columns would keep their share of the width after a change from row to stack.
    for (int c = 0; c < 3; ++c) _grille->setColumnStretch(c, cote || c == 0 ? 1 : 0);
}

void ContactPage::afficher()
{
    _nom->setText(_entreprise);
    _ligneAdresse->setText(_adresse);
    // The address has no installation default, so its line and icon stay hidden until the server
    // gives a text that is not blank.
    _blocAdresse->setVisible(!_adresse.trimmed().isEmpty());
    const QStringList valeurs{_telephone, _whatsapp, _email};
    for (int i = 0; i < _valeurs.size(); ++i) {
        _valeurs.at(i)->setText(_chargement ? QStringLiteral("Chargement...") : valeurs.at(i));
        _boutons.at(i)->setEnabled(!_chargement);
        _boutons.at(i)->setText(_chargement ? QStringLiteral("...") : QString::fromUtf8(cartesContact[i].bouton));
    }
}

QCoro::Task<> ContactPage::fetchContactDetails()
{
    // The page can be closed during the request; the guard then turns null and the coroutine
    // leaves before it touches a member.
    QPointer<ContactPage> moi(this);
    const ReponseApi r = co_await ApiHttp::getUnique(QStringLiteral("/zolt/mob/contact_rodavaruvozov.php"), std::chrono::seconds(15));
    if (!moi) co_return;
    if (r.ok && r.statutHttp == 200 && r.succes()) {
        const QList<QPair<const char*, QString*>> champs = {
            {"telephone", &_telephone}, {"whatsapp", &_whatsapp}, {"email", &_email}, {"adresse", &_adresse}, {"entreprise", &_entreprise}};
        // A key that is present replaces the default even with an empty text; an absent one leaves
        // it. Going through toVariant() also keeps a telephone sent as a JSON number, for which
        // QJsonValue::toString() would return an empty string.
        for (const auto& [cle, cible] : champs)
            if (r.json.contains(QLatin1String(cle))) *cible = r.json.value(QLatin1String(cle)).toVariant().toString();
    }
    // Reached on failure too: the buttons are then enabled with the installation's values.
    _chargement = false;
    afficher();
}

// Asks for a handler first, so that a missing telephone application and a failed opening give
// different messages. A number "+1234" becomes "tel:+1234".
void ContactPage::_callPhoneNumber(const QString& numero)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(numero);
    QString erreur;
    if (!peutOuvrirAdresse(url)) erreur = QStringLiteral("Impossible d'ouvrir l'application téléphone.");
    else if (!ouvrirAdresse(url)) erreur = QStringLiteral("Impossible d'ouvrir le lien");
    if (!erreur.isEmpty()) BarreMessage::afficher(this, QStringLiteral("Nous n'avons pas pu passer l'appel : ") + erreur, BarreMessage::rouge(), 2000);
}

void ContactPage::_openWhatsApp()
{
    const QUrl url(QStringLiteral("https://") + ReglagesInstallation::hoteDiscussion() + QLatin1Char('/') + _whatsapp);
    if (!url.isValid()) BarreMessage::afficher(this, QStringLiteral("Nous n'avons pas pu ouvrir WhatsApp: Lien invalide"), BarreMessage::rouge(), 2000);
    else ouvrirAdresse(url);
}

// Encodes names and values separately, so that "&" or "=" inside a value cannot split the query:
// subject with "a b&c" gives "subject=a%20b%26c". Spaces become %20, since mail programs may show
// a "+" literally.
QString ContactPage::encodeQueryParameters(const QList<QPair<QString, QString>>& paires)
{
    QStringList l;
    for (const auto& [cle, valeur] : paires)
        l << QString::fromLatin1(QUrl::toPercentEncoding(cle)) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(valeur));
    return l.join(QLatin1Char('&'));
}

void ContactPage::_sendEmail()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(_email);
    // The query is already encoded; strict mode parses it without repairing it, and malformed text
    // makes the URL invalid, which the test below reports.
    url.setQuery(encodeQueryParameters({{QStringLiteral("subject"), QStringLiteral("Saisir ici votre objet")},
                                        {QStringLiteral("body"), QStringLiteral("Saisissez ici votre message, en incluant le nom de votre entreprise, et numéro de téléphone,")}}),
                 QUrl::StrictMode);
    if (!url.isValid()) BarreMessage::afficher(this, QStringLiteral("Nous n'avons pas pu ouvrir Email: Lien invalide"), BarreMessage::rouge(), 2000);
    else ouvrirAdresse(url);
}
}
