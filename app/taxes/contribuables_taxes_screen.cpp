/*
 * Fills in the generic management screen for one table, contribuables: its texts and queries, how
 * a row is shown and searched, and the form that adds or edits one. _showModal builds the form and
 * leaves in _cleEditee whether it edits or adds; _save reads that same member later, so the two
 * must agree on it. _save prepares both the server's fields and a local write, and hands the two
 * to enregistrer.
 */
#include "taxes/contribuables_taxes_screen.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "taxes/services_taxes_screen.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

taxes::Famille ContribuablesTaxesScreen::famille()
{
    taxes::Famille f;
    f.table = QStringLiteral("contribuables");
    f.actionLot = QStringLiteral("sync_batch_contribuables");
    f.champLot = QStringLiteral("contribuables");
    f.actionListe = QStringLiteral("list_contribuables");
    f.texteExport = QStringLiteral(" contribuable(s) exporté(s)");
    f.texteImport = QStringLiteral(" contribuable(s) importé(s)");
    // Copies a fixed set of columns, so other fields of the received row are dropped. The idm
    // comes from the argument and not from the row, which files the row under the caller's idm
    // whatever it carried.
    f.ligne = [](const QVariantMap& r, const QString& idm) {
        QVariantMap l;
        for (const char* c : {"nom_contribuable", "categorie", "code_contribuable", "telephone", "adresse", "id_suc", "iu"})
            l.insert(QLatin1String(c), taxes::texte(r.value(QLatin1String(c))));
        l.insert(QStringLiteral("idm"), idm);
        // Only a row without a status key gets "0", the value the local list and the duplicate
        // check look for; a status that is present is kept, even when it is not "0".
        l.insert(QStringLiteral("status"), r.contains(QStringLiteral("status")) ? taxes::texte(r.value(QStringLiteral("status"))) : QStringLiteral("0"));
        return l;
    };
    return f;
}

namespace {
GestionTaxes::Mots motsContribuables()
{
    GestionTaxes::Mots m;
    m.indication = QStringLiteral("Rechercher (nom, code, téléphone)...");
    m.vide = QStringLiteral("Aucun contribuable");
    m.icone = QStringLiteral("people");
    m.erreurChargement = QStringLiteral("Erreur: ");
    m.actionListe = QStringLiteral("list_contribuables");
    // Rows with another status than '0' stay in the table but are not listed.
    m.sqlLocal = QStringLiteral("SELECT * FROM contribuables WHERE idm = ? AND status = '0' ORDER BY nom_contribuable");
    m.actionSuppression = QStringLiteral("delete_contribuable");
    m.question = QStringLiteral("Supprimer ce contribuable ?");
    m.supprime = QStringLiteral("Contribuable supprimé");
    m.dejaEnLigne = QStringLiteral("Déjà en mode en ligne");
    m.famille = ContribuablesTaxesScreen::famille();
    return m;
}
}

ContribuablesTaxesScreen::ContribuablesTaxesScreen(QWidget* parent)
    : GestionTaxes(QStringLiteral("ContribuablesTaxesScreen"), QStringLiteral("Contribuables"), motsContribuables(), parent)
{
    // Called from this constructor's body and not from the base's: while the base is being built,
    // virtual calls do not yet reach the overrides below.
    demarrer();
}

// Precise to the second, for example 240305140709 for 5 March 2024 at 14:07:09. Two forms opened
// within one second propose the same code; for a local addition, _save then refuses the second
// one.
QString ContribuablesTaxesScreen::_defaultCode() { return Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")); }

// Blank fields take no line, so the text has one to four lines, the most that lignesTexte()
// announces. A row named "awa" with code "A1", no category and telephone "555" gives "(A) awa",
// "Code: A1" and "555".
QString ContribuablesTaxesScreen::texteLigne(const QVariantMap& l) const
{
    const QString nom = taxes::texte(l.value(QStringLiteral("nom_contribuable")));
    // The badge: the name's first letter, "C" without a name.
    QString t = QStringLiteral("(") + (nom.isEmpty() ? QStringLiteral("C") : nom.left(1).toUpper()) + QStringLiteral(") ") + nom;
    const QString code = taxes::texte(l.value(QStringLiteral("code_contribuable")));
    if (!code.isEmpty()) t += QStringLiteral("\nCode: ") + code;
    for (const char* c : {"categorie", "telephone"}) {
        const QString v = taxes::texte(l.value(QLatin1String(c)));
        if (!v.isEmpty()) t += QLatin1Char('\n') + v;
    }
    return t;
}

// Name and code ignore case, while the telephone is compared as typed. An empty search matches
// each row, since any text contains the empty one. cleRecherche() prepares the same three fields,
// so a change here belongs there too.
bool ContribuablesTaxesScreen::correspond(const QVariantMap& l, const QString& r) const
{
    const QString bas = r.toLower();
    return taxes::texte(l.value(QStringLiteral("nom_contribuable"))).toLower().contains(bas) ||
           taxes::texte(l.value(QStringLiteral("code_contribuable"))).toLower().contains(bas) ||
           taxes::texte(l.value(QStringLiteral("telephone"))).contains(r);
}

// Because of the line break between the two, name "ab" with code "cd" is not found by typing "bc",
// just as in correspond().
std::optional<GestionTaxes::CleRecherche> ContribuablesTaxesScreen::cleRecherche(const QVariantMap& l) const
{
    // The name and the code lower-cased once per load, apart (a line break never is typed), and
    // the telephone as stored: a keystroke over tens of thousands of taxpayers then only compares.
    return CleRecherche{taxes::texte(l.value(QStringLiteral("nom_contribuable"))).toLower() + QLatin1Char('\n') +
                            taxes::texte(l.value(QStringLiteral("code_contribuable"))).toLower(),
                        taxes::texte(l.value(QStringLiteral("telephone")))};
}

// Appends a label and its field to the end of the open sheet, so the order of the calls is the
// order on screen. The sheet must already exist and its panel must have a vertical box layout, or
// the cast gives null.
QLineEdit* ContribuablesTaxesScreen::_field(const QString& nom, const QString& libelle, const QString& nomIcone, bool telephone)
{
    auto* v = qobject_cast<QVBoxLayout*>(feuille()->panneau()->layout());
    auto* l = new QLabel(libelle, feuille()->panneau());
    v->addWidget(l);
    auto* c = new QLineEdit(feuille()->panneau());
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    actionChamp(c, icone(nomIcone), BordChamp::Debut, libelle);
    // The hint guides an input method such as a touch keyboard; it validates nothing, and letters
    // from a physical keyboard still get in.
    if (telephone) c->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    else majusculesAuxMots(c);
    l->setBuddy(c);
    v->addWidget(c);
    return c;
}

// A given row opens the form for editing, no row opens it for adding. The row's iu is kept as the
// key, and _save takes the mode from that key and not from the form.
void ContribuablesTaxesScreen::_showModal(const std::optional<QVariantMap>& ligne)
{
    _cleEditee.reset();
    if (ligne) _cleEditee = taxes::texte(ligne->value(QStringLiteral("iu")));
    const bool ajout = !_cleEditee;
    // Gives an empty text when there is no row, so the same setText calls serve both modes.
    const auto val = [&ligne](const char* c) { return ligne ? taxes::texte(ligne->value(QLatin1String(c))) : QString(); };
    // When editing, the code has no input field, so _save takes it from here.
    _codeEdite = val("code_contribuable");
    // Has to come before the first _field call, which adds to the panel of feuille().
    FeuilleBas* f =
        nouvelleFeuille(QStringLiteral("feuilleContribuable"), ajout ? QStringLiteral("Ajouter un contribuable") : QStringLiteral("Modifier le contribuable"), 0.8);
    auto* v = qobject_cast<QVBoxLayout*>(f->panneau()->layout());
    _nom = _field(QStringLiteral("champNom"), QStringLiteral("Nom du contribuable *"), QStringLiteral("person"));
    _nom->setText(val("nom_contribuable"));
    _categorie = _field(QStringLiteral("champCategorie"), QStringLiteral("Catégorie"), QStringLiteral("category"));
    _categorie->setText(val("categorie"));
    if (ajout) {
        _code = _field(QStringLiteral("champCode"), QStringLiteral("Code contribuable *"), QStringLiteral("qr_code"));
        _code->setText(_defaultCode());
    } else {
        auto* l = new QLabel(QStringLiteral("Code contribuable (non modifiable)"), f->panneau());
        v->addWidget(l);
        auto* code = new QLabel(val("code_contribuable"), f->panneau());
        code->setObjectName(QStringLiteral("codeFixe"));
        code->setStyleSheet(QStringLiteral("background:#EEEEEE;padding:8px;border-radius:4px;"));
        code->setAccessibleName(l->text());
        v->addWidget(code);
        // Forgets the input of an earlier sheet, so _save cannot read a code from it.
        _code = nullptr;
    }
    _telephone = _field(QStringLiteral("champTelephone"), QStringLiteral("Téléphone"), QStringLiteral("phone"), true);
    _telephone->setText(val("telephone"));
    _adresse = _field(QStringLiteral("champAdresse"), QStringLiteral("Adresse"), QStringLiteral("home"));
    _adresse->setText(val("adresse"));
    v->addStretch(1);
    QPushButton* b = boutonEnregistrer(ajout);
    v->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this] { _save(); });
    f->ouvrir();
    _nom->setFocus();
}

QCoro::Task<> ContribuablesTaxesScreen::_save()
{
    // Stops a second click while a save is running. _nom is null before the first sheet and again
    // once its sheet is destroyed; the other fields live in the same sheet.
    if (occupe() || !_nom) co_return;
    const bool ajout = !_cleEditee;
    const QString nom = _nom->text().trimmed();
    if (nom.isEmpty()) {
        taxes::toast(this, QStringLiteral("Nom requis"), true);
        co_return;
    }
    QString code = _codeEdite;
    if (ajout && _code) code = _code->text().trimmed();
    if (ajout && code.isEmpty()) {
        taxes::toast(this, QStringLiteral("Code contribuable requis"), true);
        co_return;
    }
    // A copy, so the posted fields and the local write use the same account and mode even if
    // _session changes meanwhile.
    const taxes::Session s = _session;
    // Locally the key is made once the code is accepted; online it goes with the post.
    QString cle;
    if (!ajout) cle = *_cleEditee;
    else if (s.enLigne) cle = taxes::nouvelleCle(QStringLiteral("contribuables"));
    const QString categorie = _categorie->text().trimmed(), telephone = _telephone->text().trimmed(), adresse = _adresse->text().trimmed();
    // The code is posted when editing too, although the local UPDATE below leaves that column
    // alone.
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("save_contribuable"), "idm", s.idm, "id_suc", s.idSuc, "iu", cle, "nom_contribuable", nom,
                                            "categorie", categorie, "code_contribuable", code, "telephone", telephone, "adresse", adresse);
    // Captures by value, because the texts must outlive the form's fields. Returns nothing on
    // success, or the sentence that says why the row was refused.
    const std::function<std::optional<QString>()> local = [=]() -> std::optional<QString> {
        if (!ajout) {
            bdd().execute(QStringLiteral("UPDATE contribuables SET nom_contribuable = ?, categorie = ?, telephone = ?, adresse = ?, etat = 'no' "
                                         "WHERE iu = ? AND idm = ?"),
                          {nom, categorie, telephone, adresse, cle, s.idm});
            return std::nullopt;
        }
        // The code must be unique among rows of status '0' with the same idm; a row with another
        // status does not block its reuse. The check covers additions only, as an edit cannot
        // change the code.
        const int n = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM contribuables WHERE idm = ? AND code_contribuable = ? AND status = '0'"), {s.idm, code})
                          .value(0)
                          .value(QStringLiteral("n"))
                          .toInt();
        if (n > 0) return QStringLiteral("Code contribuable déjà utilisé");
        // An online addition brings the key it was posted with; a local one gets its key here,
        // after the code has passed the check.
        const QString nouvelle = cle.isEmpty() ? taxes::nouvelleCle(QStringLiteral("contribuables")) : cle;
        bdd().insert(QStringLiteral("contribuables"),
                     {{QStringLiteral("nom_contribuable"), nom}, {QStringLiteral("categorie"), categorie}, {QStringLiteral("code_contribuable"), code},
                      {QStringLiteral("telephone"), telephone}, {QStringLiteral("adresse"), adresse}, {QStringLiteral("idm"), s.idm},
                      {QStringLiteral("id_suc"), s.idSuc}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("iu"), nouvelle}},
                     Conflit::Remplacer);
        return std::nullopt;
    };
    const QString message = taxes::selon(ajout, QStringLiteral("Contribuable ajouté"), QStringLiteral("Contribuable modifié"));
    co_await enregistrer(champs, local, message);
}
}
