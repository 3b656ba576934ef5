// The fee payment dialog of the local network's learners screens: the fee, amount, date, payer,
// telephone, mode and school year; the learner's past payments (and their PDF to share); the
// payment recorded where the register lives, then the receipt print screen.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "impression/lire_pdf.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include "synchronisation/client_serveur_local.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <memory>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champPaiement(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }
}

QString nomCompletReseau(const QVariantMap& l)
{
    // A name never given holds "no", which reads as nothing.
    QStringList noms{texteEcole(l, "nom"), texteEcole(l, "postnom"), texteEcole(l, "prenom")};
    // Empty parts are removed before joining, so a missing middle name leaves no double space:
    // "A", "", "B" gives "A B".
    noms.removeAll(QString());
    return noms.join(QLatin1Char(' '));
}

namespace {
// A plain decimal as the sheets write amounts: 150000.0, 12.5.
QString decimalSimple(double v)
{
    // Starts from six decimals, then the loop drops trailing zeros but keeps one after the point:
    // 12.500000 becomes 12.5 and 150000.000000 stops at 150000.0. Anything finer than six decimals
    // is rounded.
    QString t = QString::number(v, 'f', 6);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QStringLiteral(".0"))) t.chop(1);
    return t;
}
// Adds a labelled row to the form and returns its field for the handlers to read later. A
// read-only field is one that the code fills, from a choice list or the calendar, rather than the
// keyboard.
QLineEdit* champDialogue(QWidget* d, QFormLayout* f, const QString& libelle, const QString& nom, bool lectureSeule, const QString& valeur = {})
{
    auto* e = new QLineEdit(valeur, d);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    e->setReadOnly(lectureSeule);
    f->addRow(libelle, e);
    return e;
}
}

namespace {
// A read-only field that opens its choice on a click.
class ChampChoixReseau : public QObject {
public:
    // The filter is a child of the field it watches, so it lives exactly as long as needed and
    // nobody has to keep a pointer to it.
    ChampChoixReseau(QLineEdit* e, std::function<void()> f) : QObject(e), _f(std::move(f)) { e->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::MouseButtonRelease) _f();
        // Returning false lets the field go on handling the event, so focus and selection work as
        // usual.
        return false;
    }

private:
    std::function<void()> _f;
};

}

void ouvrirAuClicReseau(QLineEdit* champ, std::function<void()> f) { new ChampChoixReseau(champ, std::move(f)); }

// Lays out the learner's history as a PDF in the temporary directory and returns its path for
// sharing. The file name is fixed, so a new export replaces the previous one. A file that cannot
// be opened raises ErreurEcole with the system's reason.
QString historiquePdfReseau(const Lignes& historique, const QVariantMap& apprenant)
{
    DocumentPdf doc = documentRapportEcole();
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Historique de paiement"));
    PairesRapport infos;
    infos.append(qMakePair(QStringLiteral("Apprenant"), nomCompletReseau(apprenant)));
    infos.append(qMakePair(QStringLiteral("Classe/Section"), champPaiement(apprenant, "classe") + QLatin1Char('/') + champPaiement(apprenant, "section")));
    _pdfInfoBlock(doc, infos);
    QList<QStringList> lignes;
    // The cells follow the order of the headings given to the table below; amounts are printed as
    // stored, without reformatting.
    for (const auto& h : historique) lignes << QStringList{champPaiement(h, "date_operation"), champPaiement(h, "produit"), champPaiement(h, "tot_pv")};
    // The table flows over as many pages as the history needs.
    _pdfTable(doc, lignes, {QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Montant")}, 10);
    const QString chemin = QDir::temp().filePath(QStringLiteral("historique_paiementApprenant.pdf"));
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw ErreurEcole(f.errorString());
    f.write(doc.construire(QStringLiteral("Historique de paiement")));
    return chemin;
}

// Waits for the learner's history, then builds the dialog around it and wires its choices, so
// nothing appears until the backend has answered or failed. The coroutine ends once the dialog is
// open. Saving goes through enregistrerPaiementReseau, which the button's handler starts with the
// row and its request key.
QCoro::Task<> ApprenantsReseauScreen::showPaymentDialog(QVariantMap apprenant)
{
    QPointer<ApprenantsReseauScreen> moi(this);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm"), QStringLiteral("no")), idsuc = p.texte(QStringLiteral("idsuc"), QStringLiteral("no"));
    const QString code = champPaiement(apprenant, "code");
    // Counts the work under way on this screen; each way out must take it back, except when the
    // screen itself is gone.
    ++_travaux;
    // Without a client, the learner's paid total is updated directly before the history is read. A
    // failure here is just logged and the dialog still opens.
    if (!_client) {
        try {
            apprenants_reseau::majPaye(code, idm, idsuc, p.texte(QStringLiteral("annee")));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lors de la récupération de la somme des pv : ") + QString::fromUtf8(e.what()));
        }
    }
    Lignes historique;
    // Holding a shared pointer keeps the backend alive during the wait, even if the screen lets go
    // of its own.
    const std::shared_ptr<LearnerBackend> source = backend();
    try {
        historique = co_await source->historique(code, idm, idsuc);
    } catch (const std::exception& e) {
        // A history that cannot be read stays empty: the table has no rows, but a payment can
        // still be entered.
        journal(QStringLiteral("Erreur ") + texteErreurEcole(e));
    }
    if (!moi) co_return;
    --_travaux;

    const DialogueDefilantReseau dd = dialogueDefilantReseau(this, QStringLiteral("dialoguePaiement"), QStringLiteral("Paiement des Frais "),
                                                             QStringLiteral("annulerPaiement"), QStringLiteral("enregistrerPaiement"));
    QDialog* d = dd.dialogue;
    QWidget* page = dd.page;
    auto* col = new QVBoxLayout(page);
    auto* nom = new QLabel(nomCompletReseau(apprenant), page);
    QFont gras = nom->font();
    gras.setBold(true);
    nom->setFont(gras);
    col->addWidget(nom);
    col->addWidget(new QLabel(QStringLiteral("Classe / Section : ") + champPaiement(apprenant, "classe") + QStringLiteral(" / ")
                                  + champPaiement(apprenant, "section"),
                              page));
    auto* f = new QFormLayout;
    // The label and the code are read-only because the fee choice sets them as a pair; the save
    // check therefore tests just the code.
    QLineEdit* libelle = champDialogue(page, f, QStringLiteral("Frais à payer"), QStringLiteral("fraisAPayer"), true);
    QLineEdit* codeFrais = champDialogue(page, f, QStringLiteral("Code Frais"), QStringLiteral("codeFrais"), true);
    QLineEdit* montant = champDialogue(page, f, QStringLiteral("Montant"), QStringLiteral("montant"), false);
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const QString aujourdhui = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    QLineEdit* date = champDialogue(page, f, QStringLiteral("Date"), QStringLiteral("datePaiement"), true, aujourdhui);
    // Payer and telephone start with the guardian's details and can be changed, as someone else
    // may be paying.
    QLineEdit* payePar = champDialogue(page, f, QStringLiteral("Payé par"), QStringLiteral("payePar"), false, texteEcole(apprenant, "tutaire"));
    QLineEdit* tel = champDialogue(page, f, QStringLiteral("Téléphone"), QStringLiteral("telephone"), false, texteEcole(apprenant, "tel_tutaire"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* mode = new QComboBox(page);
    mode->setObjectName(QStringLiteral("modePaiement"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    mode->addItems({QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("Mpesa"), QStringLiteral("Orange Money"), QStringLiteral("Airtel money")});
    f->addRow(QStringLiteral("Mode de paiement"), mode);
    // Starts empty and cannot be typed, so the cashier must pick a school year before the payment
    // is accepted.
    QLineEdit* annee = champDialogue(page, f, QStringLiteral("Année Scolaire"), QStringLiteral("anneeScolaire"), true);
    col->addLayout(f);

    // Filled once from the history read above; the print button below uses a copy of the same
    // rows, so the PDF matches what the table shows.
    auto* table = new QTableWidget(int(historique.size()), 3, page);
    table->setObjectName(QStringLiteral("historiquePaiements"));
    table->setAccessibleName(QStringLiteral("Historique de paiement"));
    table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Montant")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int i = 0; i < historique.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(champPaiement(historique[i], "date_operation")));
        table->setItem(i, 1, new QTableWidgetItem(champPaiement(historique[i], "produit")));
        table->setItem(i, 2, new QTableWidgetItem(champPaiement(historique[i], "tot_pv")));
    }
    table->setMinimumHeight(140);
    col->addWidget(table);
    auto* imprimer = boutonEcole(QStringLiteral("Imprimer historique"), QStringLiteral("imprimerHistorique"), page);
    col->addWidget(imprimer);
    QPushButton* annuler = dd.annuler;
    QPushButton* enregistrer = dd.enregistrer;

    // Fee choice: the school fee first, then the branch's fee types.
    ouvrirAuClicReseau(libelle, [this, d, apprenant, libelle, codeFrais, montant] {
        // Read again at each click, so the list follows the branch's current fee types.
        const Lignes frais = lignesBranche("fraisAutres");
        if (frais.isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Aucun frais disponible."));
            return;
        }
        const QString devise = prefs().texte(QStringLiteral("devise"), QStringLiteral("no"));
        QList<QPair<QString, QString>> entrees;
        entrees.append(qMakePair(QStringLiteral("Frais Scolaire : ") + decimalSimple(EcoleDataService::_d(apprenant.value(QStringLiteral("tot_frais")))) + devise,
                                 QStringLiteral("FRSC")));
        // The separator carries an empty value, which is not FRSC and matches no fee that has a
        // code.
        entrees.append(qMakePair(QStringLiteral("────────"), QString()));
        for (const auto& l : frais)
            entrees.append(qMakePair(champPaiement(l, "code") + QStringLiteral(" - ") + champPaiement(l, "nom") + QStringLiteral(" - Montant: ")
                                         + decimalSimple(EcoleDataService::_d(l.value(QStringLiteral("montant")))) + devise,
                                     champPaiement(l, "code")));
        // Captured by copy, because the sheet is answered after this handler has returned and its
        // local rows are gone.
        feuilleChoix(d, QStringLiteral("choixFrais"), QStringLiteral("Choisissez le libellé de Frais"), entrees, [=](const QString& v) {
            // The school fee leaves the amount field as it stands, for the cashier to type what is
            // being paid. Another fee writes its own amount below, which can still be edited.
            if (v == QLatin1String("FRSC")) {
                libelle->setText(QStringLiteral("Frais Scolaire"));
                codeFrais->setText(QStringLiteral("FRSC"));
                return;
            }
            for (const auto& l : frais)
                if (champPaiement(l, "code") == v) {
                    libelle->setText(champPaiement(l, "nom"));
                    codeFrais->setText(v);
                    montant->setText(decimalSimple(EcoleDataService::_d(l.value(QStringLiteral("montant")))));
                    return;
                }
        });
    });
    ouvrirAuClicReseau(annee, [d, annee] {
        const Lignes annees = lignesBranche("anneescolaire");
        if (annees.isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Aucune année d'entrée disponible."));
            return;
        }
        QList<QPair<QString, QString>> entrees;
        // The year's name is both the text shown and the value returned, so it goes into the field
        // as it is.
        for (const auto& l : annees) entrees.append(qMakePair(champPaiement(l, "nom"), champPaiement(l, "nom")));
        feuilleChoix(d, QStringLiteral("choixAnnee"), QStringLiteral("Choisissez une année scolaire"), entrees, [annee](const QString& v) { annee->setText(v); });
    });
    ouvrirAuClicReseau(date, [d, date] {
        // Only a user with the right may date a payment on another day.
        const bool libre = prefs().texte(QStringLiteral("modifier_date")) == QLatin1String("oui");
        const QDate aujourdhui = Horloge::maintenant().date();
        // Without the right, the field is put back to today as soon as it is clicked, whether or
        // not a day is then picked.
        if (!libre) date->setText(aujourdhui.toString(QStringLiteral("yyyy-MM-dd")));
        choisirDateEcole(d, aujourdhui, QDate(2000, 1, 1), [date, libre, aujourdhui](QDate j) {
            // The calendar opens for everyone, but without the right the day picked is ignored in
            // favour of today.
            date->setText((libre ? j : aujourdhui).toString(QStringLiteral("yyyy-MM-dd")));
        });
    });
    connect(imprimer, &QPushButton::clicked, d, [d, historique, apprenant] {
        try {
            const QString chemin = historiquePdfReseau(historique, apprenant);
            // The two failures are told differently: sharing returns its error, which goes to the
            // log, while a PDF that cannot be made throws and is shown in red.
            if (const auto erreur = partagerFichier(chemin, QStringLiteral("historique_paiementApprenant.pdf"))) journal(*erreur);
        } catch (const std::exception& e) {
            BarreMessage::afficher(d, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
    });
    // The dialog deletes itself on closing, possibly while a payment is still being sent; the
    // guarded pointer then turns null for the coroutine.
    QPointer<QDialog> dialogue(d);
    connect(annuler, &QPushButton::clicked, this, [this, d] {
        refreshData();
        d->reject();
    });
    // The key of the payment the dialog sends, with what was typed for it: kept until an answer
    // closes the dialog, so that "Enregistrer" pressed again after a lost answer sends the same
    // payment under the same key, and the serving device records it once; what was typed
    // changed, it is another payment.
    auto demande = std::make_shared<QPair<QByteArray, QByteArray>>();
    // Both are shared pointers because the handler captures by copy: what one press stores must be
    // there for the next one.
    auto envoyee = std::make_shared<QVariantMap>();
    connect(enregistrer, &QPushButton::clicked, this, [=, this] {
        // The merchant's currency and its cents under the bound; a sign is read, so that a
        // negative amount meets the check of amounts above 0 and its message.
        const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), prefs().texte(QStringLiteral("devise")), {.negatif = true});
        // Taken before `lu` is tested, but used only past the checks below, once the reading is
        // known to be good.
        const double somme = lu.valeur;
        if (codeFrais->text().isEmpty() || !lu || date->text().isEmpty() || payePar->text().isEmpty() || tel->text().isEmpty()
            || annee->text().isEmpty()) {
            // True when the amount is the one thing wrong. The reason it could not be read is then
            // added to the message; with another field missing too, the general sentence stands
            // alone.
            const bool seulMontant = !codeFrais->text().isEmpty() && !lu && !date->text().isEmpty() && !payePar->text().isEmpty()
                                     && !tel->text().isEmpty() && !annee->text().isEmpty();
            BarreMessage::afficher(d, QStringLiteral("Veuillez remplir tous les champs correctement.")
                                          + (seulMontant ? QLatin1Char(' ') + lu.erreur : QString()));
            return;
        }
        // Catches what reads as a number but is no payment: 0, or -5, which the option above lets
        // through as a valid reading.
        if (!(somme > 0)) {
            BarreMessage::afficher(d, QStringLiteral("Montant doit être supérieur à 0"));
            return;
        }
        auto& pr = prefs();
        const QDateTime t = Horloge::maintenant();
        // Fourteen digits, from the year down to the second. `iu` takes them as they are and
        // `facture` puts FS in front; `mois` and `annee` come from the same instant, so the four
        // agree.
        const QString chiffres = t.toString(QStringLiteral("yyyyMMddHHmmss"));
        QVariantMap ligne;
        ligne.insert(QStringLiteral("produit"), libelle->text());
        ligne.insert(QStringLiteral("id_produit"), codeFrais->text());
        ligne.insert(QStringLiteral("mois"), t.toString(QStringLiteral("MM")));
        ligne.insert(QStringLiteral("annee"), t.toString(QStringLiteral("yyyy")));
        ligne.insert(QStringLiteral("iu"), chiffres);
        ligne.insert(QStringLiteral("facture"), QStringLiteral("FS") + chiffres);
        ligne.insert(QStringLiteral("id_categorie"), codeFrais->text());
        ligne.insert(QStringLiteral("qte"), 1);
        ligne.insert(QStringLiteral("pa"), 0);
        // With a quantity of 1, the unit price and the total `tot_pv` are the same amount; the
        // purchase prices are 0.
        ligne.insert(QStringLiteral("pv"), somme);
        ligne.insert(QStringLiteral("date_operation"), date->text());
        ligne.insert(QStringLiteral("idm"), pr.texte(QStringLiteral("idm"), QStringLiteral("no")));
        ligne.insert(QStringLiteral("id_suc"), pr.texte(QStringLiteral("idsuc"), QStringLiteral("no")));
        ligne.insert(QStringLiteral("status"), 0);
        ligne.insert(QStringLiteral("tot_pa"), 0);
        ligne.insert(QStringLiteral("tot_pv"), somme);
        ligne.insert(QStringLiteral("devise"), pr.texte(QStringLiteral("devise")));
        // The school year goes into `operation`, since `annee` already holds the calendar year.
        // The learner's code, section and class likewise take `barcode`, `tableid` and
        // `print_resto`.
        ligne.insert(QStringLiteral("operation"), annee->text());
        ligne.insert(QStringLiteral("id_user"), pr.texte(QStringLiteral("email")));
        ligne.insert(QStringLiteral("barcode"), champPaiement(apprenant, "code"));
        ligne.insert(QStringLiteral("tableid"), champPaiement(apprenant, "section"));
        // The payer is stored as `serveur` and the learner as `client`, so the two stay distinct
        // in the row.
        ligne.insert(QStringLiteral("serveur"), payePar->text());
        ligne.insert(QStringLiteral("print_resto"), champPaiement(apprenant, "classe"));
        ligne.insert(QStringLiteral("nature"), QStringLiteral("PAIEMENT FRAIS"));
        ligne.insert(QStringLiteral("client"), nomCompletReseau(apprenant));
        ligne.insert(QStringLiteral("tel_client"), tel->text());
        ligne.insert(QStringLiteral("mode_paiement"), mode->currentText());
        ligne.insert(QStringLiteral("user"), pr.texte(QStringLiteral("nom")));
        QVariantMap saisie = ligne;
        // Made from the clock at each press: the serving device gives the row its own.
        for (const char* c : {"mois", "annee", "iu", "facture"}) saisie.remove(QString::fromLatin1(c));
        // QJsonObject keeps its keys sorted, so equal entries give equal bytes and the text can
        // stand for what was typed.
        const QByteArray empreinte = QJsonDocument(QJsonObject::fromVariantMap(saisie)).toJson(QJsonDocument::Compact);
        // A first press with 50 makes a key and keeps the row. Pressed again unchanged after a
        // lost answer, the fingerprint matches and both are reused. With the amount changed to 60
        // it differs, and a new key and row replace them.
        if (demande->second.isEmpty() || demande->first != empreinte) {
            *demande = qMakePair(empreinte, client_serveur_local::nouvelleCleDemande());
            *envoyee = ligne;
        }
        // Blocks a second press while the first is being sent; enregistrerPaiementReseau enables
        // the button again if the sending fails.
        enregistrer->setEnabled(false);
        // The same payment pressed again goes as it went the first time, its keys and times
        // included: the serving device answers a key sent again only with the request it came with.
        enregistrerPaiementReseau(dialogue, *envoyee, demande->second);
    });
    d->open();
}

// Sends the row under its key and handles the answer. On failure the dialog stays open with its
// entries and the save button works again; on success the preferences are set, the dialog closes
// and the print screen opens. The arguments are copies because the coroutine outlives the click
// that started it.
QCoro::Task<> ApprenantsReseauScreen::enregistrerPaiementReseau(QPointer<QDialog> dialogue, QVariantMap ligne, QByteArray cleDemande)
{
    QPointer<ApprenantsReseauScreen> moi(this);
    const std::shared_ptr<LearnerBackend> source = backend();
    ++_travaux;
    QVariantMap enregistree;
    try {
        enregistree = co_await source->enregistrerPaiement(ligne, cleDemande);
    } catch (const SqliteErreur& e) {
        // Comes before the counter, which is a member of a screen that may have been destroyed
        // during the wait.
        if (!moi) co_return;
        --_travaux;
        if (dialogue) {
            BarreMessage::afficher(dialogue, messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré.")), BarreMessage::rouge());
            // Allows another try: if nothing typed has changed, it goes out under the same key.
            if (auto* b = dialogue->findChild<QPushButton*>(QStringLiteral("enregistrerPaiement"))) b->setEnabled(true);
        }
        co_return;
    } catch (const std::exception& e) {
        // Logged before the test on the screen, as it needs no member and the error would
        // otherwise be lost with the page.
        journal(QStringLiteral("❌ Erreur: ") + texteErreurEcole(e));
        if (!moi) co_return;
        --_travaux;
        if (dialogue) {
            BarreMessage::afficher(dialogue, texteErreurEcole(e), BarreMessage::rouge());
            if (auto* b = dialogue->findChild<QPushButton*>(QStringLiteral("enregistrerPaiement"))) b->setEnabled(true);
        }
        co_return;
    }
    if (!moi) co_return;
    --_travaux;
    auto& p = prefs();
    // The invoice number comes from the row handed back, which may differ from the one sent; the
    // other values are taken from the row sent.
    p.setString(QStringLiteral("facture"), champPaiement(enregistree, "facture"));
    p.setString(QStringLiteral("modepai"), champPaiement(ligne, "mode_paiement"));
    p.setString(QStringLiteral("client"), champPaiement(ligne, "client"));
    // `operation` is where the row carries the school year.
    p.setString(QStringLiteral("ann"), champPaiement(ligne, "operation"));
    ++_paiements;
    co_await _playClickSound();
    // The click sound is awaited too, so the screen has to be checked again before the dialog and
    // the navigator are used.
    if (!moi) co_return;
    // Accepting closes and deletes the dialog before the print screen comes up; if it was closed
    // during the sending, the print screen still opens.
    if (dialogue) dialogue->accept();
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerScreen")));
}
}
