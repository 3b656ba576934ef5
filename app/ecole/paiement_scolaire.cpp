// The school fee payment sheet of the register: one payment of one fee for one learner and one
// school year becomes one row of the receipts ledger, then the print screen opens.
#include "catalogue/marqueur_produits_attente.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/apprenants_screen.h"
#include "ecole/cles_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/notif_paiement_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/selecteur_frais.h"
#include "ecole/remise_dialog.h"
#include "ecole/terms.h"
#include "factures/imprimer_screen.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// An absent preference reads as an empty string, so callers compare or test for emptiness and
// never handle a missing value apart.
QString prefPaiement(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }

QString champApprenant(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// The three parts are joined by single spaces with no trimming, so an empty postnom leaves two
// spaces in a row: "A", "", "C" gives "A  C". The same text goes on the sheet, into the ledger
// row, the preferences and the guardian's notice.
QString nomCompletPaiement(const QVariantMap& l)
{
    return champApprenant(l, "nom") + QLatin1Char(' ') + champApprenant(l, "postnom") + QLatin1Char(' ') + champApprenant(l, "prenom");
}

// Returns as soon as the list is open; the answer comes later through choisi, which is not called
// when the list is closed without a click. The dialog deletes itself on closing, so the returned
// pointer must not be kept beyond that.
QDialog* listeChoix(QWidget* parent, const QString& nom, const QString& titre, const QList<QPair<QString, QVariant>>& entrees,
                    std::function<void(const QVariant&)> choisi)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(titre, d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(nom + QStringLiteral("Liste"));
    liste->setAccessibleName(titre);
    for (const auto& [texte, valeur] : entrees) {
        auto* i = new QListWidgetItem(texte, liste);
        i->setData(Qt::UserRole, valeur);
    }
    // One click both chooses and closes. choisi runs before accept(), while the item and its value
    // still exist, and d as the context ends the connection with the dialog.
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, choisi](QListWidgetItem* i) {
        choisi(i->data(Qt::UserRole));
        d->accept();
    });
    l->addWidget(liste);
    d->open();
    return d;
}
}

// Looks for the words anywhere in the lowercased mode, so "MoMo Agence" matches through "momo" and
// "Cash" does not. The answer decides in enregistrerPaiement whether the payment is written there
// or handed to the mobile payment screen.
bool ApprenantsScreen::_isMobileMoneyMode(const QString& mode)
{
    const QString m = mode.toLower();
    for (const char* mot : {"mpesa", "m-pesa", "m pesa", "orange", "airtel", "africell", "afrimoney", "momo", "mobile money", "mobilemoney",
                            "illico", "moov"})
        if (m.contains(QLatin1String(mot))) return true;
    return false;
}

// Fills _modes, from which showPaymentDialog builds its list of payment modes. Nothing is awaited
// inside, so the query is finished by the time the call returns.
QCoro::Task<> ApprenantsScreen::_loadPaymentModes()
{
    try {
        QStringList modes;
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = ?"),
                                            {prefPaiement("idm"), QStringLiteral("0")})) {
            // Blank names are dropped and repeats kept once, but the text itself is stored
            // untrimmed: "Cash" and "Cash " would count as two modes.
            const QString c = texteOuVide(l.value(QStringLiteral("compte")));
            if (!c.trimmed().isEmpty() && !modes.contains(c)) modes << c;
        }
        // With no usable account the list falls back to "Cash", so the sheet still has a mode to
        // offer.
        _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    } catch (const std::exception& e) {
        // The assignment above was not reached, so _modes keeps what it held before the failure.
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
    }
    // With no co_await in the body, this statement is what makes the function a coroutine able to
    // return a Task.
    co_return;
}

// Builds the sheet, opens it, then loads the paid total and the history while it is already on
// screen. No payment is recorded until Enregistrer passes the fields to enregistrerPaiement. The
// dialog is deleted on closing, which is why the asynchronous steps below hold it through
// QPointer.
void ApprenantsScreen::showPaymentDialog(const QVariantMap& apprenant)
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("paiementFrais"));
    d->setWindowTitle(QStringLiteral("Paiement des Frais"));
    d->setAccessibleName(d->windowTitle());
    // Takes 90 % of the screen's height but never less than 480: a height of 1000 gives 900, a
    // height of 500 would give 450 and is raised to 480.
    d->resize(560, std::max(480, int(height() * 0.9)));
    auto* racine = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Paiement des Frais"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    racine->addWidget(titre);
    racine->addWidget(new QLabel(nomCompletPaiement(apprenant), d));
    racine->addWidget(new QLabel(QStringLiteral("Classe / Section : ") + champApprenant(apprenant, "classe") + QStringLiteral(" / ")
                                     + champApprenant(apprenant, "section"),
                                 d));
    auto* form = new QFormLayout;
    // Captures by reference, so it may only be called while this method runs. The dialog owns the
    // field; the object name lets it be found from outside and the label doubles as its accessible
    // name.
    auto ligne = [&](const QString& nom, const QString& libelle, const QString& valeur, bool saisie) {
        auto* e = new QLineEdit(valeur, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setReadOnly(!saisie);
        form->addRow(libelle, e);
        return e;
    };
    // The read-only fields are the sheet's state, not mere display: the pickers write their text,
    // and loading the fees, granting a discount and saving each read it back at the moment of the
    // click.
    QLineEdit* annee = ligne(QStringLiteral("champAnnee"), Terms::anneeScolaire(), prefPaiement("annee"), false);
    QLineEdit* libelle = ligne(QStringLiteral("champFrais"), QStringLiteral("Frais à payer"), {}, false);
    QLineEdit* code = ligne(QStringLiteral("champCodeFrais"), QStringLiteral("Code Frais"), {}, false);
    QLineEdit* montant = ligne(QStringLiteral("champMontant"), QStringLiteral("Montant"), {}, true);
    QLineEdit* devise = ligne(QStringLiteral("champDevise"), QStringLiteral("Devise"), {}, false);
    // The date is kept as yyyy-MM-dd text from here to the ledger's date_operation, so the date
    // picker must write the same format.
    QLineEdit* date = ligne(QStringLiteral("champDate"), QStringLiteral("Date"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")), false);
    QLineEdit* payePar = ligne(QStringLiteral("champPayePar"), QStringLiteral("Payé par"), champApprenant(apprenant, "tutaire"), true);
    QLineEdit* tel = ligne(QStringLiteral("champTelephone"), QStringLiteral("Téléphone"), champApprenant(apprenant, "tel_tutaire"), true);
    auto* mode = new QComboBox(d);
    mode->setObjectName(QStringLiteral("champMode"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    // The combo box selects its first entry by default, so the order of _modes decides which mode
    // is proposed.
    QStringList modes;
    for (const QString& m : std::as_const(_modes))
        if (!modes.contains(m)) modes << m;
    mode->addItems(modes);
    form->addRow(QStringLiteral("Mode de paiement"), mode);
    racine->addLayout(form);

    // The choices beside the read-only fields.
    auto* outils = new QHBoxLayout;
    auto* choisirAnnee = new QPushButton(QStringLiteral("Choisir l'année"), d);
    choisirAnnee->setObjectName(QStringLiteral("choisirAnneePaiement"));
    auto* choisirFrais = new QPushButton(QStringLiteral("Choisir le frais"), d);
    choisirFrais->setObjectName(QStringLiteral("choisirFrais"));
    auto* choisirDate = new QPushButton(QStringLiteral("Choisir la date"), d);
    choisirDate->setObjectName(QStringLiteral("choisirDatePaiement"));
    outils->addWidget(choisirAnnee);
    outils->addWidget(choisirFrais);
    outils->addWidget(choisirDate);
    // Scholarships and reductions are an administrator's.
    auto* remise = new QPushButton(QStringLiteral("Bourse / réduction"), d);
    remise->setObjectName(QStringLiteral("boutonRemise"));
    // The role is read once, when the sheet is built, and compared exactly, case included; a
    // change of role shows at the next opening.
    remise->setVisible(prefPaiement("role") == QLatin1String("Admin"));
    outils->addWidget(remise);
    racine->addLayout(outils);

    auto* historique = new QTableWidget(0, 4, d);
    historique->setObjectName(QStringLiteral("historiquePaiements"));
    historique->setAccessibleName(QStringLiteral("Historique des paiements"));
    historique->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Montant"), QStringLiteral("Devise")});
    historique->horizontalHeader()->setStretchLastSection(true);
    historique->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* titreHistorique = new QLabel(QStringLiteral("Historique des paiements"), d);
    auto* totaux = new QLabel(d);
    totaux->setObjectName(QStringLiteral("totauxHistorique"));
    totaux->setAlignment(Qt::AlignRight);
    auto* imprimerHistorique = new QPushButton(QStringLiteral("Imprimer historique"), d);
    imprimerHistorique->setObjectName(QStringLiteral("imprimerHistorique"));
    imprimerHistorique->setAccessibleName(imprimerHistorique->text());
    // Shared between the print button and the history load, which fills it after this method has
    // returned; a local Lignes would be gone by then.
    auto paiementsLus = std::make_shared<Lignes>();
    connect(imprimerHistorique, &QPushButton::clicked, d, [this, paiementsLus, apprenant] { _printHistoriquePaiement(*paiementsLus, apprenant); });
    // The whole history block starts hidden and is shown by ouvrir only when at least one payment
    // was read, so a learner without payments sees no empty table and no print button.
    for (QWidget* w : {static_cast<QWidget*>(titreHistorique), static_cast<QWidget*>(historique), static_cast<QWidget*>(totaux),
                       static_cast<QWidget*>(imprimerHistorique)}) {
        w->hide();
        racine->addWidget(w);
    }
    racine->addStretch();
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    racine->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, [this, d] {
        refreshData();
        d->reject();
    });

    connect(choisirDate, &QPushButton::clicked, d, [d, date] {
        // exec() holds this handler until the calendar closes, so the dialog can live on the stack
        // and cal can still be read just after.
        QDialog choix(d);
        choix.setObjectName(QStringLiteral("choixDate"));
        auto* l = new QVBoxLayout(&choix);
        auto* cal = new QCalendarWidget(&choix);
        cal->setLocale(QLocale(QLocale::French));
        cal->setDateRange(QDate(2000, 1, 1), QDate(2101, 1, 1));
        // The calendar opens on today, not on the date already in the field.
        cal->setSelectedDate(Horloge::maintenant().date());
        l->addWidget(cal);
        auto* ok = new QPushButton(QStringLiteral("OK"), &choix);
        QObject::connect(ok, &QPushButton::clicked, &choix, &QDialog::accept);
        l->addWidget(ok);
        const bool accepte = choix.exec() == QDialog::Accepted;
        // Only a user allowed to change dates dates a payment on another day.
        if (prefPaiement("modifier_date") == QLatin1String("oui")) {
            if (accepte) date->setText(cal->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
        } else {
            // The calendar opens for everyone and the right is checked afterwards. Without it the
            // field goes back to today, whichever day was clicked and even if the calendar was
            // cancelled.
            date->setText(Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
        }
    });

    // Captures nothing and takes everything as parameters: a coroutine keeps its parameters in its
    // own frame, while captures stay in the lambda object, which may be gone when it resumes. The
    // QPointer parameters turn null if the screen, the sheet or the field is destroyed during the
    // wait.
    auto chargerAnnees = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QPointer<QLineEdit> annee) -> QCoro::Task<> {
        Lignes annees;
        try {
            // The temporary shared_ptr is a second owner of the service for the length of the
            // wait, so the call can finish even if the screen and its own pointer are destroyed
            // meanwhile.
            annees = co_await std::shared_ptr(self->_donnees)->getAnnees();
        } catch (const SqliteErreur& e) {
            if (self) BarreMessage::afficher(self, messageEchecBase(e, QStringLiteral("Les années scolaires n'ont pas pu être chargées.")), BarreMessage::rouge());
            co_return;
        } catch (const std::exception& e) {
            if (self) BarreMessage::afficher(self, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
            co_return;
        }
        // Both may have gone during the wait: the list needs d as its parent and the messages need
        // self.
        if (!self || !d) co_return;
        if (annees.isEmpty()) {
            BarreMessage::afficher(self, QStringLiteral("Aucune année d'entrée disponible."), BarreMessage::neutre(), 4000);
            co_return;
        }
        QList<QPair<QString, QVariant>> entrees;
        // The year's name is both the text shown and the value handed back, and it goes as it is
        // into the year field.
        for (const auto& a : annees) entrees.append({texteOuVide(a.value(QStringLiteral("nom"))), texteOuVide(a.value(QStringLiteral("nom")))});
        listeChoix(d, QStringLiteral("choixAnneePaiement"), QStringLiteral("Choisissez une ") + Terms::anneeScolaire().toLower(), entrees,
                   [annee](const QVariant& v) {
                       if (annee) annee->setText(v.toString());
                   });
    };
    // The returned Task is dropped. QCoro starts the coroutine at once and lets it run to its end
    // unattended, so its errors have to be dealt with inside it.
    connect(choisirAnnee, &QPushButton::clicked, d, [this, d, annee, chargerAnnees] { chargerAnnees(this, d, annee); });

    // The learner's dues of the year, read afresh at each opening; the button waits while they load.
    auto chargerFrais = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QVariantMap apprenant, QString annee, QPointer<QPushButton> bouton,
                           QPointer<QLineEdit> libelle, QPointer<QLineEdit> code, QPointer<QLineEdit> montant,
                           QPointer<QLineEdit> devise) -> QCoro::Task<> {
        // A disabled button means a load is already under way, so a second call stops here instead
        // of opening a second picker.
        if (!bouton || !bouton->isEnabled()) co_return;
        bouton->setEnabled(false);
        bouton->setText(QStringLiteral("Chargement..."));
        // Stays empty on failure, which keeps a failed load apart from a loaded one. The message
        // is set aside in erreur so that both outcomes first pass through the code that gives the
        // button back.
        std::optional<DonneesFrais> donnees;
        QString erreur;
        try {
            donnees = co_await chargerDonneesFrais(apprenant, annee);
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("Les frais de l'année n'ont pas pu être chargés."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur : ") + texteErreurEcole(e);
        }
        if (!self || !d) co_return;
        if (bouton) {
            bouton->setEnabled(true);
            bouton->setText(QStringLiteral("Choisir le frais"));
        }
        if (!donnees) {
            BarreMessage::afficher(self, erreur, BarreMessage::rouge());
            co_return;
        }
        // The four fields describe one fee, so they are filled together or not at all: a code
        // beside another fee's amount or currency would be recorded as such.
        auto* s = new SelecteurFrais(d, *donnees, [libelle, code, montant, devise](const ChoixFrais& c) {
            if (!libelle || !code || !montant || !devise) return;
            libelle->setText(c.libelle);
            code->setText(c.code);
            // A fee without a currency of its own takes the one from the preferences.
            devise->setText(c.devise.isEmpty() ? PreferencesService::instance().getString(QStringLiteral("devise")).value_or(QString()) : c.devise);
            // A missing or zero price leaves the field empty for the cashier to type. Left empty,
            // it cannot be saved, since enregistrerPaiement only takes amounts above 0.
            montant->setText(c.montant && *c.montant > 0 ? montantEcole(*c.montant) : QString());
        });
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->open();
    };
    connect(choisirFrais, &QPushButton::clicked, d, [this, d, apprenant, annee, choisirFrais, libelle, code, montant, devise, chargerFrais] {
        chargerFrais(this, d, apprenant, annee->text(), choisirFrais, libelle, code, montant, devise);
    });

    // The learner's scale of the year holds the line; a fee not yet on it is offered at its price.
    auto accorderRemise = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QString matricule, QString annee, QVariantMap ligne,
                             QPointer<QLineEdit> montant) -> QCoro::Task<> {
        // A discount needs a chosen fee. Nothing has been awaited yet, so self is still the screen
        // whose button was clicked.
        if (texteOuVide(ligne.value(QStringLiteral("code"))).isEmpty()) {
            self->showMyModal(QStringLiteral("Veuillez remplir tous les champs correctement."));
            co_return;
        }
        // Stays empty when the learner has no enrolment for that year; the fee taken from the
        // fields then becomes its only line.
        QVariantList bareme;
        try {
            InscriptionEcoleService service;
            const auto ins = co_await service.getInscription(annee, matricule);
            if (ins) bareme = InscriptionEcoleService::decoderBareme(texteOuVide(ins->value(QStringLiteral("frais_detail"))));
        } catch (const std::exception&) {
        }
        if (!self || !d) co_return;
        bool present = false;
        for (const QVariant& v : std::as_const(bareme))
            if (texteOuVide(v.toMap().value(QStringLiteral("code"))) == texteOuVide(ligne.value(QStringLiteral("code")))) {
                // The scale's own line replaces the one built from the fields, so its label, price
                // and currency win over what the sheet shows. A fee not found there is appended
                // instead, so that the dialog always receives a scale containing the line it works
                // on.
                ligne = v.toMap();
                present = true;
            }
        if (!present) bareme << ligne;
        // An empty result from the dialog has two meanings, and this shared flag tells them apart:
        // still false, the user gave up and nothing is said; true, a discount was asked for but
        // not applied, and the message explains it.
        auto applique = std::make_shared<bool>(false);
        const auto nouveau = co_await _dialogRemise(d, matricule, annee, ligne, bareme, applique);
        if (!self || !d) co_return;
        if (!nouveau) {
            if (*applique)
                BarreMessage::afficher(self, QStringLiteral("Réduction impossible : élève non inscrit pour cette année."), BarreMessage::orange(), 4000);
            co_return;
        }
        // Puts the fee's net price after the discount in the amount field, ready to be paid. The
        // payment itself still waits for Enregistrer.
        if (const auto net = InscriptionEcoleService::netDansBareme(*nouveau, texteOuVide(ligne.value(QStringLiteral("code")))); net && montant)
            montant->setText(montantEcole(*net));
    };
    connect(remise, &QPushButton::clicked, d, [this, d, apprenant, annee, libelle, code, montant, devise, accorderRemise] {
        // Another fee's full price is the amount in the field: one that does not read is refused
        // rather than becoming the base of a discount.
        double du = EcoleDataService::_d(apprenant.value(QStringLiteral("tot_frais")));
        if (code->text() != QLatin1String("FRSC")) {
            const nombres::Saisie s = nombres::lireSaisieMontant(montant->text(), devise->text(), {.videVautZero = true});
            if (!s) {
                showMyModal(s.erreur);
                return;
            }
            du = s.valeur;
        }
        QVariantMap ligne{{"code", code->text()}, {"libelle", libelle->text()}, {"montant", du}, {"devise", devise->text()}};
        accorderRemise(this, d, champApprenant(apprenant, "code"), annee->text(), ligne, montant);
    });

    auto sauver = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QPointer<QPushButton> bouton, QVariantMap apprenant,
                     Paiement p) -> QCoro::Task<> {
        // Disabled before the wait, so a second click cannot record the same payment again. It is
        // given back only when enregistrerPaiement returns false, with the fields as the user left
        // them.
        bouton->setEnabled(false);
        bouton->setText(QStringLiteral("Veuillez patienter..."));
        const bool fermer = co_await self->enregistrerPaiement(apprenant, p);
        // The sheet can be closed during the wait; that does not stop the recording. The button is
        // a child of d, so this one test covers it too.
        if (!d) co_return;
        if (fermer) {
            d->accept();
            co_return;
        }
        bouton->setEnabled(true);
        bouton->setText(QStringLiteral("Enregistrer"));
    };
    connect(enregistrer, &QPushButton::clicked, d,
            [this, d, enregistrer, apprenant, annee, libelle, code, montant, devise, date, payePar, tel, mode, sauver] {
                // The fields are copied at the click, so typing during the save changes nothing in
                // this payment. The values are matched to Paiement by position and all come from
                // text, so two swapped ones would still compile and land in the wrong columns.
                sauver(this, d, enregistrer, apprenant,
                       Paiement{annee->text(), code->text(), libelle->text(), montant->text(), devise->text(), date->text(), payePar->text(),
                                tel->text(), mode->currentText()});
            });
    // Opened before the history is asked for, so the cashier can start typing while it loads.
    d->open();

    // The learner's paid school fee of the year, kept on his row in local mode, and his history.
    auto ouvrir = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QVariantMap apprenant, QTableWidget* historique, QList<QWidget*> bloc,
                     QLabel* totaux, std::shared_ptr<Lignes> lus) -> QCoro::Task<> {
        // historique, totaux and the widgets of bloc are plain pointers to children of d, so d has
        // to be tested after the last wait before any of them is touched.
        const QString matricule = champApprenant(apprenant, "code");
        // Without a preference the year becomes the literal word "annee", not an empty text, so
        // this variable cannot tell whether a year was chosen; anneeChoisie reads the preference
        // again for that.
        const QString anneeCourante = PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QStringLiteral("annee"));
        try {
            const double paye = co_await std::shared_ptr(self->_donnees)->getPayeEleve(matricule, anneeCourante);
            if (!self) co_return;
            // Only a learner whose payments are here, in a chosen year: a figure received without
            // its payments is not replaced by a sum of none.
            const bool anneeChoisie = !PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString()).isEmpty();
            if (!self->_donnees->online() && !matricule.isEmpty() && anneeChoisie) {
                QVariantMap v;
                v.insert(QStringLiteral("paye"), paye);
                // idm and id_suc narrow the update to the current ones: a learner with the same
                // code under another pair keeps his own paye.
                bdd().update(QStringLiteral("apprenants"), v,
                             QStringLiteral("code=? AND idm=? AND id_suc=? AND ") + totaux_ecole::iciApprenant(QStringLiteral("apprenants")),
                             {matricule, self->_donnees->idm(), self->_donnees->idSuc()});
            }
        } catch (const std::exception& e) {
            // Only logged: the paid total is a side task, and the history below is loaded all the
            // same.
            journal(QStringLiteral("Erreur lors de la récupération de la somme des pv : ") + texteErreurEcole(e));
        }
        if (!self || !d) co_return;
        Lignes paiements;
        try {
            paiements = co_await std::shared_ptr(self->_donnees)->getPaiementsEleve(matricule);
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur historique paiements : ") + texteErreurEcole(e));
        }
        // A failed read also arrives here as an empty list, so the block stays hidden in both
        // cases.
        if (!d || paiements.isEmpty()) co_return;
        *lus = paiements;
        // Amounts are summed per currency and never mixed. The separate list keeps the order in
        // which currencies first appear, which a QHash does not: rows of 100 USD, 5000 CDF and 20
        // USD give a USD total of 120, then a CDF total of 5000.
        QStringList devises;
        QHash<QString, double> parDevise;
        for (const auto& p : paiements) {
            const int r = historique->rowCount();
            historique->insertRow(r);
            const double v = EcoleDataService::_d(p.value(QStringLiteral("tot_pv")));
            const QString dev = texteOuVide(p.value(QStringLiteral("devise")));
            historique->setItem(r, 0, new QTableWidgetItem(texteOuVide(p.value(QStringLiteral("date_operation")))));
            historique->setItem(r, 1, new QTableWidgetItem(texteOuVide(p.value(QStringLiteral("produit")))));
            historique->setItem(r, 2, new QTableWidgetItem(montantEcole(v)));
            historique->setItem(r, 3, new QTableWidgetItem(dev));
            if (!devises.contains(dev)) devises << dev;
            parDevise[dev] += v;
        }
        QStringList badges;
        for (const QString& dev : devises) badges << QStringLiteral("Total payé ") + dev + QStringLiteral(": ") + montantEcole(parDevise.value(dev));
        totaux->setText(badges.join(QStringLiteral("   ")));
        for (QWidget* w : bloc) w->show();
    };
    ouvrir(this, d, apprenant, historique, {titreHistorique, historique, totaux, imprimerHistorique}, totaux, paiementsLus);
}

// Returns true when the sheet may close and false when it must stay open for another try. The
// order matters: checks, invoice number, mobile money branch, ledger row, enrolment total, then
// notice and receipt. The arguments are taken by value because they are still needed after the
// waits.
QCoro::Task<bool> ApprenantsScreen::enregistrerPaiement(QVariantMap apprenant, Paiement p)
{
    QPointer<ApprenantsScreen> self(this);
    // The fee's cents under the bound; a sign is read, so that a negative amount meets the
    // check of amounts above 0 and its message.
    const nombres::Saisie lu = nombres::lireSaisieMontant(p.montant, p.devise, {.negatif = true});
    const double montant = lu.valeur;
    if (p.codeFrais.isEmpty() || !lu || p.date.isEmpty() || p.payePar.isEmpty() || p.telephone.isEmpty() || p.annee.isEmpty()) {
        // The amount reader's own explanation is added only when the amount is the sole obstacle;
        // with another field missing as well, the general message stands alone.
        const bool seulMontant = !p.codeFrais.isEmpty() && !lu && !p.date.isEmpty() && !p.payePar.isEmpty() && !p.telephone.isEmpty()
                                 && !p.annee.isEmpty();
        showMyModal(QStringLiteral("Veuillez remplir tous les champs correctement.") + (seulMontant ? QLatin1Char('\n') + lu.erreur : QString()));
        co_return false;
    }
    // Written as a negation so that a value that is not a number is refused too, since every
    // comparison with it is false. An amount such as -5 also ends here.
    if (!(montant > 0)) {
        showMyModal(QStringLiteral("Montant doit être supérieur à 0"));
        co_return false;
    }
    const QString idm = prefPaiement("idm"), idsuc = prefPaiement("idsuc");
    // The invoice number of a second the branch already holds moves on to the next free one; the
    // row key adds four random signs, so two payments of one second never share it.
    const QDateTime instant = secondeLibre([&](const QString& chiffres) {
        // True means the number is taken. Only rows of the same id_suc count, so two branches may
        // hold the same invoice number.
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE facture=? AND id_suc=?"), {QStringLiteral("FS") + chiffres, idsuc})
                   .toInt()
               > 0;
    });
    // Everything below comes from the instant finally kept, so invoice, row key, month and year
    // agree. If 23:59:59 on 31 December is taken and the next second is free, the payment carries
    // month 01 of the new year.
    const QString chiffres = chiffresSeconde(instant);
    const QString facture = QStringLiteral("FS") + chiffres;
    const QString nom = nomCompletPaiement(apprenant);
    const QString matricule = champApprenant(apprenant, "code");

    // Nothing is written to the ledger on this path: the other screen receives the whole payment
    // with the invoice number and row key already drawn. True closes the sheet, although the
    // payment is not yet recorded.
    if (_isMobileMoneyMode(p.mode)) {
        QVariantMap a{{"mode", p.mode},         {"client", nom},          {"telephone", p.telephone},
                      {"montant", montant},     {"description", QStringLiteral("Paiement frais: ") + p.codeFrais + QStringLiteral(" - Année: ") + p.annee},
                      {"date", p.date},         {"zero", QStringLiteral("0")}, {"code_frais", p.codeFrais},
                      {"libelle", p.libelle},   {"mois", instant.toString(QStringLiteral("MM"))}, {"annee_civile", instant.toString(QStringLiteral("yyyy"))},
                      {"iu", chiffres + rand4()}, {"facture", facture},   {"idm", idm},
                      {"idsuc", idsuc},         {"user", prefPaiement("nom")}, {"email", prefPaiement("email")},
                      {"devise", p.devise},     {"annee", p.annee},       {"apprenant", apprenant}};
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("PaiementMobileEcoleScreen"), a));
        co_return true;
    }

    // The class and section the learner had in the year paid for.
    QString classe = champApprenant(apprenant, "classe"), section = champApprenant(apprenant, "section");
    // The learner's present class and section are the starting values, and each is replaced only
    // by a non-empty one from the enrolment. A learner now in 6A who pays for the year he spent in
    // 5A gets 5A on the row. An error here does not hold the payment back.
    try {
        _inscriptions->refresh();
        if (p.annee != _inscriptions->anneeCourante()) {
            const auto ins = co_await _inscriptions->getInscription(p.annee, matricule);
            if (ins) {
                if (!champApprenant(*ins, "classe").isEmpty()) classe = champApprenant(*ins, "classe");
                if (!champApprenant(*ins, "section").isEmpty()) section = champApprenant(*ins, "section");
            }
        }
    } catch (const std::exception&) {
    }
    // Nothing has been written yet, so giving up here leaves no trace of the payment.
    if (!self) co_return false;

    // The ledger's columns are those of a shop sale, and several carry a school value instead:
    // barcode holds the learner's code, tableid the section, print_resto the class, serveur the
    // payer and operation the school year. Any reader of these rows must know this mapping.
    QVariantMap row;
    row.insert(QStringLiteral("produit"), p.libelle);
    row.insert(QStringLiteral("id_produit"), p.codeFrais);
    row.insert(QStringLiteral("mois"), instant.toString(QStringLiteral("MM")));
    // This annee is the calendar year of recording, not the school year, which goes into
    // operation. It follows the clock, not p.date: a payment dated 30 December but entered in
    // January has month 01 and the new year beside its December date_operation.
    row.insert(QStringLiteral("annee"), instant.toString(QStringLiteral("yyyy")));
    row.insert(QStringLiteral("iu"), chiffres + rand4());
    row.insert(QStringLiteral("facture"), facture);
    row.insert(QStringLiteral("id_categorie"), p.codeFrais);
    // One unit at purchase price 0, so tot_pv equals pv; tot_pv is the column the sheet's history
    // adds up.
    row.insert(QStringLiteral("qte"), 1);
    row.insert(QStringLiteral("pa"), 0);
    row.insert(QStringLiteral("pv"), montant);
    row.insert(QStringLiteral("date_operation"), p.date);
    row.insert(QStringLiteral("idm"), idm);
    row.insert(QStringLiteral("id_suc"), idsuc);
    row.insert(QStringLiteral("status"), 0);
    row.insert(QStringLiteral("tot_pa"), 0);
    row.insert(QStringLiteral("tot_pv"), montant);
    row.insert(QStringLiteral("devise"), p.devise);
    row.insert(QStringLiteral("operation"), p.annee);
    row.insert(QStringLiteral("id_user"), prefPaiement("email"));
    row.insert(QStringLiteral("barcode"), matricule);
    row.insert(QStringLiteral("tableid"), section);
    row.insert(QStringLiteral("serveur"), p.payePar);
    row.insert(QStringLiteral("print_resto"), classe);
    row.insert(QStringLiteral("nature"), QStringLiteral("PAIEMENT FRAIS"));
    row.insert(QStringLiteral("client"), nom);
    row.insert(QStringLiteral("tel_client"), p.telephone);
    row.insert(QStringLiteral("mode_paiement"), p.mode);
    row.insert(QStringLiteral("user"), prefPaiement("nom"));
    // The enrolment's paid total is every fee of the year together. Locally it is written in the
    // payment's own transaction; online the server keeps the row, then the total.
    bool enLigne = false;
    try {
        _donnees->refresh();
        // The route is decided once and remembered: the total below must follow the route the row
        // took, even if the connection changes in between.
        enLigne = _donnees->online();
        if (enLigne)
            co_await std::shared_ptr(_donnees)->addPaiementScolaireOnline(EcoleDataService::champsDeLigne(row));
        else
            _inscriptions->enregistrerPaiementLocal(row);
    } catch (const SqliteErreur& e) {
        // The payment is not recorded, and false keeps the sheet open with its values for another
        // try. The screen may have gone during the wait, hence the test before the message.
        if (self) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré.")), BarreMessage::rouge());
        co_return false;
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur lors de l'encaissement : ") + texteErreurEcole(e), BarreMessage::rouge());
        co_return false;
    }
    // Unlike the earlier exit, the row is now stored, so the answer is true even without a screen
    // to go on with.
    if (!self) co_return true;
    if (enLigne) {
        try {
            // The total is summed afresh over every category once the new row is in, rather than
            // by adding montant to the old figure: categories at 100, 30 and 20 give 150. An error
            // here is passed over, because the payment itself is already stored.
            const auto payes = co_await std::shared_ptr(_donnees)->getPayesParCategorie(matricule, p.annee);
            double total = 0;
            for (double v : payes) total += v;
            if (self) co_await _inscriptions->majMontantPaye(p.annee, matricule, total);
        } catch (const std::exception&) {
        }
    }
    // Written before the print screen opens, since that screen is created below without any
    // argument.
    PreferencesService::instance().prefs().setStrings(
        {{QStringLiteral("facture"), facture}, {QStringLiteral("modepai"), p.mode}, {QStringLiteral("client"), nom}, {QStringLiteral("ann"), p.annee}});
    // The guardian hears of it while the receipt prints; the payment never waits for it.
    notifierPaiementParentEcole(matricule, nom, p.devise, facture, p.codeFrais, p.libelle, montant, idm, idsuc, p.annee, p.telephone,
                                texteOuVide(apprenant.value(QStringLiteral("tot_frais"))), _donnees->online());
    // The result only chooses the journal line; false covers both a code already present and an
    // error. The receipt opens after this wait, so the screen is tested once more before it is
    // used.
    const bool marque = co_await serviceProduitEnAttente().fonctionVerification(matricule);
    journal(marque ? QStringLiteral("Barcode inséré avec succès") : QStringLiteral("Barcode existe déjà ou erreur"));
    if (self)
        if (auto* nav = navigateurDe(this)) nav->push(new ImprimerScreen);
    co_return true;
}
}
