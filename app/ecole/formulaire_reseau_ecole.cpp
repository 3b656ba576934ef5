// The learner form of the local network's learners screens: 22 fields, their pickers on this
// device's reference tables, the required-field test, and the save where the register lives.
#include "components/barre_message.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include "synchronisation/client_serveur_local.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The column does three jobs: it names the line edit, keys it in the form's hash, and is the key
// read from the learner's row.
struct ChampFormulaireReseau {
    const char* libelle;
    const char* colonne;
    // Only Tape leaves the line editable. Choix and Date are read-only lines filled by a picker
    // that showApprenantDialog wires by column name, so a new row of either kind stays unfillable
    // until its picker is wired there. Fige has no picker.
    enum Saisie { Tape, Choix, Date, Fige } saisie;
};

// The order here is the order on screen. Each name in obligatoires, and each one in clesRecord
// except photo, must have a row here, because the save handler looks the field up in the hash and
// uses the pointer without a null test.
const ChampFormulaireReseau champsFormulaire[] = {
    {"Nom", "nom", ChampFormulaireReseau::Tape},
    {"Postnom", "postnom", ChampFormulaireReseau::Tape},
    {"Prénom", "prenom", ChampFormulaireReseau::Tape},
    {"Genre", "sexe", ChampFormulaireReseau::Choix},
    {"Lieu de naissance", "lieu_naissance", ChampFormulaireReseau::Tape},
    {"Date de naissance", "date_naissance", ChampFormulaireReseau::Date},
    {"Matricule", "code", ChampFormulaireReseau::Fige},
    {"Classe", "classe", ChampFormulaireReseau::Choix},
    {"Section", "section", ChampFormulaireReseau::Choix},
    {"Option", "optiona", ChampFormulaireReseau::Choix},
    {"Nom du père", "nom_pere", ChampFormulaireReseau::Tape},
    {"Nom de la mère", "nom_mere", ChampFormulaireReseau::Tape},
    {"Téléphone mère", "tel_mere", ChampFormulaireReseau::Tape},
    {"Téléphone père", "tel_pere", ChampFormulaireReseau::Tape},
    {"Responsable direct", "tutaire", ChampFormulaireReseau::Tape},
    {"Téléphone du Responsable direct", "tel_tutaire", ChampFormulaireReseau::Tape},
    {"Adresse", "adresse", ChampFormulaireReseau::Tape},
    {"Email Responsable direct", "email", ChampFormulaireReseau::Tape},
    {"Date d'entrée", "date_entree", ChampFormulaireReseau::Date},
    {"Année d'entrée", "annee_entree", ChampFormulaireReseau::Choix},
    {"Total frais", "tot_frais", ChampFormulaireReseau::Tape},
    {"Payé", "paye", ChampFormulaireReseau::Fige},
};

// The matricule is not in this list: its field is read-only and empty while adding, and
// addOrUpdateApprenant fills it in.
const char* const obligatoires[] = {"nom",     "prenom",         "sexe",    "date_naissance", "classe",      "section",
                                    "optiona", "annee_entree",   "adresse", "date_entree",    "tel_tutaire", "tutaire"};

// The saved record's keys, in order.
const char* const clesRecord[] = {"nom",      "postnom",  "prenom",   "sexe",     "lieu_naissance", "date_naissance", "classe",  "section",
                                  "optiona",  "nom_pere", "nom_mere", "tel_mere", "tel_pere",       "tutaire",        "tel_tutaire", "adresse",
                                  "code",     "email",    "date_entree", "annee_entree", "tot_frais", "photo", "paye"};

// Amounts start at 0.00 for a new learner and for a row whose amount is empty; other fields start
// blank. With an empty tot_frais and an empty email, the form shows "0.00" and "".
QString valeurInitiale(const std::optional<QVariantMap>& a, const char* c)
{
    const bool montant = qstrcmp(c, "tot_frais") == 0 || qstrcmp(c, "paye") == 0;
    if (!a) return montant ? QStringLiteral("0.00") : QString();
    const QVariant v = a->value(QString::fromLatin1(c));
    if (montant && valeurVide(v)) return QStringLiteral("0.00");
    return texteOuVide(v);
}
}

// Builds the form, wires the pickers by column name, then on save checks the fields and passes a
// record to addOrUpdateApprenant. An absent apprenant means adding, and the same test later
// decides whether the record carries an id.
void ApprenantsReseauScreen::showApprenantDialog(const std::optional<QVariantMap>& apprenant)
{
    const QString titreForm = apprenant ? QStringLiteral("Modifier") : QStringLiteral("Ajouter un apprenant");
    const DialogueDefilantReseau dd =
        dialogueDefilantReseau(this, QStringLiteral("formulaireApprenant"), titreForm, QStringLiteral("annulerFormulaire"), QStringLiteral("enregistrerFormulaire"));
    QDialog* d = dd.dialogue;
    QWidget* page = dd.page;
    auto* form = new QFormLayout(page);
    // Shared because the handlers below run after this function has returned: open() does not wait
    // for the dialog to close.
    auto champs = std::make_shared<QHash<QString, QLineEdit*>>();
    for (const auto& c : champsFormulaire) {
        auto* e = new QLineEdit(valeurInitiale(apprenant, c.colonne), page);
        const QString colonne = QString::fromLatin1(c.colonne), libelle = QString::fromUtf8(c.libelle);
        e->setObjectName(colonne);
        e->setAccessibleName(libelle);
        e->setReadOnly(c.saisie != ChampFormulaireReseau::Tape);
        if (colonne.startsWith(QLatin1String("tel_"))) e->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        form->addRow(libelle, e);
        champs->insert(colonne, e);
    }
    QPushButton* annuler = dd.annuler;
    QPushButton* enregistrer = dd.enregistrer;

    // Common picker for the reference tables. It lists rows as "code - nom" but writes only the
    // code: a class with code 3A and name Troisième reads "3A - Troisième" and the field receives
    // "3A". An empty garder keeps every row, and apres runs after the field is set.
    const auto liste = [d](const char* table, const QString& nom, const QString& titre, const QString& vide, QLineEdit* cible,
                           std::function<bool(const QVariantMap&)> garder, std::function<void()> apres) {
        QList<QPair<QString, QString>> entrees;
        for (const auto& l : lignesBranche(table))
            if (!garder || garder(l))
                entrees.append(qMakePair(texteEcole(l, "code") + QStringLiteral(" - ") + texteEcole(l, "nom"), texteEcole(l, "code")));
        // Also reached when the table has rows but garder rejected them all. The message replaces
        // the sheet, so the user is not shown a blank list.
        if (entrees.isEmpty()) {
            BarreMessage::afficher(d, vide);
            return;
        }
        feuilleChoix(d, nom, titre, entrees, [cible, apres](const QString& v) {
            cible->setText(v);
            if (apres) apres();
        });
    };
    QLineEdit* section = champs->value(QStringLiteral("section"));
    QLineEdit* option = champs->value(QStringLiteral("optiona"));
    ouvrirAuClicReseau(champs->value(QStringLiteral("sexe")), [d, champs] {
        feuilleChoix(d, QStringLiteral("choixGenre"), QStringLiteral("Choisissez le genre"),
                     {qMakePair(QStringLiteral("M"), QStringLiteral("M")), qMakePair(QStringLiteral("F"), QStringLiteral("F"))},
                     [champs](const QString& v) { champs->value(QStringLiteral("sexe"))->setText(v); });
    });
    ouvrirAuClicReseau(champs->value(QStringLiteral("annee_entree")), [liste, champs] {
        liste("anneescolaire", QStringLiteral("choixAnneeEntree"), QStringLiteral("Choisissez une année scolaire"),
              QStringLiteral("Aucune année d'entrée disponible."), champs->value(QStringLiteral("annee_entree")), {}, {});
    });
    // Picking a section clears the option, because the option may belong to the section just left.
    // It is cleared even when the same section is picked again.
    ouvrirAuClicReseau(section, [liste, section, option] {
        liste("sections", QStringLiteral("choixSection"), QStringLiteral("Choisissez une section"), QStringLiteral("Aucune section disponible."), section,
              {}, [option] { option->clear(); });
    });
    ouvrirAuClicReseau(option, [liste, section, option] {
        // Read at the click rather than when the picker is wired, so the filter follows the
        // section now in the field. With no section chosen, the options of all sections are
        // offered.
        const QString s = section->text();
        liste("optionsEcole", QStringLiteral("choixOption"), QStringLiteral("Choisissez une option"), QStringLiteral("Aucune option disponible."), option,
              [s](const QVariantMap& l) { return s.isEmpty() || texteEcole(l, "section") == s; }, {});
    });
    ouvrirAuClicReseau(champs->value(QStringLiteral("classe")), [liste, champs] {
        liste("classes", QStringLiteral("choixClasse"), QStringLiteral("Choisissez une classe"), QStringLiteral("Aucune classe disponible."),
              champs->value(QStringLiteral("classe")), {}, {});
    });
    // The fields are read-only, so a date entered here has one format: 5 March 2015 is written as
    // 2015-03-05.
    for (const char* c : {"date_naissance", "date_entree"}) {
        QLineEdit* e = champs->value(QString::fromLatin1(c));
        ouvrirAuClicReseau(e, [d, e] {
            choisirDateEcole(d, Horloge::maintenant().date(), QDate(1900, 1, 1), [e](QDate j) { e->setText(j.toString(QStringLiteral("yyyy-MM-dd"))); });
        });
    }
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The form has no photo field. The row's value is carried through the save unchanged, and "no"
    // stands for an absent one.
    const QString photo = apprenant ? texteOuVide(apprenant->value(QStringLiteral("photo"))) : QString();
    const std::optional<QVariant> id = apprenant ? std::optional<QVariant>(apprenant->value(QStringLiteral("id"))) : std::nullopt;
    // The paid figure is never typed: it goes back as the learner's row holds it.
    const double paye = apprenant ? EcoleDataService::_d(apprenant->value(QStringLiteral("paye"))) : 0.0;
    connect(enregistrer, &QPushButton::clicked, this, [this, d, champs, photo, id, paye] {
        // The first empty required field stops the save with the dialog still open, before the
        // amount is read.
        for (const char* c : obligatoires)
            if (champs->value(QString::fromLatin1(c))->text().isEmpty()) {
                BarreMessage::afficher(d, QStringLiteral("Veuillez remplir les champs obligatoires. "));
                return;
            }
        // The school fee, in the merchant's currency: one that does not read is refused and the
        // form keeps what was typed.
        const nombres::Saisie total =
            nombres::lireSaisieMontant(champs->value(QStringLiteral("tot_frais"))->text(), prefs().texte(QStringLiteral("devise")), {.videVautZero = true});
        if (!total) {
            BarreMessage::afficher(d, QStringLiteral("Total frais : ") + total.erreur);
            return;
        }
        // The record is built afresh from clesRecord, so other columns of the row opened for
        // editing are not sent back. The two amounts go in as numbers, not as the text of their
        // fields.
        QVariantMap record;
        for (const char* c : clesRecord) {
            const QString cle = QString::fromLatin1(c);
            if (cle == QLatin1String("photo")) record.insert(cle, photo.isEmpty() ? QStringLiteral("no") : photo);
            else if (cle == QLatin1String("tot_frais")) record.insert(cle, total.valeur);
            else if (cle == QLatin1String("paye")) record.insert(cle, paye);
            else record.insert(cle, champs->value(cle)->text());
        }
        if (id) record.insert(QStringLiteral("id"), *id);
        // Not awaited: the form does not learn the result. On a client device it is already closed
        // when the answer comes, which is why the save shows its messages on the screen instead.
        addOrUpdateApprenant(record, id.has_value());
        // A client device's form closes at once; the serving device's stays for another entry.
        if (_client) d->accept();
    });
    d->open();
}

// Saves the record through the backend in use, then reloads the list. An edit tests the code and
// an addition tests the names; either test can refuse, which ends the call with a message and no
// reload.
QCoro::Task<> ApprenantsReseauScreen::addOrUpdateApprenant(QVariantMap record, bool isUpdate)
{
    // The screen can be closed during any wait below. Members are touched after a co_await only
    // once this pointer has been tested.
    QPointer<ApprenantsReseauScreen> moi(this);
    record.insert(QStringLiteral("idm"), prefs().texte(QStringLiteral("idm"), QStringLiteral("no")));
    record.insert(QStringLiteral("id_suc"), prefs().texte(QStringLiteral("idsuc"), QStringLiteral("no")));
    // Twelve digits with a resolution of one second: 5 March 2025 at 14:07:09 gives 250305140709.
    // An edit keeps the code that came from the form.
    if (!isUpdate) record.insert(QStringLiteral("code"), Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")));
    // Held for the whole call, so the backend outlives the screen if that is closed during a
    // request.
    const std::shared_ptr<LearnerBackend> source = backend();
    // Paired by hand: the two refusals decrement before they return, and success and reported
    // errors share the decrement at the end. A return for a closed screen leaves the counter
    // alone, as the member is gone.
    ++_travaux;
    try {
        if (isUpdate) {
            const bool pris = co_await source->codePris(record);
            if (!moi) co_return;
            if (pris) {
                --_travaux;
                BarreMessage::afficher(this, QStringLiteral("Le code existe déjà."));
                co_return;
            }
            co_await source->modifier(record.value(QStringLiteral("id")).toLongLong(), record);
            if (!moi) co_return;
            BarreMessage::afficher(this, QStringLiteral("Apprenant modifié avec succès!"));
        } else {
            // What was typed, without the matricule made now (the serving device makes its own).
            QVariantMap saisie = record;
            saisie.remove(QStringLiteral("code"));
            // QJsonObject keeps its keys sorted, so the same entries give the same bytes. Changing
            // one field gives another fingerprint, hence a new names' test and a new request key.
            const QByteArray empreinte = QJsonDocument(QJsonObject::fromVariantMap(saisie)).toJson(QJsonDocument::Compact);
            // The same learner sent again after an answer that never came: its first sending may
            // have added him, which the names' test would now find; under the same key the
            // serving device answers what it answered then, or adds him now.
            QByteArray cleDemande = source->distant() ? _ajoutsSansReponse.value(empreinte) : QByteArray();
            if (cleDemande.isEmpty()) {
                const bool pris = co_await source->nomsPris(record);
                if (!moi) co_return;
                if (pris) {
                    --_travaux;
                    BarreMessage::afficher(this, QStringLiteral("Un apprenant avec ces informations existe déjà."));
                    co_return;
                }
                if (source->distant()) {
                    // Stored before the request leaves, so that a failure in inserer leaves the
                    // key and the code behind for the next attempt. The code must be kept too,
                    // since the clock would give a different one.
                    _ajoutsSansReponse.insert(empreinte, cleDemande = client_serveur_local::nouvelleCleDemande());
                    _codesSansReponse.insert(empreinte, record.value(QStringLiteral("code")));
                }
            } else {
                // Sent again as it went the first time: the serving device answers a key sent
                // again only with the request it came with.
                record.insert(QStringLiteral("code"), _codesSansReponse.value(empreinte));
            }
            // A local source gets an empty key. If this throws, the two removals below are skipped
            // and the pending key survives.
            co_await source->inserer(record, cleDemande);
            if (!moi) co_return;
            // Once answered, the entry is forgotten: typing the same learner again goes through
            // the names' test like a new one.
            _ajoutsSansReponse.remove(empreinte);
            _codesSansReponse.remove(empreinte);
            BarreMessage::afficher(this, QStringLiteral("Apprenant enregistré avec succès!"));
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, isUpdate ? QStringLiteral("L'apprenant n'a pas été modifié.") : QStringLiteral("L'apprenant n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after a success and after a reported error, so the list is reloaded in both cases.
    --_travaux;
    co_await refreshData();
}
}
