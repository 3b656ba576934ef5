/*
 * Lists the rows marked as deleted in three tables of the local database, for one merchant, one
 * branch and a period, one card per row. The constructor builds the controls, reads the two
 * identifiers from the preferences and loads today's rows. A click on a date field opens the
 * calendar through choisir, which only fills the field; the search button then runs
 * _fetchDeletedData, which passes the two texts to lignesSupprimees and turns each row into text
 * with texteCarte.
 */
#include "import_export/delete_screen.h"
#include "components/ecran_titre.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/choix_date.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Both texts go straight into the SQL, so they hold fixed names and no outside input; the column
// names also become the keys that texteCarte looks up.
struct Source {
    const char* table;
    const char* colonnes;
};
const Source sources[] = {
    {"ventes", "delete_user, delete_time, produit, qte, tot_pv"},
    {"depenses", "delete_user, delete_time, motif, montant"},
    {"entre_sorties", "delete_user, delete_time, produit, qte, operation"},
};

// A date field that opens the calendar when clicked.
class ChampDate : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> clic;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QLineEdit::mousePressEvent(e);
        if (clic) clic();
    }
};
}

QList<QVariantMap> DeleteScreen::lignesSupprimees(const QString& idm, const QString& idSuc, const QString& debut, const QString& fin)
{
    QList<QVariantMap> r;
    // Text comparison orders the days correctly because the bounds are written yyyy-MM-dd. A
    // stored 2000-01-05T14:30 is cut to 2000-01-05 and falls in the one-day period 2000-01-05 to
    // 2000-01-05; uncut, it would sort after the end. A null date becomes an empty text, which
    // sorts before any day, and a null delete_user fails the != test, so that row is left out. A
    // start later than the end matches nothing.
    for (const auto& s : sources)
        r += bdd().rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE delete_user != 'no' AND substr(COALESCE(date_operation, ''), 1, 10) BETWEEN ? AND ? "
                                           "AND idm = ? AND id_suc = ?")
                                .arg(QString::fromLatin1(s.colonnes), QString::fromLatin1(s.table)),
                            {debut, fin, idm, idSuc});
    return r;
}

QStringList DeleteScreen::texteCarte(const QVariantMap& l)
{
    QStringList r{QStringLiteral("Supprimé par: ") + texteOuVide(l.value(QStringLiteral("delete_user"))),
                  QStringLiteral("Date: ") + texteOuVide(l.value(QStringLiteral("delete_time")))};
    const QList<QPair<QString, QString>> champs = {{"produit", "Produit: "}, {"qte", "Quantité: "}, {"tot_pv", "Total PV: "},
                                                   {"montant", "Montant: "}, {"motif", "Motif: "},   {"operation", "Opération: "}};
    // A row has only the columns its source selects, so contains picks the lines: an expense gives
    // the two lines above, then Montant and Motif, in the order of this list and not of the query.
    for (const auto& [col, libelle] : champs)
        if (l.contains(col)) r << libelle + texteOuVide(l.value(col));
    return r;
}

DeleteScreen::DeleteScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeleteScreen"));
    QVBoxLayout* corps = construireEcranTitre(this, QStringLiteral("Données supprimées"));
    auto* controles = new QHBoxLayout;
    auto champ = [this, controles](const QString& nom, const QString& libelle) {
        auto* c = new ChampDate(this);
        c->setObjectName(nom);
        // Read-only, so text enters the field only through choisir, in the yyyy-MM-dd form that
        // the query compares.
        c->setReadOnly(true);
        c->setPlaceholderText(libelle);
        c->setAccessibleName(libelle);
        c->clic = [this, c] { choisir(c); };
        auto* l = new QLabel(libelle, this);
        l->setBuddy(c);
        controles->addWidget(l);
        controles->addWidget(c, 1);
        return c;
    };
    _debut = champ(QStringLiteral("dateDebut"), QStringLiteral("Date de début"));
    _fin = champ(QStringLiteral("dateFin"), QStringLiteral("Date de fin"));
    auto* chercher = new QToolButton(this);
    chercher->setObjectName(QStringLiteral("chercherSupprimees"));
    chercher->setAccessibleName(QStringLiteral("Rechercher"));
    chercher->setToolTip(QStringLiteral("Rechercher"));
    poserIcone(chercher, QStringLiteral("search"));
    connect(chercher, &QToolButton::clicked, this, [this] { _fetchDeletedData(_debut->text(), _fin->text()); });
    controles->addWidget(chercher);
    corps->addLayout(controles);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeSupprimees"));
    _liste->setAccessibleName(QStringLiteral("Données supprimées"));
    _liste->setWordWrap(true);
    _liste->setSpacing(4);
    corps->addWidget(_liste, 1);
    _vide = new QLabel(QStringLiteral("Aucune donnée supprimée trouvée."), this);
    _vide->setObjectName(QStringLiteral("aucuneSupprimee"));
    _vide->setAlignment(Qt::AlignCenter);
    corps->addWidget(_vide, 1);

    auto& p = PreferencesService::instance().init();
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    const QString aujourdhui = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Comes last, since _fetchDeletedData uses the identifiers, the list and the label set above.
    _fetchDeletedData(aujourdhui, aujourdhui);
}

void DeleteScreen::_fetchDeletedData(const QString& debut, const QString& fin)
{
    QList<QVariantMap> lignes;
    try {
        lignes = lignesSupprimees(_idm, _idSuc, debut, fin);
    } catch (const std::exception& e) {
        // The previous list stays.
        journal(QStringLiteral("⚠️ [Données supprimées] ") + QString::fromUtf8(e.what()));
        return;
    }
    _liste->clear();
    for (const auto& l : lignes) {
        const QStringList t = texteCarte(l);
        auto* item = new QListWidgetItem(t.join('\n'), _liste);
        // Screen readers get the card as one phrase, with commas in place of the line breaks.
        item->setData(Qt::AccessibleTextRole, t.join(QStringLiteral(", ")));
    }
    _liste->setVisible(!lignes.isEmpty());
    _vide->setVisible(lignes.isEmpty());
}

QCoro::Task<> DeleteScreen::choisir(QLineEdit* champ)
{
    // The screen or the field may be destroyed while the calendar is open; these pointers are then
    // null and nothing is written. When no day comes back, the field keeps its text.
    QPointer<DeleteScreen> moi(this);
    QPointer<QLineEdit> garde(champ);
    const QDate aujourdhui = Horloge::maintenant().date();
    const QString aide;
    const QDate premier(2000, 1, 1);
    const std::optional<QDate> jour = co_await choisirDate(this, aide, aujourdhui, premier, aujourdhui);
    if (!moi || !garde || !jour) co_return;
    garde->setText(jour->toString(QStringLiteral("yyyy-MM-dd")));
}
}
