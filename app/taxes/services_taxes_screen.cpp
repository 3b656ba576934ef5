/*
 * Lets a merchant list, search, add, rename and delete tax services. The shared behaviour sits in
 * GestionTaxes, which receives its texts, local query and server actions from motsServices, while
 * this class supplies the row text, the search test and the edit sheet. _showServiceModal must run
 * before _save: it sets _cleEditee and _champNom, which _save reads, and an empty _cleEditee means
 * an addition. _save then hands enregistrer both a form for the server and a function that writes
 * the local table.
 */
#include "taxes/services_taxes_screen.h"
#include "services/database_service.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

void majusculesAuxMots(QLineEdit* champ)
{
    // textEdited fires for the user's typing and not for setText, so the handler does not call
    // itself, and a stored name put in the field stays as it is until edited.
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString& t) {
        QString r = t;
        // Only the first letter of a word is raised and the rest is left alone: "TVA locale"
        // becomes "TVA Locale". One character replaces one, so the saved cursor position still
        // fits.
        for (int i = 0; i < r.size(); ++i)
            if ((i == 0 || r.at(i - 1).isSpace()) && r.at(i).isLower()) r[i] = r.at(i).toUpper();
        // setText moves the cursor to the end and clears the undo history, so it is skipped when
        // nothing changed and the cursor is put back when it did.
        if (r != t) {
            const int pos = champ->cursorPosition();
            champ->setText(r);
            champ->setCursorPosition(pos);
        }
    });
}

taxes::Famille ServicesTaxesScreen::famille()
{
    taxes::Famille f;
    f.table = QStringLiteral("services_taxes");
    f.actionLot = QStringLiteral("sync_batch_services");
    f.champLot = QStringLiteral("services");
    f.actionListe = QStringLiteral("list_services");
    f.texteExport = QStringLiteral(" service(s) exporté(s)");
    f.texteImport = QStringLiteral(" service(s) importé(s)");
    // A row received without a status gets "0", the value the local list selects on; otherwise it
    // would be stored but not shown. The idm is the one passed in, not the one in the received
    // row. importer then sets iu again, trimmed, and adds etat.
    f.ligne = [](const QVariantMap& r, const QString& idm) {
        return QVariantMap{{QStringLiteral("nom_service"), taxes::texte(r.value(QStringLiteral("nom_service")))},
                           {QStringLiteral("iu"), taxes::texte(r.value(QStringLiteral("iu")))},
                           {QStringLiteral("idm"), idm},
                           {QStringLiteral("status"), r.contains(QStringLiteral("status")) ? taxes::texte(r.value(QStringLiteral("status"))) : QStringLiteral("0")}};
    };
    return f;
}

namespace {
GestionTaxes::Mots motsServices()
{
    GestionTaxes::Mots m;
    m.indication = QStringLiteral("Rechercher un service...");
    m.vide = QStringLiteral("Aucun service");
    m.icone = QStringLiteral("receipt_long");
    m.erreurChargement = QStringLiteral("Erreur chargement: ");
    m.actionListe = QStringLiteral("list_services");
    m.sqlLocal = QStringLiteral("SELECT * FROM services_taxes WHERE idm = ? AND status = '0' ORDER BY nom_service");
    m.actionSuppression = QStringLiteral("delete_service");
    m.question = QStringLiteral("Supprimer ce service de taxe ?");
    m.supprime = QStringLiteral("Service supprimé");
    m.dejaEnLigne = QStringLiteral("Données déjà en mode en ligne");
    m.famille = ServicesTaxesScreen::famille();
    return m;
}
}

ServicesTaxesScreen::ServicesTaxesScreen(QWidget* parent)
    : GestionTaxes(QStringLiteral("ServicesTaxesScreen"), QStringLiteral("Services de taxes"), motsServices(), parent)
{
    demarrer();
}

QString ServicesTaxesScreen::texteLigne(const QVariantMap& l) const
{
    return taxes::texte(l.value(QStringLiteral("nom_service"))) + QLatin1Char('\n') + taxes::texte(l.value(QStringLiteral("iu")));
}

bool ServicesTaxesScreen::correspond(const QVariantMap& l, const QString& r) const
{
    // The search looks at the name and not at the key shown beneath it. An empty search matches
    // every row.
    return taxes::texte(l.value(QStringLiteral("nom_service"))).toLower().contains(r.toLower());
}

void ServicesTaxesScreen::_showServiceModal(const std::optional<QVariantMap>& ligne)
{
    // Cleared first, or an addition opened after an edit would save over the service edited
    // before.
    _cleEditee.reset();
    if (ligne) _cleEditee = taxes::texte(ligne->value(QStringLiteral("iu")));
    const bool ajout = !_cleEditee;
    FeuilleBas* f = nouvelleFeuille(QStringLiteral("feuilleService"), ajout ? QStringLiteral("Ajouter un service") : QStringLiteral("Modifier le service"), 0.45);
    auto* v = qobject_cast<QVBoxLayout*>(f->panneau()->layout());
    auto* libelle = new QLabel(QStringLiteral("Nom du service de taxe"), f->panneau());
    v->addWidget(libelle);
    _champNom = new QLineEdit(f->panneau());
    _champNom->setObjectName(QStringLiteral("champNom"));
    _champNom->setAccessibleName(libelle->text());
    libelle->setBuddy(_champNom);
    majusculesAuxMots(_champNom);
    if (ligne) _champNom->setText(taxes::texte(ligne->value(QStringLiteral("nom_service"))));
    v->addWidget(_champNom);
    v->addStretch(1);
    QPushButton* b = boutonEnregistrer(ajout);
    v->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this] { _save(); });
    connect(_champNom, &QLineEdit::returnPressed, this, [this] { _save(); });
    f->ouvrir();
    _champNom->setFocus();
}

QCoro::Task<> ServicesTaxesScreen::_save()
{
    // Button and Enter both lead here; a repeat while the screen is busy must not draw a second
    // key for the same addition.
    if (occupe() || !_champNom) co_return;
    const QString nom = _champNom->text().trimmed();
    if (nom.isEmpty()) {
        taxes::toast(this, QStringLiteral("Nom requis"), true);
        co_return;
    }
    const taxes::Session s = _session;
    const bool ajout = !_cleEditee;
    QString cle;
    // An edit keeps its key so that the server and the local table change the same record.
    if (_cleEditee) cle = *_cleEditee;
    else cle = taxes::nouvelleCle(QStringLiteral("services_taxes"));
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("save_service"), "idm", s.idm, "iu", cle, "nom_service", nom);
    // Everything is captured by value, so the write does not depend on the sheet's later state. An
    // edit sets etat to 'no', where importer writes 'ok' for a row taken from the server.
    const std::function<std::optional<QString>()> local = [s, ajout, cle, nom]() -> std::optional<QString> {
        if (ajout)
            bdd().insert(QStringLiteral("services_taxes"),
                         {{QStringLiteral("nom_service"), nom}, {QStringLiteral("iu"), cle}, {QStringLiteral("idm"), s.idm}, {QStringLiteral("status"), QStringLiteral("0")}},
                         Conflit::Remplacer);
        else
            bdd().execute(QStringLiteral("UPDATE services_taxes SET nom_service = ?, etat = 'no' WHERE iu = ? AND idm = ?"), {nom, cle, s.idm});
        return std::nullopt;
    };
    const QString message = taxes::selon(ajout, QStringLiteral("Service ajouté"), QStringLiteral("Service modifié"));
    co_await enregistrer(champs, local, message);
}
}
