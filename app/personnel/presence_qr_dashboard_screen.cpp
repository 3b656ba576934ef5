/*
 * Builds a staff home screen that shows a clock, the date and the QR code of the day's attendance,
 * and keeps them current. The constructor creates the code object, the menu and the labels, then
 * starts a one-second timer. That timer, the code object's change signal and every resize all lead
 * to the same refresh, which updates the code object first and then redraws the labels from it.
 * Menu entries are told apart by a short key, which leads to the sign-out or to another screen
 * pushed on the navigator.
 */
#include "personnel/presence_qr_dashboard_screen.h"
#include "comptes/logout_service.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "personnel/code_presence.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

PresenceQrScreen::PresenceQrScreen(QWidget* parent) : EcranModule(QStringLiteral("PresenceQrScreen"), QStringLiteral("Entreprise"), parent)
{
    // The id selector keeps the grey background on the screen itself; a bare background rule would
    // also reach the child widgets.
    setStyleSheet(QStringLiteral("#PresenceQrScreen{background:#F5F5F5;}"));
    if (auto* retour = findChild<QToolButton*>(QStringLiteral("retour"))) retour->hide();
    const QString entreprise = prefs().texte(QStringLiteral("entreprise"));
    titre()->setText(entreprise.isEmpty() ? QStringLiteral("Entreprise") : entreprise);
    _secteur = prefs().texte(QStringLiteral("secteur"));
    // Parented to the screen, which therefore deletes it. It has to exist before the first
    // refresh, since that reads its text, image and day.
    _code = new personnel::CodePresenceDuJour(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")), this);

    QMenu* m = nullptr;
    // The menu comes back through the second argument, so this call must come before the loop that
    // fills it.
    _menu = outils_ecrans::boutonMenu(this, &m);
    for (const auto& [libelle, valeur] : {std::pair{"Scanner un travailleur", "scan"}, std::pair{"Rapport de présence", "rapport"}, std::pair{"Déconnexion", "logout"}}) {
        QAction* a = m->addAction(QString::fromUtf8(libelle));
        // A copy made for this turn of the loop, captured by value because the click comes long
        // after the loop has ended.
        const QString v = QString::fromLatin1(valeur);
        // The sign-out entry carries the name every home's way out is found by.
        a->setObjectName(v == QLatin1String("logout") ? QStringLiteral("Deconnexion") : v);
        connect(a, &QAction::triggered, this, [this, v] { ouvrirEntree(v); });
    }
    ajouterAction(_menu);

    QVBoxLayout* l = outils_ecrans::colonneDefilante(corps(), this, 480);
    QWidget* contenu = l->parentWidget();
    auto* pilule = new QLabel(QStringLiteral("POINTAGE DE PRÉSENCE"), contenu);
    QFont fp = pilule->font();
    fp.setBold(true);
    fp.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    pilule->setFont(fp);
    pilule->setStyleSheet(QStringLiteral("color:#002060;background:#E3E8F2;border-radius:12px;padding:4px 14px;"));
    l->addWidget(pilule, 0, Qt::AlignHCenter);
    _horloge = new QLabel(contenu);
    _horloge->setObjectName(QStringLiteral("horloge"));
    _horloge->setStyleSheet(QStringLiteral("color:#002060;"));
    l->addWidget(_horloge, 0, Qt::AlignHCenter);
    _date = new QLabel(contenu);
    _date->setObjectName(QStringLiteral("date"));
    _date->setStyleSheet(QStringLiteral("color:#616161;font-size:15pt;font-weight:600;"));
    l->addWidget(_date, 0, Qt::AlignHCenter);
    _qr = new QLabel(contenu);
    _qr->setObjectName(QStringLiteral("imageQr"));
    _qr->setAccessibleName(QStringLiteral("QR de pointage"));
    _qr->setStyleSheet(QStringLiteral("background:white;border:2px solid #002060;border-radius:18px;padding:16px;"));
    l->addWidget(_qr, 0, Qt::AlignHCenter);
    auto* consigne = new QLabel(QStringLiteral("Scannez ce QR avec votre smartphone, choisissez Arrivée ou Départ puis saisissez votre numéro de téléphone pour "
                                               "enregistrer votre présence."),
                                contenu);
    consigne->setWordWrap(true);
    consigne->setAlignment(Qt::AlignHCenter);
    l->addWidget(consigne);
    _validite = new QLabel(contenu);
    _validite->setObjectName(QStringLiteral("validiteQr"));
    _validite->setWordWrap(true);
    _validite->setAlignment(Qt::AlignHCenter);
    _validite->setStyleSheet(QStringLiteral("color:#757575;font-style:italic;font-size:11px;"));
    l->addWidget(_validite);
    l->addStretch();

    // Connected before the first refresh, so a code that changes between two ticks is drawn at
    // once instead of waiting up to a second.
    connect(_code, &personnel::CodePresenceDuJour::change, this, &PresenceQrScreen::actualiser);
    _minuteur = new QTimer(this);
    connect(_minuteur, &QTimer::timeout, this, &PresenceQrScreen::actualiser);
    _minuteur->start(1000);
    actualiser();
}

QString PresenceQrScreen::texteQr() const { return _code->texte(); }

// Can be called at any moment once the constructor has created the labels: it recomputes
// everything shown and keeps no state of its own.
void PresenceQrScreen::actualiser()
{
    // The change signal is wired to this very method, so a signal sent during the update below
    // would re-enter it. Nothing is lost by silencing it, as the new code is drawn further down in
    // the same call.
    const QSignalBlocker b(_code);
    _code->actualiser();
    const QDateTime maintenant = Horloge::maintenant();
    // The width of the whole window decides, not that of this widget: at 599 the clock is 52 pt
    // and the QR 240, at 600 they become 64 pt and 300.
    const bool large = window()->width() >= 600;
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    f.setPointSize(large ? 64 : 52);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _horloge->setFont(f);
    _horloge->setText(maintenant.toString(QStringLiteral("HH:mm:ss")));
    // The locale is explicit so that day and month names are French whatever the language of the
    // device.
    _date->setText(QLocale(QLocale::French, QLocale::France).toString(maintenant.date(), QStringLiteral("dddd d MMMM yyyy")));
    const int cote = large ? 300 : 240;
    _qr->setPixmap(QPixmap::fromImage(_code->image(cote)));
    _qr->setProperty("contenu", _code->texte());
    // The day is taken from the code object rather than from the clock, so the sentence describes
    // the QR actually displayed.
    _validite->setText(QStringLiteral("QR valable pour le ") + _code->jour().toString(QStringLiteral("dd/MM/yyyy")) +
                       QStringLiteral(" — il se met à jour automatiquement chaque jour."));
}

void PresenceQrScreen::resizeEvent(QResizeEvent* e)
{
    // The base class lays out its own parts first; the refresh then picks the sizes for the new
    // width without waiting for the next tick.
    EcranModule::resizeEvent(e);
    actualiser();
}

void PresenceQrScreen::ouvrirEntree(const QString& valeur)
{
    // Handled before the navigator is looked up, so signing out does not depend on finding one.
    if (valeur == QLatin1String("logout")) {
        LogoutService::logout(this);
        return;
    }
    auto* nav = navigateurDe(this);
    if (!nav) return;
    // Every key other than "scan" ends in the report, whose screen depends on the sector: schools
    // have their own.
    if (valeur == QLatin1String("scan")) nav->push(creerEcran(QStringLiteral("PresenceScanTravailleurScreen")));
    else nav->push(creerEcran(isEcoleSector(_secteur) ? QStringLiteral("RapportPresenceEcoleScreen") : QStringLiteral("PresencesTravailleurScreen")));
}
}
