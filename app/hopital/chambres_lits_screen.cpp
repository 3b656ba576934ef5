/*
 * Keeps the registers of a branch's hospital rooms and beds, and shows one room's beds as a grid
 * of tiles. Both registers work alike: recharger reads the live rows that match the search and
 * rebuilds the cards, and the add, edit and delete coroutines write to the database, reload the
 * list and start an upload. Rows are never erased here: deletion sets status to 1, and the lists
 * read status 0. A room's card opens DetailLit with the room's code and rate, and an occupied tile
 * there opens the patient's treatment page, whose closing reloads the grid. Rooms, beds and
 * patients are linked by the room's code, and "no" stands for an absent patient or room.
 */
#include "hopital/chambres_lits_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/traitement_patient.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace hopital;

namespace {
// The picker's index points into this list, and the text itself is what goes into the room's
// `type` column. Rewording an entry leaves the rooms already stored with the old text.
const QStringList categories{QStringLiteral("Individuelle"), QStringLiteral("Multiple"), QStringLiteral("VIP")};
const QString refusSuppression =
    QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.");

// The most beds a room may be given.
constexpr double litsMaximum = 10000;

// The daily rate and the bed limit of a room's dialog (an empty field reads 0); nothing once the
// reason shows over the dialog, which stays open.
std::optional<std::pair<double, int>> tarifEtLits(FormulaireHopital* f, const QLineEdit* tarif, const QLineEdit* max)
{
    // The rate is checked before the bed limit and the first bad field ends the check, so the user
    // gets one reason at a time.
    const auto t = f->montant(tarif, {.videVautZero = true});
    if (!t) return std::nullopt;
    const auto n = f->entier(max, litsMaximum);
    if (!n) return std::nullopt;
    return std::make_pair(*t, *n);
}

void menuImportExport(RegistreHopital* ecran, QMenu* menu, const QString& quoi)
{
    // Import and export are two tabs of the same screen: 1 imports, 0 exports. The actions below
    // copy this lambda, because they fire long after the function has returned.
    auto ouvrir = [ecran](int onglet) {
        if (auto* nav = navigateurDe(ecran)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), onglet}}));
    };
    QAction* imp = menu->addAction(QStringLiteral("Importer les ") + quoi);
    imp->setObjectName(QStringLiteral("importer"));
    QObject::connect(imp, &QAction::triggered, ecran, [ouvrir] { ouvrir(1); });
    QAction* exp = menu->addAction(QStringLiteral("Exporter les ") + quoi);
    exp->setObjectName(QStringLiteral("exporter"));
    QObject::connect(exp, &QAction::triggered, ecran, [ouvrir] { ouvrir(0); });
}

// "Modifier" and "Supprimer" of a card, by its menu, its context menu and its swipe.
template <typename Ecran, typename FM, typename FS>
void actionsCarte(Ecran* e, CarteHopital* c, const QVariantMap& l, FM modifier, FS supprimer)
{
    // Each connection keeps its own copy of the row `l`, since a reload replaces the list it came
    // from. The screen `e` is the context object, so the connections end with it and the method
    // pointers are never called on a destroyed screen.
    QAction* mod = c->menu()->addAction(QStringLiteral("Modifier"));
    mod->setObjectName(QStringLiteral("modifier"));
    QAction* sup = c->menu()->addAction(QStringLiteral("Supprimer"));
    sup->setObjectName(QStringLiteral("supprimer"));
    QObject::connect(mod, &QAction::triggered, e, [e, l, modifier] { (e->*modifier)(l); });
    QObject::connect(sup, &QAction::triggered, e, [e, l, supprimer] { (e->*supprimer)(l); });
    QObject::connect(c, &CarteHopital::modifier, e, [e, l, modifier] { (e->*modifier)(l); });
    QObject::connect(c, &CarteHopital::supprimer, e, [e, l, supprimer] { (e->*supprimer)(l); });
}

// Writes the category into the field only if one was chosen (an index of 0 or more) and the field
// still exists after the wait.
QCoro::Task<> choisirCategorie(QWidget* f, QLineEdit* champ)
{
    QPointer<QLineEdit> g(champ);
    const int i = co_await choisirDansListe(f, QStringLiteral("Choisissez une catégorie"), categories, QStringLiteral("FeuilleCategorie"));
    if (i >= 0 && g) g->setText(categories.at(i));
}

// The room picker of the beds' dialogs: the branch's live rooms.
QCoro::Task<> choisirChambreDuLit(QWidget* f, QLineEdit* champ)
{
    QPointer<QLineEdit> g(champ);
    Lignes chambres;
    // A failed read is logged and leaves the list empty, so the user sees the same message as for
    // a branch without rooms.
    try {
        chambres = bdd().rawQuery(QStringLiteral("SELECT code, description FROM chambresHopital WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                  {idm(), idsuc()});
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Chambres : ") + QString::fromUtf8(e.what()));
    }
    if (chambres.isEmpty()) {
        BarreMessage::afficher(f, QStringLiteral("Aucune chambre disponible."));
        co_return;
    }
    // Same order as `chambres`: the chosen index is read back in that list. The entry shows code
    // and description, but only the code goes into the field.
    QStringList entrees;
    for (const auto& c : chambres)
        entrees << c.value(QStringLiteral("code")).toString() + QStringLiteral(" - ") + c.value(QStringLiteral("description")).toString();
    const int i = co_await choisirDansListe(f, QStringLiteral("Choisissez une chambre"), entrees, QStringLiteral("FeuilleChambres"));
    if (i >= 0 && g) g->setText(chambres.at(i).value(QStringLiteral("code")).toString());
}
}

// ---- Rooms ------------------------------------------------------------------------------------

ChambreHopitalScreen::ChambreHopitalScreen(QWidget* parent)
    : RegistreHopital(QStringLiteral("ChambreHopitalScreen"), QStringLiteral("Rechercher Chambre..."), parent)
{
    menuImportExport(this, menuRegistre(), QStringLiteral("Chambres"));
    connect(boutonAjouter(), &QPushButton::clicked, this, [this] { ajouter(); });
    assurerTable(QStringLiteral("chambresHopital"));
    recharger();
}

// Counts the live patients by the room written on the patient's row, not by the beds. A room
// without patients has no entry in the result, which the caller reads as 0.
QHash<QString, int> ChambreHopitalScreen::occupation()
{
    QHash<QString, int> r;
    // The count per room reads the occupation index alone, in room order.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT code_chambre, COUNT(*) AS n FROM patients WHERE status = '0' AND idm = ? "
                                                       "AND id_suc = ? AND code_chambre <> 'no' GROUP BY code_chambre"),
                                        {idm(), idsuc()}))
        r.insert(l.value(QStringLiteral("code_chambre")).toString(), l.value(QStringLiteral("n")).toInt());
    return r;
}

// Called by the constructor and after each change made here. It replaces `_chambres` as well as
// the cards.
void ChambreHopitalScreen::recharger()
{
    // The text may stand anywhere in a column: "vi" gives "%vi%", and an empty search gives "%%",
    // which matches any text. The value is bound, not pasted into the SQL, but a % or _ typed by
    // the user still acts as a wildcard of LIKE.
    const QString motif = QStringLiteral("%") + recherche()->text() + QStringLiteral("%");
    QHash<QString, int> comptes;
    try {
        _chambres = bdd().rawQuery(QStringLiteral("SELECT * FROM chambresHopital WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                  "AND (description LIKE ? OR code LIKE ? OR type LIKE ?)"),
                                   {idm(), idsuc(), motif, motif, motif});
        // Read before the cards are cleared, so that a failure of either query leaves the cards
        // already on screen in place.
        comptes = occupation();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Chambres : ") + QString::fromUtf8(e.what()));
        return;
    }
    viderCartes();
    for (const auto& c : _chambres) {
        // The default of 0 covers a room that occupation() didn't return.
        const int n = comptes.value(c.value(QStringLiteral("code")).toString());
        // Reads like "3 Patient(s) / 4 lit(s)". The second number is the room's bed limit,
        // nombre_max, not the count of beds registered in it.
        const QString ligne = QString::number(n) + QStringLiteral(" Patient(s) / ") + QString::number(c.value(QStringLiteral("nombre_max")).toInt())
                              + QStringLiteral(" lit(s)");
        auto* carte = new CarteHopital(c.value(QStringLiteral("code")).toString(),
                                       c.value(QStringLiteral("description")).toString() + QStringLiteral("\n") + ligne,
                                       QStringLiteral("local_hospital"), QColor(0x2E, 0x7D, 0x32), contenu());
        carte->setProperty("occupation", ligne);
        auto* droite = new QLabel(c.value(QStringLiteral("type")).toString() + QStringLiteral("\n")
                                      + nombres::reelCourt(montant(c.value(QStringLiteral("tarif")))) + QStringLiteral(" / jour"),
                                  carte);
        droite->setObjectName(QStringLiteral("categorieTarif"));
        droite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The cast is unchecked and relies on CarteHopital using a QHBoxLayout. Index 2 is the
        // third place in that row, so a change to the card's own layout moves this label.
        static_cast<QHBoxLayout*>(carte->layout())->insertWidget(2, droite);
        // Green when the room has at least one patient, grey when it is empty.
        carte->sousTitre()->setStyleSheet(n > 0 ? QStringLiteral("color:#2E7D32;") : QStringLiteral("color:#757575;"));
        QAction* lits = carte->menu()->addAction(QStringLiteral("Voir les lits"));
        lits->setObjectName(QStringLiteral("voirLits"));
        // The row is captured by value, because `_chambres` is replaced by the next reload while a
        // card may still be on screen.
        connect(lits, &QAction::triggered, this, [this, c] { ouvrirLits(c); });
        connect(carte, &CarteHopital::touchee, this, [this, c] { ouvrirLits(c); });
        actionsCarte(this, carte, c, &ChambreHopitalScreen::modifier, &ChambreHopitalScreen::supprimer);
        ajouterCarte(carte);
    }
}

// The code selects the beds; the description is only a title. The daily rate goes along because
// DetailLit passes it on to the treatment page.
void ChambreHopitalScreen::ouvrirLits(const QVariantMap& c)
{
    if (auto* nav = navigateurDe(this))
        nav->push(new DetailLit(c.value(QStringLiteral("description")).toString(), montant(c.value(QStringLiteral("tarif"))),
                                c.value(QStringLiteral("code")).toString()));
}

QCoro::Task<> ChambreHopitalScreen::ajouter()
{
    // The wait below can outlast this screen. `moi` tells whether members may still be used after
    // it, `garde` does the same for the dialog.
    QPointer<ChambreHopitalScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Ajouter une Chambre"), QStringLiteral("DialogueAjoutChambre"));
    QLineEdit* description = f->ligne(QStringLiteral("Description "), QStringLiteral("description"));
    QLineEdit* code = f->ligne(QStringLiteral("Code"), QStringLiteral("code"));
    QLineEdit* max = f->ligne(QStringLiteral("Nombre maximum de Patients"), QStringLiteral("nombre_max"));
    max->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit* tarif = f->ligne(QStringLiteral("Tarif journalier"), QStringLiteral("tarif"));
    tarif->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPushButton* bCat = nullptr;
    QLineEdit* categorie = f->champChoisi(QStringLiteral("Catégorie"), QStringLiteral("categorie"), &bCat);
    connect(bCat, &QPushButton::clicked, f, [f, categorie] { choisirCategorie(f, categorie); });
    QPointer<FormulaireHopital> garde(f);
    // One turn per press of the confirm button. `continue` keeps the dialog open with its text for
    // another try, `break` closes it.
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        // The rate is left out of the required fields: an empty one is taken as 0 by tarifEtLits.
        if (!champsRemplis(f, {code->text(), description->text(), categorie->text(), max->text()})) continue;
        const auto chiffres = tarifEtLits(f, tarif, max);
        if (!chiffres) continue;
        bool doublon = false;
        for (const auto& c : _chambres)
            if (c.value(QStringLiteral("code")).toString() == code->text()) doublon = true;
        if (doublon) break;
        try {
            // The status isn't given here, so the new room shows in the lists only if the table's
            // default for it is '0'.
            bdd().insert(QStringLiteral("chambresHopital"),
                         {{QStringLiteral("description"), description->text()},
                          {QStringLiteral("type"), categorie->text()},
                          {QStringLiteral("code"), code->text()},
                          {QStringLiteral("idm"), idm()},
                          {QStringLiteral("id_suc"), idsuc()},
                          {QStringLiteral("tarif"), chiffres->first},
                          {QStringLiteral("iu"), cleHopital()},
                          {QStringLiteral("nombre_max"), chiffres->second}},
                         Conflit::Remplacer);
        } catch (const SqliteErreur& e) {
            // A database failure is explained to the user, then the dialog waits again with the
            // values still typed in.
            message(messageEchecBase(e, QStringLiteral("La chambre n'a pas été ajoutée.")), BarreMessage::rouge());
            continue;
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
            continue;
        }
        // The list is refreshed from the local database first; the upload is started without being
        // waited for, so the dialog closes at once.
        recharger();
        lancerEnvoi(this, this, envois::chambres);
        break;
    }
    // Common end for success and for cancelling. If the dialog was destroyed during the wait,
    // `garde` is null and nothing is left to do.
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// The row is taken by value: the coroutine goes on after its caller has returned, and a reference
// to the caller's row could be dangling by then. The code isn't offered for editing, because beds
// and patients point to their room by it.
QCoro::Task<> ChambreHopitalScreen::modifier(QVariantMap c)
{
    QPointer<ChambreHopitalScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Modifier"), QStringLiteral("DialogueModifierChambre"), QStringLiteral("Modifier"));
    QLineEdit* description = f->ligne(QStringLiteral("Description"), QStringLiteral("description"), c.value(QStringLiteral("description")).toString());
    QLineEdit* max = f->ligne(QStringLiteral("Nombre maximum de Patients"), QStringLiteral("nombre_max"),
                              QString::number(c.value(QStringLiteral("nombre_max")).toInt()));
    QPushButton* bCat = nullptr;
    QLineEdit* categorie = f->champChoisi(QStringLiteral("Catégorie"), QStringLiteral("categorie"), &bCat);
    // Pre-filled with the stored category, which is saved again as it is if the user opens no
    // picker.
    categorie->setText(c.value(QStringLiteral("type")).toString());
    connect(bCat, &QPushButton::clicked, f, [f, categorie] { choisirCategorie(f, categorie); });
    QLineEdit* tarif = f->ligne(QStringLiteral("Tarif (en chiffres)"), QStringLiteral("tarif"), nombres::reelCourt(montant(c.value(QStringLiteral("tarif")))));
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        const auto chiffres = tarifEtLits(f, tarif, max);
        if (!chiffres) continue;
        // Collects the failure of this attempt, whether no row was found or an exception came, so
        // that one test below decides between another try and closing. It is declared inside the
        // loop to start empty each time.
        QString erreur;
        try {
            const int n = bdd().update(QStringLiteral("chambresHopital"),
                                       {{QStringLiteral("description"), description->text()},
                                        {QStringLiteral("type"), categorie->text()},
                                        {QStringLiteral("tarif"), chiffres->first},
                                        {QStringLiteral("nombre_max"), chiffres->second}},
                                       QStringLiteral("id = ?"), {c.value(QStringLiteral("id"))});
            // SQLite counts the rows that match, even when the new values equal the old ones, so
            // saving without a change gives 1. A 0 means that the id no longer exists.
            if (n == 0) erreur = QStringLiteral("Échec de la mise à jour : aucun enregistrement trouvé.");
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La chambre n'a pas été modifiée."));
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!erreur.isEmpty()) {
            message(erreur, BarreMessage::rouge());
            continue;
        }
        recharger();
        lancerEnvoi(this, this, envois::chambres);
        break;
    }
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// Confirms first, then checks the role, then marks the row. Neither a refusal nor an error gets as
// far as the reload and the upload.
QCoro::Task<> ChambreHopitalScreen::supprimer(QVariantMap c)
{
    QPointer<ChambreHopitalScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"), QStringLiteral("Êtes-vous sûr de vouloir supprimer cette chambre ?"),
                                        QStringLiteral("Supprimer"), QStringLiteral("DialogueSupprimerChambre"));
    // `moi` is tested along with the answer, because the screen may have gone while the question
    // was open and the lines below use its members.
    if (!oui || !moi) co_return;
    if (!estAdmin()) {
        message(refusSuppression, BarreMessage::rouge());
        co_return;
    }
    try {
        // The row stays in the table with status 1, which takes it out of the queries here that
        // ask for status '0': this list, the room picker and the check made when a bed is added.
        bdd().update(QStringLiteral("chambresHopital"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"),
                     {c.value(QStringLiteral("id"))});
    } catch (const SqliteErreur& e) {
        message(messageEchecBase(e, QStringLiteral("La chambre n'a pas été supprimée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        // Other exceptions are only logged; the user sees that the room is still listed.
        journal(QStringLiteral("❌ Chambres : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    recharger();
    lancerEnvoi(this, this, envois::chambres);
}

// ---- Beds -------------------------------------------------------------------------------------

LitScreen::LitScreen(QWidget* parent) : RegistreHopital(QStringLiteral("LitScreen"), QStringLiteral("Rechercher Lit..."), parent)
{
    menuImportExport(this, menuRegistre(), QStringLiteral("Lits"));
    connect(boutonAjouter(), &QPushButton::clicked, this, [this] { ajouter(); });
    assurerTable(QStringLiteral("admissionHopital"));
    recharger();
}

// Searches the bed's description and code; the room's code shown on the card isn't searched. On a
// failed read the function returns before clearing, so the old cards stay.
void LitScreen::recharger()
{
    const QString motif = QStringLiteral("%") + recherche()->text() + QStringLiteral("%");
    try {
        _lits = bdd().rawQuery(QStringLiteral("SELECT * FROM admissionHopital WHERE idm = ? AND id_suc = ? AND status = '0' "
                                              "AND (description LIKE ? OR code LIKE ?)"),
                               {idm(), idsuc(), motif, motif});
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Lits : ") + QString::fromUtf8(e.what()));
        return;
    }
    viderCartes();
    for (const auto& l : _lits) {
        auto* carte = new CarteHopital(l.value(QStringLiteral("code")).toString(), l.value(QStringLiteral("description")).toString(),
                                       QStringLiteral("bed"), QColor(0x2E, 0x7D, 0x32), contenu());
        auto* chambre = new QLabel(l.value(QStringLiteral("codechambre")).toString(), carte);
        chambre->setObjectName(QStringLiteral("chambreDuLit"));
        chambre->setStyleSheet(QStringLiteral("font-weight:bold;"));
        // Third place in the card's row, as for the rooms, with the same reliance on CarteHopital
        // using a QHBoxLayout.
        static_cast<QHBoxLayout*>(carte->layout())->insertWidget(2, chambre);
        actionsCarte(this, carte, l, &LitScreen::modifier, &LitScreen::supprimer);
        ajouterCarte(carte);
    }
}

// Adds a bed to a room that still exists and has a place left. Refusals about the code, the room
// or its limit close the dialog with a message; a missing field or a database failure leaves it
// open for another try.
QCoro::Task<> LitScreen::ajouter()
{
    QPointer<LitScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Ajouter un lit"), QStringLiteral("DialogueAjoutLit"));
    QLineEdit* description = f->ligne(QStringLiteral("Description "), QStringLiteral("description"));
    QLineEdit* code = f->ligne(QStringLiteral("Code"), QStringLiteral("code"));
    QPushButton* bCh = nullptr;
    QLineEdit* chambre = f->champChoisi(QStringLiteral("Chambre"), QStringLiteral("chambre"), &bCh);
    connect(bCh, &QPushButton::clicked, f, [f, chambre] { choisirChambreDuLit(f, chambre); });
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        if (!champsRemplis(f, {code->text(), description->text(), chambre->text()})) continue;
        bool doublon = false;
        for (const auto& l : _lits)
            if (l.value(QStringLiteral("code")).toString() == code->text()) doublon = true;
        if (doublon) {
            message(QStringLiteral("Le code saisi est déjà utilisé!"), BarreMessage::rouge());
            break;
        }
        try {
            // The room of this branch and its live beds: deleted beds and other branches' rooms of
            // the same code take no place.
            const Lignes ch = bdd().rawQuery(QStringLiteral("SELECT nombre_max FROM chambresHopital WHERE code = ? AND idm = ? AND id_suc = ? "
                                                            "AND status = '0' LIMIT 1"),
                                             {chambre->text(), idm(), idsuc()});
            // The room was picked from a list read earlier, and it may have been deleted since
            // then.
            if (ch.isEmpty()) {
                message(QStringLiteral("Chambre inexistant!"), BarreMessage::rouge());
                break;
            }
            // A limit that is null or isn't a number reads as 0, and a room with a limit of 0
            // takes no bed at all.
            const int limite = ch.first().value(QStringLiteral("nombre_max")).toInt();
            const int n = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM admissionHopital WHERE codechambre = ? AND idm = ? "
                                                             "AND id_suc = ? AND status = '0'"),
                                              {chambre->text(), idm(), idsuc()})
                              .toInt();
            // The count is taken before the insert, so equality already means full. With a limit
            // of 4, a room holding 3 beds accepts a fourth, and the next attempt finds 4 >= 4 and
            // is refused. Occupied and free beds count alike.
            if (n >= limite) {
                message(QStringLiteral("Nombre de lits déjà atteint pour cette chambre!"), BarreMessage::rouge());
                break;
            }
            // No patient and no status are given. The new bed is offered as free only if the
            // table's defaults give 'no' for codepatient and '0' for status, the values litsLibres
            // asks for.
            bdd().insert(QStringLiteral("admissionHopital"),
                         {{QStringLiteral("description"), description->text()},
                          {QStringLiteral("code"), code->text()},
                          {QStringLiteral("idm"), idm()},
                          {QStringLiteral("id_suc"), idsuc()},
                          {QStringLiteral("codechambre"), chambre->text()},
                          {QStringLiteral("iu"), cleHopital()}},
                         Conflit::Remplacer);
        } catch (const SqliteErreur& e) {
            message(messageEchecBase(e, QStringLiteral("Le lit n'a pas été ajouté.")), BarreMessage::rouge());
            continue;
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
            continue;
        }
        // Reload first, so that the new bed shows without waiting for the network.
        recharger();
        lancerEnvoi(this, this, envois::admissions);
        break;
    }
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// Changes a bed's description and room; its code can't be changed here. The row is taken by value
// for the same reason as in the rooms' editor: it must outlive the caller.
QCoro::Task<> LitScreen::modifier(QVariantMap l)
{
    QPointer<LitScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Modifier"), QStringLiteral("DialogueModifierLit"), QStringLiteral("Modifier"));
    QLineEdit* description = f->ligne(QStringLiteral("Description"), QStringLiteral("description"), l.value(QStringLiteral("description")).toString());
    QPushButton* bCh = nullptr;
    QLineEdit* chambre = f->champChoisi(QStringLiteral("Chambre"), QStringLiteral("chambre"), &bCh);
    // The stored room is put back into the field, so saving without opening the picker keeps the
    // bed where it is.
    chambre->setText(l.value(QStringLiteral("codechambre")).toString());
    connect(bCh, &QPushButton::clicked, f, [f, chambre] { choisirChambreDuLit(f, chambre); });
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        QString erreur;
        try {
            const int n = bdd().update(QStringLiteral("admissionHopital"),
                                       {{QStringLiteral("description"), description->text()}, {QStringLiteral("codechambre"), chambre->text()}},
                                       QStringLiteral("id = ?"), {l.value(QStringLiteral("id"))});
            // Treated as a failure like an exception: the message shows and the dialog stays open.
            if (n == 0) erreur = QStringLiteral("Échec de la mise à jour : aucun enregistrement trouvé.");
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("Le lit n'a pas été modifié."));
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!erreur.isEmpty()) {
            message(erreur, BarreMessage::rouge());
            continue;
        }
        recharger();
        lancerEnvoi(this, this, envois::admissions);
        break;
    }
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// Only a free bed can be deleted. The role is checked after the confirmation, and occupancy is
// checked by the update itself, not from the row shown on the card.
QCoro::Task<> LitScreen::supprimer(QVariantMap l)
{
    QPointer<LitScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"), QStringLiteral("Êtes-vous sûr de vouloir supprimer ce lit ?"),
                                        QStringLiteral("Supprimer"), QStringLiteral("DialogueSupprimerLit"));
    if (!oui || !moi) co_return;
    if (!estAdmin()) {
        message(refusSuppression, BarreMessage::rouge());
        co_return;
    }
    try {
        // The bed as it stands now: a patient admitted since the list was read keeps it.
        const int n = bdd().update(QStringLiteral("admissionHopital"), {{QStringLiteral("status"), QStringLiteral("1")}},
                                   QStringLiteral("id = ? AND codepatient = 'no'"), {l.value(QStringLiteral("id"))});
        // The update tests and writes in one statement, so no row changed means that the bed has a
        // patient. The list isn't reloaded in that case.
        if (n == 0) {
            message(QStringLiteral("Ce lit est occupé : marquez d'abord la sortie du patient."), BarreMessage::rouge());
            co_return;
        }
    } catch (const SqliteErreur& e) {
        message(messageEchecBase(e, QStringLiteral("Le lit n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Lits : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    recharger();
    lancerEnvoi(this, this, envois::admissions);
}

// ---- The beds of a room -----------------------------------------------------------------------

DetailLit::DetailLit(const QString& description, double tarif, const QString& code, QWidget* parent)
    : QWidget(parent), _description(description), _tarif(tarif), _code(code)
{
    setObjectName(QStringLiteral("DetailLit"));
    setAccessibleName(description);
    auto* racine = new QVBoxLayout(this);
    auto* barre = barreDeuxLignes(this, description, code, QStringLiteral("codeChambre"));
    racine->addLayout(barre);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    // Typing filters the rows already in memory; the database isn't read again for each letter.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { filtrer(); });
    racine->addWidget(_recherche);
    auto* defil = new QScrollArea(this);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(defil);
    _grille->setObjectName(QStringLiteral("grilleLits"));
    _disposition = new QGridLayout(_grille);
    _disposition->setSpacing(8);
    _disposition->setContentsMargins(8, 8, 8, 8);
    defil->setWidget(_grille);
    racine->addWidget(defil, 1);
    // Must come last: it ends in filtrer(), which reads `_recherche`, and afficher(), which fills
    // `_disposition` and `_grille`.
    recharger();
}

// Gives the number of tiles per row for a width in pixels: 799 gives 3, 800 and 1199 give 6, 1200
// gives 8. The result is never 0, so afficher() can divide by it.
int DetailLit::colonnesPour(int largeur)
{
    if (largeur >= 1200) return 8;
    if (largeur >= 800) return 6;
    return 3;
}

// Reads the room's beds into `_tous`, then filters and draws them, so a search in progress still
// applies after a reload.
void DetailLit::recharger()
{
    try {
        _tous = bdd().rawQuery(QStringLiteral("SELECT * FROM admissionHopital WHERE codechambre = ? AND idm = ? AND id_suc = ? AND status = '0'"),
                               {_code, idm(), idsuc()});
    } catch (const std::exception& e) {
        // After a failed read `_tous` keeps its former rows, and the grid is drawn from them.
        journal(QStringLiteral("❌ Lits : ") + QString::fromUtf8(e.what()));
    }
    filtrer();
}

// Keeps in `_affiches` the beds of which at least one of four columns contains the text, whatever
// the case, and redraws. A free bed's patient name is stored as "no", so typing "no" finds the
// free beds along with names that contain it.
void DetailLit::filtrer()
{
    const QString t = _recherche->text().toLower();
    _affiches.clear();
    for (const auto& l : _tous) {
        // An empty search keeps every bed.
        bool garde = t.isEmpty();
        for (const char* c : {"nompatient", "code", "date_debut", "codepatient"})
            garde = garde || l.value(QString::fromLatin1(c)).toString().toLower().contains(t);
        if (garde) _affiches << l;
    }
    afficher();
}

// Rebuilds the whole grid from `_affiches`. It runs after each filter change and when the width
// calls for another number of columns.
void DetailLit::afficher()
{
    // takeAt hands over the layout item but not the tile in it, so both must be released. The tile
    // is hidden at once, to keep it from showing under the new ones, and freed later by the event
    // loop, since one of its own signals may still be running.
    while (QLayoutItem* it = _disposition->takeAt(0)) {
        if (it->widget()) {
            it->widget()->hide();
            it->widget()->deleteLater();
        }
        delete it;
    }
    // Remembered so that resizeEvent can tell whether a new width changes the grid. In the
    // constructor the final width isn't known yet, and the first resize corrects the count if
    // needed.
    _colonnes = colonnesPour(width());
    for (int i = 0; i < _affiches.size(); ++i) {
        const QVariantMap& l = _affiches.at(i);
        // Here the patient's name decides, as it does in ouvrir(), so a blue tile is one that
        // opens a treatment page.
        const bool occupe = l.value(QStringLiteral("nompatient")).toString() != QLatin1String("no");
        auto* tuile = new QPushButton(_grille);
        tuile->setObjectName(QStringLiteral("tuileLit"));
        tuile->setProperty("occupe", occupe);
        // The code and the name are drawn by child labels and the button has no text of its own,
        // so a screen reader needs this: "L1 : libre" for a free bed, or the code and the
        // patient's name.
        tuile->setAccessibleName(l.value(QStringLiteral("code")).toString()
                                 + (occupe ? QStringLiteral(" : ") + l.value(QStringLiteral("nompatient")).toString() : QStringLiteral(" : libre")));
        tuile->setMinimumHeight(110);
        tuile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tuile->setStyleSheet(occupe ? QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:10px;}")
                                    : QStringLiteral("QPushButton{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}"));
        auto* v = new QVBoxLayout(tuile);
        auto* ic = etiquetteIcone(QStringLiteral("bed"), 40, occupe ? QColor(Qt::white) : QColor(0x15, 0x65, 0xC0), tuile);
        ic->setStyleSheet(QStringLiteral("background:transparent;"));
        v->addWidget(ic, 0, Qt::AlignHCenter);
        auto* code = new QLabel(l.value(QStringLiteral("code")).toString(), tuile);
        code->setAlignment(Qt::AlignCenter);
        code->setStyleSheet(occupe ? QStringLiteral("font-weight:bold;color:white;") : QStringLiteral("font-weight:bold;"));
        v->addWidget(code);
        if (occupe) {
            auto* nom = new QLabel(l.value(QStringLiteral("nompatient")).toString(), tuile);
            nom->setObjectName(QStringLiteral("occupant"));
            nom->setAlignment(Qt::AlignCenter);
            nom->setWordWrap(true);
            nom->setStyleSheet(QStringLiteral("font-size:10px;color:white;"));
            v->addWidget(nom);
        }
        // The tile keeps a copy of its row, because `_affiches` is cleared and refilled by the
        // next search.
        connect(tuile, &QPushButton::clicked, this, [this, l] { ouvrir(l); });
        // Fills row by row: with 3 columns, the bed at index 7 goes to row 2, column 1.
        _disposition->addWidget(tuile, i / _colonnes, i % _colonnes);
    }
    // Tiles keep one width per column whatever the number of beds.
    for (int c = 0; c < 8; ++c) _disposition->setColumnStretch(c, c < _colonnes ? 1 : 0);
    // Gives the spare height to an empty row below the tiles, so that they stay at the top. With 7
    // beds in 3 columns the tiles use rows 0 to 2 and row 3 stretches; with 6 beds they end at row
    // 1 and row 3 still stretches.
    _disposition->setRowStretch(int(_affiches.size()) / qMax(1, _colonnes) + 1, 1);
}

void DetailLit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Rebuilds only when the number of columns changes: going from 810 to 900 pixels keeps 6
    // columns and the same tiles, while the layout widens them.
    if (colonnesPour(width()) != _colonnes) afficher();
}

// A free bed only gets a message, as there is no patient to treat. For an occupied one the page
// receives the bed, the room, the daily rate, the patient and the key of the stay in progress.
void DetailLit::ouvrir(const QVariantMap& lit)
{
    if (lit.value(QStringLiteral("nompatient")).toString() == QLatin1String("no")) {
        BarreMessage::afficher(this, QStringLiteral("Ce lit est vide! Il faut commencer par enregistrer un patient hospitalisé."));
        return;
    }
    auto* t = new Traitementpatient(lit.value(QStringLiteral("code")).toString(), _code, _tarif, lit.value(QStringLiteral("codepatient")).toString(),
                                    lit.value(QStringLiteral("nompatient")).toString(), lit.value(QStringLiteral("iu_hospital")).toString());
    // The treatment page may be closed after this one has gone, so the callback tests the pointer
    // before it reloads.
    QPointer<DetailLit> moi(this);
    // Set before the page is pushed. The reload is needed because the grid's rows were read before
    // the visit and the bed's occupant may have changed during it.
    apresFermeture(t, this, [moi] {
        if (moi) moi->recharger();
    });
    if (auto* nav = navigateurDe(this)) nav->push(t);
}
}
