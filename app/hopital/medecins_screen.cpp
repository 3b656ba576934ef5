/*
 * Shows a searchable register of people as cards and lets the user add, edit and delete them, with
 * one implementation serving both the doctors and the hospital staff. A constant model supplies
 * the table, the role column, the labels and the kind of role field, and the two screens at the
 * end just pass theirs to the shared class. recharger() reads the matching rows into _lignes and
 * rebuilds the cards, whose actions start coroutines that wait on dialogs. After a successful
 * write, these reload the list and then launch the model's send. Since a screen or form can be
 * destroyed during a wait, QPointer guards are tested before either is used again.
 */
#include "hopital/medecins_screen.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_web.h"
#include "hopital/dialogues_hopital.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolt {

using namespace hopital;

namespace {
// The values are matched to the struct's fields by position. Nearly all are plain strings, so two
// swapped entries would still compile and put a label where a table or column name is expected.
const ModeleRegistrePersonnes modeleMedecins{
    "MedecinsScreen", "medecins", "specialisation", "Rechercher Médecin...", "Ajouter un médecin", "Nom", "Spécialité", true,
    "Êtes-vous sûr de vouloir supprimer ce médecin ?", "Importer les Médecins", "Exporter les Médecins",
    "Envoyer SMS ou Email aux Médecins", "medecins", &envois::medecins};
// With false for roleChoisi, the function is typed freely and stored in the column "fonction",
// with no list behind it.
const ModeleRegistrePersonnes modelePersonnels{
    "PersonnelMedecinsScreen", "personnelsHopital", "fonction", "Rechercher Personnel...", "Ajouter un Personnel", "Nom ", "Fonction", false,
    "Êtes-vous sûr de vouloir supprimer ce personnel ?", "Importer les Personnels", "Exporter les Personnels",
    "Envoyer SMS ou Email aux Personnels", "personnels", &envois::personnels};

// The model's strings hold accented UTF-8 text, so they are decoded explicitly before being used
// as labels or SQL names.
QString u(const char* s) { return QString::fromUtf8(s); }

// A salary as typed, in the merchant's cents; an empty field is no salary (0).
const nombres::ReglesSaisie reglesSalaire{.videVautZero = true};

// A NULL column and a key absent from the row both give an empty string: a row without "email"
// yields an invalid QVariant, for which isNull() is true.
QString texteOuVide(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
}

// Built once, on the first call, and shared by reference. The chosen entry is stored as text in
// the role column, not as an index, so entries can be reordered freely, but renaming one leaves
// the old wording in rows already saved.
const QStringList& RegistrePersonnes::specialites()
{
    static const QStringList l{
        QStringLiteral("Anesthésie-Réanimation"), QStringLiteral("Cardiologie"), QStringLiteral("Chirurgie Générale"),
        QStringLiteral("Chirurgie Orthopédique"), QStringLiteral("Dermatologie"), QStringLiteral("Endocrinologie"),
        QStringLiteral("Gastro-entérologie"), QStringLiteral("Gynécologie-Obstétrique"), QStringLiteral("Hématologie"),
        QStringLiteral("Médecine Générale"), QStringLiteral("Médecine Interne"), QStringLiteral("Néphrologie"),
        QStringLiteral("Neurologie"), QStringLiteral("Oncologie"), QStringLiteral("Ophtalmologie"),
        QStringLiteral("ORL (Oto-Rhino-Laryngologie)"), QStringLiteral("Pédiatrie"), QStringLiteral("Pneumologie"),
        QStringLiteral("Psychiatrie"), QStringLiteral("Radiologie"), QStringLiteral("Rhumatologie"), QStringLiteral("Urologie"),
        QStringLiteral("Autres")};
    return l;
}

// _m keeps a reference to the model, which must therefore outlive the screen; the two constants
// above do. The table is handed to assurerTable() before recharger() queries it. Called from a
// constructor, recharger() runs this class's version, even if a derived class were to override it.
RegistrePersonnes::RegistrePersonnes(const ModeleRegistrePersonnes& m, QWidget* parent)
    : RegistreHopital(u(m.nomEcran), u(m.indication), parent), _m(m)
{
    // Import and export open the same screen and differ only in the tab requested: 1 here, 0 for
    // export. With no navigator found, the click does nothing.
    connect(entreeMenu(u(m.menuImporter), QStringLiteral("importer")), &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}));
    });
    connect(entreeMenu(u(m.menuExporter), QStringLiteral("exporter")), &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}));
    });
    entreeEnvoiMessages(u(m.menuMessage), u(m.categorie));
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on after its
    // handle is destroyed, so the coroutine must handle its own errors and lifetime.
    connect(boutonAjouter(), &QPushButton::clicked, this, [this] { ajouter(); });
    assurerTable(u(m.table));
    recharger();
}

void RegistrePersonnes::recharger()
{
    // "dia" becomes "%dia%" and matches anywhere in a column. An empty search gives "%%", which
    // matches any text that is not NULL.
    const QString motif = QStringLiteral("%") + recherche()->text() + QStringLiteral("%");
    try {
        // Table and column names cannot be bound as parameters, so they come from the model
        // through arg(), while the typed text is bound. The parentheses matter: AND binds tighter
        // than OR, and without them a match on "prenom" would bring in rows of another idm or
        // id_suc, or deleted ones. The list must supply one value per question mark, in order: two
        // identifiers, then the pattern six times.
        _lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? AND status = '0' AND (nom LIKE ? OR iu LIKE ? "
                                                "OR prenom LIKE ? OR tel LIKE ? OR email LIKE ? OR %2 LIKE ?)")
                                     .arg(u(_m.table), u(_m.colonneRole)),
                                 {idm(), idsuc(), motif, motif, motif, motif, motif, motif});
    } catch (const std::exception& e) {
        // The exception leaves before _lignes is assigned and before the cards are cleared, so a
        // failed query keeps the previous list on screen.
        journal(QStringLiteral("❌ ") + u(_m.table) + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
        return;
    }
    viderCartes();
    for (const auto& l : _lignes) {
        auto* c = new CarteHopital(l.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + l.value(QStringLiteral("prenom")).toString(),
                                   texteOuVide(l.value(QStringLiteral("email"))), QStringLiteral("person"), QColor(0x15, 0x65, 0xC0), contenu());
        c->setProperty("telephone", texteOuVide(l.value(QStringLiteral("tel"))));
        auto* tel = new QLabel(texteOuVide(l.value(QStringLiteral("tel"))), c);
        tel->setObjectName(QStringLiteral("telephoneCarte"));
        tel->setStyleSheet(QStringLiteral("font-weight:bold;"));
        // The cast is unchecked and relies on the card's layout being a QHBoxLayout. Index 2 puts
        // the telephone in the third position, so it depends on the order in which the card adds
        // its own items.
        static_cast<QHBoxLayout*>(c->layout())->insertWidget(2, tel);
        auto* mod = c->menu()->addAction(QStringLiteral("Modifier"));
        mod->setObjectName(QStringLiteral("modifier"));
        auto* sup = c->menu()->addAction(QStringLiteral("Supprimer"));
        sup->setObjectName(QStringLiteral("supprimer"));
        // Each handler captures its own copy of the row, so it does not depend on _lignes, which
        // the next reload replaces.
        connect(mod, &QAction::triggered, this, [this, l] { modifier(l); });
        connect(sup, &QAction::triggered, this, [this, l] { supprimer(l); });
        connect(c, &CarteHopital::modifier, this, [this, l] { modifier(l); });
        connect(c, &CarteHopital::supprimer, this, [this, l] { supprimer(l); });
        ajouterCarte(c);
    }
}

// A negative index means nothing was chosen and leaves the field as it was. The field is guarded
// because its dialog may be gone when the list closes; the screen itself is not touched after the
// wait.
QCoro::Task<> RegistrePersonnes::choisirGenre(QWidget* dialogue, QLineEdit* champ)
{
    QPointer<QLineEdit> g(champ);
    const QStringList genres{QStringLiteral("Mr."), QStringLiteral("Mme")};
    const int i = co_await choisirDansListe(dialogue, QStringLiteral("Choisissez le genre"), genres, QStringLiteral("FeuilleGenre"));
    if (i >= 0 && g) g->setText(genres.at(i));
}

// Unlike choisirGenre(), this writes to a member after the wait, so the screen needs a guard too.
// The choice is remembered even if the field has disappeared meanwhile.
QCoro::Task<> RegistrePersonnes::choisirSpecialite(QWidget* dialogue, QLineEdit* champ)
{
    QPointer<RegistrePersonnes> moi(this);
    QPointer<QLineEdit> g(champ);
    const int i = co_await choisirDansListe(dialogue, QStringLiteral("Choisissez la spécialisation"), specialites(),
                                            QStringLiteral("FeuilleSpecialite"));
    if (i < 0 || !moi) co_return;
    _specialite = specialites().at(i);
    if (g) g->setText(_specialite);
}

// The form is built once and the loop waits on it repeatedly: "continue" offers it again with the
// typed values kept, "break" goes to the cleanup at the end.
QCoro::Task<> RegistrePersonnes::ajouter()
{
    QPointer<RegistrePersonnes> moi(this);
    auto* f = new FormulaireHopital(this, u(_m.titreAjout), QStringLiteral("DialogueAjoutPersonne"));
    QLineEdit* nom = f->ligne(u(_m.libelleNomAjout), QStringLiteral("nom"));
    QLineEdit* prenom = f->ligne(QStringLiteral("Prénom"), QStringLiteral("prenom"));
    QPushButton* bGenre = nullptr;
    QLineEdit* genre = f->champChoisi(QStringLiteral("Genre"), QStringLiteral("genre"), &bGenre);
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("tel"));
    QLineEdit* email = f->ligne(QStringLiteral("Email"), QStringLiteral("email"));
    QLineEdit* role = nullptr;
    if (_m.roleChoisi) {
        QPushButton* bRole = nullptr;
        role = f->champChoisi(u(_m.libelleRole), QStringLiteral("role"), &bRole);
        role->setText(_specialite);
        // With f as context object, Qt drops the connection when the form is destroyed, so the
        // captured f and role are not used after that.
        connect(bRole, &QPushButton::clicked, f, [this, f, role] { choisirSpecialite(f, role); });
    } else {
        role = f->ligne(u(_m.libelleRole), QStringLiteral("role"));
    }
    QLineEdit* salaire = f->ligne(QStringLiteral("Salaire"), QStringLiteral("salaire"));
    QLineEdit* adresse = f->ligne(QStringLiteral("Adresse"), QStringLiteral("adresse"));
    connect(bGenre, &QPushButton::clicked, f, [this, f, genre] { choisirGenre(f, genre); });
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        // Must come before any field is read: the form is a child of the screen and may have been
        // destroyed with it during the wait.
        if (!ok || !moi || !garde) break;
        if (!champsRemplis(f, {nom->text(), prenom->text(), genre->text()})) continue;
        const auto salaireLu = f->montant(salaire, reglesSalaire);
        if (!salaireLu) continue;
        bool doublon = false;
        for (const auto& l : _lignes)
            if (texteOuVide(l.value(QStringLiteral("tel"))) == tel->text()) doublon = true;
        if (doublon) break;
        try {
            // The status "0" and the current idm and id_suc are what recharger() filters on, so
            // the new row appears at the next reload if it also matches the search text.
            bdd().insert(u(_m.table),
                         {{QStringLiteral("nom"), nom->text()},
                          {QStringLiteral("prenom"), prenom->text()},
                          {QStringLiteral("salaire"), *salaireLu},
                          {u(_m.colonneRole), role->text()},
                          {QStringLiteral("email"), email->text()},
                          {QStringLiteral("tel"), tel->text()},
                          {QStringLiteral("idm"), idm()},
                          {QStringLiteral("genre"), genre->text()},
                          {QStringLiteral("id_suc"), idsuc()},
                          {QStringLiteral("adresse"), adresse->text()},
                          {QStringLiteral("status"), QStringLiteral("0")},
                          {QStringLiteral("etat"), QStringLiteral("no")},
                          {QStringLiteral("id_enligne"), 0},
                          {QStringLiteral("iu"), cleHopital()}},
                         Conflit::Remplacer);
        } catch (const SqliteErreur& e) {
            message(messageEchecBase(e, QStringLiteral("La fiche n'a pas été ajoutée.")), BarreMessage::rouge());
            continue;
        } catch (const std::exception& e) {
            // The register with a specialty picker shows this failure on screen, the other writes
            // it to the journal. Both then offer the form again.
            if (_m.roleChoisi)
                message(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            else
                journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
            continue;
        }
        recharger();
        lancerEnvoi(this, this, *_m.envoi);
        break;
    }
    // Reached on cancel as well as after a save. deleteLater() postpones the destruction until
    // control is back in the event loop, so the form is not deleted under a handler still running
    // on it.
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// The row is taken by value, so the copy lives in the coroutine's frame and stays valid across the
// waits, even after the card that started the edit is gone.
QCoro::Task<> RegistrePersonnes::modifier(QVariantMap l)
{
    QPointer<RegistrePersonnes> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Modifier"), QStringLiteral("DialogueModifierPersonne"), QStringLiteral("Modifier"));
    QLineEdit* nom = f->ligne(QStringLiteral("Nom"), QStringLiteral("nom"), texteOuVide(l.value(QStringLiteral("nom"))));
    QLineEdit* prenom = f->ligne(QStringLiteral("Prénom"), QStringLiteral("prenom"), texteOuVide(l.value(QStringLiteral("prenom"))));
    QPushButton* bGenre = nullptr;
    QLineEdit* genre = f->champChoisi(QStringLiteral("Genre"), QStringLiteral("genre"), &bGenre);
    genre->setText(texteOuVide(l.value(QStringLiteral("genre"))));
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("tel"), texteOuVide(l.value(QStringLiteral("tel"))));
    QLineEdit* email = f->ligne(QStringLiteral("Email"), QStringLiteral("email"), texteOuVide(l.value(QStringLiteral("email"))));
    QLineEdit* role = nullptr;
    if (_m.roleChoisi) {
        QPushButton* bRole = nullptr;
        role = f->champChoisi(u(_m.libelleRole), QStringLiteral("role"), &bRole);
        connect(bRole, &QPushButton::clicked, f, [this, f, role] { choisirSpecialite(f, role); });
    } else {
        role = f->ligne(u(_m.libelleRole), QStringLiteral("role"));
    }
    // Set after the branch so that it covers both kinds of field. The value comes from the row
    // being edited, not from the remembered specialty that prefills the add form.
    role->setText(texteOuVide(l.value(u(_m.colonneRole))));
    // The stored number is turned into text here and read back by f->montant() on saving, so the
    // format written must stay one that this reader accepts.
    QLineEdit* salaire = f->ligne(QStringLiteral("Salaire"), QStringLiteral("salaire"), nombres::reelCourt(montant(l.value(QStringLiteral("salaire")))));
    QLineEdit* adresse = f->ligne(QStringLiteral("Adresse"), QStringLiteral("adresse"), texteOuVide(l.value(QStringLiteral("adresse"))));
    connect(bGenre, &QPushButton::clicked, f, [this, f, genre] { choisirGenre(f, genre); });
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        const auto salaireLu = f->montant(salaire, reglesSalaire);
        if (!salaireLu) continue;
        f->occupe(true);
        // Counts the rows updated. If the row with id 12 no longer exists, the update raises no
        // exception but returns 0, which is turned into an error below.
        int n = 0;
        QString erreur;
        try {
            n = bdd().update(u(_m.table),
                             {{QStringLiteral("nom"), nom->text()},
                              {QStringLiteral("prenom"), prenom->text()},
                              {QStringLiteral("salaire"), *salaireLu},
                              {u(_m.colonneRole), role->text()},
                              {QStringLiteral("email"), email->text()},
                              {QStringLiteral("tel"), tel->text()},
                              {QStringLiteral("genre"), genre->text()},
                              {QStringLiteral("adresse"), adresse->text()}},
                             QStringLiteral("id = ?"), {l.value(QStringLiteral("id"))});
            if (n == 0) erreur = QStringLiteral("Échec de la mise à jour : aucun enregistrement trouvé.");
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La fiche n'a pas été modifiée."));
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        // The handlers above only fill erreur instead of leaving the loop, so the busy state is
        // lifted after a failure too, before the form is offered again.
        f->occupe(false);
        if (!erreur.isEmpty()) {
            message(erreur, BarreMessage::rouge());
            continue;
        }
        recharger();
        lancerEnvoi(this, this, *_m.envoi);
        break;
    }
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// The row is not removed from the table: its status becomes "1", which the "status = '0'" filter
// of recharger() leaves out.
QCoro::Task<> RegistrePersonnes::supprimer(QVariantMap l)
{
    QPointer<RegistrePersonnes> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"), u(_m.texteSuppression), QStringLiteral("Supprimer"),
                                        QStringLiteral("DialogueSupprimerPersonne"));
    if (!oui || !moi) co_return;
    // The role is tested after the confirmation but before the write, so a user who is not an
    // administrator can open the dialog yet changes nothing.
    if (!estAdmin()) {
        message(QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."), BarreMessage::rouge());
        co_return;
    }
    try {
        bdd().update(u(_m.table), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {l.value(QStringLiteral("id"))});
    } catch (const SqliteErreur& e) {
        message(messageEchecBase(e, QStringLiteral("La fiche n'a pas été supprimée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ ") + u(_m.table) + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Reached only when the update raised no exception; the failure paths return earlier and leave
    // the card displayed.
    recharger();
    lancerEnvoi(this, this, *_m.envoi);
}

// The base constructor does all the work, first load included, so these classes only choose the
// model.
MedecinsScreen::MedecinsScreen(QWidget* parent) : RegistrePersonnes(modeleMedecins, parent) {}
PersonnelMedecinsScreen::PersonnelMedecinsScreen(QWidget* parent) : RegistrePersonnes(modelePersonnels, parent) {}
}
