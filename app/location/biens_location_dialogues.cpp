// The rental dialogs of the goods register: rent out, monthly payment, running rental and overdue
// settlement.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "location/biens_location_screen.h"
#include "location/location_items.h"
#include "location/ui_location.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace bl = biens_location;

namespace {
// A key absent from the row gives an invalid QVariant, which texteOuVide receives like any stored
// value. Keys are read as Latin-1, so column names passed here must be plain ASCII.
QString valeurDe(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// `nom` serves twice: as the object name, by which findChild and style sheets reach the field, and
// as the name that assistive tools read out. `parent` owns the field, so callers never delete it.
QLineEdit* saisieNommee(QWidget* parent, const QString& nom, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(nom);
    e->setAccessibleName(nom);
    return e;
}

// The layout comes back through `corps`, which is written without a test and so must not be null.
// The title is already its first row, so whatever the caller adds lands below it. The dialog is
// not shown here; each caller runs it with executerDialogue and then schedules its deletion.
QDialog* dialogueTitre(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** corps)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setMinimumWidth(380);
    *corps = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setObjectName(QStringLiteral("titreDialogue"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    (*corps)->addWidget(t);
    return d;
}

// An ordinary function, not a coroutine: it builds the calendar and hands back the task of
// ui_location::choisir. The lambda reads the calendar only when called, so the widget must still
// exist at that moment. The result is text in the form yyyy-MM-dd, or nothing.
QCoro::Task<std::optional<QString>> choisirJour(QWidget* parent)
{
    auto* cal = new QCalendarWidget;
    cal->setObjectName(QStringLiteral("calendrierDebut"));
    cal->setLocale(QLocale(QLocale::French));
    // Both bounds are included. They are set before the selection so that the current day is
    // placed in the final range.
    cal->setDateRange(QDate(2000, 1, 1), QDate(2101, 1, 1));
    cal->setSelectedDate(Horloge::maintenant().date());
    return ui_location::choisir(parent, QStringLiteral("choixDateDebut"), cal, [cal] { return cal->selectedDate().toString(QStringLiteral("yyyy-MM-dd")); });
}

// Works like choisirJour, with a time editor that starts at the current time. The field shows and
// returns the same 24-hour "HH:mm", so the seconds of the clock never reach the result.
QCoro::Task<std::optional<QString>> choisirHeure(QWidget* parent)
{
    auto* h = new QTimeEdit(Horloge::maintenant().time());
    h->setObjectName(QStringLiteral("heureChoisie"));
    h->setDisplayFormat(QStringLiteral("HH:mm"));
    return ui_location::choisir(parent, QStringLiteral("choixHeureDebut"), h, [h] { return h->time().toString(QStringLiteral("HH:mm")); });
}

// The comparison is exact, capitals and accents included. Any other frequency, an empty one too,
// gets the neutral label at the end.
QString libelleUnites(const QString& frequence)
{
    if (frequence == QLatin1String("Jour")) return QStringLiteral("Nombre de jours");
    if (frequence == QLatin1String("Heure")) return QStringLiteral("Nombre d'heures");
    if (frequence == QLatin1String("Mois")) return QStringLiteral("Nombre de mois");
    // QStringLiteral and not QLatin1String because of the accent: read as Latin-1, the two UTF-8
    // bytes of "é" would become two characters and the test would never match.
    if (frequence == QStringLiteral("Année")) return QStringLiteral("Nombre d'années");
    return QStringLiteral("Quantité");
}

// 150 reads "150.0": at least one decimal.
QString avecDecimale(double v)
{
    // Format 'g' drops trailing zeros, so 150 gives "150" and then gets ".0", while 12.5 stays
    // "12.5". From 1e15 on it switches to an exponent ("1e+15"), and the test on 'e' keeps ".0"
    // from being stuck onto that.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}
}

// The values fill Contexte by position: idm, suc, nom, email. All four are QString, so a change of
// order in the struct would still compile and put them in the wrong fields. It is built anew on
// each call, so a save takes the members as they are at that moment.
bl::Contexte BiensLocationScreen::contexte() const { return {_idm, _suc, _nom, _email}; }

// The four _show methods are coroutines whose tasks are dropped here: each runs until its first
// suspension and then goes on by itself, so this call can return while the dialog is still open.
// They take `bien` by value because the caller's reference may be gone by then.
void BiensLocationScreen::ouvrirDialogue(bl::Dialogue d, const QVariantMap& bien, qint64 retard)
{
    switch (d) {
    case bl::Dialogue::louer: _showDetailDialog(bien); break;
    // The amount due is the unit price times the lateness, in the unit of the good's own
    // frequency: a price of 10 per hour with 3 hours of lateness proposes 30.
    case bl::Dialogue::depasse: _showExpiredDialog(bien, retard, nombres::lireMontant(bien.value(QStringLiteral("prix"))) * double(retard)); break;
    case bl::Dialogue::cloturer: _showDetailsDialog(bien); break;
    case bl::Dialogue::paiementMensuel: _showDetailPaieDialog(bien); break;
    // Listing this case instead of writing a default lets the compiler warn when a new Dialogue
    // value has no branch.
    case bl::Dialogue::aucun: break;
    }
}

void BiensLocationScreen::ouvrirImpression()
{
    // Without a root navigator the screen is not even created, so nothing is left without an
    // owner.
    if (auto* nav = Navigateur::racine()) nav->push(new ImprimerScreen);
}

// Shared by the monthly, running and overdue dialogs. Hourly goods show date and time at both
// ends, daily goods the two dates, monthly and yearly goods only the start. Any other frequency
// gives an empty widget, never null, so callers can add the result to a layout untested.
QWidget* BiensLocationScreen::lignesPeriode(const QVariantMap& bien, QWidget* parent) const
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    const QString f = valeurDe(bien, "frequence");
    if (f == QLatin1String("Heure")) {
        l->addWidget(new QLabel(QStringLiteral("Début : ") + valeurDe(bien, "date_debut") + QLatin1Char(' ') + valeurDe(bien, "heure_debut"), w));
        l->addWidget(new QLabel(QStringLiteral("fin : ") + valeurDe(bien, "date_fin") + QLatin1Char(' ') + valeurDe(bien, "heure_fin"), w));
    } else if (f == QLatin1String("Jour")) {
        l->addWidget(new QLabel(QStringLiteral("Début : ") + valeurDe(bien, "date_debut") + QLatin1Char(' '), w));
        l->addWidget(new QLabel(QStringLiteral("fin : ") + valeurDe(bien, "date_fin") + QLatin1Char(' '), w));
    } else if (f == QLatin1String("Mois") || f == QStringLiteral("Année")) {
        l->addWidget(new QLabel(QStringLiteral("Début : ") + valeurDe(bien, "date_debut") + QLatin1Char(' '), w));
    }
    return w;
}

// Typing the units recomputes the amounts, and saving goes through louer. With a receipt the
// dialog closes and the print screen opens; without one, or on an error, it stays open. `bien` is
// a copy held by the coroutine, so a reload of the table meanwhile does not change the row being
// rented.
QCoro::Task<> BiensLocationScreen::_showDetailDialog(QVariantMap bien)
{
    QPointer<BiensLocationScreen> moi(this);
    const QString frequence = valeurDe(bien, "frequence");
    const QString devise = valeurDe(bien, "devise");
    QVBoxLayout* v = nullptr;
    auto* d = dialogueTitre(this, QStringLiteral("dialogueLouer"), QStringLiteral("Location ") + valeurDe(bien, "nom"), &v);
    auto* total = new QLabel(d);
    total->setObjectName(QStringLiteral("totalLocation"));
    total->setAlignment(Qt::AlignCenter);
    total->setStyleSheet(QStringLiteral("color:#1565C0;"));
    // Hidden until the units give a total above 0.
    total->hide();
    v->addWidget(total);
    v->addWidget(new QLabel(location_items::nombreStocke(bien.value(QStringLiteral("prix"))) + QStringLiteral(" / ") + frequence, d));
    auto* f = new QFormLayout;
    auto* client = saisieNommee(d, QStringLiteral("champClient"));
    auto* tel = saisieNommee(d, QStringLiteral("champTelephoneClient"));
    auto* unites = saisieNommee(d, QStringLiteral("champUnites"));
    auto* dateDebut = saisieNommee(d, QStringLiteral("champDateDebut"));
    // Read-only so that the text can come only from the picker: it is either empty or in
    // yyyy-MM-dd form, never free typing.
    dateDebut->setReadOnly(true);
    auto* choixDate = boutonIcone(QStringLiteral("calendar_today"), QStringLiteral("Choisir la date de début"), d, QStringLiteral("choisirDateDebut"));
    auto* ligneDate = new QHBoxLayout;
    ligneDate->addWidget(dateDebut, 1);
    ligneDate->addWidget(choixDate);
    f->addRow(QStringLiteral("Nom du client"), client);
    f->addRow(QStringLiteral("Téléphone"), tel);
    f->addRow(libelleUnites(frequence), unites);
    f->addRow(QStringLiteral("Date de début"), ligneDate);
    // Stays null unless the good is rented by the hour. The save handler tests it and then sends
    // an empty start time.
    QLineEdit* heureDebut = nullptr;
    if (frequence == QLatin1String("Heure")) {
        heureDebut = saisieNommee(d, QStringLiteral("champHeureDebut"));
        heureDebut->setReadOnly(true);
        auto* choixHeure = boutonIcone(QStringLiteral("schedule"), QStringLiteral("Choisir l'heure de début"), d, QStringLiteral("choisirHeureDebut"));
        auto* ligneHeure = new QHBoxLayout;
        ligneHeure->addWidget(heureDebut, 1);
        ligneHeure->addWidget(choixHeure);
        f->addRow(QStringLiteral("Heure de début"), ligneHeure);
        connect(choixHeure, &QToolButton::clicked, d, [d, heureDebut] {
            // The coroutine lambda captures nothing and takes its pointers as parameters:
            // parameters are copied into the coroutine's frame, whereas captures would die with
            // the temporary lambda at the end of this statement. They are QPointers because the
            // dialog may be closed while the picker is still open.
            [](QPointer<QDialog> d, QPointer<QLineEdit> champ) -> QCoro::Task<> {
                const auto h = co_await choisirHeure(d);
                // A cancelled choice returns nothing and leaves the earlier time in place.
                if (h && champ) champ->setText(*h);
            }(d, heureDebut);
        });
    }
    // Starts at the price of one unit and is replaced by the computed total at each change of the
    // units.
    auto* montant = saisieNommee(d, QStringLiteral("champMontantLocation"), location_items::nombreStocke(bien.value(QStringLiteral("prix"))));
    auto* champDevise = saisieNommee(d, QStringLiteral("champDeviseLocation"), devise);
    champDevise->setReadOnly(true);
    f->addRow(QStringLiteral("Montant"), montant);
    f->addRow(QStringLiteral("Devise"), champDevise);
    v->addLayout(f);
    auto* garantie = new QCheckBox(QStringLiteral("Garantie applicable ?"), d);
    garantie->setObjectName(QStringLiteral("caseGarantie"));
    v->addWidget(garantie);
    auto* zoneGarantie = new QWidget(d);
    auto* fg = new QFormLayout(zoneGarantie);
    fg->setContentsMargins(0, 0, 0, 0);
    auto* valeurGarantie = saisieNommee(zoneGarantie, QStringLiteral("champValeurGarantie"));
    valeurGarantie->setReadOnly(true);
    auto* nature = new QComboBox(zoneGarantie);
    nature->setObjectName(QStringLiteral("champNatureGarantie"));
    nature->setAccessibleName(QStringLiteral("Nature de garantie"));
    nature->addItems({QStringLiteral("Argent Cash"), QStringLiteral("Bien")});
    // No nature is preselected: currentText stays empty until the user picks one, and that empty
    // text is what gets saved.
    nature->setCurrentIndex(-1);
    auto* description = saisieNommee(zoneGarantie, QStringLiteral("champDescriptionGarantie"));
    fg->addRow(QStringLiteral("Valeur de la garantie"), valeurGarantie);
    fg->addRow(QStringLiteral("Nature de garantie"), nature);
    fg->addRow(QStringLiteral("Description de la garantie"), description);
    zoneGarantie->hide();
    v->addWidget(zoneGarantie);
    // Also fires when the units handler ticks the box, so the guarantee fields appear then without
    // further code.
    connect(garantie, &QCheckBox::toggled, zoneGarantie, &QWidget::setVisible);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerLocation"));
    // ActionRole does not make the button box emit accepted, so a click never closes the dialog by
    // itself. The click handler decides, which is how a refused entry keeps its text on screen.
    auto* enregistrer = boutons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::ActionRole);
    enregistrer->setObjectName(QStringLiteral("enregistrerLocation"));
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(boutons);

    connect(choixDate, &QToolButton::clicked, d, [d, dateDebut] {
        [](QPointer<QDialog> d, QPointer<QLineEdit> champ) -> QCoro::Task<> {
            const auto j = co_await choisirJour(d);
            if (j && champ) champ->setText(*j);
        }(d, dateDebut);
    });
    // Runs on each change of the text, half-typed numbers included. The captures are copies, and
    // `d` as context ends the connection with the dialog. With a price of 50, a TVA rate of 16 and
    // 3 units, the TVA shown is 50 × 3 × 16 ÷ 100 = 24.00.
    connect(unites, &QLineEdit::textChanged, d, [=](const QString& t) {
        const bl::Calcul c = bl::calculer(bien, t);
        total->setText(QStringLiteral("Total : ") + QString::number(c.total, 'f', 2) + QLatin1Char(' ') + devise + QStringLiteral("\nTVA: ") +
                       QString::number(c.tva, 'f', 2) + QLatin1Char(' ') + devise);
        total->setVisible(c.total > 0);
        // Replaces whatever the field holds, so an amount typed by hand lasts only until the units
        // change again.
        montant->setText(QString::number(c.total, 'f', 2));
        // Monthly and yearly rentals take the total as the value of the guarantee. The box can be
        // unticked by hand, but the next change of the units ticks it again.
        if (frequence == QLatin1String("Mois") || frequence == QStringLiteral("Année")) {
            garantie->setChecked(true);
            valeurGarantie->setText(QString::number(c.total, 'f', 2));
        }
    });
    connect(enregistrer, &QPushButton::clicked, d, [=, this] {
        // Answers a missing name or telephone with an orange reminder before louer is called;
        // louer would refuse the same case by throwing, which shows as a red error.
        if (client->text().isEmpty() || tel->text().isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Veuillez remplir tous les champs obligatoires."), BarreMessage::orange());
            return;
        }
        bl::SaisieLocation s;
        s.client = client->text();
        s.telephone = tel->text();
        s.unites = unites->text();
        s.montant = montant->text();
        s.dateDebut = dateDebut->text();
        s.heureDebut = heureDebut ? heureDebut->text() : QString();
        s.garantie = garantie->isChecked();
        s.valeurGarantie = valeurGarantie->text();
        s.natureGarantie = nature->currentText();
        s.descriptionGarantie = description->text();
        bl::Location r;
        try {
            // _finCourante passes in the end computed by the last rental that had one, as the
            // previous end louer expects.
            r = bl::louer(bien, s, _finCourante, contexte());
        } catch (const SqliteErreur& e) {
            // The database error is caught before the general one so that it gets its own wording.
            // The handler below shows the exception's text as it stands, which is how louer's
            // refusals, such as units that are not whole, reach the user.
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La location n'a pas été enregistrée.")), BarreMessage::rouge());
            return;
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            return;
        }
        // Leaves before the preferences are touched: they go on naming the previous invoice, and
        // no print screen opens.
        if (!r.recu) {
            BarreMessage::afficher(this, QStringLiteral("Enregistrement effectué avec succès."), BarreMessage::vert());
            _fetchTables();
            return;
        }
        auto& p = prefs();
        // An end that was not computed must not replace the one kept from before, neither in the
        // member nor in the two preferences.
        if (r.fin.calculee) {
            _finCourante = r.fin;
            p.setString(QStringLiteral("expirationdate"), r.fin.date);
            p.setString(QStringLiteral("expirationheure"), r.fin.heure);
        }
        // These are written before ouvrirImpression, so they already describe this rental when the
        // print screen is created.
        p.setString(QStringLiteral("facture"), r.facture);
        p.setString(QStringLiteral("client"), s.client);
        p.setString(QStringLiteral("modepai"), QStringLiteral("Cash"));
        p.setString(QStringLiteral("datedebut"), s.dateDebut);
        p.setString(QStringLiteral("frequence"), frequence);
        p.setString(QStringLiteral("heuredebut"), s.heureDebut);
        jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        d->accept();
        _fetchTables();
        ouvrirImpression();
    });
    // The dialog is a child of the screen and is destroyed with it. If that happens during the
    // wait, `d` dangles while `garde` turns null, so only `garde` may be used afterwards.
    // deleteLater puts off the deletion until control is back in the event loop, out of any
    // handler of the dialog still running.
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    // After the wait the screen may no longer exist. Code added below this test may use `this`;
    // code between the wait and the test may not.
    if (!moi) co_return;
}

// Records one month's rent, or frees the good. The month and year live in _mois and _annee rather
// than in the dialog, so the next opening proposes the last choice again.
QCoro::Task<> BiensLocationScreen::_showDetailPaieDialog(QVariantMap bien)
{
    QPointer<BiensLocationScreen> moi(this);
    QVBoxLayout* v = nullptr;
    auto* d = dialogueTitre(this, QStringLiteral("dialoguePaiementMensuel"), QStringLiteral("Paiement pour ") + valeurDe(bien, "nom"), &v);
    v->addWidget(lignesPeriode(bien, d));
    auto* f = new QFormLayout;
    const QString prix = location_items::nombreStocke(bien.value(QStringLiteral("prix")));
    // A good without a stored price starts at "0" instead of an empty field.
    auto* montant = saisieNommee(d, QStringLiteral("champMontantMois"), prix.isEmpty() ? QStringLiteral("0") : prix);
    auto* mois = new QComboBox(d);
    mois->setObjectName(QStringLiteral("champMois"));
    mois->setAccessibleName(QStringLiteral("Mois"));
    mois->addItems(bl::mois());
    mois->setCurrentText(_mois);
    auto* annee = new QComboBox(d);
    annee->setObjectName(QStringLiteral("champAnnee"));
    annee->setAccessibleName(QStringLiteral("Année"));
    // Both ends are included. The entries are text because _annee is compared and stored as text.
    for (int a = 2019; a <= 2100; ++a) annee->addItem(QString::number(a));
    annee->setCurrentText(_annee);
    f->addRow(QStringLiteral("Montant"), montant);
    f->addRow(QStringLiteral("Mois"), mois);
    f->addRow(QStringLiteral("Année"), annee);
    v->addLayout(f);
    // Connected only after the lists are filled: adding the first item already changes the current
    // text, and with an earlier connection that would overwrite _mois and _annee before they were
    // used to set the selection.
    connect(mois, &QComboBox::currentTextChanged, this, [this](const QString& m) { _mois = m; });
    connect(annee, &QComboBox::currentTextChanged, this, [this](const QString& a) { _annee = a; });
    auto* boutons = new QHBoxLayout;
    auto* liberer = bouton(QStringLiteral("Libérer"), d, QStringLiteral("libererBien"));
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), d, QStringLiteral("enregistrerPaiementMois"));
    enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:6px;padding:6px 14px;}"));
    boutons->addWidget(liberer);
    boutons->addWidget(enregistrer);
    v->addLayout(boutons);
    connect(liberer, &QPushButton::clicked, d, [=, this] {
        d->reject();
        bl::liberer(bien);
        _fetchTables();
    });
    connect(enregistrer, &QPushButton::clicked, d, [=, this] {
        QString facture;
        std::optional<QString> refus;
        try {
            // Three outcomes: an exception for a failure, a text in `refus` when that month and
            // year are already paid, or nothing once the payment is recorded. Only in the last
            // case is `facture` passed on to the preferences.
            refus = bl::payerMois(bien, montant->text(), _mois, _annee, contexte(), &facture);
        } catch (const SqliteErreur& e) {
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré.")), BarreMessage::rouge());
            return;
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, QStringLiteral("Erreur lors de l'insertion : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            return;
        }
        // The dialog stays open, so another month or year can be chosen at once.
        if (refus) {
            BarreMessage::afficher(this, *refus, BarreMessage::orange());
            return;
        }
        auto& p = prefs();
        p.setString(QStringLiteral("facture"), facture);
        p.setString(QStringLiteral("client"), valeurDe(bien, "client"));
        p.setString(QStringLiteral("frequence"), valeurDe(bien, "frequence"));
        jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        d->accept();
        ouvrirImpression();
    });
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (!moi) co_return;
}

// Shows a running rental and lets it be closed. Closing only frees the good through liberer: no
// amount is asked for, no invoice number is stored and no print screen opens.
QCoro::Task<> BiensLocationScreen::_showDetailsDialog(QVariantMap bien)
{
    QPointer<BiensLocationScreen> moi(this);
    QVBoxLayout* v = nullptr;
    auto* d = dialogueTitre(this, QStringLiteral("dialogueBienLoue"), QStringLiteral("Bien loué"), &v);
    v->addWidget(new QLabel(QStringLiteral("Nom : ") + valeurDe(bien, "nom"), d));
    v->addWidget(new QLabel(QStringLiteral("Prix : ") + location_items::nombreStocke(bien.value(QStringLiteral("prix"))) + QStringLiteral(" / ") +
                                valeurDe(bien, "frequence"),
                            d));
    v->addWidget(new QLabel(QStringLiteral("Client : ") + valeurDe(bien, "client"), d));
    v->addWidget(lignesPeriode(bien, d));
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerBienLoue"));
    auto* cloturer = boutons->addButton(QStringLiteral("Clôturer"), QDialogButtonBox::ActionRole);
    cloturer->setObjectName(QStringLiteral("cloturerBienLoue"));
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(boutons);
    connect(cloturer, &QPushButton::clicked, d, [=, this] {
        // Both handlers return before the accept below, so after a failure the dialog stays open
        // and the closing can be tried again.
        try {
            bl::liberer(bien);
        } catch (const SqliteErreur& e) {
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La location n'a pas été clôturée.")), BarreMessage::rouge());
            return;
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, QStringLiteral("Erreur lors de la clôture : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            return;
        }
        BarreMessage::afficher(this, QStringLiteral("Clôturé avec succès !"), BarreMessage::vert());
        _fetchTables();
        d->accept();
    });
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (!moi) co_return;
}

// Settles an overdue rental. `montantDu` is only the proposed amount; what is recorded is the text
// of the field at the moment of saving. `retard` is fixed at opening and does not grow while the
// dialog is shown.
QCoro::Task<> BiensLocationScreen::_showExpiredDialog(QVariantMap bien, qint64 retard, double montantDu)
{
    QPointer<BiensLocationScreen> moi(this);
    QVBoxLayout* v = nullptr;
    auto* d = dialogueTitre(this, QStringLiteral("dialogueRetard"), valeurDe(bien, "client") + QStringLiteral(" - ") + valeurDe(bien, "nom"), &v);
    // Each arg call fills the lowest marker left, so the lateness must come before the frequency:
    // 3 and "Jour" read "3 jour(s)".
    auto* texte = new QLabel(QStringLiteral("Montant dû pour %1 %2(s) écoulé(e)(s) de retard :").arg(retard).arg(valeurDe(bien, "frequence").toLower()), d);
    texte->setObjectName(QStringLiteral("texteRetard"));
    texte->setWordWrap(true);
    v->addWidget(texte);
    v->addWidget(lignesPeriode(bien, d));
    auto* montant = saisieNommee(d, QStringLiteral("champMontantRetard"), avecDecimale(montantDu));
    // The amount can be changed only when the preference is exactly "oui"; any other value leaves
    // the computed amount locked.
    montant->setReadOnly(prefs().texte(QStringLiteral("modifier_vente")) != QLatin1String("oui"));
    v->addWidget(montant);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerRetard"));
    auto* enregistrer = boutons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::ActionRole);
    enregistrer->setObjectName(QStringLiteral("enregistrerRetard"));
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(boutons);
    connect(enregistrer, &QPushButton::clicked, d, [=, this] {
        // An amount that does not read keeps the dialog open with its text; 0 frees the good.
        const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), valeurDe(bien, "devise"), {.videVautZero = true});
        if (!lu) {
            BarreMessage::afficher(this, QStringLiteral("Montant : ") + lu.erreur, BarreMessage::rouge());
            return;
        }
        // Read only after the test above, since a refused text has no usable value. An empty field
        // arrives here as 0 and so follows the path without a receipt.
        const double m = lu.valeur;
        QString facture;
        try {
            // `m` may differ from price × lateness when the amount was edited, which is why both
            // it and `retard` are passed.
            bl::reglerRetard(bien, retard, m, contexte(), &facture);
        } catch (const SqliteErreur& e) {
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le paiement du retard n'a pas été enregistré.")), BarreMessage::rouge());
            d->accept();
            return;
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            d->accept();
            return;
        }
        // With an amount of 0 no receipt is written and `facture` has no number to give; storing
        // it would erase the last real invoice number from the preferences.
        if (m > 0) {
            prefs().setString(QStringLiteral("facture"), facture);
            prefs().setString(QStringLiteral("client"), valeurDe(bien, "client"));
            jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        }
        _fetchTables();
        BarreMessage::afficher(this, QStringLiteral("Clôturé avec succès !"), BarreMessage::vert());
        d->accept();
    });
    // Same precaution as in the other dialogs: the screen may take the dialog with it during the
    // wait, so the deletion goes through the guarded pointer.
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (!moi) co_return;
}
}
