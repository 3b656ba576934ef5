/*
 * Edits one week of service hours and a tolerance in minutes, held in _semaine until it is saved.
 * The widgets are built once, and each edit from a switch, the time dialog or the plus and minus
 * buttons changes _semaine first and then calls rafraichir, which copies the state back to the
 * widgets. Loading and saving are coroutines, so each checks after its wait that the screen still
 * exists. A failed save keeps the screen and the edits; a successful one leaves it if it is still
 * shown.
 */
#include "personnel/horaires_service_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/navigateur.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace personnel;

namespace {
// The hour and minute a stored time opens the picker at: 08:00 unless the text before the colon
// is a whole number.
QTime heureInitiale(const QString& texte)
{
    // The hour and the minute fall back separately: "7:30" opens at 07:30, "9:xx" at 09:00, "7" at
    // 07:00, and an empty text at 08:00 because the split still gives one empty part.
    const QStringList p = texte.split(QLatin1Char(':'));
    bool ok = false;
    int h = p.value(0).toInt(&ok);
    if (!ok) h = 8;
    int m = p.size() > 1 ? p.at(1).toInt(&ok) : 0;
    // Without a colon, ok still holds the result for the hour; if that failed, this only sets
    // again a minute that is already 0.
    if (!ok) m = 0;
    // Numbers can parse and still be no time of day: "25:10" gives an invalid QTime, and the whole
    // value then becomes 08:00, not 08:10.
    const QTime t(h, m);
    return t.isValid() ? t : QTime(8, 0);
}
}

// The widgets must exist before _init is called: a QCoro task starts running at the call and may
// reach rafraichir before the constructor returns.
HorairesServiceScreen::HorairesServiceScreen(QWidget* parent) : EcranModule(QStringLiteral("HorairesServiceScreen"), QStringLiteral("Horaires de service"), parent)
{
    _c = ContextePersonnel::lire();
    _progres = new QProgressBar(this);
    _progres->setObjectName(QStringLiteral("chargementHoraires"));
    // An equal minimum and maximum of 0 makes Qt draw a busy bar with no percentage, as the load
    // has no measurable progress.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    corps()->addWidget(_progres);
    _defil = new QScrollArea(this);
    _defil->setWidgetResizable(true);
    _defil->setFrameShape(QFrame::NoFrame);
    corps()->addWidget(_defil, 1);
    construire();
    // Hidden before _init, which shows it again. In the other order, a load that finished without
    // waiting would leave the form hidden.
    _defil->hide();
    _init();
}

// Builds the form once. The object names set here are also lookup keys: rafraichir finds
// "travaille", "heures", "repos" and the two hour buttons by name inside each card, so a renamed
// one gives a null pointer there.
void HorairesServiceScreen::construire()
{
    auto* contenu = new QWidget(_defil);
    contenu->setMaximumWidth(760);
    auto* l = new QVBoxLayout(contenu);
    auto* info = new QLabel(QStringLiteral("Définissez, pour chaque jour, l'heure de début et de fin de service. Ces horaires servent au calcul du "
                                           "retard / de l'avance lors du pointage. Décochez un jour non travaillé (ex. dimanche)."),
                            contenu);
    info->setObjectName(QStringLiteral("infoHoraires"));
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("background:#E3F2FD;border-radius:8px;padding:10px;color:#0D47A1;"));
    l->addWidget(info);
    // The order on screen comes from this loop. _cartes is a QMap sorted by its text keys, so
    // walking it would not give the days in week order.
    for (const QString& jour : joursSemaine()) {
        auto* carte = new QFrame(contenu);
        carte->setObjectName(QStringLiteral("jour_") + jour);
        carte->setAccessibleName(jour);
        carte->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(carte);
        auto* haut = new QHBoxLayout;
        auto* nom = new QLabel(QStringLiteral("<b>") + jour + QStringLiteral("</b>"), carte);
        haut->addWidget(nom, 1);
        auto* actif = new Interrupteur(carte);
        actif->setObjectName(QStringLiteral("travaille"));
        actif->setAccessibleName(jour + QStringLiteral(" travaillé"));
        haut->addWidget(actif);
        v->addLayout(haut);
        auto* heures = new QWidget(carte);
        heures->setObjectName(QStringLiteral("heures"));
        auto* h = new QHBoxLayout(heures);
        h->setContentsMargins(0, 0, 0, 0);
        // The labels hold accented letters and are read as UTF-8; the keys are plain ASCII and
        // serve both as object names and as the argument that tells _pickHeure which hour to
        // change.
        for (const auto& [libelle, cle] : {std::pair{"Début", "heure_debut"}, std::pair{"Fin", "heure_fin"}}) {
            auto* b = new QPushButton(heures);
            b->setObjectName(QString::fromLatin1(cle));
            // Announced as it shows (the label and the hour), the day as its description.
            b->setAccessibleDescription(QString::fromUtf8(libelle) + QLatin1Char(' ') + jour);
            b->setMinimumHeight(54);
            b->setStyleSheet(QStringLiteral("text-align:left;padding:4px 10px;"));
            const QString k = QString::fromLatin1(cle);
            connect(b, &QPushButton::clicked, this, [this, jour, k] { _pickHeure(jour, k); });
            h->addWidget(b, 1);
        }
        v->addWidget(heures);
        auto* repos = new QLabel(QStringLiteral("Jour non travaillé"), carte);
        repos->setObjectName(QStringLiteral("repos"));
        repos->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
        v->addWidget(repos);
        // Reacts to the user's click only, since rafraichir blocks the switch's signals while it
        // sets it. The hours of a day switched off stay in _semaine and come back when it is
        // switched on again.
        connect(actif, &QAbstractButton::toggled, this, [this, jour](bool oui) {
            _semaine.jours[jour].actif = oui;
            rafraichir();
        });
        _cartes.insert(jour, carte);
        l->addWidget(carte);
    }
    auto* tol = new QFrame(contenu);
    tol->setObjectName(QStringLiteral("carteTolerance"));
    tol->setFrameShape(QFrame::StyledPanel);
    auto* tv = new QVBoxLayout(tol);
    tv->addWidget(new QLabel(QStringLiteral("<b>Minutes de tolérance</b>"), tol));
    auto* explication = new QLabel(QStringLiteral("Le temps de scanner peut faire perdre une minute au travailleur malgré lui. Ce nombre de minutes "
                                                  "est déduit de l'heure d'arrivée avant le calcul du retard. Ex. : 1 → une arrivée scannée à 08:01 "
                                                  "est comptée à 08:00."),
                                   tol);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color:#6B7280;"));
    tv->addWidget(explication);
    auto* pas = new QHBoxLayout;
    _moins = new QToolButton(tol);
    _moins->setObjectName(QStringLiteral("moinsTolerance"));
    _moins->setAccessibleName(QStringLiteral("Moins une minute"));
    poserIcone(_moins, QStringLiteral("remove"));
    _tolere = new QLabel(tol);
    _tolere->setObjectName(QStringLiteral("tolerance"));
    _tolere->setAlignment(Qt::AlignCenter);
    _tolere->setMinimumWidth(70);
    _plus = new QToolButton(tol);
    _plus->setObjectName(QStringLiteral("plusTolerance"));
    _plus->setAccessibleName(QStringLiteral("Plus une minute"));
    poserIcone(_plus, QStringLiteral("add"));
    connect(_moins, &QToolButton::clicked, this, [this] { setTolere(_semaine.tolere - 1); });
    connect(_plus, &QToolButton::clicked, this, [this] { setTolere(_semaine.tolere + 1); });
    pas->addStretch();
    pas->addWidget(_moins);
    pas->addWidget(_tolere);
    pas->addWidget(_plus);
    pas->addStretch();
    tv->addLayout(pas);
    l->addWidget(tol);
    _enregistrer = new QPushButton(contenu);
    _enregistrer->setObjectName(QStringLiteral("Enregistrer"));
    _enregistrer->setMinimumHeight(44);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _save(); });
    l->addWidget(_enregistrer);
    l->addStretch();
    auto* centre = new QWidget(_defil);
    auto* hc = new QHBoxLayout(centre);
    hc->addWidget(contenu);
    _defil->setWidget(centre);
    // Comes last because rafraichir uses the cards, the tolerance widgets and the save button,
    // which must all have been created. It also gives the hour and save buttons their first text.
    rafraichir();
}

void HorairesServiceScreen::setTolere(int minutes)
{
    // Keeps the tolerance within 0 to 60 whatever the caller passes: 61 becomes 60 and -1 becomes
    // 0. rafraichir disables the buttons at the same two limits, so a change of range concerns
    // both places and _init.
    _semaine.tolere = qBound(0, minutes, 60);
    rafraichir();
}

// Copies the state to the widgets and never the other way, so it can be called after any change,
// as often as needed.
void HorairesServiceScreen::rafraichir()
{
    for (auto it = _cartes.cbegin(); it != _cartes.cend(); ++it) {
        const JourService j = _semaine.jours.value(it.key());
        auto* actif = it.value()->findChild<Interrupteur*>(QStringLiteral("travaille"));
        // Without the blocker, setChecked would emit toggled on a change, and that handler would
        // call rafraichir again from inside this loop.
        const QSignalBlocker b(actif);
        actif->setChecked(j.actif);
        it.value()->findChild<QWidget*>(QStringLiteral("heures"))->setVisible(j.actif);
        it.value()->findChild<QLabel*>(QStringLiteral("repos"))->setVisible(!j.actif);
        for (const auto& [libelle, cle, valeur] : {std::tuple{"Début", "heure_debut", j.debut}, std::tuple{"Fin", "heure_fin", j.fin}}) {
            auto* b = it.value()->findChild<QPushButton*>(QString::fromLatin1(cle));
            b->setText(QString::fromUtf8(libelle) + QLatin1Char('\n') + valeur);
            b->setStyleSheet(QStringLiteral("text-align:left;padding:4px 10px;font-size:18px;font-weight:bold;color:#1565C0;"));
        }
    }
    _tolere->setText(QString::number(_semaine.tolere) + QStringLiteral(" min"));
    _moins->setEnabled(_semaine.tolere > 0);
    _plus->setEnabled(_semaine.tolere < 60);
    // _save sets the flag and calls this method, so the button is already disabled and relabelled
    // while the write is awaited.
    _enregistrer->setEnabled(!_enregistrement);
    _enregistrer->setText(_enregistrement ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    poserIcone(_enregistrer, _enregistrement ? QStringLiteral("hourglass_top") : QStringLiteral("save"));
}

QCoro::Task<> HorairesServiceScreen::_init()
{
    // The screen can be destroyed while the load waits. The QPointer then turns null, and no
    // member may be touched after the co_await before it is tested.
    QPointer<HorairesServiceScreen> moi(this);
    const SemaineService s = co_await chargerHoraires(_c);
    if (!moi) co_return;
    _semaine = s;
    // A stored tolerance gets the same limits as a typed one: 90 is shown, and later saved, as 60.
    _semaine.tolere = qBound(0, _semaine.tolere, 60);
    _chargement = false;
    _progres->hide();
    _defil->show();
    rafraichir();
}

// Opens the dialog and returns at once; the choice arrives later through accepted. Cancelling
// leaves _semaine as it was, and a key other than "heure_debut" means the end of the day.
void HorairesServiceScreen::_pickHeure(const QString& jour, const QString& cle)
{
    const JourService j = _semaine.jours.value(jour);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixHeure"));
    d->setWindowTitle(jour);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* t = new QTimeEdit(d);
    t->setObjectName(QStringLiteral("heure"));
    t->setAccessibleName(QStringLiteral("Heure"));
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setTime(heureInitiale(cle == QLatin1String("heure_debut") ? j.debut : j.fin));
    v->addWidget(t);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
    v->addWidget(b);
    connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QPointer<HorairesServiceScreen> moi(this);
    // The time field can still be read here: accepted is emitted before the dialog, which owns the
    // field, is deleted.
    connect(d, &QDialog::accepted, this, [moi, t, jour, cle] {
        if (!moi) return;
        // Two digits for each part, so five past seven is kept as "07:05", a form that
        // heureInitiale reads back.
        const QString texte = t->time().toString(QStringLiteral("HH:mm"));
        if (cle == QLatin1String("heure_debut")) moi->_semaine.jours[jour].debut = texte;
        else moi->_semaine.jours[jour].fin = texte;
        moi->rafraichir();
    });
    d->setModal(true);
    d->open();
}

QCoro::Task<> HorairesServiceScreen::_save()
{
    // A second call during a save does nothing. The flag is set before the first wait, which
    // leaves no gap for another call to slip through.
    if (_enregistrement) co_return;
    QPointer<HorairesServiceScreen> moi(this);
    _enregistrement = true;
    rafraichir();
    // Stays empty on success, so it serves as the result once the try block is over. The message
    // is shown only after the check that the screen still exists.
    QString erreur;
    try {
        co_await enregistrerHoraires(_c, _semaine);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les horaires n'ont pas été enregistrés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // Reset on failure as well as on success, so the button works again and the user can retry
    // with the same edits.
    _enregistrement = false;
    rafraichir();
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // The user may have moved on during the save. The hours are then stored, but no message
    // appears and the navigator is not asked to go back from another screen.
    if (!ecranToujoursAffiche(this)) co_return;
    // The message outlives the screen: it is shown on the window the screen leaves.
    QWidget* fenetre = window();
    BarreMessage::afficher(fenetre, QStringLiteral("Horaires enregistrés"), BarreMessage::vert());
    if (auto* nav = navigateurDe(this)) nav->pop();
}
}
